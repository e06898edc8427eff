#ifndef SQLFILE_H
#define SQLFILE_H

#include <QString>
#include <QStringList>

// Runs the SQL statements, in order, on the database file through a connection of its own (as
// another program would), creating the file when it is missing. Stops at the first statement
// that fails; false then, or when the file cannot be opened, with *failed (when given) set to
// that statement or to the driver's message.
bool execOnFile(const QString &path, const QStringList &statements, QString *failed = nullptr);

// Copies the database file at source to copy as a program killed in the middle of a change
// leaves it: a change of many rows is begun on source, spilled into the file by a small
// cache, and the file is copied together with its hot journal (copy + "-journal") before the
// change is rolled back. The source is as it was afterwards; the copy reads as the source once
// SQLite rolls its journal back. False if any step fails or no journal was written.
bool copyWithHotJournal(const QString &source, const QString &copy);

#endif // SQLFILE_H
