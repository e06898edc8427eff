#ifndef BENCHLEDGER_H
#define BENCHLEDGER_H

#include <QDate>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// The results of a benchmark's long ledger: three blasts a day (or blastsPerDay) from
// firstBlastDay(), with takes that vary from row to row and running sums left at 0 for
// TakeModel::updateCumulative() to fill. Written inside the caller's transaction; false if a
// row could not be written.
inline QDate firstBlastDay()
{
    return QDate(2001, 1, 1);
}

inline bool insertBenchResults(const QSqlDatabase &db, int rows, int blastsPerDay = 3)
{
    QSqlQuery insert(db);
    if (!insert.prepare(QStringLiteral("INSERT INTO takes (key, date, number, take, "
                                       "cumulative) VALUES (?, ?, ?, ?, 0)")))
        return false;
    for (int i = 0; i < rows; ++i) {
        const QString day =
            firstBlastDay().addDays(i / blastsPerDay).toString(QStringLiteral("yyyy-MM-dd"));
        const int number = i % blastsPerDay + 1;
        insert.addBindValue(day + QLatin1Char('_') + QString::number(number));
        insert.addBindValue(day);
        insert.addBindValue(number);
        insert.addBindValue(0.1 * (i % 97) + 1.0 / (3 + i % 11));
        if (!insert.exec())
            return false;
    }
    return true;
}

#endif // BENCHLEDGER_H
