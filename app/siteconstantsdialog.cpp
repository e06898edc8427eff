#include "app/siteconstantsdialog.h"

#include "frame/dialogseam.h"
#include "inputs/numbervalidator.h"
#include "inputs/siteconstantssettings.h"
#include "ledger/takeinputs.h"

#include "ui_siteconstantsdialog.h"

#include <QLineEdit>
#include <QPushButton>

#include <cmath>

SiteConstantsDialog::SiteConstantsDialog(const SiteConstants &constants, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::SiteConstantsDialog>())
{
    ui_->setupUi(this);
    // Wide enough for every digit of a constant that reads back as its double.
    for (QLineEdit *edit : {ui_->pressureCoefficientEdit, ui_->pressureExponentEdit,
                            ui_->exposureCoefficientEdit, ui_->exposureExponentEdit})
        edit->setMinimumWidth(
            edit->fontMetrics().horizontalAdvance(QStringLiteral("3150.0000000000005")) +
            2 * edit->fontMetrics().averageCharWidth());
    if (QPushButton *reset = ui_->buttonBox->button(QDialogButtonBox::RestoreDefaults)) {
        reset->setText(tr("Reset to Defaults"));
        connect(reset, &QPushButton::clicked, this,
                [this] { setConstants(SiteConstants::defaults()); });
    }
    connect(ui_->buttonBox, &QDialogButtonBox::accepted, this, &SiteConstantsDialog::accept);
    connect(ui_->buttonBox, &QDialogButtonBox::rejected, this, &SiteConstantsDialog::reject);
    setConstants(constants);
}

SiteConstantsDialog::~SiteConstantsDialog() = default;

void SiteConstantsDialog::setConstants(const SiteConstants &constants)
{
    // Text that reads back as the same double; a value that is no number shows empty.
    const auto show = [](QLineEdit *edit, double value) {
        edit->setText(std::isfinite(value) ? TakeInputs::exactText(value) : QString());
    };
    show(ui_->pressureCoefficientEdit, constants.pressureCoefficient);
    show(ui_->pressureExponentEdit, constants.pressureExponent);
    show(ui_->exposureCoefficientEdit, constants.exposureCoefficient);
    show(ui_->exposureExponentEdit, constants.exposureExponent);
}

SiteConstants SiteConstantsDialog::constants(bool *ok) const
{
    SiteConstants c;
    const bool read = NumberValidator::readNumber(ui_->pressureCoefficientEdit->text().trimmed(),
                                                  &c.pressureCoefficient) &
                      NumberValidator::readNumber(ui_->pressureExponentEdit->text().trimmed(),
                                                  &c.pressureExponent) &
                      NumberValidator::readNumber(ui_->exposureCoefficientEdit->text().trimmed(),
                                                  &c.exposureCoefficient) &
                      NumberValidator::readNumber(ui_->exposureExponentEdit->text().trimmed(),
                                                  &c.exposureExponent);
    if (ok)
        *ok = read && c.isUsable();
    return c;
}

void SiteConstantsDialog::accept()
{
    const struct
    {
        QLineEdit *edit;
        QString name;
    } fields[] = {{ui_->pressureCoefficientEdit, tr("pressure coefficient K_P")},
                  {ui_->pressureExponentEdit, tr("pressure exponent \u03b1_P")},
                  {ui_->exposureCoefficientEdit, tr("exposure coefficient K_E")},
                  {ui_->exposureExponentEdit, tr("exposure exponent \u03b1_E")}};
    for (const auto &field : fields) {
        double value = 0;
        if (!NumberValidator::readNumber(field.edit->text().trimmed(), &value) || !(value > 0)) {
            kel::DialogSeam::critical(this, windowTitle(),
                                      tr("The %1 must be a positive number.").arg(field.name));
            field.edit->setFocus(Qt::OtherFocusReason);
            field.edit->selectAll();
            return;
        }
    }
    QDialog::accept();
}

bool SiteConstantsDialog::edit(QWidget *parent)
{
    SiteConstantsDialog dialog(SiteConstantsSettings::read(), parent);
    if (kel::DialogSeam::execDialog(dialog) != QDialog::Accepted)
        return false;
    bool ok = false;
    const SiteConstants chosen = dialog.constants(&ok);
    if (!ok)
        return false;
    bool usable = false;
    if (SiteConstantsSettings::read(&usable) == chosen && usable)
        return false;
    SiteConstantsSettings::write(chosen);
    return true;
}
