#ifndef PERMITTEXT_H
#define PERMITTEXT_H

#include <QString>

// How the season stands against the permit, in words: the texts of the permit bar above the
// results table, of the questions before a store and of the season report. allowed is the
// authorized take, 0 for no limit.
class PermitText
{
public:
    // A take as the permit's texts show it: 8 significant digits.
    static QString take(double take);
    // "Used: 12.5 (25.0 %)", or without the share when there is no limit.
    static QString used(double total, double allowed);
    // "Remaining: 37.5", or that no limit is set.
    static QString remaining(double total, double allowed);
};

#endif // PERMITTEXT_H
