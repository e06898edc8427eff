#ifndef SQLFILE_H
#define SQLFILE_H

#include <QString>
#include <QStringList>

// Runs the SQL statements, in order, on the database file through a connection of its own (as
// another program would), creating the file when it is missing. Stops at the first statement
// that fails; false then, or when the file cannot be opened, with *failed (when given) set to
// that statement or to the driver's message.
bool execOnFile(const QString &path, const QStringList &statements, QString *failed = nullptr);

#endif // SQLFILE_H
