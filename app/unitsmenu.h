#ifndef UNITSMENU_H
#define UNITSMENU_H

#include "ledger/unitsystem.h"

#include <QObject>
#include <QPointer>

class QAction;
class QActionGroup;
class QMenu;
class QWidget;
class SKRConfigWidget;

// Input > Units: the two checkable entries "US Customary" and "Metric", one of them checked,
// as the ledger in use is entered and shown. Choosing one ends the edit under way, then sets
// the form's units (stored with the ledger, one undoable step).
class UnitsMenu : public QObject
{
    Q_OBJECT

public:
    explicit UnitsMenu(QWidget *parent);

    QMenu *menu() const { return menu_; }
    QAction *usCustomaryAction() const { return usCustomary_; }
    QAction *metricAction() const { return metric_; }

    // The form of the ledger in use (nullptr without one): its units are checked and follow
    // it, an undo included.
    void setForm(SKRConfigWidget *form);
    // On a ledger that takes changes; off with the reason (a tooltip) on one that does not.
    void setEnabled(bool enabled, const QString &reason);

signals:
    // The units of the ledger's form changed (chosen, undone or redone).
    void unitSystemChanged();

private:
    void choose(UnitSystem::System system);
    void showChecked();

    QMenu *menu_;
    QActionGroup *group_;
    QAction *usCustomary_;
    QAction *metric_;
    QPointer<SKRConfigWidget> form_;
};

#endif // UNITSMENU_H
