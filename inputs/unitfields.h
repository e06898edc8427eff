#ifndef UNITFIELDS_H
#define UNITFIELDS_H

#include "inputs/skrconfigwidget.h"
#include "ledger/unitsystem.h"

#include <QObject>
#include <QString>

#include <vector>

class NumberValidator;
class QAction;
class QLabel;
class QLineEdit;

// The form's fields that carry a unit (pressure load, pressure distance, fish speed, bin size,
// charge weight per delay), entered and shown in the ledger's units. Every such field keeps
// its line edit bound to its setting, in US customary units, as the ledger stores it; in a
// metric ledger a second line edit takes its place on the form, showing the stored value in
// metric units. What the user types there is converted and set as the bound edit's text (so
// the setting, the undo of commands and every check see US units), and whatever sets the bound
// edit's text (a reset, Load Inputs, an undo) shows in the metric edit at once. Showing a
// value writes nothing: only the user's typing stores a converted value.
class UnitFields : public QObject
{
    Q_OBJECT

public:
    // Adds a metric edit beside every field of the form that carries a unit; the form shows
    // US customary units until setSystem().
    explicit UnitFields(SKRConfigWidget *form);

    // The quantity the setting measures; false for a setting without a unit.
    static bool quantityOf(SKRSettings::SettingId setting, UnitSystem::Quantity *quantity);

    UnitSystem::System system() const { return system_; }
    // Names the units in the labels and shows the edits of the system. Writes nothing.
    void setSystem(UnitSystem::System system);
    // True when the field is entered in metric units: a field with a unit in a metric ledger.
    bool converts(const SKRConfigWidget::Field &field) const;
    // The metric edit of a field with a unit, or nullptr.
    QLineEdit *metricEdit(const SKRConfigWidget::Field &field) const;
    // The edit the user sees for the field: its metric edit when it converts, else its own.
    QWidget *shownWidget(const SKRConfigWidget::Field &field) const;
    // The field whose metric edit this is, or nullptr.
    const SKRConfigWidget::Field *fieldOf(const QWidget *widget) const;
    // The field's bounds in the unit it is entered in, as the refusal writes them.
    QString bottomText(const SKRConfigWidget::Field &field) const;
    QString topText(const SKRConfigWidget::Field &field) const;
    // For a field that converts: true when the stored text (US units) is a number whose metric
    // text, as the field shows it, is one the field accepts.
    bool storedValueAccepted(const SKRConfigWidget::Field &field, const QString &stored) const;
    // True when the metric edit of the field shows its warning mark.
    bool isMarked(const SKRConfigWidget::Field &field) const;

    // Ends the edit of every metric edit as leaving it does (a decimal comma becomes a
    // period), and stores what it then holds.
    void finishEditing();
    // Shows the metric edits of the fields the route shows, or the bound edits in a US
    // ledger. Called after the route changed which fields are shown.
    void updateVisibility();

private:
    struct Entry
    {
        const SKRConfigWidget::Field *field;
        UnitSystem::Quantity quantity;
        QLineEdit *bound;
        QLineEdit *metric;
        QLabel *label;
        QString usLabel;
        NumberValidator *validator;
        QAction *mark;
    };

    const Entry *entryOf(const SKRConfigWidget::Field &field) const;
    // The user typed into the metric edit: its value converted is the bound edit's text.
    void enter(const Entry &entry);
    // The bound edit's text, shown in metric units.
    void show(const Entry &entry);
    void updateMark(const Entry &entry);

    SKRConfigWidget *form_;
    std::vector<Entry> entries_;
    UnitSystem::System system_ = UnitSystem::UsCustomary;
    // Set while a metric entry is set as the bound edit's text: it is not shown back.
    bool entering_ = false;
};

#endif // UNITFIELDS_H
