#ifndef NUMBERVALIDATOR_H
#define NUMBERVALIDATOR_H

#include <QDoubleValidator>
#include <QLocale>
#include <QString>

// The validator of the form's number fields and flux cells. Their texts are stored as they
// are and read back as numbers in the C locale, so it accepts exactly that notation: a period
// as decimal point, no group separators, whatever the user's locale. A single comma, typed
// or pasted, is taken as the decimal point and turned into a period at once, so "2,5" shows
// and is stored as "2.5". A text with more than one separator ("1,000.5", "1.000,5",
// "1.2.3") is no number: it is kept as typed, never read as another number, and the form
// marks it and refuses to run with it.
class NumberValidator : public QDoubleValidator
{
    Q_OBJECT

public:
    NumberValidator(double bottom, double top, int decimals, QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

    // True when the text, exactly as it stands, is a number from bottom to top with at most
    // the validator's decimals: a text the run may read. A text that validate() would first
    // have to change (a comma) is not.
    bool accepts(const QString &text) const;

    // The C locale without group separators: the notation of every stored number.
    static QLocale numberLocale();
    // Reads a text in that notation. False, with *value left alone, for a text that is not
    // a finite number.
    static bool readNumber(const QString &text, double *value);
};

#endif // NUMBERVALIDATOR_H
