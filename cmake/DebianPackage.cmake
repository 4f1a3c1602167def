# The Debian package, built by CPack's DEB generator (scripts/package).
# Its version is the project's; its Depends are what dpkg-shlibdeps finds in
# the binary plus what Qt loads at run time, which no linker records.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quorvex developers <quorvex@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keyboard window switcher for X11 desktops")
set(CPACK_PACKAGE_DESCRIPTION
  "Hold a modifier (Super by default, Alt or Ctrl by choice) and press Tab: a\n"
  "floating strip of live window pictures opens at once. Tab and Shift+Tab move\n"
  "the highlight, releasing the modifier raises and focuses the chosen window,\n"
  "Escape cancels. Quorvex stays in the system tray and works under any EWMH\n"
  "window manager.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The QML modules the windows import, with the Controls style's own imports
# (Fusion needs the templates), and the QML worker script that QtQuick
# loads; the SVG plugins that draw the icons (libqt6svg6); and libXcursor,
# which Qt's xcb platform plugin opens itself for the cursor theme.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qml6-module-qtqml, qml6-module-qtqml-workerscript, qml6-module-qtquick, qml6-module-qtquick-window, qml6-module-qtquick-layouts, qml6-module-qtquick-controls, qml6-module-qtquick-templates, libqt6svg6, libxcursor1")

include(CPack)
