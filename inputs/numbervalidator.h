#ifndef NUMBERVALIDATOR_H
#define NUMBERVALIDATOR_H

#include <QDoubleValidator>
#include <QLocale>
#include <QString>

// The validator of the form's number fields and flux cells. Their texts are stored as they
// are and read back as numbers in the C locale, so it accepts exactly that notation: a period
// as decimal point, no group separators, whatever the user's locale. A single comma is taken
// as the decimal point and becomes a period, so "2,5" shows and is stored as "2.5": at once
// where the user's locale writes a decimal comma; where it writes a decimal period, once the
// text is finished (fixup(), as the field is left), because until then it may still become a
// number with a group separator. There, a comma followed by exactly three digits after one to
// three leading digits ("1,000", "12,345") may be either, and is not guessed: it is kept as
// typed and is no number; the form marks it and tells the user to use a period. A text with
// more than one separator ("1,000.5", "1.000,5", "1.2.3") is no number either: it is kept as
// typed, never read as another number, and the form marks it and refuses to run with it.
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

    // True when the text has a comma that the user's locale may mean as a group separator as
    // much as a decimal point (see above): "1,000" where the decimal point is a period.
    static bool isAmbiguous(const QString &text);

    // The C locale without group separators: the notation of every stored number.
    static QLocale numberLocale();
    // Reads a text in that notation. False, with *value left alone, for a text that is not
    // a finite number.
    static bool readNumber(const QString &text, double *value);
};

#endif // NUMBERVALIDATOR_H
