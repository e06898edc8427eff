// The permit above the results: the authorized take (stored in the ledger) with its No limit
// choice, the take used and what remains or by how much it is exceeded, red once above, every
// text whole on a small screen; and the ledger's total after a store, known before it.
#include "app/permitbar.h"
#include "inputs/skrsettings.h"
#include "ledger/skrdbmgr.h"
#include "ledger/takemodel.h"

#include "bitcompare.h"
#include "freshhome.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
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
    void noLimitChoiceKeepsOldLedgers_data();
    void noLimitChoiceKeepsOldLedgers();
    void minusSignIsNoLimit_data();
    void minusSignIsNoLimit();
    void textsFitASmallScreen_data();
    void textsFitASmallScreen();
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
    // limit: what is typed into the field once No limit is unchecked; empty: No limit
    // checked.
    QTest::addColumn<QString>("limit");
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("used");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<bool>("over");
    QTest::newRow("no limit") << QString() << 12.5 << "Used: 12.50000000 fish"
                              << "Remaining: no limit set" << false;
    QTest::newRow("within") << "50" << 12.5 << "Used: 12.50000000 fish (25.0 %)"
                            << "Remaining: 37.50000000 fish" << false;
    QTest::newRow("exactly at it") << "12.5" << 12.5 << "Used: 12.50000000 fish (100.0 %)"
                                   << "Remaining: 0.00000000 fish" << false;
    QTest::newRow("above") << "10" << 12.5 << "Used: 12.50000000 fish (125.0 %)"
                           << "Exceeded by 2.50000000 fish" << true;
    QTest::newRow("decimal comma") << "2,5" << 0.359918332592611 << "Used: 0.35991833 fish (14.4 %)"
                                   << "Remaining: 2.14008167 fish" << false;
    // A permit of 0 allows no take: nothing used is within it, any take exceeds it.
    QTest::newRow("zero-take permit, nothing used")
        << "0" << 0.0 << "Used: 0.00000000 fish (the permit allows no take)"
        << "Remaining: 0.00000000 fish" << false;
    QTest::newRow("zero-take permit, a take")
        << "0" << 0.001 << "Used: 0.00100000 fish (the permit allows no take)"
        << "Exceeded by 0.00100000 fish" << true;
}

void TestPermitBar::texts()
{
    QFETCH(QString, limit);
    QFETCH(double, total);
    QFETCH(QString, used);
    QFETCH(QString, remaining);
    QFETCH(bool, over);
    PermitBar bar;
    // A new ledger has no limit: its field waits until the box is unchecked.
    QVERIFY(bar.noLimitBox()->isChecked());
    QVERIFY(!bar.limitEdit()->isEnabled());
    if (!limit.isNull()) {
        bar.noLimitBox()->click();
        QVERIFY(bar.limitEdit()->isEnabled());
        bar.limitEdit()->selectAll();
        QTest::keyClicks(bar.limitEdit(), limit);
        QCOMPARE(bar.limitEdit()->text(), limit);
    }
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

// The choice is a setting of its own; a ledger that never stored it means what it always did:
// an authorized take of 0 is no limit, any other number a limit. Once chosen, 0 is a permit
// that allows no take.
void TestPermitBar::noLimitChoiceKeepsOldLedgers_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("noLimit");
    QTest::addColumn<double>("limit");
    const double none = std::numeric_limits<double>::infinity();
    QTest::newRow("old ledger, 0") << "0" << QString() << true << none;
    QTest::newRow("old ledger, 40") << "40" << QString() << false << 40.0;
    QTest::newRow("old ledger, no number") << "x" << QString() << true << none;
    QTest::newRow("chosen: limit of 0") << "0"
                                        << "0" << false << 0.0;
    QTest::newRow("chosen: limit of 40") << "40"
                                         << "0" << false << 40.0;
    QTest::newRow("chosen: no limit, 40 kept") << "40"
                                               << "1" << true << none;
}

void TestPermitBar::noLimitChoiceKeepsOldLedgers()
{
    QFETCH(QString, stored);
    QFETCH(QString, choice);
    QFETCH(bool, noLimit);
    QFETCH(double, limit);
    SKRSettings &settings = SKRSettings::instance();
    settings.setValue(SKRSettings::AUTHORIZED_TAKE, stored);
    if (!choice.isNull())
        settings.setValue(SKRSettings::AUTHORIZED_NO_LIMIT, choice);
    PermitBar bar;
    QCOMPARE(bar.noLimitBox()->isChecked(), noLimit);
    QCOMPARE(bar.limitEdit()->isEnabled(), !noLimit);
    QCOMPARE(bar.limitEdit()->text(), stored);
    QCOMPARE(PermitBar::limit(), limit);
    QCOMPARE(PermitBar::hasLimit(), !noLimit);

    // Checking and unchecking the box is stored at once, and the field keeps its number.
    bar.noLimitBox()->click();
    QCOMPARE(settings.value(SKRSettings::AUTHORIZED_NO_LIMIT).toString(),
             noLimit ? QStringLiteral("0") : QStringLiteral("1"));
    QCOMPARE(bar.limitEdit()->isEnabled(), noLimit);
    // A text that is no number is shown as such and sets no limit.
    QCOMPARE(PermitBar::hasLimit(), noLimit && stored != QLatin1String("x"));
    QCOMPARE(settings.value(SKRSettings::AUTHORIZED_TAKE).toString(), stored);
}

// A minus sign typed into the field stays there and is shown as no take: "-5" is never read
// as 5.
void TestPermitBar::minusSignIsNoLimit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("-5") << "-5";
    QTest::newRow("-0.5") << "-0.5";
    QTest::newRow("-") << "-";
}

void TestPermitBar::minusSignIsNoLimit()
{
    QFETCH(QString, typed);
    PermitBar bar;
    bar.noLimitBox()->click();
    bar.limitEdit()->selectAll();
    QTest::keyClicks(bar.limitEdit(), typed);
    QCOMPARE(bar.limitEdit()->text(), typed);
    QVERIFY(!bar.limitEdit()->hasAcceptableInput());
    QVERIFY(bar.limitEdit()->styleSheet().contains(QStringLiteral("color")));
    QVERIFY(!PermitBar::hasLimit());
    QVERIFY(PermitBar::limit() != 5.0 && PermitBar::limit() != 0.5);
    bar.setTotal(3);
    QCOMPARE(bar.remainingText(), QStringLiteral("Remaining: no limit set"));
}

// On a 1366 x 768 screen, in the results window's first size, every text of the bar is
// shown whole: its label is as wide as its text, or wraps it onto lines it has room for.
void TestPermitBar::textsFitASmallScreen_data()
{
    QTest::addColumn<QString>("limit");
    QTest::addColumn<double>("total");
    QTest::newRow("exceeded by a third") << "750.5" << 998.165;
    QTest::newRow("large numbers") << "123456.5" << 164197.61234567;
    QTest::newRow("zero-take permit") << "0" << 998.165;
}

void TestPermitBar::textsFitASmallScreen()
{
    QFETCH(QString, limit);
    QFETCH(double, total);
    PermitBar bar;
    bar.noLimitBox()->click();
    bar.limitEdit()->selectAll();
    QTest::keyClicks(bar.limitEdit(), limit);
    bar.setTotal(total);
    // The results window opens 520 pixels wide, whatever the screen: on 1366 x 768 that is
    // all the bar gets, less the window's frame.
    const int width = 510;
    bar.resize(width,
               bar.hasHeightForWidth() ? bar.heightForWidth(width) : bar.sizeHint().height());
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QVERIFY(bar.remainingText().startsWith(QStringLiteral("Exceeded by ")));
    QVERIFY(bar.usedText().endsWith(QLatin1Char(')')));
    for (QLabel *label : bar.findChildren<QLabel *>()) {
        const QString text = label->text();
        QVERIFY2(label->isVisible(), qPrintable(text));
        const int needed = label->fontMetrics().horizontalAdvance(text);
        if (label->width() >= needed)
            continue;
        // Too narrow for one line: it must wrap, and have the height its lines need.
        QVERIFY2(label->wordWrap(), qPrintable(text));
        QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(text));
        const QRect lines = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10000),
                                                              Qt::TextWordWrap, text);
        QVERIFY2(lines.width() <= label->width(), qPrintable(text));
    }
    QVERIFY(bar.height() >= bar.minimumSizeHint().height());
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
