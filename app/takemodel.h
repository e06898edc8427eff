#ifndef TAKEMODEL_H
#define TAKEMODEL_H

#include "storage/dbmodel.h"

#include <QString>
#include <string>

// The stored results: one row per blast (id, key, date, number, take, cumulative), in key
// order. The cumulative column is the running sum of the takes in that order.
class TakeModel : public kel::DbModel
{
public:
    explicit TakeModel(const std::string &tableName);

    // Shows takes with 8 decimals and dates as MM/dd/yyyy; other roles see stored values.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Recomputes the cumulative column in key order and writes the rows whose value changes.
    void updateCumulative();

    // The results as comma-separated text with a header line.
    QString csvText() const;
};

#endif // TAKEMODEL_H
