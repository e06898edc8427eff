#include "freshhome.h"

#include <QTemporaryDir>
#include <QtGlobal>

namespace testsupport {

namespace {

QByteArray &firstHome()
{
    static QByteArray home;
    static bool taken = false;
    if (!taken) {
        home = qgetenv("HOME");
        taken = true;
    }
    return home;
}

} // namespace

FreshHome::FreshHome() : dir_(nullptr)
{
    firstHome();
    savedHome_ = qgetenv("HOME");
    savedConfig_ = qgetenv("XDG_CONFIG_HOME");
    savedData_ = qgetenv("XDG_DATA_HOME");
    savedCache_ = qgetenv("XDG_CACHE_HOME");

    dir_ = new QTemporaryDir();
    if (!dir_->isValid())
        qFatal("Cannot create a temporary home folder");
    const QByteArray home = dir_->path().toLocal8Bit();
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
}

FreshHome::~FreshHome()
{
    const auto restore = [](const char *name, const QByteArray &value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("HOME", savedHome_);
    restore("XDG_CONFIG_HOME", savedConfig_);
    restore("XDG_DATA_HOME", savedData_);
    restore("XDG_CACHE_HOME", savedCache_);
    delete dir_;
}

QString FreshHome::path() const
{
    return dir_->path();
}

QByteArray FreshHome::originalHome()
{
    return firstHome();
}

} // namespace testsupport
