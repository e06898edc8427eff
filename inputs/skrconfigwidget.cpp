#include "inputs/skrconfigwidget.h"

#include "inputs/skrsettings.h"
#include "inputs/stratummodel.h"

#include <QAbstractItemDelegate>
#include <QDoubleValidator>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QSqlRecord>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// The fields' texts are stored as they are and read back as numbers in the C locale, so the
// validators accept exactly that notation: a period as decimal point and no group separators,
// whatever the user's locale.
QLocale numberLocale()
{
    QLocale locale = QLocale::c();
    locale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return locale;
}

void attachValidator(QLineEdit *edit, double bottom, double top, int decimals)
{
    auto *validator = new QDoubleValidator(bottom, top, decimals, edit);
    validator->setLocale(numberLocale());
    edit->setValidator(validator);
}

// A number as its shortest text that reads back to the same double; any other value as its
// own text.
QString exactText(const QVariant &value)
{
    bool isNumber = false;
    const double number = value.toDouble(&isNumber);
    if (!isNumber)
        return value.toString();
    return numberLocale().toString(number, 'g', QLocale::FloatingPointShortest);
}

// Shows and edits a flux with every digit it has. The toolkit's own editor for doubles keeps
// two decimals and would round a flux such as 0.125 as soon as its cell was left.
class FluxDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QString displayText(const QVariant &value, const QLocale &) const override
    {
        return exactText(value);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setFrame(false);
        auto *validator = new QDoubleValidator(editor);
        validator->setLocale(numberLocale());
        editor->setValidator(validator);
        return editor;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QLineEdit *>(editor)->setText(exactText(index.data(Qt::EditRole)));
    }

    // A text that is not a number (an empty cell, a lone minus sign) leaves the flux as it was.
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        bool ok = false;
        const double flux = numberLocale().toDouble(static_cast<QLineEdit *>(editor)->text(), &ok);
        if (ok)
            model->setData(index, flux, Qt::EditRole);
    }
};

const char *const kRangeStart = "range_start";
const char *const kRangeEnd = "range_end";
const char *const kFlux = "flux";

} // namespace

const std::vector<SKRConfigWidget::Field> &SKRConfigWidget::fields()
{
    // The spin boxes' limits are also set in the form's layout file, for the designer.
    static const std::vector<Field> table = {
        {"pressureLoadEdit_", "label_5", SKRSettings::PRESSURE_LOAD, 0, 1000, 4},
        {"pressureDistanceEdit_", "label_6", SKRSettings::PRESSURE_DISTANCE, 0, 1000, 4},
        {"mortalityInterceptEdit_", "label", SKRSettings::MORT_PROB_INTERCEPT, -100, 100, 6},
        {"mortalitySlopeEdit_", "label_2", SKRSettings::MORT_PROB_SLOPE, -100, 100, 6},
        {"speciesProportionEdit_", "label_7", SKRSettings::SPECIES_PROPORTION, 0, 1, 8},
        {"fishSpeedEdit_", "label_8", SKRSettings::FISH_SPEED, 0, 100, 4},
        {"binsCountSpinBox_", "label_3", SKRSettings::BINS_COUNT, 1, 1000, 0},
        {"downriverBinsCountSpinBox_", "label_4", SKRSettings::DOWNRIVER_BINS_COUNT, 1, 1000, 0},
        {"binSizeEdit_", "label_9", SKRSettings::BIN_SIZE, 0, 1000, 4},
        {"strataCountSpinBox_", "label_10", SKRSettings::STRATA_COUNT, 1, 99, 0},
    };
    return table;
}

const SKRConfigWidget::Field *SKRConfigWidget::field(SKRSettings::SettingId setting)
{
    for (const Field &entry : fields()) {
        if (entry.setting == setting)
            return &entry;
    }
    return nullptr;
}

const SKRConfigWidget::Field *SKRConfigWidget::field(const QWidget *widget) const
{
    if (!widget)
        return nullptr;
    for (const Field &entry : fields()) {
        if (fieldWidget(entry) == widget)
            return &entry;
    }
    return nullptr;
}

QWidget *SKRConfigWidget::fieldWidget(const Field &field) const
{
    return findChild<QWidget *>(QLatin1String(field.widgetName));
}

QLabel *SKRConfigWidget::fieldLabel(const Field &field) const
{
    return findChild<QLabel *>(QLatin1String(field.labelName));
}

SKRConfigWidget::SKRConfigWidget(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setupUi(this);
    blastDateEdit_->setDate(QDate::currentDate());

    // Binding connects each field's change signal before it shows the setting, so from here
    // on every change reaches the settings. The strata count is bound before updateStrata()
    // is connected below, so that updateStrata() reads the new count from the settings.
    // A stored value that the field shows unchanged is not written back.
    SKRSettings &settings = SKRSettings::instance();
    for (const Field &entry : fields())
        settings.bindWidget(fieldWidget(entry), entry.setting);

    for (const Field &entry : fields()) {
        QWidget *widget = fieldWidget(entry);
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            attachValidator(edit, entry.bottom, entry.top, entry.decimals);
        else if (auto *spin = qobject_cast<QSpinBox *>(widget))
            spin->setRange(int(entry.bottom), int(entry.top));
    }

    createStrataModel();
    connect(strataCountSpinBox_, &QSpinBox::valueChanged, this, &SKRConfigWidget::updateStrata);
}

SKRConfigWidget::~SKRConfigWidget()
{
    strataTableView_->setModel(nullptr);
    delete strataModel_;
}

void SKRConfigWidget::showSetting(const Field &field)
{
    const QVariant value = SKRSettings::instance().value(field.setting);
    QWidget *widget = fieldWidget(field);
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        edit->setText(value.toString());
    else if (auto *spin = qobject_cast<QSpinBox *>(widget))
        spin->setValue(value.toInt());
}

void SKRConfigWidget::resetInputs()
{
    // The strata count comes last: the even split reads the number of bins.
    for (const Field &entry : fields()) {
        if (entry.setting != SKRSettings::STRATA_COUNT)
            showSetting(entry);
    }

    // An empty table gets the even split again. If the count changes here, updateStrata()
    // already runs from the spin box's signal and the call below finds nothing to do.
    truncateStrata(0);
    if (const Field *strata = field(SKRSettings::STRATA_COUNT))
        showSetting(*strata);
    updateStrata();
}

void SKRConfigWidget::createStrataModel()
{
    if (strataModel_) {
        strataTableView_->setModel(nullptr);
        delete strataModel_;
    }
    strataModel_ = new StratumModel("strata");
    strataTableView_->setModel(strataModel_);
    strataTableView_->hideColumn(0);
    if (!strataTableView_->itemDelegateForColumn(3))
        strataTableView_->setItemDelegateForColumn(3, new FluxDelegate(strataTableView_));
    strataTableView_->horizontalHeader()->setStretchLastSection(true);
    updateStrata();
}

void SKRConfigWidget::truncateStrata(int count)
{
    // With changes written at once the model removes one row per call, and shows a removed
    // row (empty) until it selects again.
    while (strataModel_->rowCount() > count) {
        const int rows = strataModel_->rowCount();
        if (!strataModel_->removeRow(rows - 1))
            break;
        strataModel_->select();
        if (strataModel_->rowCount() >= rows)
            break;
    }
}

void SKRConfigWidget::updateStrata()
{
    if (!strataModel_)
        return;
    const int wanted = strataCountSpinBox_->value();
    const int rows = strataModel_->rowCount();
    if (wanted <= rows) {
        truncateStrata(wanted);
        return;
    }

    SKRSettings &settings = SKRSettings::instance();
    const double flux = settings.value(SKRSettings::FISH_FLUX).toDouble();
    const qint64 total = settings.value(SKRSettings::BINS_COUNT).toInt();
    // The binding has already stored the spin box's value as the strata count. A count below
    // 1 can only come from a store edited by hand (the spin box clamps it without storing
    // anything): split over the rows being built instead.
    qint64 strata = settings.value(SKRSettings::STRATA_COUNT).toInt();
    if (strata < 1)
        strata = wanted;
    const qint64 width = total / strata;

    for (int i = rows; i < wanted; ++i) {
        qint64 start = 1;
        qint64 end = 1;
        if (rows == 0) {
            // An even split; the last stratum also takes the remainder, so the rows cover
            // bins 1 to the number of cross-river bins.
            start = i * width + 1;
            end = i == wanted - 1 ? total : (i + 1) * width;
        }
        QSqlRecord record = strataModel_->record();
        record.setGenerated(0, false); // the database numbers the row
        record.setValue(QLatin1String(kRangeStart), start);
        record.setValue(QLatin1String(kRangeEnd), end);
        record.setValue(QLatin1String(kFlux), flux);
        strataModel_->insertRecord(-1, record);
    }
}

bool SKRConfigWidget::failStrata(const QString &message)
{
    errorMessage_ = message;
    return false;
}

bool SKRConfigWidget::validateStrata()
{
    commitPendingStrataEdit();
    const qint64 total = SKRSettings::instance().value(SKRSettings::BINS_COUNT).toInt();
    const int rows = strataModel_ ? strataModel_->rowCount() : 0;
    // Without rows there is no final range end to match the bin count.
    qint64 previousEnd = 0;
    if (rows == 0)
        return failStrata(tr("Final Range End value is not equal to total bin count."));

    for (int row = 0; row < rows; ++row) {
        const QString n = QString::number(row + 1);
        const QSqlRecord record = strataModel_->record(row);
        const qint64 start = record.value(QLatin1String(kRangeStart)).toInt();
        const qint64 end = record.value(QLatin1String(kRangeEnd)).toInt();
        if (row > 0 && start != previousEnd + 1)
            return failStrata(
                tr("Range Start value is not consecutive with prior Range End value in Strata #") +
                n + QLatin1Char('.'));
        if (start < 1)
            return failStrata(
                tr("Range Start value is not equal to or greater than 1 in Strata #") + n +
                QLatin1Char('.'));
        if (end < start)
            return failStrata(tr("Range End value is less than Range Start value in Strata #") + n +
                              QLatin1Char('.'));
        if (end > total)
            return failStrata(tr("Range End value is greater then totol bin count in Strata #") +
                              n + QLatin1Char('.'));
        // Bins before the first stratum would have no flux, and the fluxes would be placed
        // from Bin 1 on, nearer to the blast site than the user entered them.
        if (row == 0 && start != 1)
            return failStrata(tr("Range Start value is not equal to 1 in Strata #") + n +
                              QLatin1Char('.'));
        previousEnd = end;
    }
    if (previousEnd != total)
        return failStrata(tr("Final Range End value is not equal to total bin count."));
    return true;
}

const AnalysisInputs &SKRConfigWidget::analysisInputs()
{
    if (!validateStrata()) {
        inputs_.valid = false;
        inputs_.errorMessage = errorMessage_;
        return inputs_;
    }

    SKRSettings &settings = SKRSettings::instance();
    const int total = settings.value(SKRSettings::BINS_COUNT).toInt();
    inputs_.binFlux.resize(static_cast<std::size_t>(std::max(total, 0)));

    // The check has passed: the rows run from bin 1 to the last bin, so every entry is
    // written exactly once, stratum by stratum.
    auto position = inputs_.binFlux.begin();
    const int rows = strataModel_->rowCount();
    for (int row = 0; row < rows; ++row) {
        const QSqlRecord record = strataModel_->record(row);
        const qint64 start = record.value(QLatin1String(kRangeStart)).toInt();
        const qint64 end = record.value(QLatin1String(kRangeEnd)).toInt();
        const double flux = record.value(QLatin1String(kFlux)).toDouble();
        if (start > end)
            continue;
        const qint64 room = inputs_.binFlux.end() - position;
        const qint64 count = std::min(end - start + 1, room);
        position = std::fill_n(position, count, flux);
    }

    inputs_.blastDate = blastDateEdit_->date();
    inputs_.blastNumber = blastNumberSpin_->value();
    inputs_.binSize = settings.value(SKRSettings::BIN_SIZE).toDouble();
    inputs_.downriverBinsCount = settings.value(SKRSettings::DOWNRIVER_BINS_COUNT).toInt();
    inputs_.fishSpeed = settings.value(SKRSettings::FISH_SPEED).toDouble();
    inputs_.mortalityIntercept = settings.value(SKRSettings::MORT_PROB_INTERCEPT).toDouble();
    inputs_.mortalitySlope = settings.value(SKRSettings::MORT_PROB_SLOPE).toDouble();
    inputs_.pressureDistance = settings.value(SKRSettings::PRESSURE_DISTANCE).toDouble();
    inputs_.pressureLoad = settings.value(SKRSettings::PRESSURE_LOAD).toDouble();
    inputs_.speciesProportion = settings.value(SKRSettings::SPECIES_PROPORTION).toDouble();
    inputs_.valid = true;
    return inputs_;
}

void SKRConfigWidget::commitPendingStrataEdit()
{
    // A run started from the menu or a shortcut leaves a cell's editor open; what the user
    // typed there belongs to the strata as much as what was committed.
    if (!strataModel_)
        return;
    const QModelIndex current = strataTableView_->currentIndex();
    if (!current.isValid())
        return;
    QWidget *editor = strataTableView_->indexWidget(current);
    QAbstractItemDelegate *delegate = strataTableView_->itemDelegateForIndex(current);
    if (editor && delegate)
        emit delegate->commitData(editor);
}
