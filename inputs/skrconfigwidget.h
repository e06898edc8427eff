#ifndef SKRCONFIGWIDGET_H
#define SKRCONFIGWIDGET_H

#include "inputs/analysisinputs.h"
#include "inputs/skrsettings.h"
#include "ui_skrconfigwidget.h"

#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class StratumModel;

// The input form of one blast: its date and number, the pressure, the fish, the mortality
// curve, the bin grid of one quadrant and the strata. Every field but the date and number is
// bound to a setting, so each edit is stored as it happens; the strata rows live in the
// database table "strata" and are written cell by cell. Before a run the form checks the
// strata and hands out the record of all inputs.
class SKRConfigWidget : public QWidget, public Ui_SKRConfigWidget
{
    Q_OBJECT

public:
    // A field of the form that is bound to a setting: a line edit that accepts numbers from
    // bottom to top with at most `decimals` decimals, or a spin box (decimals 0) that holds
    // whole numbers from bottom to top. Widgets and labels are named by their object names.
    struct Field
    {
        const char *widgetName;
        // The label in front of the field; its text, without the colon, names the field.
        const char *labelName;
        SKRSettings::SettingId setting;
        double bottom;
        double top;
        int decimals;
    };

    // Every bound field, in the order the form binds them.
    static const std::vector<Field> &fields();
    // The field bound to the setting, or nullptr.
    static const Field *field(SKRSettings::SettingId setting);
    // The field shown in the widget, or nullptr.
    const Field *field(const QWidget *widget) const;
    // The form's widget and label of a field.
    QWidget *fieldWidget(const Field &field) const;
    QLabel *fieldLabel(const Field &field) const;

    explicit SKRConfigWidget(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~SKRConfigWidget() override;

    // Shows the settings' current values again and rebuilds the strata from scratch (an even
    // split of the bins). Called after the settings were reset to their defaults.
    void resetInputs();

    // Checks the strata and, when they pass, fills the record from the strata rows and the
    // settings. A failed check only sets valid to false and errorMessage; every other field
    // keeps what the previous call left. The record is the form's own and is refilled by
    // every call.
    const AnalysisInputs &analysisInputs();

    // True when the strata run from bin 1 to the number of cross-river bins without gap or
    // overlap; otherwise false, with the reason in errorMessage().
    bool validateStrata();

    // Creates the strata model, shows it in the table and fills it up to the strata count.
    void createStrataModel();

    StratumModel *strataModel() const { return strataModel_; }
    // The message of the last failed strata check; empty until a check fails.
    const QString &errorMessage() const { return errorMessage_; }

public slots:
    // Makes the number of strata rows equal to the strata count: removes rows from the end,
    // or appends rows (an even split of the bins when the table was empty, placeholder rows
    // 1 to 1 otherwise).
    void updateStrata();

private:
    // Shows the setting's current value in the field's widget.
    void showSetting(const Field &field);
    bool failStrata(const QString &message);
    // Removes rows from the end until `count` are left.
    void truncateStrata(int count);
    // Writes a strata cell that is still being edited to the model.
    void commitPendingStrataEdit();

    StratumModel *strataModel_ = nullptr;
    AnalysisInputs inputs_;
    QString errorMessage_;
};

#endif // SKRCONFIGWIDGET_H
