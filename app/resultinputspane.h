#ifndef RESULTINPUTSPANE_H
#define RESULTINPUTSPANE_H

#include <QPlainTextEdit>

class QDate;
struct TakeInputs;

// The read-only pane beside the results table that shows the inputs behind the selected
// result, with their units: exact values (the shortest text that reads back as the stored
// double), the strata one per line, and "not recorded" for a result stored without them.
class ResultInputsPane : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit ResultInputsPane(QWidget *parent = nullptr);

    // Nothing or several results selected.
    void showNoResult();
    // One result; inputs null when none are stored with it.
    void showResult(const QDate &date, int number, double take, const TakeInputs *inputs);

    // The text shown for a result.
    static QString resultText(const QDate &date, int number, double take, const TakeInputs *inputs);
    // A double as the shortest text that reads back as the same double.
    static QString exactNumber(double value);
};

#endif // RESULTINPUTSPANE_H
