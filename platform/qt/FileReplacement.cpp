// A complete, flushed copy beside the file, renamed over it: a full disk, a
// read-only folder or a crash part way leaves the old file whole.
#include "platform/qt/FileReplacement.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::qt {

namespace {

QString cause(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// An existing link is replaced through: its target's folder gets the copy.
QString fileToReplace(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty())
            return target;
        return info.symLinkTarget();
    }
    return info.absoluteFilePath();
}

bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

QString replaceFile(const QString& path, const QByteArray& bytes)
{
    const QString target = fileToReplace(path);
    const QFileInfo targetInfo(target);
    const QByteArray folder = QFile::encodeName(targetInfo.absolutePath());
    static std::atomic<unsigned> counter{0};
    int fd = -1;
    QByteArray temp;
    // A name of our own, never an existing file (O_EXCL); the mode follows
    // the umask for a new file and the old file's for a replaced one.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = folder + "/." + QFile::encodeName(targetInfo.fileName()) + ".new-" + QByteArray::number(::getpid())
            + "-" + QByteArray::number(counter++);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return cause(errno);
    }
    if (fd < 0)
        return cause(EEXIST);

    struct stat old {};
    const QByteArray targetName = QFile::encodeName(target);
    int error = 0;
    if (::stat(targetName.constData(), &old) == 0 && S_ISREG(old.st_mode) && ::fchmod(fd, old.st_mode & 07777) != 0)
        error = errno;
    if (!error && !writeAll(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())))
        error = errno;
    // The data on the disk before the name points at it: a crash after the
    // rename finds the whole new file, never an empty one.
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(temp.constData(), targetName.constData()) != 0)
        error = errno;
    if (error) {
        ::unlink(temp.constData());
        return cause(error);
    }
    // The rename itself made durable; the file is already in place either way.
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

} // namespace platform::qt
