#ifndef KEL_FILELOCK_H
#define KEL_FILELOCK_H

#include <QString>

#include <memory>

class QLockFile;

namespace kel {

// Keeps other copies of the program off one database file for as long as it is held, by
// whatever path they reach the file. It is two lock files:
//
// - one beside the file under its real path (symbolic links resolved), which every user and
//   machine that shares the folder sees;
// - one named after the file's device and inode in the user's runtime folder (else the
//   temporary folder), which every hard link to the file shares. It needs the file to exist.
//
// The database file itself is never opened here: closing a second descriptor of it would drop
// the locks SQLite holds on it. A lock whose copy was killed is taken over (its process is
// gone); a live copy's lock never goes stale by age.
class FileLock
{
public:
    enum Outcome
    {
        // Every lock that can be made is held.
        Locked,
        // Another copy of the program holds the file.
        HeldElsewhere
    };

    explicit FileLock(const QString &path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Takes the locks not held yet. A lock that cannot be made at all (a folder that cannot
    // be written) is done without: the database itself then tells whether the file can be
    // used. Called again once a missing file was created, it adds the lock by inode.
    Outcome tryLock();
    // Whether any of the locks is held.
    bool isLocked() const { return beside_ || inode_; }

    // Whether another copy of the program holds the file at the path (the locks are taken
    // and let go at once).
    static bool isHeldElsewhere(const QString &path);
    // Whether the two paths name one existing file: links resolved, hard links alike.
    static bool sameFile(const QString &a, const QString &b);
    // The lock beside the file: its real path (its absolute path while it is missing) with
    // ".lock" added.
    static QString besideLockPath(const QString &path);
    // The lock named after the file's device and inode; empty while the file is missing.
    static QString inodeLockPath(const QString &path);

private:
    QString path_;
    std::unique_ptr<QLockFile> beside_;
    std::unique_ptr<QLockFile> inode_;
};

} // namespace kel

#endif // KEL_FILELOCK_H
