#include "app/skrinfo.h"

SKRInfo::SKRInfo(QWidget *parent, const char *name, bool modal, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setModal(modal);
    setupUi(this);
}

void SKRInfo::setVersion(const QString &text)
{
    versionLabel_->setText(text);
}
