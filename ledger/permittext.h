#ifndef PERMITTEXT_H
#define PERMITTEXT_H

#include <QString>

// How the season stands against the permit, in words: the texts of the permit bar above the
// results table, of the questions before a store and of the season report. allowed is the
// authorized take: a number of fish, 0 for a permit that allows no take at all, or noLimit()
// when the season has no limit.
class PermitText
{
public:
    // The authorized take of a season without a limit.
    static double noLimit();
    // Whether allowed is a limit (a number of fish, 0 or more) rather than noLimit().
    static bool isLimit(double allowed);
    // Whether a cumulative take is above the authorized take: any positive take is above a
    // zero-take permit; nothing is above no limit.
    static bool isExceeded(double total, double allowed);

    // A take as the permit's texts show it: as the results table does, with its unit.
    static QString take(double take);
    // "Used: 12.50000000 fish (25.0 %)", without the share when there is no limit, or saying
    // that the permit allows no take.
    static QString used(double total, double allowed);
    // "Remaining: 37.50000000 fish", "Exceeded by 2.50000000 fish" once the cumulative take is
    // above the authorized take, or that no limit is set.
    static QString remaining(double total, double allowed);
    // "Authorized take: 50.00000000 fish", or that no limit is set.
    static QString authorized(double allowed);
};

#endif // PERMITTEXT_H
