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

void SKRInfo::setLedgerPath(const QString &path)
{
    if (!ledgerLabel_) {
        ledgerLabel_ = new QLabel(this);
        ledgerLabel_->setObjectName(QStringLiteral("ledgerLabel_"));
        ledgerLabel_->setWordWrap(true);
        ledgerLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Between the credits and the OK button.
        verticalLayout_2->insertWidget(1, ledgerLabel_);
    }
    ledgerLabel_->setText(tr("Ledger: %1").arg(path));
}
