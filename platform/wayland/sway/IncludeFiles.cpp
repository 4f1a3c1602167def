// Resolving and reading sway's include directives.
#include "platform/wayland/sway/IncludeFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <wordexp.h>

namespace platform::wayland::sway {

namespace {

// Finds the folder of sway's configuration and turns include patterns into file texts. The folder
// search goes from the process id in the socket name to that process's command line, and then to a
// fixed list of places. The reader made here holds its own copy of a folder and resolves one
// pattern per call. Failures show up as an empty folder or fewer texts, not as errors.
constexpr qint64 maxIncludeSize = 1 << 20;

std::string folderOf(const std::string& file)
{
    const auto slash = file.rfind('/');
    return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

bool exists(const std::string& path)
{
    return QFileInfo::exists(QString::fromStdString(path));
}

// sway-ipc.<uid>.<pid>.sock
long pidInSocketName(const std::string& socketPath)
{
    // Without a slash rfind gives npos, and adding 1 wraps to 0, so the whole string is the name.
    const std::string name = socketPath.substr(socketPath.rfind('/') + 1);
    const std::string prefix = "sway-ipc.";
    const std::string suffix = ".sock";
    // The length test comes before compare, so that the subtraction there cannot wrap below zero.
    if (name.rfind(prefix, 0) != 0 || name.size() <= prefix.size() + suffix.size()
        || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    // For sway-ipc.1000.4242.sock the middle is 1000.4242, and the digits after its dot give 4242.
    const std::string middle = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const auto dot = middle.find('.');
    if (dot == std::string::npos)
        return 0;
    char* end = nullptr;
    const long pid = std::strtol(middle.c_str() + dot + 1, &end, 10);
    return end && *end == '\0' && pid > 0 ? pid : 0;
}

std::string configOption(long pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The arguments end in NUL bytes, so split leaves an empty last piece; stopping one short
    // still visits every real argument and keeps i + 1 valid.
    const QList<QByteArray> args = file.read(1 << 16).split('\0');
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "-c" || args[i] == "--config")
            return args[i + 1].toStdString();
        if (args[i].startsWith("--config="))
            return args[i].mid(9).toStdString();
    }
    return {};
}

} // namespace

std::string swayConfigFolder(const std::string& socketPath)
{
    if (const long pid = pidInSocketName(socketPath)) {
        const std::string config = configOption(pid);
        if (!config.empty())
            return folderOf(config);
    }
    const char* home = std::getenv("HOME");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const std::string homeDir = home ? home : "";
    // An XDG_CONFIG_HOME that is set but empty counts as unset.
    const std::string configHome = xdg && *xdg ? xdg : homeDir + "/.config";
    for (const std::string& candidate : {homeDir + "/.sway/config", configHome + "/sway/config",
                                         homeDir + "/.i3/config", configHome + "/i3/config",
                                         std::string("/etc/sway/config"), std::string("/etc/i3/config")}) {
        if (exists(candidate))
            return folderOf(candidate);
    }
    return {};
}

IncludeReader includeFilesFrom(std::string folder)
{
    return [folder](const std::string& pattern) {
        std::vector<std::string> texts;
        std::string path = pattern;
        if (!path.empty() && path[0] != '/' && path[0] != '~' && path[0] != '$' && !folder.empty())
            path = folder + "/" + path;
        wordexp_t expanded{};
        // No command substitution: the text came from a file we did not write.
        if (wordexp(path.c_str(), &expanded, WRDE_NOCMD | WRDE_UNDEF) != 0)
            return texts;
        // A pattern that matches nothing comes back as the literal word, which the isFile test
        // then drops.
        for (std::size_t i = 0; i < expanded.we_wordc; ++i) {
            const QString path = QString::fromLocal8Bit(expanded.we_wordv[i]);
            // A device or a pipe named here would never end; sway itself
            // only reads files.
            const QFileInfo info(path);
            if (!info.isFile() || info.size() > maxIncludeSize)
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // The read is capped too, since the file may have grown after its size was checked.
            texts.push_back(file.read(maxIncludeSize).toStdString());
        }
        wordfree(&expanded);
        return texts;
    };
}

} // namespace platform::wayland::sway
