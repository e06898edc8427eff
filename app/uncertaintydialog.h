#ifndef UNCERTAINTYDIALOG_H
#define UNCERTAINTYDIALOG_H

#include "ledger/takeuncertainty.h"

#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui {
class UncertaintyDialog;
}

class QLineEdit;

// Input > Uncertainty: how well the ledger's inputs are known. One flux CV for every stratum
// or one per stratum (a row per stratum of the form), the CV of the pressure load (of the
// charge weight on the charge route), the standard errors of the mortality curve's intercept
// and slope and their correlation. An empty field is 0: known exactly. OK accepts only
// numbers of 0 or more and a correlation from -1 to 1 (a message box through the dialog seam
// says which is refused). "Known Exactly" empties every field.
class UncertaintyDialog : public QDialog
{
    Q_OBJECT

public:
    // strata: a label for each stratum row of the form ("Bins 1-10"), in its order.
    UncertaintyDialog(const TakeUncertainty &uncertainty, const QStringList &strata,
                      QWidget *parent = nullptr);
    ~UncertaintyDialog() override;

    // What the fields hold; *ok false when one is refused (see accept()).
    TakeUncertainty uncertainty(bool *ok = nullptr) const;
    void setUncertainty(const TakeUncertainty &uncertainty);

    // The fields, for the tests.
    QLineEdit *fluxCvEdit() const;
    QLineEdit *pressureLoadCvEdit() const;
    QLineEdit *interceptSeEdit() const;
    QLineEdit *slopeSeEdit() const;
    QLineEdit *correlationEdit() const;
    // Checked: one CV per stratum from the table; the table's CV column is editable then.
    void setPerStratum(bool perStratum);
    bool perStratum() const;
    int stratumRows() const;
    void setStratumCv(int row, const QString &text);
    QString stratumCv(int row) const;
    QString stratumLabel(int row) const;

    // Shows the dialog for the ledger's uncertainty and writes the settings on OK
    // (UncertaintySettings). True when a new uncertainty was written.
    static bool edit(const QStringList &strata, QWidget *parent);

public slots:
    void accept() override;

private:
    void followPerStratum();

    std::unique_ptr<Ui::UncertaintyDialog> ui_;
    QStringList strata_;
};

#endif // UNCERTAINTYDIALOG_H
