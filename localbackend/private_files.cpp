/*
 * Creates files and folders with access for their owner alone, and narrows existing ones to the
 * same modes. The modes are set explicitly after creation, because the umask can take bits away
 * from those passed to open() and mkdir(). Failures are reported through return values, except
 * that tighten() returns a count and logs what it could not change.
 */
#include "localbackend/private_files.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivateFiles {
namespace {

constexpr mode_t dirMode = 0700;
constexpr mode_t fileMode = 0600;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

// Narrows the mode to `wanted`; true when it had to change.
bool narrow(const QByteArray& path, mode_t wanted, bool* failed)
{
    struct stat st;
    // chmod() follows links, so a link is left alone rather than having its target changed. A path
    // that cannot be examined counts as unchanged, not as failed.
    if (::lstat(path.constData(), &st) != 0 || S_ISLNK(st.st_mode))
        return false;
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so 02700 also
    // differs from 0700.
    if ((st.st_mode & 07777) == wanted)
        return false;
    if (::chmod(path.constData(), wanted) != 0) {
        if (failed)
            *failed = true;
        return false;
    }
    return true;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write() may take fewer bytes than it was given, so the loop goes on from where it
        // stopped.
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// A rename survives a crash for sure only once the folder holding the name is synced too.
void syncDir(const QString& dir)
{
    const int fd = ::open(native(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

int tightenTree(const QString& dir, bool* failed)
{
    int changed = 0;
    QDir d(dir);
    const QFileInfoList entries = d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                  QDir::NoDotAndDotDot);
    for (const QFileInfo& e : entries) {
        if (e.isSymLink())
            continue;
        if (e.isDir()) {
            // The folder comes before its contents, since the new mode may give the owner the
            // rights needed to list it.
            changed += narrow(native(e.filePath()), dirMode, failed) ? 1 : 0;
            changed += tightenTree(e.filePath(), failed);
        } else {
            changed += narrow(native(e.filePath()), fileMode, failed) ? 1 : 0;
        }
    }
    return changed;
}

} // namespace

bool ensureDir(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    if (QFileInfo(clean).isDir()) {
        bool failed = false;
        narrow(native(clean), dirMode, &failed);
        return !failed;
    }
    // Missing parents are created first with the same mode; a parent that exists keeps its own.
    const QString parent = QFileInfo(clean).path();
    if (parent != clean && !QFileInfo(parent).isDir() && !ensureDir(parent))
        return false;
    // Another process may have created the folder in the meantime, which is fine; the last check
    // refuses a plain file of that name.
    if (::mkdir(native(clean).constData(), dirMode) != 0 && errno != EEXIST)
        return false;
    // mkdir honours the umask; the mode must not depend on it.
    bool failed = false;
    narrow(native(clean), dirMode, &failed);
    return !failed && QFileInfo(clean).isDir();
}

bool ensureFile(const QString& path)
{
    // There is no O_TRUNC, so an existing file keeps its contents, and O_NOFOLLOW makes the call
    // fail when the path itself is a link.
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, fileMode);
    if (fd < 0)
        return false;
    const bool ok = ::fchmod(fd, fileMode) == 0;
    ::close(fd);
    return ok;
}

bool write(const QString& path, const QByteArray& bytes)
{
    // The temporary file lies in the target's folder, because rename() replaces a file in one step
    // only within a file system; readers see the old contents or the new, not a part.
    const QString temp = path + QStringLiteral(".tmp-") + QString::number(::getpid());
    const QByteArray tempName = native(temp);
    ::unlink(tempName.constData());
    const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, fileMode);
    if (fd < 0)
        return false;
    // Synced before the rename, or a crash could leave the final name on incomplete contents.
    const bool written = ::fchmod(fd, fileMode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(tempName.constData(), native(path).constData()) != 0) {
        ::unlink(tempName.constData());
        return false;
    }
    syncDir(QFileInfo(path).path());
    return true;
}

int tighten(const QString& dir)
{
    if (!QFileInfo(dir).isDir())
        return 0;
    bool failed = false;
    int changed = narrow(native(dir), dirMode, &failed) ? 1 : 0;
    changed += tightenTree(dir, &failed);
    if (changed > 0)
        qInfo().noquote() << QStringLiteral("[localbackend] data folder %1: %2 entries narrowed to owner-only access")
                                 .arg(dir)
                                 .arg(changed);
    if (failed)
        qWarning().noquote()
            << QStringLiteral("[localbackend] data folder %1: some entries could not be narrowed").arg(dir);
    return changed;
}

} // namespace PrivateFiles
