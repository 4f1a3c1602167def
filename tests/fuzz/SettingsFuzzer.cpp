// The settings file as a user, an editor or a crash may leave it: any bytes
// read at start-up, typed by the same rules as the program, and a change
// stored on top that keeps what the file held under the other keys.
#include "tests/fuzz/FuzzInput.h"
#include "Sources/AppState/Preferences.h"
#include "platform/qt/QSettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

QString freshPath()
{
    static QTemporaryDir dir;
    static int counter = 0;
    return dir.path() + QStringLiteral("/%1.conf").arg(++counter);
}

// What the program makes of each key at start-up.
struct Reading {
    bool spaces;
    bool screens;
    ModifierKey modifier;
    bool operator==(const Reading&) const = default;
};

Reading read(platform::SettingsStore& store)
{
    return {preferences::boolValue(store.object(preferences::includeOtherSpacesKey)),
            preferences::boolValue(store.object(preferences::includeOtherScreensKey)),
            preferences::modifierKeyValue(store.object(preferences::modifierKeyKey))};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FuzzInput in(data, size);
    if (in.byte() % 4 == 0) {
        const std::string_view text = in.rest();
        preferences::boolFromText(text);
        preferences::modifierKeyValue(platform::Value(std::string(text)));
        return 0;
    }
    const std::string_view bytes = in.rest();
    const QString path = freshPath();
    Reading expected{};
    {
        QFile file(path);
        if (!file.open(QFile::WriteOnly))
            return 0;
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    {
        platform::qt::QSettingsStore store(path);
        const bool damaged = store.isDamaged();
        preferences::loadInclusion(store, preferences::includeOtherSpacesKey);
        preferences::loadInclusion(store, preferences::includeOtherScreensKey);
        const Reading before = read(store);
        // The user picks a modifier: the inclusion flags read as before.
        store.setValue(preferences::modifierKeyKey, platform::Value("Option"));
        Reading after = read(store);
        FUZZ_CHECK(after.modifier == ModifierKey::option);
        after.modifier = before.modifier;
        FUZZ_CHECK(after == before);
        (void)damaged;
        expected = before;
        expected.modifier = ModifierKey::option;
    }
    {
        // A later run reads the file the change left behind.
        const QString copy = freshPath();
        FUZZ_CHECK(QFile::copy(path, copy));
        platform::qt::QSettingsStore later(copy);
        FUZZ_CHECK(!later.isDamaged());
        FUZZ_CHECK(read(later) == expected);
        QFile::remove(copy);
    }
    QFile::remove(path);
    return 0;
}
