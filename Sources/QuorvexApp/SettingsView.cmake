# The settings window: its QML content, the bridge to AppState and the window builder.
qt_add_library(quorvex_settings STATIC
  AppStateBridge.cpp
  AppStateBridge.h
  SettingsWindow.cpp
  SettingsWindow.h
  UsageText.cpp
  UsageText.h
)

# Types are registered by createSettingsWindow() itself, so no plugin has to
# be imported into the program; its own folder keeps the qmldir apart from
# any other module built in this directory.
qt_add_qml_module(quorvex_settings
  URI Quorvex.Settings
  VERSION 1.0
  NO_PLUGIN
  RESOURCE_PREFIX /qt/qml
  OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/Quorvex/Settings
  QML_FILES
    SettingsWindow.qml
    SettingsView.qml
    SegmentedControl.qml
    PermissionRow.qml
    TintedIcon.qml
    Divider.qml
  RESOURCES
    icons/rectangle.on.rectangle.svg
    icons/checkmark.circle.fill.svg
    icons/xmark.circle.fill.svg
)

target_include_directories(quorvex_settings PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(quorvex_settings
  PUBLIC Qt6::Quick Qt6::QuickControls2 quorvex_appstate
  PRIVATE Qt6::Svg
)
