// The ledger as a regulator audits it, driven through the main window: the inputs stored with
// every take and what the window does with them.
#include "app/skrwindow.h"
#include "app/takeinputs.h"
#include "app/takemodel.h"
#include "bitcompare.h"
#include "frame/navpanelitem.h"
#include "freshhome.h"
#include "inputs/skrconfigwidget.h"
#include "inputs/skrsettings.h"
#include "inputs/stratummodel.h"
#include "skrwindowtesting.h"

#include <QApplication>
#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>

#include <vector>

namespace {

// Navigation entry of the run.
const int kNavRunAnalysis = 1;

// The take_inputs row of the key, read through the window's own connection; empty when there
// is none.
QSqlRecord inputsRow(const QString &key)
{
    QSqlQuery query(QSqlDatabase::database());
    query.prepare(QStringLiteral("SELECT * FROM take_inputs WHERE key = ?"));
    query.addBindValue(key);
    if (!query.exec() || !query.next())
        return QSqlRecord();
    return query.record();
}

// Sets a line edit of the form as a user types it.
void type(SKRConfigWidget *form, SKRSettings::SettingId setting, const QString &text)
{
    auto *edit = qobject_cast<QLineEdit *>(form->fieldWidget(*SKRConfigWidget::field(setting)));
    QVERIFY(edit);
    edit->setText(text);
}

// Gives the form the strata, as a user edits the strata table: count first, then each cell.
void setStrata(SKRConfigWidget *form, const std::vector<TakeInputs::Stratum> &strata)
{
    form->strataCountSpinBox_->setValue(int(strata.size()));
    StratumModel *model = form->strataModel();
    QCOMPARE(model->rowCount(), int(strata.size()));
    for (int i = 0; i < int(strata.size()); ++i) {
        QVERIFY(model->setData(model->index(i, 1), int(strata[std::size_t(i)].start)));
        QVERIFY(model->setData(model->index(i, 2), int(strata[std::size_t(i)].end)));
        QVERIFY(model->setData(model->index(i, 3), strata[std::size_t(i)].flux));
    }
}

// Strata of the default 100 bins: `count` of them, the last one with the flux.
std::vector<TakeInputs::Stratum> strataOf(int count, double lastFlux)
{
    std::vector<TakeInputs::Stratum> strata;
    const int width = 100 / count;
    for (int i = 0; i < count; ++i) {
        const qint64 end = i == count - 1 ? 100 : qint64(i + 1) * width;
        strata.push_back({qint64(i) * width + 1, end, i == count - 1 ? lastFlux : 2.5 + i});
    }
    return strata;
}

} // namespace

class TestLedgerAudit : public QObject, public SKRWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void runStoresItsInputs_data();
    void runStoresItsInputs();

private:
    void run();
    QString keyOf(int number) const;
};

void TestLedgerAudit::init()
{
    QVERIFY(enterNewHome());
    showNewWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    QVERIFY(window_->takesModel());
}

void TestLedgerAudit::cleanup()
{
    if (window_) {
        QVERIFY(window_->close());
        delete window_.data();
    }
    SKRSettings::instance().resetToDefaults();
    leaveHome();
}

void TestLedgerAudit::run()
{
    window_->getNavItem(kNavRunAnalysis)->trigger();
}

QString TestLedgerAudit::keyOf(int number) const
{
    return window_->configWidget()->blastDateEdit_->date().toString(QStringLiteral("yyyy-MM-dd")) +
           QLatin1Char('_') + QString::number(number);
}

void TestLedgerAudit::runStoresItsInputs_data()
{
    QTest::addColumn<QString>("load");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<int>("strata");
    QTest::addColumn<QString>("flux");
    QTest::newRow("defaults") << QString() << QString() << 0 << QString();
    QTest::newRow("three strata") << QStringLiteral("31.0625") << QStringLiteral("0.1") << 3
                                  << QStringLiteral("0.30000000000000004");
    QTest::newRow("seven strata") << QStringLiteral("999.9999") << QStringLiteral("2.4601") << 7
                                  << QStringLiteral("1e-7");
}

void TestLedgerAudit::runStoresItsInputs()
{
    QFETCH(QString, load);
    QFETCH(QString, speed);
    QFETCH(int, strata);
    QFETCH(QString, flux);
    SKRConfigWidget *form = window_->configWidget();
    if (!load.isEmpty())
        type(form, SKRSettings::PRESSURE_LOAD, load);
    if (!speed.isEmpty())
        type(form, SKRSettings::FISH_SPEED, speed);
    if (strata > 0)
        setStrata(form, strataOf(strata, flux.toDouble()));
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    run();
    QVERIFY(boxes_.seen.isEmpty());

    // What the run handed to the model, and the strata rows it came from.
    const AnalysisInputs inputs = form->analysisInputs();
    QVERIFY(inputs.valid);
    const QSqlRecord row = inputsRow(keyOf(1));
    QVERIFY(!row.isEmpty());
    const QDateTime computed =
        QDateTime::fromString(row.value(QStringLiteral("computed_at")).toString(), Qt::ISODate);
    QVERIFY(computed.isValid());
    QCOMPARE(computed.timeSpec(), Qt::UTC);
    QVERIFY(computed >= before && computed <= QDateTime::currentDateTimeUtc());
    QCOMPARE(row.value(QStringLiteral("program_version")).toString(),
             SKRSettings::instance().value(SKRSettings::PROGRAM_VERSION).toString());
    SKR_COMPARE_BITS(row.value(QStringLiteral("pressure_load")).toDouble(), inputs.pressureLoad);
    SKR_COMPARE_BITS(row.value(QStringLiteral("pressure_distance")).toDouble(),
                     inputs.pressureDistance);
    SKR_COMPARE_BITS(row.value(QStringLiteral("species_proportion")).toDouble(),
                     inputs.speciesProportion);
    SKR_COMPARE_BITS(row.value(QStringLiteral("fish_speed")).toDouble(), inputs.fishSpeed);
    SKR_COMPARE_BITS(row.value(QStringLiteral("mort_prob_intercept")).toDouble(),
                     inputs.mortalityIntercept);
    SKR_COMPARE_BITS(row.value(QStringLiteral("mort_prob_slope")).toDouble(),
                     inputs.mortalitySlope);
    SKR_COMPARE_BITS(row.value(QStringLiteral("bin_size")).toDouble(), inputs.binSize);
    QCOMPARE(row.value(QStringLiteral("bins_count")).toInt(), int(inputs.binFlux.size()));
    QCOMPARE(row.value(QStringLiteral("downriver_bins_count")).toInt(), inputs.downriverBinsCount);

    QStringList expected;
    StratumModel *model = form->strataModel();
    for (int i = 0; i < model->rowCount(); ++i) {
        const QSqlRecord stratum = model->record(i);
        expected << QStringLiteral("%1-%2:%3")
                        .arg(stratum.value(1).toInt())
                        .arg(stratum.value(2).toInt())
                        .arg(TakeInputs::digits17(stratum.value(3).toDouble()));
    }
    QCOMPARE(row.value(QStringLiteral("strata")).toString(), expected.join(QLatin1Char(';')));
    if (strata > 0)
        QVERIFY(row.value(QStringLiteral("strata"))
                    .toString()
                    .endsWith(':' + TakeInputs::digits17(flux.toDouble())));

    // The inputs as stored give the stored take again.
    TakeInputs stored;
    QVERIFY(TakeInputs::fromRecord(row, &stored));
    double again = 0;
    QVERIFY(stored.recomputeTake(&again));
    SKR_COMPARE_BITS(again, window_->takesModel()->record(0).value(TakeModel::TAKE).toDouble());
}

SKR_TEST_MAIN(TestLedgerAudit)
#include "tst_ledgeraudit.moc"
