/*
 * Edits the uncertainty of a take computation: the CVs of flux and pressure load, the standard
 * errors of the mortality intercept and slope, their correlation, and optionally a flux CV per
 * stratum. The static edit reads the stored settings, shows the dialog and, once it is accepted,
 * reads the fields back through uncertainty, writing them only when they differ from what is
 * stored. setUncertainty fills the fields and the stratum table, followPerStratum enables either
 * the single flux field or the table, and accept refuses the first bad field with a message and
 * moves focus to it.
 */
#include "app/uncertaintydialog.h"

#include "frame/dialogseam.h"
#include "inputs/numbervalidator.h"
#include "inputs/uncertaintysettings.h"
#include "ledger/takeinputs.h"

#include "ui_uncertaintydialog.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <cmath>

namespace {

// An empty text is 0 (known exactly). False for a text that is no finite number.
bool readField(const QString &text, double *value)
{
    *value = 0;
    // Surrounding blanks are ignored, so a text of only spaces counts as empty.
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() || NumberValidator::readNumber(trimmed, value);
}

QString fieldText(double value)
{
    // 0 and non-finite values show as an empty field, matching readField's rule that empty is 0.
    return value == 0 || !std::isfinite(value) ? QString() : TakeInputs::exactText(value);
}

bool sameUncertainty(const TakeUncertainty &a, const TakeUncertainty &b)
{
    // Exact == on each member; the per-stratum vectors must match in length and in every element,
    // and a NaN anywhere never compares equal.
    return a.fluxCv == b.fluxCv && a.pressureLoadCv == b.pressureLoadCv &&
           a.interceptSe == b.interceptSe && a.slopeSe == b.slopeSe &&
           a.interceptSlopeCorrelation == b.interceptSlopeCorrelation &&
           a.stratumFluxCv == b.stratumFluxCv;
}

// The columns of the stratum table: a read-only label, then the editable CV.
constexpr int kLabelColumn = 0;
constexpr int kCvColumn = 1;

} // namespace

UncertaintyDialog::UncertaintyDialog(const TakeUncertainty &uncertainty, const QStringList &strata,
                                     QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::UncertaintyDialog>()), strata_(strata)
{
    ui_->setupUi(this);
    ui_->stratumTable->horizontalHeader()->setSectionResizeMode(kLabelColumn,
                                                                QHeaderView::ResizeToContents);
    // The restore button becomes "Known Exactly": every value back to a default TakeUncertainty
    // and per-stratum mode off.
    if (QPushButton *reset = ui_->buttonBox->button(QDialogButtonBox::RestoreDefaults)) {
        reset->setText(tr("Known Exactly"));
        connect(reset, &QPushButton::clicked, this, [this] {
            setUncertainty(TakeUncertainty());
            setPerStratum(false);
        });
    }
    connect(ui_->perStratumCheck, &QCheckBox::toggled, this, &UncertaintyDialog::followPerStratum);
    // accepted goes to this class's accept, so the checks run before the dialog closes.
    connect(ui_->buttonBox, &QDialogButtonBox::accepted, this, &UncertaintyDialog::accept);
    connect(ui_->buttonBox, &QDialogButtonBox::rejected, this, &UncertaintyDialog::reject);
    setUncertainty(uncertainty);
}

UncertaintyDialog::~UncertaintyDialog() = default;

QLineEdit *UncertaintyDialog::fluxCvEdit() const
{
    return ui_->fluxCvEdit;
}

QLineEdit *UncertaintyDialog::pressureLoadCvEdit() const
{
    return ui_->pressureLoadCvEdit;
}

QLineEdit *UncertaintyDialog::interceptSeEdit() const
{
    return ui_->interceptSeEdit;
}

QLineEdit *UncertaintyDialog::slopeSeEdit() const
{
    return ui_->slopeSeEdit;
}

QLineEdit *UncertaintyDialog::correlationEdit() const
{
    return ui_->correlationEdit;
}

void UncertaintyDialog::setPerStratum(bool perStratum)
{
    // followPerStratum is called directly, since setChecked emits no toggled signal when the state
    // doesn't change.
    ui_->perStratumCheck->setChecked(perStratum);
    followPerStratum();
}

bool UncertaintyDialog::perStratum() const
{
    return ui_->perStratumCheck->isChecked();
}

int UncertaintyDialog::stratumRows() const
{
    return ui_->stratumTable->rowCount();
}

void UncertaintyDialog::setStratumCv(int row, const QString &text)
{
    // A row past the end has no item and is ignored.
    if (QTableWidgetItem *item = ui_->stratumTable->item(row, kCvColumn))
        item->setText(text);
}

QString UncertaintyDialog::stratumCv(int row) const
{
    const QTableWidgetItem *item = ui_->stratumTable->item(row, kCvColumn);
    // A missing row gives an empty text, which readField reads as 0.
    return item ? item->text() : QString();
}

QString UncertaintyDialog::stratumLabel(int row) const
{
    const QTableWidgetItem *item = ui_->stratumTable->item(row, kLabelColumn);
    return item ? item->text() : QString();
}

void UncertaintyDialog::followPerStratum()
{
    // Either the single flux field or the stratum table is enabled, never both; accept skips a
    // disabled field.
    const bool each = ui_->perStratumCheck->isChecked();
    ui_->fluxCvEdit->setEnabled(!each);
    ui_->stratumTable->setEnabled(each);
}

void UncertaintyDialog::setUncertainty(const TakeUncertainty &uncertainty)
{
    ui_->fluxCvEdit->setText(fieldText(uncertainty.fluxCv));
    ui_->pressureLoadCvEdit->setText(fieldText(uncertainty.pressureLoadCv));
    ui_->interceptSeEdit->setText(fieldText(uncertainty.interceptSe));
    ui_->slopeSeEdit->setText(fieldText(uncertainty.slopeSe));
    ui_->correlationEdit->setText(fieldText(uncertainty.interceptSlopeCorrelation));

    // A row per stratum of the form, and one for each further CV the ledger holds.
    const int rows =
        int(std::max<qsizetype>(strata_.size(), qsizetype(uncertainty.stratumFluxCv.size())));
    QTableWidget *table = ui_->stratumTable;
    table->setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        auto *label = new QTableWidgetItem(row < strata_.size() ? strata_.at(row)
                                                                : tr("Stratum %1").arg(row + 1));
        label->setFlags(label->flags() & ~Qt::ItemIsEditable);
        table->setItem(row, kLabelColumn, label);
        // Without CVs per stratum, each row starts from the one CV of every stratum.
        const double cv = std::size_t(row) < uncertainty.stratumFluxCv.size()
                              ? uncertainty.stratumFluxCv[std::size_t(row)]
                              : uncertainty.fluxCv;
        table->setItem(row, kCvColumn, new QTableWidgetItem(fieldText(cv)));
    }
    // Per-stratum mode is on exactly when per-stratum CVs are stored.
    ui_->perStratumCheck->setChecked(!uncertainty.stratumFluxCv.empty());
    followPerStratum();
}

TakeUncertainty UncertaintyDialog::uncertainty(bool *ok) const
{
    TakeUncertainty u;
    // The one flux CV is not used (and its field is off) while each stratum has its own.
    bool read = (readField(ui_->fluxCvEdit->text(), &u.fluxCv) || perStratum()) &
                readField(ui_->pressureLoadCvEdit->text(), &u.pressureLoadCv) &
                readField(ui_->interceptSeEdit->text(), &u.interceptSe) &
                readField(ui_->slopeSeEdit->text(), &u.slopeSe) &
                readField(ui_->correlationEdit->text(), &u.interceptSlopeCorrelation);
    bool nonNegative = (u.fluxCv >= 0 || perStratum()) && u.pressureLoadCv >= 0 &&
                       u.interceptSe >= 0 && u.slopeSe >= 0;
    if (perStratum()) {
        for (int row = 0; row < stratumRows(); ++row) {
            double cv = 0;
            // readField comes first so every row is read and pushed even after an earlier failure.
            read = readField(stratumCv(row), &cv) && read;
            nonNegative = nonNegative && cv >= 0;
            u.stratumFluxCv.push_back(cv);
        }
    }
    // ok also requires a correlation from -1 to 1 and no negative CV or standard error.
    if (ok)
        *ok = read && nonNegative && u.interceptSlopeCorrelation >= -1 &&
              u.interceptSlopeCorrelation <= 1;
    return u;
}

void UncertaintyDialog::accept()
{
    const auto refuse = [this](QWidget *field, const QString &text) {
        kel::DialogSeam::critical(this, windowTitle(), text);
        field->setFocus(Qt::OtherFocusReason);
    };
    const struct
    {
        QLineEdit *edit;
        QString name;
    } fields[] = {{ui_->fluxCvEdit, tr("flux CV")},
                  {ui_->pressureLoadCvEdit, tr("pressure load CV")},
                  {ui_->interceptSeEdit, tr("standard error of the intercept")},
                  {ui_->slopeSeEdit, tr("standard error of the slope")}};
    // Fields are checked in this order and the first bad one stops the check; the flux CV field is
    // skipped while it is disabled.
    for (const auto &field : fields) {
        double value = 0;
        if (field.edit->isEnabled() && (!readField(field.edit->text(), &value) || value < 0)) {
            refuse(field.edit,
                   tr("The %1 must be empty or a number of 0 or more.").arg(field.name));
            field.edit->selectAll();
            return;
        }
    }
    if (perStratum()) {
        for (int row = 0; row < stratumRows(); ++row) {
            double value = 0;
            if (!readField(stratumCv(row), &value) || value < 0) {
                refuse(ui_->stratumTable,
                       tr("The flux CV of %1 must be empty or a number of 0 or more.")
                           .arg(stratumLabel(row)));
                ui_->stratumTable->setCurrentCell(row, kCvColumn);
                return;
            }
        }
    }
    // Checked last; unlike the others it may be negative, down to -1.
    double correlation = 0;
    if (!readField(ui_->correlationEdit->text(), &correlation) || correlation < -1 ||
        correlation > 1) {
        refuse(
            ui_->correlationEdit,
            tr("The correlation of intercept and slope must be empty or a number from -1 to 1."));
        ui_->correlationEdit->selectAll();
        return;
    }
    QDialog::accept();
}

bool UncertaintyDialog::edit(const QStringList &strata, QWidget *parent)
{
    // Returns true only when new settings are written.
    const TakeUncertainty stored = UncertaintySettings::read();
    UncertaintyDialog dialog(stored, strata, parent);
    if (kel::DialogSeam::execDialog(dialog) != QDialog::Accepted)
        return false;
    bool ok = false;
    TakeUncertainty chosen = dialog.uncertainty(&ok);
    if (!ok)
        return false;
    // The flux CV field is off while each stratum has its own; its value stays as stored.
    if (dialog.perStratum())
        chosen.fluxCv = stored.fluxCv;
    bool usable = false;
    // Unchanged, usable stored settings mean nothing is written; when the stored read reports them
    // unusable, the chosen values are written even if they compare equal.
    if (sameUncertainty(UncertaintySettings::read(&usable), chosen) && usable)
        return false;
    UncertaintySettings::write(chosen);
    return true;
}
