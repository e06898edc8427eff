#ifndef SETBACKWIDGET_H
#define SETBACKWIDGET_H

#include "ledger/pressurecriteria.h"
#include "ledger/siteconstants.h"
#include "ledger/unitsystem.h"

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

// The setback table of the ledger's site: for charge weights per delay from 1 to 200 lb, the
// distance at which the peak pressure falls to each pressure criterion (SetbackTable), with
// the site's law above it and a button that copies the table as tab-separated text.
class SetbackWidget : public QWidget
{
    Q_OBJECT

public:
    explicit SetbackWidget(QWidget *parent = nullptr);

    void setTable(const QList<PressureCriterion> &criteria, const SiteConstants &constants);
    // The units of the table (the ledger's): in metric units charges in kg and distances in
    // m. US customary until set; the table is made again in them.
    void setUnitSystem(UnitSystem::System system);
    UnitSystem::System unitSystem() const { return system_; }

    QTableWidget *table() const { return table_; }
    QString lawText() const;
    QPushButton *copyButton() const { return copyButton_; }
    // The table as the Copy button puts it on the clipboard.
    QString tabSeparatedText() const;
    void copyTable() const;

private:
    QList<PressureCriterion> criteria_;
    SiteConstants constants_ = SiteConstants::defaults();
    UnitSystem::System system_ = UnitSystem::UsCustomary;
    QLabel *lawLabel_ = nullptr;
    QTableWidget *table_ = nullptr;
    QPushButton *copyButton_ = nullptr;
};

#endif // SETBACKWIDGET_H
