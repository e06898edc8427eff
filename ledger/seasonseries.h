#ifndef SEASONSERIES_H
#define SEASONSERIES_H

#include "ledger/takemodel.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <atomic>

class QSqlDatabase;

// What the season chart draws of a ledger: one point per day of blasts, read through one SQL
// statement that groups the results by day inside SQLite, so that a ledger of a million results
// costs a few thousand points, never a row each. A point holds the day's number of blasts, its
// takes summed in ledger order and the running sum after its last result in ledger order (date,
// blast number as a number, id), which is the stored running sum of that result, or for a
// ledger whose sums are computed on read (TakeModel::sumsComputedOnRead) the same additions the
// model makes, bit for bit.
//
// When the days themselves are too many to draw (more than kMostDays), shown() reduces them to
// kColumns columns of equal spans of time: a column keeps its largest day's take, the lowest
// and highest cumulative take of its days, and the exact cumulative take after its last day.
// Without a widget, it may run on a thread of its own with a connection of its own.
struct SeasonSeries
{
    struct Day
    {
        // The day; of a column, its first day with blasts.
        QDate date;
        // The same day; of a column, its last day with blasts.
        QDate lastDate;
        // Days with blasts the point stands for: 1 for a day.
        int days = 1;
        qint64 blasts = 0;
        // The number of the last blast in ledger order.
        int number = 0;
        // The day's takes summed in ledger order; of a column, the largest day's.
        double take = 0;
        // The running sum after the last result, exactly as the ledger has it.
        double cumulative = 0;
        // The lowest and highest cumulative take after each day; for a day, its cumulative.
        double lowest = 0;
        double highest = 0;
    };

    QList<Day> days;
    // The ledger was read to its end (false: days is empty and error says why).
    bool ok = true;
    // Stopped at the caller's request: days is empty.
    bool canceled = false;
    QString error;

    // The results the points stand for.
    qint64 blastCount() const;

    // More days than this are drawn as kColumns columns.
    static constexpr int kMostDays = 4000;
    // The columns of a reduced series: a column a pixel at print width.
    static constexpr int kColumns = 2400;

    // Reads the series of the takes table on the connection. The cancel flag, when given, is
    // read between the rows of the answer; once set, the read stops with canceled set.
    static SeasonSeries read(const QSqlDatabase &database, const QByteArray &table,
                             bool sumsComputedOnRead, const std::atomic<bool> *cancel = nullptr);
    // The same on a read-only connection of its own to the database file, opened in the
    // calling thread and removed before it returns: made to be run on another thread.
    static SeasonSeries readFile(const QString &path, const QByteArray &table,
                                 bool sumsComputedOnRead,
                                 const std::atomic<bool> *cancel = nullptr);
    // The same series made here from every row of the table in ledger order, with the take
    // model's own additions: what read() does where SQLite's sum() is not a plain running sum
    // (a compensated sum in later versions of SQLite). Its days are not reduced to columns.
    static SeasonSeries readEveryRow(const QSqlDatabase &database, const QByteArray &table,
                                     bool sumsComputedOnRead,
                                     const std::atomic<bool> *cancel = nullptr);
    // The series of results given in ledger order, with their cumulative takes as given.
    static SeasonSeries fromRows(const QList<TakeModel::LedgerRow> &rows);

    // Adds a result that comes after every result of the days (a store at the end of the
    // ledger): to the last day when it is of that day, as a new day otherwise. False (and the
    // days unchanged) when it cannot be added so: the last point is a column, or the result
    // comes before the last day.
    static bool append(QList<Day> &days, const TakeModel::LedgerRow &row);
    // The points to draw of the days: the days, or reduced to kColumns columns when they are
    // more than kMostDays.
    static QList<Day> shown(const QList<Day> &days);
    // The days reduced to at most `columns` columns of equal spans of time, from the first
    // day to the last.
    static QList<Day> reduced(const QList<Day> &days, int columns);
};

#endif // SEASONSERIES_H
