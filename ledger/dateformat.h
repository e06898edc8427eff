#ifndef DATEFORMAT_H
#define DATEFORMAT_H

#include <QDateTime>
#include <QString>

// The two ways the program writes a blast's date, and no third. Everything stored, reported
// and exported uses stored(): it sorts as text and reads the same in every locale. The
// results table and the blast date field of the input form show shown(), with a four-digit
// year. Every other place the program shows a date (panes, charts, questions, status lines,
// the season report, the removed results) writes it as stored().
class DateFormat
{
public:
    static QString stored() { return QStringLiteral("yyyy-MM-dd"); }
    static QString shown() { return QStringLiteral("MM/dd/yyyy"); }

    // A moment as the program shows it: in UTC, and saying so, "2026-12-16 14:03:22 UTC".
    static QString time(const QDateTime &moment)
    {
        return moment.toUTC().toString(stored() + QStringLiteral(" HH:mm:ss")) +
               QStringLiteral(" UTC");
    }
    // A moment kept as ISO 8601 text ("2026-12-16T14:03:22Z") as time() shows it; text that
    // is no such moment is returned as it is.
    static QString time(const QString &isoText)
    {
        QDateTime moment = QDateTime::fromString(isoText, Qt::ISODate);
        if (!moment.isValid())
            return isoText;
        // The program keeps every moment in UTC; one written without its offset is too.
        if (moment.timeSpec() == Qt::LocalTime)
            moment.setTimeSpec(Qt::UTC);
        return time(moment);
    }
};

#endif // DATEFORMAT_H
