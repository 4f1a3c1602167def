// Settings on QSettings, converting between stored variants and loose values.
#include "platform/qt/QSettingsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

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
} // namespace

QSettingsStore::QSettingsStore() : fileName_(nativeUserFile())
{
    if (safeToOpen(fileName_)) {
        settings_ = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                QStringLiteral("Quorvex"), QStringLiteral("Quorvex"));
        fileName_ = settings_->fileName();
    }
    inspectFile();
}

QSettingsStore::QSettingsStore(const QString& fileName) : fileName_(fileName)
{
    if (safeToOpen(fileName_))
        settings_ = std::make_unique<QSettings>(fileName, QSettings::IniFormat);
    inspectFile();
}

QSettingsStore::~QSettingsStore() = default;

QString QSettingsStore::fileName() const
{
    return fileName_;
}

void QSettingsStore::inspectFile()
{
    // Never opened: damaged for good, every value lives in memory.
    if (!settings_) {
        damaged_ = true;
        return;
    }
    if (!QFileInfo::exists(settings_->fileName()))
        return;
    // Sections are parsed on first use; list every key now so that a format
    // error shows before anything is read. QSettings shares a parsed file
    // within a process, so this holds for the first store made on a file,
    // which is the only one Quorvex makes.
    (void)settings_->allKeys();
    damaged_ = settings_->status() != QSettings::NoError;
}

std::optional<platform::Value> QSettingsStore::object(const std::string& key) const
{
    if (damaged_) {
        auto it = heldDefaults_.find(key);
        if (it == heldDefaults_.end())
            return std::nullopt;
        return it->second;
    }
    const QString name = toQString(key);
    if (!settings_->contains(name))
        return std::nullopt;
    return toValue(settings_->value(name));
}

void QSettingsStore::setValue(const std::string& key, const platform::Value& value)
{
    const QVariant variant = toVariant(value);
    if (!variant.isValid())
        return;
    if (!settings_) {
        heldDefaults_[key] = value;
        return;
    }
    if (damaged_)
        replaceDamagedFile();
    settings_->setValue(toQString(key), variant);
    // Written at once, so a change survives however the process ends.
    settings_->sync();
    dropKeysThatDoNotReadBack();
}

void QSettingsStore::setDefault(const std::string& key, const platform::Value& value)
{
    if (!damaged_) {
        setValue(key, value);
        return;
    }
    if (toVariant(value).isValid())
        heldDefaults_[key] = value;
}

// QSettings writes some keys it read in a form it cannot read again (a key
// ending in "/" comes out as an escaped "=", a line without a value). The
// next launch would then find the whole file damaged and lose every setting,
// the one just changed too. The file is written again with what a later run
// can read of it; keys that cannot be written faithfully are dropped.
void QSettingsStore::dropKeysThatDoNotReadBack()
{
    for (int attempt = 0; attempt < 3 && settings_->status() == QSettings::NoError; ++attempt) {
        // Within this process QSettings answers from its own parse of the
        // file; a copy is read the way a later run will read the file.
        QTemporaryDir dir;
        const QString copy = dir.path() + QStringLiteral("/copy.conf");
        if (!dir.isValid() || !QFile::copy(settings_->fileName(), copy))
            return;
        QSettings later(copy, QSettings::IniFormat);
        const QStringList readable = later.allKeys();
        if (later.status() == QSettings::NoError)
            return;
        QVariantMap keep;
        for (const QString& name : readable)
            keep.insert(name, settings_->contains(name) ? settings_->value(name) : later.value(name));
        settings_->clear();
        for (auto it = keep.cbegin(); it != keep.cend(); ++it)
            settings_->setValue(it.key(), it.value());
        settings_->sync();
    }
}

// The user changed a setting: the damaged file gives way to exactly what this
// run has been using. An unwritable file stays as it is; the values then live
// in memory for the rest of the run.
void QSettingsStore::replaceDamagedFile()
{
    damaged_ = false;
    settings_->clear();
    for (const auto& [key, value] : heldDefaults_)
        settings_->setValue(toQString(key), toVariant(value));
    heldDefaults_.clear();
}

} // namespace platform::qt
