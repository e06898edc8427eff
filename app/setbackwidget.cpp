#include "app/setbackwidget.h"

#include "ledger/setbacktable.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

SetbackWidget::SetbackWidget(QWidget *parent) : QWidget(parent)
{
    lawLabel_ = new QLabel;
    lawLabel_->setWordWrap(true);
    lawLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    table_ = new QTableWidget;
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    copyButton_ = new QPushButton(tr("Copy Table"));
    copyButton_->setToolTip(tr("Copies the table as tab-separated text"));
    connect(copyButton_, &QPushButton::clicked, this, &SetbackWidget::copyTable);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(copyButton_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(lawLabel_);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
}

void SetbackWidget::setTable(const QList<PressureCriterion> &criteria,
                             const SiteConstants &constants)
{
    criteria_ = criteria;
    constants_ = constants;
    lawLabel_->setText(lawText());
    const QStringList header = SetbackTable::headerCells(criteria, system_);
    const QVector<SetbackTable::Row> rows = SetbackTable::rows(criteria, constants, system_);
    table_->clear();
    table_->setColumnCount(int(header.size()));
    table_->setRowCount(int(rows.size()));
    table_->setHorizontalHeaderLabels(header);
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList cells = SetbackTable::rowCells(rows.at(r), system_);
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(r, c, item);
        }
    }
}

void SetbackWidget::setUnitSystem(UnitSystem::System system)
{
    if (system == system_)
        return;
    system_ = system;
    setTable(criteria_, constants_);
}

QString SetbackWidget::lawText() const
{
    if (criteria_.isEmpty())
        return SetbackTable::lawText(constants_) + QLatin1Char('\n') +
               tr("No pressure criteria are listed: give them in the Mortality Curve window.");
    return SetbackTable::lawText(constants_) + QLatin1Char('\n') +
           UnitSystem::relabel(tr("Distance (ft) at which the peak pressure falls to each "
                                  "criterion."),
                               UnitSystem::Length, system_);
}

QString SetbackWidget::tabSeparatedText() const
{
    return SetbackTable::tabSeparated(criteria_, constants_, system_);
}

void SetbackWidget::copyTable() const
{
    QApplication::clipboard()->setText(tabSeparatedText());
}
