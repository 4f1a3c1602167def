// A disk with no space left and a read-only one, for the tests that need a
// write to fail the way it does on a full or read-only home, as root too.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sched.h>
#include <sys/mount.h>

// Mounts made after this are seen by this thread alone.
inline bool privateMounts()
{
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Mounts a tiny tmpfs on `folder` in a mount namespace of this thread's own
// (nothing outside sees it), puts `file` there with `contents`, and fills
// the rest. False where the system allows no mount (an unprivileged run).
inline bool mountFullDisk(const QString& folder, const QString& file, const QByteArray& contents)
{
    if (!privateMounts())
        return false;
    if (mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=8k") != 0)
        return false;
    QFile placed(file);
    if (!placed.open(QFile::WriteOnly) || placed.write(contents) != contents.size() || !placed.flush())
        return false;
    placed.close();
    QFile fill(folder + QStringLiteral("/fill"));
    if (!fill.open(QFile::WriteOnly))
        return false;
    const QByteArray block(512, 'x');
    while (fill.write(block) == block.size() && fill.flush()) {
    }
    return true;
}

// `folder` as it is, read-only, in a mount namespace of this thread's own.
inline bool mountReadOnly(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    return privateMounts() && mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0
        && mount(nullptr, path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// Ends a mount made by either of the above.
inline void unmountFolder(const QString& folder)
{
    umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
}
