// The permit above the results: the authorized take (stored in the ledger), the take used
// and what remains, red once above; and the ledger's total after a store, known before it.
#include "app/permitbar.h"
#include "inputs/skrsettings.h"
#include "ledger/skrdbmgr.h"
#include "ledger/takemodel.h"

#include "bitcompare.h"
#include "freshhome.h"

#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <random>

class TestPermitBar : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void texts_data();
    void texts();
    void limitIsStored();
    void totalAfterStoreIsTheStoredSum();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    TakeModel *takes_ = nullptr;
};

void TestPermitBar::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    SKRDbMgr &manager = SKRDbMgr::instance();
    QCOMPARE(manager.open(dir_->filePath(QStringLiteral("skrdb")).toUtf8()), 0);
    SKRSettings::instance().initDbSettings(manager.db(), manager.model(SKRDbMgr::SETTINGS_MODEL));
    takes_ = dynamic_cast<TakeModel *>(manager.model(SKRDbMgr::TAKES_MODEL));
    QVERIFY(takes_);
}

void TestPermitBar::cleanup()
{
    takes_ = nullptr;
    kel::Singletons::destroyAll();
    dir_.reset();
}

void TestPermitBar::texts_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("used");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<bool>("over");
    QTest::newRow("no limit") << "0" << 12.5 << "Used: 12.5"
                              << "Remaining: no limit set" << false;
    QTest::newRow("within") << "50" << 12.5 << "Used: 12.5 (25.0 %)"
                            << "Remaining: 37.5" << false;
    QTest::newRow("exactly at it") << "12.5" << 12.5 << "Used: 12.5 (100.0 %)"
                                   << "Remaining: 0" << false;
    QTest::newRow("above") << "10" << 12.5 << "Used: 12.5 (125.0 %)"
                           << "Remaining: -2.5" << true;
    QTest::newRow("decimal comma") << "2,5" << 0.359918332592611 << "Used: 0.35991833 (14.4 %)"
                                   << "Remaining: 2.1400817" << false;
}

void TestPermitBar::texts()
{
    QFETCH(QString, limit);
    QFETCH(double, total);
    QFETCH(QString, used);
    QFETCH(QString, remaining);
    QFETCH(bool, over);
    PermitBar bar;
    bar.limitEdit()->clear();
    QTest::keyClicks(bar.limitEdit(), limit);
    bar.setTotal(total);
    QCOMPARE(bar.usedText(), used);
    QCOMPARE(bar.remainingText(), remaining);
    QCOMPARE(bar.isOver(), over);
}

void TestPermitBar::limitIsStored()
{
    {
        PermitBar bar;
        QCOMPARE(bar.limitEdit()->text(), QStringLiteral("0"));
        bar.limitEdit()->setText(QStringLiteral("250"));
    }
    QCOMPARE(SKRSettings::instance().value(SKRSettings::AUTHORIZED_TAKE).toString(),
             QStringLiteral("250"));
    PermitBar again;
    QCOMPARE(again.limitEdit()->text(), QStringLiteral("250"));
    QCOMPARE(PermitBar::limit(), 250.0);
}

// What the question before a store says is what the store then leaves, to the bit: new
// results at random places and replaced ones.
void TestPermitBar::totalAfterStoreIsTheStoredSum()
{
    std::mt19937_64 random(42);
    for (int i = 0; i < 60; ++i) {
        const QDate date = QDate(2026, 5, 1).addDays(int(random() % 20));
        const int number = 1 + int(random() % 12);
        const double take = std::uniform_real_distribution<double>(0, 3)(random);
        bool ok = false;
        const double expected = takes_->totalAfterStore(date, number, take, &ok);
        QVERIFY(ok);
        QVERIFY(takes_->storeResult(date, number, take));
        const QList<TakeModel::LedgerRow> rows = takes_->ledgerRows();
        SKR_COMPARE_BITS(rows.last().cumulative, expected);
        // Now and then a sum goes missing, as a file written elsewhere may have it: the store
        // then sums the ledger afresh, and so does the answer before it.
        if (i % 7 == 3) {
            QSqlQuery blank(takes_->database());
            QVERIFY(blank.exec(QStringLiteral("UPDATE takes SET cumulative = NULL WHERE id = "
                                              "(SELECT min(id) FROM takes)")));
        }
    }
}

SKR_TEST_MAIN(TestPermitBar)
#include "tst_permitbar.moc"
