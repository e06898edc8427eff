#ifndef SKRINFO_H
#define SKRINFO_H

#include "ui_skrinfo.h"

#include <QDialog>
#include <QLabel>
#include <QString>

// The about dialog: the program's name, its version and the credits.
class SKRInfo : public QDialog, public Ui_SKRInfo
{
    Q_OBJECT

public:
    explicit SKRInfo(QWidget *parent = nullptr, const char *name = nullptr, bool modal = false,
                     Qt::WindowFlags flags = {});

    // Shows the text in place of the version placeholder.
    void setVersion(const QString &text);
    // Shows the full path of the ledger file below the credits, selectable for copying.
    void setLedgerPath(const QString &path);
    // The label of setLedgerPath(); null until it is called.
    QLabel *ledgerLabel() const { return ledgerLabel_; }

private:
    QLabel *ledgerLabel_ = nullptr;
};

#endif // SKRINFO_H
