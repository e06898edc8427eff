#ifndef KEL_DBCONTROLLER_H
#define KEL_DBCONTROLLER_H

namespace kel {

class DbModel;
class SqliteDb;

// Base of objects that work on one table through the SQLite access object. Owns neither.
class DbController
{
public:
    DbController(SqliteDb *db, DbModel *model);
    virtual ~DbController();

    DbModel *model_;
    SqliteDb *db_;
};

} // namespace kel

#endif // KEL_DBCONTROLLER_H
