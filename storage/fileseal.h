#ifndef KEL_FILESEAL_H
#define KEL_FILESEAL_H

#include <QString>

namespace kel {

// A short text that identifies the state of an SQLite database file: its path, size, time of
// last change and the file change counter that SQLite raises with every committed write.
// A program that checked a file (SQLite's quick check, the kinds of every row) and seals it
// when it is done can trust it at the next open if the seal is still the same: nothing has
// been written to it since, by SQLite or by anything else. That saves reading every page of a
// large file at every start.
//
// A file in write-ahead-log mode, or one with a journal or log beside it, has no seal: its
// committed state is not all in the file itself.
class FileSeal
{
public:
    // The seal of the file at the path as it is now; empty when it has none (missing,
    // unreadable, not a database in rollback-journal mode, a journal beside it).
    static QString of(const QString &path);
};

} // namespace kel

#endif // KEL_FILESEAL_H
