#ifndef SETBACKWIDGET_H
#define SETBACKWIDGET_H

#include "ledger/pressurecriteria.h"
#include "ledger/siteconstants.h"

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

    QTableWidget *table() const { return table_; }
    QString lawText() const;
    QPushButton *copyButton() const { return copyButton_; }
    // The table as the Copy button puts it on the clipboard.
    QString tabSeparatedText() const;
    void copyTable() const;

private:
    QList<PressureCriterion> criteria_;
    SiteConstants constants_ = SiteConstants::defaults();
    QLabel *lawLabel_ = nullptr;
    QTableWidget *table_ = nullptr;
    QPushButton *copyButton_ = nullptr;
};

#endif // SETBACKWIDGET_H
