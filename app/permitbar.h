#ifndef PERMITBAR_H
#define PERMITBAR_H

#include <QWidget>

class QLabel;
class QLineEdit;

// The season against the permit, above the results table: the authorized take (a setting of
// the ledger, 0 for no limit), the take used so far with its share of the limit, and what
// remains; in red once the ledger's cumulative take is above the limit.
class PermitBar : public QWidget
{
    Q_OBJECT

public:
    explicit PermitBar(QWidget *parent = nullptr);

    // The ledger's cumulative take, after its last result.
    void setTotal(double total);
    double total() const { return total_; }
    // The stored authorized take; 0 (no limit) when none is set or the text is no number
    // of 0 or more.
    static double limit();

    // A take as the bar and its questions show it: 8 significant digits.
    static QString takeText(double take);

    QLineEdit *limitEdit() const { return limitEdit_; }
    // Ends the edit of the authorized take as leaving the field does: a decimal comma still
    // waiting to be read becomes a period, which is stored. Called before every command.
    void commitPendingEdit();
    QString usedText() const;
    QString remainingText() const;
    // The same texts for a cumulative take against an authorized take (0: no limit).
    static QString usedText(double total, double allowed);
    static QString remainingText(double total, double allowed);
    bool isOver() const;

signals:
    // The authorized take was changed (0: no limit).
    void limitChanged(double limit);

private:
    void updateTexts();

    double total_ = 0;
    QLineEdit *limitEdit_ = nullptr;
    QLabel *usedLabel_ = nullptr;
    QLabel *remainingLabel_ = nullptr;
};

#endif // PERMITBAR_H
