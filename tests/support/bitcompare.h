#ifndef TESTSUPPORT_BITCOMPARE_H
#define TESTSUPPORT_BITCOMPARE_H

#include <QByteArray>
#include <QString>
#include <QTest>
#include <cstdint>
#include <cstring>

namespace testsupport {

inline std::uint64_t bitsOf(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Whether two doubles are the same to the last bit (NaNs and signed zeros included).
inline bool sameBits(double a, double b)
{
    return bitsOf(a) == bitsOf(b);
}

// "0x3fd709... (0.35991833259261122)": both the bits and the value, for failure messages.
inline QByteArray describeDouble(double value)
{
    return QByteArray("0x") + QByteArray::number(qulonglong(bitsOf(value)), 16) + " (" +
           QByteArray::number(value, 'g', 17) + ")";
}

} // namespace testsupport

// Compares two doubles bit for bit (QCOMPARE on doubles is fuzzy). NaNs compare by bits too.
#define SKR_COMPARE_BITS(actual, expected)                                                         \
    do {                                                                                           \
        const double skrActual_ = (actual);                                                        \
        const double skrExpected_ = (expected);                                                    \
        if (testsupport::bitsOf(skrActual_) != testsupport::bitsOf(skrExpected_)) {                \
            QFAIL(QByteArray("Doubles differ: " #actual " = " +                                    \
                             testsupport::describeDouble(skrActual_) + ", expected " +             \
                             testsupport::describeDouble(skrExpected_))                            \
                      .constData());                                                               \
        }                                                                                          \
    } while (false)

#endif // TESTSUPPORT_BITCOMPARE_H
