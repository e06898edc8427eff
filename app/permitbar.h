#ifndef PERMITBAR_H
#define PERMITBAR_H

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;

// The season against the permit, above the results table: the authorized take (a setting of
// the ledger) with its "No limit" choice, the take used so far with its share of the limit,
// and what remains or by how much the limit is exceeded; in red once the ledger's cumulative
// take is above the limit. A permit of 0 allows no take: any positive take exceeds it.
class PermitBar : public QWidget
{
    Q_OBJECT

public:
    explicit PermitBar(QWidget *parent = nullptr);

    // The ledger's cumulative take, after its last result.
    void setTotal(double total);
    double total() const { return total_; }
    // The stored authorized take: a number of fish, 0 or more, or PermitText::noLimit() when
    // No limit is checked (for a ledger that never stored the choice: when the authorized take
    // is 0) or the text is no number of 0 or more.
    static double limit();
    // Whether limit() is a limit, not PermitText::noLimit().
    static bool hasLimit();

    // A take as the bar and its questions show it: as the results table does, with its unit.
    static QString takeText(double take);

    QLineEdit *limitEdit() const { return limitEdit_; }
    QCheckBox *noLimitBox() const { return noLimitBox_; }
    QLabel *usedLabel() const { return usedLabel_; }
    QLabel *remainingLabel() const { return remainingLabel_; }
    // The line of the season simulation's chance above the authorized take (SeasonChance),
    // under the season's texts; empty while there is none to show.
    QLabel *chanceLabel() const { return chanceLabel_; }
    void setChanceText(const QString &text);
    // Ends the edit of the authorized take as leaving the field does: a decimal comma still
    // waiting to be read becomes a period, which is stored. Called before every command.
    void commitPendingEdit();
    QString usedText() const;
    QString remainingText() const;
    // The same texts for a cumulative take against an authorized take (PermitText's).
    static QString usedText(double total, double allowed);
    static QString remainingText(double total, double allowed);
    bool isOver() const;
    // Shows the ledger's permit again as the settings hold it, after they were reset.
    void followSettings();
    // A read-only ledger's permit cannot be changed; reason is the fields' tooltip.
    void setReadOnly(bool readOnly, const QString &reason);

signals:
    // The authorized take was changed (PermitText::noLimit(): no limit).
    void limitChanged(double limit);

private:
    void updateTexts();
    void limitEdited();

    double total_ = 0;
    bool readOnly_ = false;
    QLineEdit *limitEdit_ = nullptr;
    QCheckBox *noLimitBox_ = nullptr;
    QLabel *usedLabel_ = nullptr;
    QLabel *remainingLabel_ = nullptr;
    QLabel *chanceLabel_ = nullptr;
};

#endif // PERMITBAR_H
