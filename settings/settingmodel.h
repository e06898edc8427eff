#ifndef KEL_SETTINGMODEL_H
#define KEL_SETTINGMODEL_H

#include "storage/dbmodel.h"

namespace kel {

// Describes the table "settings" (id, key, position, value) of the database settings store.
// It neither sets the table nor selects: it serves for creating the table and building the
// store's statements.
class SettingModel : public DbModel
{
public:
    SettingModel();
    int typeCode() const override;
};

} // namespace kel

#endif // KEL_SETTINGMODEL_H
