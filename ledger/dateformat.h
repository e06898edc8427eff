#ifndef DATEFORMAT_H
#define DATEFORMAT_H

#include <QString>

// The two ways the program writes a blast's date, and no third. Everything stored, reported
// and exported uses stored(): it sorts as text and reads the same in every locale. The
// results table and the panes beside it show shown(), with a four-digit year.
class DateFormat
{
public:
    static QString stored() { return QStringLiteral("yyyy-MM-dd"); }
    static QString shown() { return QStringLiteral("MM/dd/yyyy"); }
};

#endif // DATEFORMAT_H
