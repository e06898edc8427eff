#include "app/unitsmenu.h"

#include "inputs/skrconfigwidget.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

UnitsMenu::UnitsMenu(QWidget *parent)
    : QObject(parent), menu_(new QMenu(tr("Units"), parent)), group_(new QActionGroup(this))
{
    menu_->setObjectName(QStringLiteral("unitsMenu"));
    usCustomary_ = menu_->addAction(tr("US Customary"));
    metric_ = menu_->addAction(tr("Metric"));
    for (QAction *action : {usCustomary_, metric_}) {
        action->setCheckable(true);
        group_->addAction(action);
    }
    group_->setExclusive(true);
    connect(usCustomary_, &QAction::triggered, this, [this] { choose(UnitSystem::UsCustomary); });
    connect(metric_, &QAction::triggered, this, [this] { choose(UnitSystem::Metric); });
    showChecked();
}

void UnitsMenu::setForm(SKRConfigWidget *form)
{
    if (form_)
        disconnect(form_, nullptr, this, nullptr);
    form_ = form;
    if (form_) {
        connect(form_, &SKRConfigWidget::unitSystemChanged, this, [this] {
            showChecked();
            emit unitSystemChanged();
        });
    }
    showChecked();
}

void UnitsMenu::setEnabled(bool enabled, const QString &reason)
{
    menu_->menuAction()->setEnabled(enabled);
    menu_->menuAction()->setToolTip(reason);
    for (QAction *action : {usCustomary_, metric_})
        action->setEnabled(enabled);
}

void UnitsMenu::choose(UnitSystem::System system)
{
    if (!form_) {
        showChecked();
        return;
    }
    // The value being typed is stored in the units it was typed in.
    form_->commitPendingEdits();
    form_->setUnitSystem(system);
    showChecked();
}

void UnitsMenu::showChecked()
{
    const UnitSystem::System system = form_ ? form_->unitSystem() : UnitSystem::UsCustomary;
    usCustomary_->setChecked(system == UnitSystem::UsCustomary);
    metric_->setChecked(system == UnitSystem::Metric);
}
