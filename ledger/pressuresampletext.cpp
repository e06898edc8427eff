#include "ledger/pressuresampletext.h"

#include "ledger/takeinputs.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

QList<QStringList> PressureSampleText::fieldsOf(const QString &text)
{
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normalized.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QList<QStringList> fields;
    fields.reserve(lines.size());
    for (const QString &line : lines)
        fields.append(fieldsOfLine(line));
    return fields;
}

QStringList PressureSampleText::fieldsOfLine(const QString &line)
{
    if (line.trimmed().isEmpty())
        return {};
    QStringList fields;
    if (line.contains(QLatin1Char('\t')))
        fields = line.split(QLatin1Char('\t'));
    else if (line.contains(QLatin1Char(';')))
        fields = line.split(QLatin1Char(';'));
    else if (line.contains(QLatin1Char(',')))
        fields = line.split(QLatin1Char(','));
    else
        return line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (QString &field : fields)
        field = field.trimmed();
    // A spreadsheet row copied with empty cells after it ends in separators.
    while (!fields.isEmpty() && fields.last().isEmpty())
        fields.removeLast();
    return fields;
}

bool PressureSampleText::isHeading(const QStringList &fields)
{
    if (fields.isEmpty())
        return false;
    for (const QString &field : fields) {
        double value = 0;
        const bool word =
            std::any_of(field.begin(), field.end(), [](QChar ch) { return ch.isLetter(); });
        if (!word || readNumber(field, &value))
            return false;
    }
    return true;
}

bool PressureSampleText::readNumber(const QString &field, double *value)
{
    QString text = field.trimmed();
    if (text.isEmpty())
        return false;
    // A decimal comma only where the user writes them, and only as the one mark of the
    // fraction: "1.000,5" and "1,000,5" are not read at all.
    if (text.contains(QLatin1Char(','))) {
        if (QLocale().decimalPoint() != QStringLiteral(",") || text.contains(QLatin1Char('.')) ||
            text.count(QLatin1Char(',')) != 1)
            return false;
        text.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double read = c.toDouble(text, &ok);
    if (!ok || !std::isfinite(read))
        return false;
    *value = read;
    return true;
}

PressureSampleText::Reading PressureSampleText::read(const QString &text)
{
    Reading reading;
    const QList<QStringList> lines = fieldsOf(text);
    bool first = true;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList &fields = lines.at(i);
        if (fields.isEmpty())
            continue;
        const bool heading = first && isHeading(fields);
        first = false;
        if (heading)
            continue;
        const int line = i + 1;
        if (fields.size() != 3) {
            reading.errors.append(QStringLiteral("Line %1: expected three numbers.").arg(line));
            continue;
        }
        double values[3] = {0, 0, 0};
        QString bad;
        for (int f = 0; f < 3 && bad.isNull(); ++f) {
            if (!readNumber(fields.at(f), &values[f]))
                bad = fields.at(f);
        }
        if (!bad.isNull()) {
            reading.errors.append(
                QStringLiteral("Line %1: \"%2\" is not a number.").arg(line).arg(bad));
            continue;
        }
        reading.samples.append(PressureSample{values[0], values[1], values[2]});
        reading.lines.append(line);
    }
    return reading;
}

QStringList PressureSampleText::headings()
{
    return {QStringLiteral("Charge Weight per Delay (lb)"), QStringLiteral("Distance (ft)"),
            QStringLiteral("Peak Pressure (psi)")};
}

QString PressureSampleText::write(const QVector<PressureSample> &samples, bool withHeading)
{
    QString text;
    if (withHeading)
        text += headings().join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const PressureSample &sample : samples) {
        text += TakeInputs::exactText(sample.chargeWeight) + QLatin1Char('\t') +
                TakeInputs::exactText(sample.distance) + QLatin1Char('\t') +
                TakeInputs::exactText(sample.pressure) + QLatin1Char('\n');
    }
    return text;
}
