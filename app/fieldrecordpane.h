#ifndef FIELDRECORDPANE_H
#define FIELDRECORDPANE_H

#include "ledger/fieldrecord.h"

#include <QWidget>

#include <memory>

namespace Ui {
class FieldRecordPane;
}

// The field record of one blast as a form (fieldrecordpane.ui): the detonation's local time and
// UTC offset, the holes, the charge per delay and the delays, stemming, bubble curtain, the
// exclusion zone, the observer, the post-blast survey (a line per species with the dead, the
// injured and the probable cause) and notes. Every field may stay empty. Save Record and Run
// This Blast only ask: the owner stores the record or runs the blast.
class FieldRecordPane : public QWidget
{
    Q_OBJECT

public:
    explicit FieldRecordPane(QWidget *parent = nullptr);
    ~FieldRecordPane() override;

    // Shows the record of its blast for editing; planned: the blast has no result yet.
    void showRecord(const FieldRecord &record, bool planned);
    // Shows that no blast is chosen: the fields are emptied and off.
    void showNoBlast();
    bool hasBlast() const { return hasBlast_; }
    // The blast shown, when there is one.
    QDate blastDate() const { return shown_.date; }
    int blastNumber() const { return shown_.number; }

    // The record as the fields hold it, for the blast shown. False, with the reason in
    // *error, when a field holds what cannot be read (a count that is not a whole number, a
    // time or offset of another form).
    bool editedRecord(FieldRecord *record, QString *error) const;

    // A ledger that cannot be written shows the record without Save Record and Run.
    void setReadOnly(bool readOnly);

signals:
    void saveRequested();
    void runRequested();

private:
    void addSurveyLine(const FieldRecord::SurveyCount &count);
    void updateButtons();

    std::unique_ptr<Ui::FieldRecordPane> ui_;
    FieldRecord shown_;
    bool hasBlast_ = false;
    bool planned_ = false;
    bool readOnly_ = false;
};

#endif // FIELDRECORDPANE_H
