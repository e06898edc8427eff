#include "storage/dbcontroller.h"

namespace kel {

DbController::DbController(SqliteDb *db, DbModel *model) : model_(model), db_(db) {}

DbController::~DbController() = default;

} // namespace kel
