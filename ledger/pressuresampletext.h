#ifndef PRESSURESAMPLETEXT_H
#define PRESSURESAMPLETEXT_H

#include "ledger/pressurelawfit.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

// Measured peak pressures as text, typed or pasted from a spreadsheet: one sample per line,
// three numbers (charge weight per delay in lb, distance in ft, peak pressure in psi)
// separated by tabs, commas, semicolons or spaces. Blank lines are skipped, and so is a
// heading of words on the first line. Numbers are read with a decimal point, whatever the
// locale; a decimal comma only where the user's locale writes one and the comma cannot be
// the separator (tab or semicolon separated fields). A line that cannot be read is never
// guessed at: it is reported with its number.
class PressureSampleText
{
public:
    // What a text held: the samples read, each with the number of its line (from 1), and
    // one message per line that could not be read ("Line 3: expected three numbers.").
    struct Reading
    {
        QVector<PressureSample> samples;
        QVector<int> lines;
        QStringList errors;

        bool ok() const { return errors.isEmpty(); }
    };

    static Reading read(const QString &text);

    // The fields of each line of the text, in order (a blank line gives an empty list; a
    // last line break gives no line of its own). The separator is chosen per line: a tab
    // if the line has one, else a semicolon, else a comma, else runs of spaces.
    static QList<QStringList> fieldsOf(const QString &text);
    static QStringList fieldsOfLine(const QString &line);
    // Whether the fields are a heading: each of them with a letter, none of them a number.
    static bool isHeading(const QStringList &fields);

    // The number of a field (spaces around it ignored): finite, with a decimal point as in
    // the C locale, or with one decimal comma and no point where the user's locale writes
    // decimal commas. No group separators. False for anything else.
    static bool readNumber(const QString &field, double *value);

    // The samples as tab-separated lines, each number written so that it reads back as the
    // same double; with the heading line first when asked.
    static QString write(const QVector<PressureSample> &samples, bool withHeading = false);
    // The heading: "Charge Weight per Delay (lb)", "Distance (ft)", "Peak Pressure (psi)".
    static QStringList headings();
};

#endif // PRESSURESAMPLETEXT_H
