#include "inputs/unitfields.h"

#include "inputs/numbervalidator.h"

#include <QAction>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QStyle>

#include <limits>
#include <utility>

namespace {

// The object name of a line edit's warning mark, as the form names it.
const char *const kMarkName = "invalidValueMark";

// The fields that carry a unit, with what they measure.
const std::pair<SKRSettings::SettingId, UnitSystem::Quantity> kUnitFields[] = {
    {SKRSettings::PRESSURE_LOAD, UnitSystem::Pressure},
    {SKRSettings::PRESSURE_DISTANCE, UnitSystem::Length},
    {SKRSettings::FISH_SPEED, UnitSystem::Speed},
    {SKRSettings::BIN_SIZE, UnitSystem::Length},
    {SKRSettings::CHARGE_WEIGHT, UnitSystem::Mass},
};

// The layout that holds the widget, among the layouts of the form.
QLayout *layoutOf(QWidget *form, QWidget *widget)
{
    for (QLayout *layout : form->findChildren<QLayout *>()) {
        if (layout->indexOf(widget) >= 0)
            return layout;
    }
    return nullptr;
}

// Puts the metric edit in the bound edit's place in the layout: in the same cell of a grid,
// right after it in a box. Only one of the two is shown at a time.
void placeBeside(QWidget *form, QWidget *bound, QWidget *metric)
{
    QLayout *layout = layoutOf(form, bound);
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        int row = 0;
        int column = 0;
        int rowSpan = 0;
        int columnSpan = 0;
        grid->getItemPosition(grid->indexOf(bound), &row, &column, &rowSpan, &columnSpan);
        grid->addWidget(metric, row, column, rowSpan, columnSpan);
    } else if (auto *box = qobject_cast<QBoxLayout *>(layout)) {
        box->insertWidget(box->indexOf(bound) + 1, metric);
    }
}

// The name of the metric edit of a field: "pressureLoadEdit_" -> "pressureLoadMetricEdit_".
QString metricName(const char *widgetName)
{
    QString name = QString::fromLatin1(widgetName);
    if (name.endsWith(QLatin1String("Edit_")))
        name.insert(name.size() - 5, QLatin1String("Metric"));
    else
        name += QLatin1String("Metric");
    return name;
}

} // namespace

UnitFields::UnitFields(SKRConfigWidget *form) : QObject(form), form_(form)
{
    entries_.reserve(std::size(kUnitFields));
    for (const auto &[setting, quantity] : kUnitFields) {
        const SKRConfigWidget::Field *field = SKRConfigWidget::field(setting);
        auto *bound = field ? qobject_cast<QLineEdit *>(form->fieldWidget(*field)) : nullptr;
        QLabel *label = field ? form->fieldLabel(*field) : nullptr;
        if (!bound || !label)
            continue;
        auto *metric = new QLineEdit(bound->parentWidget());
        metric->setObjectName(metricName(field->widgetName));
        metric->setVisible(false);
        metric->setFocusPolicy(Qt::NoFocus);
        // Every digit a converted value has: a US value shown in metric units has more
        // decimals than the field takes in US units.
        auto *validator = new NumberValidator(
            UnitSystem::fromUs(field->bottom, quantity, UnitSystem::Metric),
            UnitSystem::fromUs(field->top, quantity, UnitSystem::Metric), 1000, metric);
        metric->setValidator(validator);
        QAction *mark = metric->addAction(form->style()->standardIcon(QStyle::SP_MessageBoxWarning),
                                          QLineEdit::TrailingPosition);
        mark->setObjectName(QLatin1String(kMarkName));
        mark->setVisible(false);
        placeBeside(form, bound, metric);
        QWidget::setTabOrder(bound, metric);
        entries_.push_back(
            Entry{field, quantity, bound, metric, label, label->text(), validator, mark});
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry &entry = entries_[i];
        connect(entry.metric, &QLineEdit::textEdited, this, [this, i] { enter(entries_[i]); });
        connect(entry.metric, &QLineEdit::textChanged, this,
                [this, i] { updateMark(entries_[i]); });
        connect(entry.bound, &QLineEdit::textChanged, this, [this, i] {
            if (!entering_)
                show(entries_[i]);
        });
        show(entry);
    }
}

bool UnitFields::quantityOf(SKRSettings::SettingId setting, UnitSystem::Quantity *quantity)
{
    for (const auto &[id, measured] : kUnitFields) {
        if (id == setting) {
            *quantity = measured;
            return true;
        }
    }
    return false;
}

void UnitFields::setSystem(UnitSystem::System system)
{
    system_ = system;
    for (const Entry &entry : entries_)
        entry.label->setText(UnitSystem::relabel(entry.usLabel, entry.quantity, system));
    for (const Entry &entry : entries_)
        updateMark(entry);
    updateVisibility();
}

bool UnitFields::converts(const SKRConfigWidget::Field &field) const
{
    return system_ == UnitSystem::Metric && entryOf(field) != nullptr;
}

QLineEdit *UnitFields::metricEdit(const SKRConfigWidget::Field &field) const
{
    const Entry *entry = entryOf(field);
    return entry ? entry->metric : nullptr;
}

QWidget *UnitFields::shownWidget(const SKRConfigWidget::Field &field) const
{
    if (converts(field))
        return metricEdit(field);
    return form_->fieldWidget(field);
}

const SKRConfigWidget::Field *UnitFields::fieldOf(const QWidget *widget) const
{
    for (const Entry &entry : entries_) {
        if (entry.metric == widget)
            return entry.field;
    }
    return nullptr;
}

QString UnitFields::bottomText(const SKRConfigWidget::Field &field) const
{
    const Entry *entry = entryOf(field);
    if (!entry || system_ != UnitSystem::Metric)
        return QString::number(field.bottom);
    return UnitSystem::text(field.bottom, entry->quantity, system_);
}

QString UnitFields::topText(const SKRConfigWidget::Field &field) const
{
    const Entry *entry = entryOf(field);
    if (!entry || system_ != UnitSystem::Metric)
        return QString::number(field.top);
    return UnitSystem::text(field.top, entry->quantity, system_);
}

bool UnitFields::storedValueAccepted(const SKRConfigWidget::Field &field,
                                     const QString &stored) const
{
    const Entry *entry = entryOf(field);
    double value = 0;
    if (!entry || !NumberValidator::readNumber(stored, &value))
        return false;
    // Judged as the field shows it, so that a metric value the field took is never refused
    // for the last bit of its conversion.
    return entry->validator->accepts(UnitSystem::text(value, entry->quantity, UnitSystem::Metric));
}

bool UnitFields::isMarked(const SKRConfigWidget::Field &field) const
{
    const Entry *entry = entryOf(field);
    return entry && entry->mark->isVisible();
}

void UnitFields::finishEditing()
{
    if (system_ != UnitSystem::Metric)
        return;
    for (const Entry &entry : entries_) {
        QString text = entry.metric->text();
        entry.validator->fixup(text);
        if (text != entry.metric->text()) {
            entry.metric->setText(text);
            enter(entry);
        }
    }
}

void UnitFields::updateVisibility()
{
    const bool charge = form_->inputRoute() == AnalysisInputs::Route::Charge;
    const bool metric = system_ == UnitSystem::Metric;
    for (const Entry &entry : entries_) {
        // The pressure load is entered on the pressure route, the charge on the charge route.
        bool shown = true;
        if (entry.field->setting == SKRSettings::PRESSURE_LOAD)
            shown = !charge;
        else if (entry.field->setting == SKRSettings::CHARGE_WEIGHT)
            shown = charge;
        entry.bound->setVisible(shown && !metric);
        entry.metric->setVisible(shown && metric);
        // Out of the tab chain in a US ledger, as if it were not there.
        entry.metric->setFocusPolicy(metric ? Qt::StrongFocus : Qt::NoFocus);
    }
}

const UnitFields::Entry *UnitFields::entryOf(const SKRConfigWidget::Field &field) const
{
    for (const Entry &entry : entries_) {
        if (entry.field == &field || entry.field->setting == field.setting)
            return &entry;
    }
    return nullptr;
}

void UnitFields::enter(const Entry &entry)
{
    // A text that is no number of the field's range yet ("", "-", "1,000") goes to the bound
    // edit as it is: the form marks it there and a run refuses it, as in US units.
    const QString text = entry.metric->text();
    QString stored = text;
    double value = 0;
    if (entry.validator->accepts(text) && NumberValidator::readNumber(text, &value))
        stored = UnitSystem::text(UnitSystem::toUs(value, entry.quantity, UnitSystem::Metric),
                                  entry.quantity, UnitSystem::UsCustomary);
    entering_ = true;
    entry.bound->setText(stored);
    entering_ = false;
}

void UnitFields::show(const Entry &entry)
{
    const QString stored = entry.bound->text();
    double value = 0;
    entry.metric->setText(NumberValidator::readNumber(stored, &value)
                              ? UnitSystem::text(value, entry.quantity, UnitSystem::Metric)
                              : stored);
}

void UnitFields::updateMark(const Entry &entry)
{
    QString text = entry.metric->text();
    entry.validator->fixup(text);
    const bool wrong = system_ == UnitSystem::Metric && !entry.validator->accepts(text);
    entry.mark->setVisible(wrong);
    const QString refusal = wrong ? form_->refusal(*entry.field, text) : QString();
    entry.mark->setToolTip(refusal);
    entry.metric->setToolTip(refusal);
}
