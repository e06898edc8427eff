#include "ledger/fieldrecord.h"

#include "ledger/dateformat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlRecord>

#include <cstdlib>
#include <limits>

namespace {

const char kLocalFormat[] = "yyyy-MM-ddTHH:mm:ss";

template <typename T> QVariant optionalValue(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

QVariant momentValue(const std::optional<QDateTime> &moment)
{
    return moment ? QVariant(FieldRecord::localMomentText(*moment)) : QVariant();
}

QVariant textValue(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

bool readInt(const QVariant &value, std::optional<int> *out)
{
    out->reset();
    if (value.isNull())
        return true;
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return false;
    *out = int(number);
    return true;
}

bool readDouble(const QVariant &value, std::optional<double> *out)
{
    out->reset();
    if (value.isNull())
        return true;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return false;
    *out = number;
    return true;
}

bool readBool(const QVariant &value, std::optional<bool> *out)
{
    std::optional<int> number;
    if (!readInt(value, &number))
        return false;
    out->reset();
    if (number)
        *out = *number != 0;
    return true;
}

bool readMoment(const QVariant &value, std::optional<QDateTime> *out)
{
    out->reset();
    if (value.isNull())
        return true;
    const QDateTime moment = FieldRecord::localMomentFromText(value.toString());
    if (!moment.isValid())
        return false;
    *out = moment;
    return true;
}

bool sameMoment(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    // QDateTime's == compares instants; a record keeps the local time and its offset.
    return !a || FieldRecord::localMomentText(*a) == FieldRecord::localMomentText(*b);
}

QJsonValue countJson(const std::optional<int> &count)
{
    return count ? QJsonValue(*count) : QJsonValue(QJsonValue::Null);
}

bool countFromJson(const QJsonValue &value, std::optional<int> *out)
{
    out->reset();
    if (value.isNull() || value.isUndefined())
        return true;
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (number != double(int(number)))
        return false;
    *out = int(number);
    return true;
}

} // namespace

bool FieldRecord::SurveyCount::operator==(const SurveyCount &other) const
{
    return species == other.species && dead == other.dead && injured == other.injured &&
           cause == other.cause;
}

bool FieldRecord::operator==(const FieldRecord &other) const
{
    return date == other.date && number == other.number &&
           sameMoment(detonatedAt, other.detonatedAt) && holes == other.holes &&
           chargePerDelay == other.chargePerDelay && delays == other.delays &&
           stemming == other.stemming && bubbleCurtain == other.bubbleCurtain &&
           exclusionRadius == other.exclusionRadius && zoneClear == other.zoneClear &&
           sameMoment(zoneCheckedAt, other.zoneCheckedAt) && observer == other.observer &&
           survey == other.survey && notes == other.notes;
}

std::optional<int> FieldRecord::deadCount() const
{
    std::optional<int> total;
    for (const SurveyCount &count : survey) {
        if (count.dead)
            total = total.value_or(0) + *count.dead;
    }
    return total;
}

std::optional<int> FieldRecord::injuredCount() const
{
    std::optional<int> total;
    for (const SurveyCount &count : survey) {
        if (count.injured)
            total = total.value_or(0) + *count.injured;
    }
    return total;
}

const QList<QByteArray> &FieldRecord::columnNames()
{
    static const QList<QByteArray> names = {"detonated_at",     "holes",      "charge_per_delay",
                                            "delays",           "stemming",   "bubble_curtain",
                                            "exclusion_radius", "zone_clear", "zone_checked_at",
                                            "observer",         "survey",     "notes"};
    return names;
}

const QList<QByteArray> &FieldRecord::columnTypes()
{
    static const QList<QByteArray> types = {"TEXT",    "INTEGER", "DOUBLE", "INTEGER",
                                            "INTEGER", "INTEGER", "DOUBLE", "INTEGER",
                                            "TEXT",    "TEXT",    "TEXT",   "TEXT"};
    return types;
}

QVariantList FieldRecord::values() const
{
    return {momentValue(detonatedAt),
            optionalValue(holes),
            optionalValue(chargePerDelay),
            optionalValue(delays),
            stemming ? QVariant(int(*stemming)) : QVariant(),
            bubbleCurtain ? QVariant(int(*bubbleCurtain)) : QVariant(),
            optionalValue(exclusionRadius),
            zoneClear ? QVariant(int(*zoneClear)) : QVariant(),
            momentValue(zoneCheckedAt),
            textValue(observer),
            textValue(surveyText(survey)),
            textValue(notes)};
}

bool FieldRecord::fromRecord(const QSqlRecord &record, FieldRecord *out)
{
    FieldRecord read;
    read.date =
        QDate::fromString(record.value(QStringLiteral("date")).toString(), DateFormat::stored());
    read.number = record.value(QStringLiteral("number")).toInt();
    const auto value = [&record](const char *name) {
        return record.value(QString::fromLatin1(name));
    };
    const bool ok = read.date.isValid() && readMoment(value("detonated_at"), &read.detonatedAt) &&
                    readInt(value("holes"), &read.holes) &&
                    readDouble(value("charge_per_delay"), &read.chargePerDelay) &&
                    readInt(value("delays"), &read.delays) &&
                    readBool(value("stemming"), &read.stemming) &&
                    readBool(value("bubble_curtain"), &read.bubbleCurtain) &&
                    readDouble(value("exclusion_radius"), &read.exclusionRadius) &&
                    readBool(value("zone_clear"), &read.zoneClear) &&
                    readMoment(value("zone_checked_at"), &read.zoneCheckedAt) &&
                    surveyFromText(value("survey").toString(), &read.survey);
    if (!ok)
        return false;
    read.observer = value("observer").toString();
    read.notes = value("notes").toString();
    *out = read;
    return true;
}

QString FieldRecord::localMomentText(const QDateTime &moment)
{
    if (!moment.isValid())
        return QString();
    const int offset = moment.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return moment.toString(QLatin1String(kLocalFormat)) +
           (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QDateTime FieldRecord::localMomentFromText(const QString &text)
{
    // "yyyy-MM-ddTHH:mm:ss" then "+hh:mm".
    if (text.size() != 25)
        return QDateTime();
    const QDateTime local = QDateTime::fromString(text.left(19), QLatin1String(kLocalFormat));
    const QChar sign = text.at(19);
    bool hoursOk = false;
    bool minutesOk = false;
    const int hours = text.mid(20, 2).toInt(&hoursOk);
    const int minutes = text.mid(23, 2).toInt(&minutesOk);
    if (!local.isValid() || (sign != QLatin1Char('+') && sign != QLatin1Char('-')) ||
        text.at(22) != QLatin1Char(':') || !hoursOk || !minutesOk || hours > 23 || minutes > 59)
        return QDateTime();
    const int offset = (hours * 60 + minutes) * 60 * (sign == QLatin1Char('-') ? -1 : 1);
    return QDateTime(local.date(), local.time(), Qt::OffsetFromUTC, offset);
}

QString FieldRecord::surveyText(const QList<SurveyCount> &survey)
{
    if (survey.isEmpty())
        return QString();
    QJsonArray lines;
    for (const SurveyCount &count : survey) {
        QJsonObject line;
        line.insert(QStringLiteral("species"), count.species);
        line.insert(QStringLiteral("dead"), countJson(count.dead));
        line.insert(QStringLiteral("injured"), countJson(count.injured));
        line.insert(QStringLiteral("cause"), causeKey(count.cause));
        lines.append(line);
    }
    return QString::fromUtf8(QJsonDocument(lines).toJson(QJsonDocument::Compact));
}

bool FieldRecord::surveyFromText(const QString &text, QList<SurveyCount> *survey)
{
    survey->clear();
    if (text.isEmpty())
        return true;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return false;
    QList<SurveyCount> read;
    for (const QJsonValue &value : document.array()) {
        if (!value.isObject())
            return false;
        const QJsonObject line = value.toObject();
        SurveyCount count;
        count.species = line.value(QStringLiteral("species")).toString();
        if (!countFromJson(line.value(QStringLiteral("dead")), &count.dead) ||
            !countFromJson(line.value(QStringLiteral("injured")), &count.injured) ||
            !causeFromKey(line.value(QStringLiteral("cause")).toString(), &count.cause))
            return false;
        read.append(count);
    }
    *survey = read;
    return true;
}

QString FieldRecord::causeKey(Cause cause)
{
    switch (cause) {
    case CAUSE_BLAST:
        return QStringLiteral("blast");
    case CAUSE_OTHER:
        return QStringLiteral("other");
    case CAUSE_UNKNOWN:
        break;
    }
    return QStringLiteral("unknown");
}

bool FieldRecord::causeFromKey(const QString &key, Cause *cause)
{
    if (key == QLatin1String("blast"))
        *cause = CAUSE_BLAST;
    else if (key == QLatin1String("other"))
        *cause = CAUSE_OTHER;
    else if (key == QLatin1String("unknown"))
        *cause = CAUSE_UNKNOWN;
    else
        return false;
    return true;
}
