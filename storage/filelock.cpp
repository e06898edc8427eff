#include "storage/filelock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kel {

namespace {

// The user's runtime folder: private to the user and local to the machine, emptied at
// logout. Without one, the temporary folder, where the user's id in the name keeps the locks
// of different users apart.
QString inodeLockFolder()
{
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    return QDir::tempPath();
}

// Tries the lock; false only when another live process holds it. A lock that cannot be made
// is reset: it is done without.
bool take(std::unique_ptr<QLockFile> &lock, const QString &lockPath)
{
    if (lock || lockPath.isEmpty())
        return true;
    lock = std::make_unique<QLockFile>(lockPath);
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return true;
    const bool heldElsewhere = lock->error() == QLockFile::LockFailedError;
    lock.reset();
    return !heldElsewhere;
}

} // namespace

FileLock::FileLock(const QString &path) : path_(path) {}

FileLock::~FileLock() = default;

FileLock::Outcome FileLock::tryLock()
{
    if (!take(beside_, besideLockPath(path_)) || !take(inode_, inodeLockPath(path_))) {
        // Half a lock keeps nobody out; the other copy keeps the file.
        beside_.reset();
        inode_.reset();
        return HeldElsewhere;
    }
    return Locked;
}

bool FileLock::isHeldElsewhere(const QString &path)
{
    FileLock probe(path);
    return probe.tryLock() == HeldElsewhere;
}

bool FileLock::sameFile(const QString &a, const QString &b)
{
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    if (canonicalA.isEmpty())
        return false;
    if (canonicalA == QFileInfo(b).canonicalFilePath())
        return true;
    const QString inodeA = inodeLockPath(a);
    return !inodeA.isEmpty() && inodeA == inodeLockPath(b);
}

QString FileLock::besideLockPath(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return (canonical.isEmpty() ? info.absoluteFilePath() : canonical) + QStringLiteral(".lock");
}

QString FileLock::inodeLockPath(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat status = {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0 ||
        !S_ISREG(status.st_mode))
        return QString();
    return QDir(inodeLockFolder())
        .filePath(QStringLiteral("kel-db-%1-%2-%3.lock")
                      .arg(qulonglong(::getuid()))
                      .arg(qulonglong(status.st_dev))
                      .arg(qulonglong(status.st_ino)));
#else
    Q_UNUSED(path);
    return QString();
#endif
}

} // namespace kel
