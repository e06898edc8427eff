#ifndef SITECONSTANTSDIALOG_H
#define SITECONSTANTSDIALOG_H

#include "ledger/siteconstants.h"

#include <QDialog>

#include <memory>

namespace Ui {
class SiteConstantsDialog;
}

// Input > Site Constants: the four constants of the ledger's similitude law, each shown as
// the text that reads back as the same double, with Reset to Defaults. OK accepts only four
// positive finite numbers (a message box through the dialog seam says which is refused).
class SiteConstantsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SiteConstantsDialog(const SiteConstants &constants, QWidget *parent = nullptr);
    ~SiteConstantsDialog() override;

    // The constants the fields hold; *ok false when one is not a positive finite number.
    SiteConstants constants(bool *ok = nullptr) const;
    void setConstants(const SiteConstants &constants);

    // Shows the dialog for the ledger's constants and writes the settings on OK. True when
    // new constants were written.
    static bool edit(QWidget *parent);

public slots:
    void accept() override;

private:
    std::unique_ptr<Ui::SiteConstantsDialog> ui_;
};

#endif // SITECONSTANTSDIALOG_H
