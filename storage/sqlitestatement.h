#ifndef KEL_SQLITESTATEMENT_H
#define KEL_SQLITESTATEMENT_H

#include <QByteArray>
#include <QSqlQuery>
#include <QVariant>

namespace kel {

// One prepared statement on the default connection, used in the order prepare, bind (by
// 1-based position), step. Every call returns the status of this statement itself: 0 (or 101
// for a successful step) or the QSqlError type of its own failure.
class SqliteStatement
{
public:
    SqliteStatement();
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    int prepare(const QByteArray &sql);
    // Position 1 fills the first placeholder.
    int bind(int position, const QVariant &value);
    int bind(int position, int value);
    // The strings are bound as text (UTF-8).
    int bind(int position, const char *value);
    int bind(int position, const QByteArray &value);
    // Executes the prepared statement: 101 on success, else the error type.
    int step();

    // The underlying query, e.g. to read rows that a stepped SELECT returned.
    QSqlQuery &query() { return query_; }

    static const int Done = 101;

private:
    // The type of this statement's own last error; a failure without a type is a
    // statement error.
    int ownStatus() const;

    QSqlQuery query_;
    bool prepared_ = false;
};

} // namespace kel

#endif // KEL_SQLITESTATEMENT_H
