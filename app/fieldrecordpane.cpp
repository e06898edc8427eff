#include "app/fieldrecordpane.h"

#include "ledger/dateformat.h"

#include "ui_fieldrecordpane.h"

#include <QComboBox>
#include <QHeaderView>
#include <QRegularExpression>
#include <QTableWidgetItem>

#include <cmath>

namespace {

enum SurveyColumn
{
    SPECIES = 0,
    DEAD = 1,
    INJURED = 2,
    CAUSE = 3
};

// The texts of the yes/no and on/off choices: empty, the first (true) and the second (false).
void showChoice(QComboBox *combo, const std::optional<bool> &value)
{
    combo->setCurrentIndex(!value ? 0 : (*value ? 1 : 2));
}

std::optional<bool> choiceOf(const QComboBox *combo)
{
    if (combo->currentIndex() <= 0)
        return std::nullopt;
    return combo->currentIndex() == 1;
}

QString numberText(const std::optional<int> &value)
{
    return value ? QString::number(*value) : QString();
}

QString numberText(const std::optional<double> &value)
{
    return value ? QString::number(*value, 'g', 17) : QString();
}

QString timeText(const std::optional<QDateTime> &moment)
{
    if (!moment)
        return QString();
    const QTime time = moment->time();
    return time.toString(time.second() != 0 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
}

QString offsetText(int offsetSeconds)
{
    const int minutes = std::abs(offsetSeconds) / 60;
    return QStringLiteral("%1%2:%3")
        .arg(offsetSeconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

bool readCount(const QString &text, std::optional<int> *out)
{
    out->reset();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    bool ok = false;
    const int value = trimmed.toInt(&ok);
    if (!ok || value < 0)
        return false;
    *out = value;
    return true;
}

bool readAmount(const QString &text, std::optional<double> *out)
{
    out->reset();
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    trimmed.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0)
        return false;
    *out = value;
    return true;
}

// "±hh:mm" into seconds east of UTC.
bool readOffset(const QString &text, int *seconds)
{
    static const QRegularExpression form(QStringLiteral("^([+-])(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    const int hours = match.captured(2).toInt();
    const int minutes = match.captured(3).toInt();
    if (hours > 23 || minutes > 59)
        return false;
    *seconds = (hours * 3600 + minutes * 60) * (match.captured(1) == QLatin1String("-") ? -1 : 1);
    return true;
}

// A local time of the day (HH:mm or HH:mm:ss) at the offset; the date is the one of the moment
// shown before, else the blast's.
bool readMoment(const QString &text, const QDate &date, const std::optional<int> &offset,
                std::optional<QDateTime> *out)
{
    out->reset();
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return true;
    QTime time = QTime::fromString(trimmed, QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        time = QTime::fromString(trimmed, QStringLiteral("HH:mm"));
    if (!time.isValid() || !date.isValid())
        return false;
    // Without an offset, this computer's on that day.
    const int seconds = offset ? *offset : QDateTime(date, time).offsetFromUtc();
    *out = QDateTime(date, time, Qt::OffsetFromUTC, seconds);
    return true;
}

} // namespace

FieldRecordPane::FieldRecordPane(QWidget *parent)
    : QWidget(parent), ui_(std::make_unique<Ui::FieldRecordPane>())
{
    ui_->setupUi(this);
    ui_->surveyTable->horizontalHeader()->setSectionResizeMode(SPECIES, QHeaderView::Stretch);
    ui_->surveyTable->verticalHeader()->hide();
    connect(ui_->addLineButton, &QPushButton::clicked, this,
            [this] { addSurveyLine(FieldRecord::SurveyCount()); });
    connect(ui_->removeLineButton, &QPushButton::clicked, this, [this] {
        const int row = ui_->surveyTable->currentRow();
        if (row >= 0)
            ui_->surveyTable->removeRow(row);
    });
    connect(ui_->saveButton, &QPushButton::clicked, this, &FieldRecordPane::saveRequested);
    connect(ui_->runButton, &QPushButton::clicked, this, &FieldRecordPane::runRequested);
    showNoBlast();
}

FieldRecordPane::~FieldRecordPane() = default;

void FieldRecordPane::addSurveyLine(const FieldRecord::SurveyCount &count)
{
    QTableWidget *table = ui_->surveyTable;
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, SPECIES, new QTableWidgetItem(count.species));
    table->setItem(row, DEAD, new QTableWidgetItem(numberText(count.dead)));
    table->setItem(row, INJURED, new QTableWidgetItem(numberText(count.injured)));
    auto *cause = new QComboBox;
    cause->addItem(tr("Unknown"), int(FieldRecord::CAUSE_UNKNOWN));
    cause->addItem(tr("Blast"), int(FieldRecord::CAUSE_BLAST));
    cause->addItem(tr("Other"), int(FieldRecord::CAUSE_OTHER));
    cause->setCurrentIndex(cause->findData(int(count.cause)));
    table->setCellWidget(row, CAUSE, cause);
}

void FieldRecordPane::showRecord(const FieldRecord &record, bool planned)
{
    shown_ = record;
    hasBlast_ = true;
    planned_ = planned;
    const QString blast =
        tr("%1 #%2").arg(record.date.toString(DateFormat::stored())).arg(record.number);
    ui_->blastLabel->setText(planned ? tr("Blast %1 (planned: no take computed yet)").arg(blast)
                                     : tr("Blast %1").arg(blast));
    ui_->detonatedTimeEdit->setText(timeText(record.detonatedAt));
    const std::optional<QDateTime> &withOffset =
        record.detonatedAt ? record.detonatedAt : record.zoneCheckedAt;
    ui_->utcOffsetEdit->setText(withOffset ? offsetText(withOffset->offsetFromUtc()) : QString());
    ui_->holesEdit->setText(numberText(record.holes));
    ui_->chargePerDelayEdit->setText(numberText(record.chargePerDelay));
    ui_->delaysEdit->setText(numberText(record.delays));
    showChoice(ui_->stemmingCombo, record.stemming);
    showChoice(ui_->bubbleCurtainCombo, record.bubbleCurtain);
    ui_->exclusionRadiusEdit->setText(numberText(record.exclusionRadius));
    showChoice(ui_->zoneClearCombo, record.zoneClear);
    ui_->zoneCheckedTimeEdit->setText(timeText(record.zoneCheckedAt));
    ui_->observerEdit->setText(record.observer);
    ui_->surveyTable->setRowCount(0);
    for (const FieldRecord::SurveyCount &count : record.survey)
        addSurveyLine(count);
    ui_->notesEdit->setPlainText(record.notes);
    setEnabled(true);
    updateButtons();
}

void FieldRecordPane::showNoBlast()
{
    FieldRecord empty;
    showRecord(empty, false);
    hasBlast_ = false;
    ui_->blastLabel->setText(tr("No blast selected."));
    setEnabled(true);
    updateButtons();
}

void FieldRecordPane::updateButtons()
{
    for (QWidget *field : findChildren<QWidget *>()) {
        if (field != ui_->blastLabel)
            field->setEnabled(hasBlast_);
    }
    ui_->saveButton->setEnabled(hasBlast_ && !readOnly_);
    ui_->runButton->setEnabled(hasBlast_ && planned_ && !readOnly_);
}

void FieldRecordPane::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
    updateButtons();
}

bool FieldRecordPane::editedRecord(FieldRecord *record, QString *error) const
{
    FieldRecord edited;
    edited.date = shown_.date;
    edited.number = shown_.number;
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    std::optional<int> offset;
    if (!ui_->utcOffsetEdit->text().trimmed().isEmpty()) {
        int seconds = 0;
        if (!readOffset(ui_->utcOffsetEdit->text(), &seconds))
            return fail(tr("The UTC offset must read as +hh:mm or -hh:mm (for example -05:00)."));
        offset = seconds;
    }
    const QDate detonationDay = shown_.detonatedAt ? shown_.detonatedAt->date() : shown_.date;
    const QDate checkDay = shown_.zoneCheckedAt ? shown_.zoneCheckedAt->date() : shown_.date;
    if (!readMoment(ui_->detonatedTimeEdit->text(), detonationDay, offset, &edited.detonatedAt))
        return fail(tr("The detonation time must read as HH:mm or HH:mm:ss."));
    if (!readMoment(ui_->zoneCheckedTimeEdit->text(), checkDay, offset, &edited.zoneCheckedAt))
        return fail(tr("The time the zone was checked must read as HH:mm or HH:mm:ss."));
    if (!readCount(ui_->holesEdit->text(), &edited.holes))
        return fail(tr("The number of holes must be a whole number of 0 or more."));
    if (!readAmount(ui_->chargePerDelayEdit->text(), &edited.chargePerDelay))
        return fail(tr("The charge weight per delay must be a number of 0 or more."));
    if (!readCount(ui_->delaysEdit->text(), &edited.delays))
        return fail(tr("The number of delays must be a whole number of 0 or more."));
    if (!readAmount(ui_->exclusionRadiusEdit->text(), &edited.exclusionRadius))
        return fail(tr("The exclusion zone radius must be a number of 0 or more."));
    edited.stemming = choiceOf(ui_->stemmingCombo);
    edited.bubbleCurtain = choiceOf(ui_->bubbleCurtainCombo);
    edited.zoneClear = choiceOf(ui_->zoneClearCombo);
    edited.observer = ui_->observerEdit->text().trimmed();
    edited.notes = ui_->notesEdit->toPlainText();
    const QTableWidget *table = ui_->surveyTable;
    for (int row = 0; row < table->rowCount(); ++row) {
        FieldRecord::SurveyCount count;
        const auto cellText = [table, row](int column) {
            const QTableWidgetItem *item = table->item(row, column);
            return item ? item->text() : QString();
        };
        count.species = cellText(SPECIES).trimmed();
        if (!readCount(cellText(DEAD), &count.dead) ||
            !readCount(cellText(INJURED), &count.injured))
            return fail(
                tr("Survey line %1: the counts must be whole numbers of 0 or more.").arg(row + 1));
        if (const auto *cause = qobject_cast<const QComboBox *>(table->cellWidget(row, CAUSE)))
            count.cause = FieldRecord::Cause(cause->currentData().toInt());
        // A line left empty is no line.
        if (count.species.isEmpty() && !count.dead && !count.injured)
            continue;
        edited.survey.append(count);
    }
    *record = edited;
    return true;
}
