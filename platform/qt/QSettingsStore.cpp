// Settings on QSettings, converting between stored variants and loose values.
#include "platform/qt/QSettingsStore.h"

#include "platform/Log.h"
#include "platform/qt/FileReplacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <optional>

namespace platform::qt {

namespace {
QString toQString(const std::string& text)
{
    return QString::fromStdString(text);
}

// Only a regular file (or nothing, or a folder, which QSettings reports as an
// error) may be opened: reading a FIFO blocks until someone writes to it, and
// a link to a device such as /dev/zero never ends, so either would stop the
// launch for good.
bool safeToOpen(const QString& path)
{
    const QFileInfo info(path);
    return !info.exists() || info.isFile() || info.isDir();
}

// Where QSettings keeps the native-format user file of this organisation and
// application on Unix.
QString nativeUserFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Quorvex/Quorvex.conf");
}

// Within one process QSettings hands back what was written, typed; read
// from the file in a later process every plain value is text, and a text
// with unquoted commas is a list of texts. Kinds with no place in a settings
// value (byte arrays, geometry, anything serialised with "@Variant") come
// back as a value of no kind, which every typed reader treats as unusable.
platform::Value toValue(const QVariant& variant)
{
    switch (variant.typeId()) {
    case QMetaType::Bool:
        return variant.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        return static_cast<long long>(variant.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return variant.toDouble();
    case QMetaType::QString:
        return variant.toString().toStdString();
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        platform::List list;
        for (const QVariant& item : variant.toList())
            list.push_back(toValue(item));
        return list;
    }
    case QMetaType::QVariantMap: {
        platform::Dict dict;
        const QVariantMap map = variant.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            dict[it.key().toStdString()] = toValue(it.value());
        return dict;
    }
    default:
        return platform::Value{};
    }
}

// Values that have no settings form (empty, accessibility objects, geometry)
// give an invalid variant and are not written.
QVariant toVariant(const platform::Value& value)
{
    if (auto b = value.asBool())
        return *b;
    if (auto* text = value.asString())
        return toQString(*text);
    if (auto* i = std::get_if<std::int64_t>(&value.storage))
        return QVariant::fromValue(static_cast<qlonglong>(*i));
    if (auto* d = std::get_if<double>(&value.storage))
        return *d;
    if (auto* list = value.asList()) {
        QVariantList out;
        for (const auto& item : *list)
            out.push_back(toVariant(item));
        return out;
    }
    if (auto* dict = value.asDict()) {
        QVariantMap out;
        for (const auto& [key, item] : *dict)
            out.insert(toQString(key), toVariant(item));
        return out;
    }
    return {};
}
// What QSettings writes for `values`, made in a private folder and read back
// the way a later run will read it. QSettings writes some keys it read in a
// form it cannot read again (a key ending in "/" comes out as an escaped "=",
// a line without a value); the next launch would then find the whole file
// damaged and lose every setting, so those keys are dropped from the text
// and from `values`. None when no text could be made; `why` says so.
std::optional<QByteArray> settingsText(QVariantMap& values, QString& why)
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        why = QStringLiteral("no private folder for the new text: %1").arg(dir.errorString());
        return std::nullopt;
    }
    QVariantMap candidate = values;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // A new path each time: QSettings answers from its own parse of a
        // path it has seen in this process.
        const QString out = dir.filePath(QStringLiteral("%1.conf").arg(attempt));
        const QString copy = dir.filePath(QStringLiteral("%1-read.conf").arg(attempt));
        {
            QSettings settings(out, QSettings::IniFormat);
            for (auto it = candidate.cbegin(); it != candidate.cend(); ++it)
                settings.setValue(it.key(), it.value());
            settings.sync();
            if (settings.status() != QSettings::NoError || !QFile::copy(out, copy)) {
                why = QStringLiteral("the new text could not be made in %1").arg(dir.path());
                return std::nullopt;
            }
        }
        QFile file(out);
        if (!file.open(QIODevice::ReadOnly)) {
            why = QStringLiteral("the new text could not be read back: %1").arg(file.errorString());
            return std::nullopt;
        }
        const QByteArray text = file.readAll();
        QSettings later(copy, QSettings::IniFormat);
        const QStringList readable = later.allKeys();
        if (later.status() == QSettings::NoError) {
            values = candidate;
            return text;
        }
        QVariantMap keep;
        for (const QString& name : readable)
            keep.insert(name, candidate.contains(name) ? candidate.value(name) : later.value(name));
        candidate = keep;
    }
    why = QStringLiteral("the settings could not be written in a form that reads back");
    return std::nullopt;
}

} // namespace

QSettingsStore::QSettingsStore() : fileName_(nativeUserFile())
{
    load();
}

QSettingsStore::QSettingsStore(const QString& fileName) : fileName_(fileName)
{
    load();
}

QSettingsStore::~QSettingsStore() = default;

QString QSettingsStore::fileName() const
{
    return fileName_;
}

// Each reason the file is set aside is said once, here; the file itself is
// left as it is.
void QSettingsStore::load()
{
    const QFileInfo info(fileName_);
    if (!info.exists())
        return;
    const QString setAside = QStringLiteral("; it is left as it is and the defaults are used");
    if (!safeToOpen(fileName_)) {
        openable_ = false;
        damaged_ = true;
        platform::logLine(("[Quorvex] Settings file " + fileName_ + " is not a regular file" + setAside)
                              .toStdString());
        return;
    }
    if (info.isFile() && info.size() > largestFile) {
        damaged_ = true;
        platform::logLine(QStringLiteral("[Quorvex] Settings file %1 is %2 bytes, far larger than any settings file%3")
                              .arg(fileName_)
                              .arg(info.size())
                              .arg(setAside)
                              .toStdString());
        return;
    }
    QSettings settings(fileName_, QSettings::IniFormat);
    // Sections are parsed on first use; list every key now so that a format
    // error shows before anything is read.
    const QStringList keys = settings.allKeys();
    if (settings.status() != QSettings::NoError) {
        damaged_ = true;
        platform::logLine(("[Quorvex] Settings file " + fileName_ + " cannot be read" + setAside).toStdString());
        return;
    }
    for (const QString& key : keys)
        values_.insert(key, settings.value(key));
}

std::optional<platform::Value> QSettingsStore::object(const std::string& key) const
{
    const auto it = values_.constFind(toQString(key));
    if (it == values_.cend())
        return std::nullopt;
    return toValue(*it);
}

void QSettingsStore::setValue(const std::string& key, const platform::Value& value)
{
    const QVariant variant = toVariant(value);
    if (!variant.isValid())
        return;
    values_.insert(toQString(key), variant);
    if (!openable_) {
        fail(fileName_ + QStringLiteral(" is not a regular file and is left as it is"));
        return;
    }
    save();
}

void QSettingsStore::setDefault(const std::string& key, const platform::Value& value)
{
    if (!damaged_) {
        setValue(key, value);
        return;
    }
    const QVariant variant = toVariant(value);
    if (variant.isValid())
        values_.insert(toQString(key), variant);
}

// The whole file at once: a damaged one gives way to exactly what this run
// has been using, and nothing is renamed over the old file before the new
// one is complete on the disk.
void QSettingsStore::save()
{
    QVariantMap written = values_;
    QString why;
    const auto text = settingsText(written, why);
    if (text) {
        // A missing folder is made, as on a first launch; one that cannot
        // be made fails the write with its cause.
        QDir().mkpath(QFileInfo(fileName_).absolutePath());
        why = replaceFile(fileName_, *text);
    }
    if (!why.isEmpty()) {
        fail(QStringLiteral("Writing %1 failed: %2").arg(fileName_, why));
        return;
    }
    values_ = written;
    damaged_ = false;
    writeFailure_.clear();
}

// Said once for each new failure: the same one again (every change on a
// read-only home) adds nothing.
void QSettingsStore::fail(const QString& why)
{
    const std::string failure = why.toStdString();
    if (failure == writeFailure_)
        return;
    writeFailure_ = failure;
    platform::logLine("[Quorvex] Settings not saved: " + writeFailure_);
}

} // namespace platform::qt
