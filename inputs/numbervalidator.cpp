#include "inputs/numbervalidator.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

bool isSeparator(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char(',');
}

// Whether the user's locale writes a comma as its decimal point.
bool decimalComma()
{
    return QLocale().decimalPoint() == QLatin1String(",");
}

// A text with one comma and no period.
bool oneComma(const QString &text)
{
    return text.count(QLatin1Char(',')) == 1 && !text.contains(QLatin1Char('.'));
}

} // namespace

NumberValidator::NumberValidator(double bottom, double top, int decimals, QObject *parent)
    : QDoubleValidator(bottom, top, decimals, parent)
{
    setLocale(numberLocale());
}

QLocale NumberValidator::numberLocale()
{
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

bool NumberValidator::readNumber(const QString &text, double *value)
{
    bool ok = false;
    const double number = numberLocale().toDouble(text, &ok);
    if (!ok || !std::isfinite(number))
        return false;
    *value = number;
    return true;
}

bool NumberValidator::isAmbiguous(const QString &text)
{
    // One to three digits, not a leading zero, then the comma and three digits: what a group
    // separator makes of a number from 1,000 to 999,999.
    static const QRegularExpression grouped(QStringLiteral("^[+-]?[1-9][0-9]{0,2},[0-9]{3}$"));
    return !decimalComma() && grouped.match(text).hasMatch();
}

QValidator::State NumberValidator::validate(QString &input, int &pos) const
{
    const auto separators = std::count_if(input.cbegin(), input.cend(), isSeparator);
    // Where the decimal point is a period, a comma waits for the text to be finished: typed
    // at once into a period, "1,000" would become 1.000 before its last digit.
    if (separators <= 1 && (decimalComma() || !oneComma(input))) {
        fixup(input);
        return QDoubleValidator::validate(input, pos);
    }

    // A group separator, a second decimal point, or a comma still to be read. Refusing the
    // keystroke would drop it and run the digits on ("1,000.5" typed would become 1.0005);
    // the text is kept instead, and it is no number, so nothing reads it as one.
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c.isDigit() && c.unicode() < 128)
            continue;
        if (isSeparator(c))
            continue;
        if (i == 0 && (c == QLatin1Char('+') || (c == QLatin1Char('-') && bottom() < 0)))
            continue;
        return Invalid;
    }
    return Intermediate;
}

void NumberValidator::fixup(QString &input) const
{
    // Only the decimal comma is mended, and not where it may as well be a group separator.
    // The toolkit's own fixup would drop group separators and turn "1,000.5" into a number.
    if (oneComma(input) && !isAmbiguous(input))
        input.replace(QLatin1Char(','), QLatin1Char('.'));
}

bool NumberValidator::accepts(const QString &text) const
{
    QString copy = text;
    int pos = 0;
    if (validate(copy, pos) != Acceptable || copy != text)
        return false;
    double number = 0;
    if (!readNumber(text, &number))
        return false;
    return number >= bottom() && number <= top();
}
