#include "app/permitbar.h"

#include "ledger/permittext.h"

#include "inputs/numbervalidator.h"
#include "inputs/skrsettings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// The authorized take: a number of fish, 0 or more. A minus sign is kept where it was typed
// and the text shown as no take, never read as the number without it.
class PermitValidator : public NumberValidator
{
public:
    explicit PermitValidator(QObject *parent)
        : NumberValidator(0, std::numeric_limits<double>::max(), 1000, parent)
    {
    }

    State validate(QString &input, int &pos) const override
    {
        if (input.trimmed().startsWith(QLatin1Char('-')))
            return Intermediate;
        return NumberValidator::validate(input, pos);
    }
};

// The text of the authorized take as a number of 0 or more; false for any other text.
bool readLimit(QString text, double *value)
{
    // A decimal comma still being typed counts as the period it becomes when the field is left.
    NumberValidator(0, std::numeric_limits<double>::max(), 1000).fixup(text);
    return NumberValidator::readNumber(text, value) && *value >= 0;
}

} // namespace

PermitBar::PermitBar(QWidget *parent) : QWidget(parent)
{
    limitEdit_ = new QLineEdit;
    limitEdit_->setObjectName(QStringLiteral("authorizedTakeEdit_"));
    limitEdit_->setMaximumWidth(140);
    auto *label = new QLabel(tr("Authorized take:"));
    label->setBuddy(limitEdit_);
    noLimitBox_ = new QCheckBox(tr("No limit"));
    noLimitBox_->setObjectName(QStringLiteral("noTakeLimitBox_"));
    noLimitBox_->setToolTip(tr("Checked: the season has no limit. Unchecked: the authorized "
                               "take is the limit, and a take of 0 allows no take at all."));
    usedLabel_ = new QLabel;
    remainingLabel_ = new QLabel;
    for (QLabel *text : {usedLabel_, remainingLabel_}) {
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A narrow window wraps a text between its words rather than cutting it off.
        text->setWordWrap(true);
    }

    // The permit on one line, how the season stands against it on the next: the texts get
    // the whole width of the bar.
    auto *permit = new QHBoxLayout;
    permit->addWidget(label);
    permit->addWidget(limitEdit_);
    permit->addWidget(noLimitBox_);
    permit->addStretch(1);
    auto *season = new QHBoxLayout;
    season->addWidget(usedLabel_, 1);
    season->addSpacing(12);
    season->addWidget(remainingLabel_, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(2);
    layout->addLayout(permit);
    layout->addLayout(season);
    chanceLabel_ = new QLabel;
    chanceLabel_->setObjectName(QStringLiteral("chanceAboveLabel_"));
    chanceLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    chanceLabel_->setWordWrap(true);
    chanceLabel_->setToolTip(tr("From the season simulation of the stored results with the "
                                "ledger's uncertainty of the inputs (Results > Simulate Season "
                                "Take)."));
    // Empty (no height) until there is a chance to show.
    layout->addWidget(chanceLabel_);

    // Bound like the form's fields: every edit is stored in the ledger at once.
    SKRSettings &settings = SKRSettings::instance();
    settings.bindWidget(limitEdit_, SKRSettings::AUTHORIZED_TAKE);
    limitEdit_->setValidator(new PermitValidator(limitEdit_));
    noLimitBox_->setChecked(settings.hasNoTakeLimit());
    connect(limitEdit_, &QLineEdit::textEdited, this, &PermitBar::limitEdited);
    connect(limitEdit_, &QLineEdit::textChanged, this, [this] {
        // A reset of the settings or another ledger's value: the box follows the ledger.
        noLimitBox_->setChecked(SKRSettings::instance().hasNoTakeLimit());
        updateTexts();
        emit limitChanged(limit());
    });
    connect(noLimitBox_, &QCheckBox::clicked, this, [this](bool checked) {
        SKRSettings::instance().setValue(SKRSettings::AUTHORIZED_NO_LIMIT,
                                         checked ? QStringLiteral("1") : QStringLiteral("0"));
        updateTexts();
        emit limitChanged(limit());
    });
    updateTexts();
}

void PermitBar::setChanceText(const QString &text)
{
    chanceLabel_->setText(text);
}

void PermitBar::limitEdited()
{
    // Once the user types a limit, a 0 means a permit that allows no take, not the old "no
    // limit": the choice is stored as it is shown.
    if (!noLimitBox_->isChecked() &&
        SKRSettings::instance().value(SKRSettings::AUTHORIZED_NO_LIMIT).toString().isEmpty())
        SKRSettings::instance().setValue(SKRSettings::AUTHORIZED_NO_LIMIT, QStringLiteral("0"));
}

QString PermitBar::takeText(double take)
{
    return PermitText::take(take);
}

double PermitBar::limit()
{
    const SKRSettings &settings = SKRSettings::instance();
    if (settings.hasNoTakeLimit())
        return PermitText::noLimit();
    double value = 0;
    if (!readLimit(settings.value(SKRSettings::AUTHORIZED_TAKE).toString(), &value))
        return PermitText::noLimit();
    return value;
}

bool PermitBar::hasLimit()
{
    return PermitText::isLimit(limit());
}

void PermitBar::commitPendingEdit()
{
    const QValidator *validator = limitEdit_->validator();
    if (!validator)
        return;
    QString text = limitEdit_->text();
    validator->fixup(text);
    if (text != limitEdit_->text())
        limitEdit_->setText(text);
}

void PermitBar::setTotal(double total)
{
    total_ = total;
    updateTexts();
}

bool PermitBar::isOver() const
{
    return PermitText::isExceeded(total_, limit());
}

QString PermitBar::usedText() const
{
    return usedText(total_, limit());
}

QString PermitBar::remainingText() const
{
    return remainingText(total_, limit());
}

QString PermitBar::usedText(double total, double allowed)
{
    return PermitText::used(total, allowed);
}

QString PermitBar::remainingText(double total, double allowed)
{
    return PermitText::remaining(total, allowed);
}

void PermitBar::followSettings()
{
    const SKRSettings &settings = SKRSettings::instance();
    {
        // The field shows what is stored: nothing is written back.
        const QSignalBlocker blocker(limitEdit_);
        limitEdit_->setText(settings.value(SKRSettings::AUTHORIZED_TAKE).toString());
    }
    noLimitBox_->setChecked(settings.hasNoTakeLimit());
    updateTexts();
    emit limitChanged(limit());
}

void PermitBar::setReadOnly(bool readOnly, const QString &reason)
{
    readOnly_ = readOnly;
    limitEdit_->setReadOnly(readOnly);
    limitEdit_->setToolTip(reason);
    noLimitBox_->setToolTip(reason);
    updateTexts();
}

void PermitBar::updateTexts()
{
    const bool noLimit = noLimitBox_->isChecked();
    noLimitBox_->setEnabled(!readOnly_);
    // The field keeps its value for the day the box is unchecked again.
    limitEdit_->setEnabled(!noLimit);
    double typed = 0;
    const bool invalid = !noLimit && !readLimit(limitEdit_->text(), &typed);
    limitEdit_->setStyleSheet(invalid ? QStringLiteral("color: #c00000;") : QString());
    if (!readOnly_)
        limitEdit_->setToolTip(
            invalid ? tr("Not a take: type a number of 0 or more, or check No limit. Until "
                         "then no limit applies.")
                    : tr("The take the permit allows for the season (fish); 0 allows no take"));
    usedLabel_->setText(usedText());
    remainingLabel_->setText(remainingText());
    const QString colour =
        isOver() ? QStringLiteral("color: #c00000; font-weight: bold;") : QString();
    usedLabel_->setStyleSheet(colour);
    remainingLabel_->setStyleSheet(colour);
}
