#include "app/permitbar.h"

#include "ledger/permittext.h"

#include "inputs/numbervalidator.h"
#include "inputs/skrsettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <cmath>
#include <limits>

PermitBar::PermitBar(QWidget *parent) : QWidget(parent)
{
    limitEdit_ = new QLineEdit;
    limitEdit_->setObjectName(QStringLiteral("authorizedTakeEdit_"));
    limitEdit_->setToolTip(tr("The take the permit allows for the season (fish); 0 for no limit"));
    limitEdit_->setMaximumWidth(140);
    auto *label = new QLabel(tr("Authorized take:"));
    label->setBuddy(limitEdit_);
    usedLabel_ = new QLabel;
    remainingLabel_ = new QLabel;
    for (QLabel *text : {usedLabel_, remainingLabel_})
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(label);
    layout->addWidget(limitEdit_);
    layout->addSpacing(12);
    layout->addWidget(usedLabel_);
    layout->addSpacing(12);
    layout->addWidget(remainingLabel_);
    layout->addStretch(1);

    // Bound like the form's fields: every edit is stored in the ledger at once.
    SKRSettings::instance().bindWidget(limitEdit_, SKRSettings::AUTHORIZED_TAKE);
    limitEdit_->setValidator(
        new NumberValidator(0, std::numeric_limits<double>::max(), 1000, limitEdit_));
    connect(limitEdit_, &QLineEdit::textChanged, this, [this] {
        updateTexts();
        emit limitChanged(limit());
    });
    updateTexts();
}

QString PermitBar::takeText(double take)
{
    return PermitText::take(take);
}

double PermitBar::limit()
{
    double value = 0;
    QString text = SKRSettings::instance().value(SKRSettings::AUTHORIZED_TAKE).toString();
    // A decimal comma still being typed counts as the period it becomes when the field is left.
    NumberValidator(0, std::numeric_limits<double>::max(), 1000).fixup(text);
    if (!NumberValidator::readNumber(text, &value) || value < 0)
        return 0;
    return value;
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
    const double allowed = limit();
    return allowed > 0 && total_ > allowed;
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

void PermitBar::updateTexts()
{
    usedLabel_->setText(usedText());
    remainingLabel_->setText(remainingText());
    const QString colour =
        isOver() ? QStringLiteral("color: #c00000; font-weight: bold;") : QString();
    usedLabel_->setStyleSheet(colour);
    remainingLabel_->setStyleSheet(colour);
}
