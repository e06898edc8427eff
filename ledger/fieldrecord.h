#ifndef FIELDRECORD_H
#define FIELDRECORD_H

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

class QSqlRecord;

// What the monitoring team records in the field about one blast, beside its computed take:
// the blast as fired, the exclusion zone, the observer, the post-blast survey and notes. The
// blast is named by its date and number; every other field may stay empty (std::nullopt, an
// empty text or an empty survey). A record may exist before the blast's take is computed: the
// blast is then planned.
struct FieldRecord
{
    // The probable cause of a dead or injured fish found in the survey.
    enum Cause
    {
        CAUSE_UNKNOWN = 0,
        CAUSE_BLAST = 1,
        CAUSE_OTHER = 2
    };

    // One line of the post-blast survey: the fish of one species (or one line) found dead and
    // injured, and what probably killed or hurt them.
    struct SurveyCount
    {
        QString species;
        std::optional<int> dead;
        std::optional<int> injured;
        Cause cause = CAUSE_UNKNOWN;

        bool operator==(const SurveyCount &other) const;
        bool operator!=(const SurveyCount &other) const { return !(*this == other); }
    };

    QDate date;
    int number = 0;

    // Local time of the detonation with the UTC offset it was taken in (Qt::OffsetFromUTC),
    // kept as given: never converted to UTC or to this computer's zone.
    std::optional<QDateTime> detonatedAt;
    std::optional<int> holes;
    // Pounds of explosive per delay, and the number of delays.
    std::optional<double> chargePerDelay;
    std::optional<int> delays;
    std::optional<bool> stemming;
    std::optional<bool> bubbleCurtain;
    // Feet.
    std::optional<double> exclusionRadius;
    std::optional<bool> zoneClear;
    // Local time, with its offset, at which the zone was checked.
    std::optional<QDateTime> zoneCheckedAt;
    QString observer;
    QList<SurveyCount> survey;
    QString notes;

    bool operator==(const FieldRecord &other) const;
    bool operator!=(const FieldRecord &other) const { return !(*this == other); }

    // The fish found dead (injured) in the survey, over its lines; lines without a count add
    // nothing. std::nullopt when no line has a count.
    std::optional<int> deadCount() const;
    std::optional<int> injuredCount() const;

    // The stored columns after the blast's date and number, in the order of values().
    static const QList<QByteArray> &columnNames();
    static const QList<QByteArray> &columnTypes();
    // The values of those columns: NULL for an empty field, the moments as localMomentText,
    // the survey as surveyText.
    QVariantList values() const;
    // Reads the columns of columnNames() by name (date and number too). False when a value
    // cannot be read as its field (a moment or survey not written by this program).
    static bool fromRecord(const QSqlRecord &record, FieldRecord *out);

    // A moment as its local time and offset from UTC, "yyyy-MM-ddTHH:mm:ss+hh:mm" (the
    // offset the moment has, "+00:00" for UTC); an empty text for an invalid moment.
    static QString localMomentText(const QDateTime &moment);
    // Reads that text back into a moment with the same local time and offset (Qt keeps an
    // offset of 0 as UTC); an invalid moment when the text is not of that form.
    static QDateTime localMomentFromText(const QString &text);
    // The survey as compact JSON text: an array of {"species", "dead", "injured", "cause"}, an
    // empty count as null, the cause as causeKey; an empty survey as an empty text.
    static QString surveyText(const QList<SurveyCount> &survey);
    static bool surveyFromText(const QString &text, QList<SurveyCount> *survey);
    // "blast", "other", "unknown"; causeFromKey answers false for another text.
    static QString causeKey(Cause cause);
    static bool causeFromKey(const QString &key, Cause *cause);
};

#endif // FIELDRECORD_H
