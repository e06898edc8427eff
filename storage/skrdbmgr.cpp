#include "storage/skrdbmgr.h"

#include "app/takemodel.h"
#include "inputs/stratummodel.h"
#include "settings/settingmodel.h"

SKRDbMgr::SKRDbMgr() = default;

SKRDbMgr::~SKRDbMgr() = default;

SKRDbMgr &SKRDbMgr::instance()
{
    static SKRDbMgr manager;
    return manager;
}

int SKRDbMgr::createModels()
{
    setModel(SETTINGS_MODEL, new kel::SettingModel);
    setModel(STRATA_MODEL, new StratumModel("strata"));
    setModel(TAKES_MODEL, new TakeModel("takes"));
    return 0;
}
