#ifndef TAKETEXT_H
#define TAKETEXT_H

#include <QString>

// How a take is written wherever the program shows one: on screen, in questions and status
// lines, and in the season report. One form everywhere, the results table's: fixed point with
// 8 decimals, so that a take reads the same in every place it appears. The output panel's
// report of a run (6 significant digits), the CSV of Save (10) and the exports and panes meant
// for verification (every digit) keep their own forms.
class TakeText
{
public:
    // The digits after the decimal point.
    static constexpr int kDecimals = 8;

    // "3.20000000", as the results table shows a take.
    static QString shown(double take);
    // "3.20000000 fish".
    static QString withUnit(double take);
    // The name of a blast's take wherever a column, an axis or a line names it: the results
    // table's header.
    static QString columnName();
};

#endif // TAKETEXT_H
