// The ledger a start opens: the ledger opened last, or, when that one cannot be opened (held
// by another copy of the program, another program's database, damaged, unreadable), the next
// recent ledger or the default one, with a message that names every file passed over. When
// another copy holds every ledger there is to start with, the user may open or start another
// one; only when they quit does this copy leave without a ledger.
#include "app/ledgerjob.h"
#include "app/skrwindow.h"
#include "freshhome.h"
#include "inputs/skrsettings.h"
#include "ledger/takemodel.h"
#include "settings/kelsettingsproxy.h"
#include "skrwindowtesting.h"
#include "sqlfile.h"
#include "storage/singletons.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLockFile>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <map>
#include <memory>

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestLedgerStart : public QObject, public SKRWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void unusableLastLedgerGivesWay_data();
    void unusableLastLedgerGivesWay();
    void startLedgerComesFirst_data();
    void startLedgerComesFirst();
    void everyLedgerHeldOffersAnother_data();
    void everyLedgerHeldOffersAnother();
    void changedLedgerSumsCheckedOnWorker();

private:
    QString file(const QString &name) const { return QDir(home_->path()).filePath(name); }
    QString shown(const QString &name) const { return QDir::toNativeSeparators(file(name)); }
    // Makes the ledgers a.skr and b.skr beside the default one; a.skr was opened last, then
    // b.skr, then the default ledger.
    void makeLedgers();
    // Spoils the ledger the way the word names it.
    void spoil(const QString &how, const QString &path);
    void stop();
    QString defaultLedger_;
    std::map<QString, std::unique_ptr<QLockFile>> otherCopies_;
};

void TestLedgerStart::init()
{
    QVERIFY(enterNewHome());
}

void TestLedgerStart::cleanup()
{
    otherCopies_.clear();
    stop();
    for (const QString &name : {QStringLiteral("a.skr"), QStringLiteral("b.skr")})
        QFile::setPermissions(file(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The per-user store outlives the home of one test function.
    if (kel::KelSettingsProxy *perUser = SKRSettings::instance().storeFor(SKRSettings::DB_NAME)) {
        for (const char *key : {"ledger_seal", "ledger_seals", "recent_ledgers"})
            perUser->remove(QString::fromLatin1(key));
    }
    kel::Singletons::destroyAll();
    leaveHome();
}

void TestLedgerStart::stop()
{
    if (window_) {
        window_->close();
        delete window_.data();
    }
    kel::Singletons::destroyAll();
}

void TestLedgerStart::makeLedgers()
{
    showNewWindow();
    defaultLedger_ = window_->ledgerPath();
    QVERIFY(!defaultLedger_.isEmpty());
    QVERIFY(window_->newLedger(file(QStringLiteral("b.skr"))));
    window_->recordResult(QDate(2026, 5, 1), 1, 0.5);
    QVERIFY(window_->newLedger(file(QStringLiteral("a.skr"))));
    stop();
    QVERIFY(boxes_.seen.isEmpty());
    QCOMPARE(SKRSettings::instance().recentLedgers(),
             QStringList(
                 {file(QStringLiteral("a.skr")), file(QStringLiteral("b.skr")), defaultLedger_}));
}

void TestLedgerStart::spoil(const QString &how, const QString &path)
{
    if (how == QLatin1String("held")) {
        auto lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
        QVERIFY(lock->tryLock(0));
        otherCopies_[path] = std::move(lock);
    } else if (how == QLatin1String("foreign")) {
        QVERIFY(QFile::remove(path));
        QVERIFY(execOnFile(path, {QStringLiteral("CREATE TABLE birds (id INTEGER PRIMARY KEY)")}));
    } else if (how == QLatin1String("cut short")) {
        // A copy that stopped half-way: the schema names pages that are not there.
        QFile cut(path);
        QVERIFY(cut.resize(4096));
    } else if (how == QLatin1String("not SQLite")) {
        QFile notes(path);
        QVERIFY(notes.open(QIODevice::WriteOnly | QIODevice::Truncate));
        notes.write("a season's notes, not a ledger\n");
    } else if (how == QLatin1String("unreadable")) {
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    } else {
        QVERIFY2(how.isEmpty(), qPrintable(how));
    }
}

void TestLedgerStart::unusableLastLedgerGivesWay_data()
{
    QTest::addColumn<QString>("spoilA");
    QTest::addColumn<QString>("spoilB");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QStringList>("reasons");

    const QString held = QStringLiteral("%1 is in use by another copy of Shock Ledger.");
    const QString foreign = QStringLiteral("%1 is another program's database, not a ledger.");
    const QString unusable =
        QStringLiteral("%1 cannot be opened: it is unreadable, damaged or not a ledger.");
    QTest::newRow("held by another copy") << "held"
                                          << ""
                                          << "b.skr" << QStringList({held});
    QTest::newRow("another program's database") << "foreign"
                                                << ""
                                                << "b.skr" << QStringList({foreign});
    QTest::newRow("damaged") << "cut short"
                             << ""
                             << "b.skr" << QStringList({unusable});
    QTest::newRow("not SQLite") << "not SQLite"
                                << ""
                                << "b.skr" << QStringList({unusable});
    QTest::newRow("unreadable") << "unreadable"
                                << ""
                                << "b.skr" << QStringList({unusable});
    QTest::newRow("damaged, the next one held") << "cut short"
                                                << "held"
                                                << "" << QStringList({unusable, held});
}

void TestLedgerStart::unusableLastLedgerGivesWay()
{
    QFETCH(QString, spoilA);
    QFETCH(QString, spoilB);
    QFETCH(QString, opened);
    QFETCH(QStringList, reasons);
    // Root reads a file without read permission.
    if (spoilA == QLatin1String("unreadable") && ranAsNobody())
        return;
    makeLedgers();
    const QString a = file(QStringLiteral("a.skr"));
    const QString b = file(QStringLiteral("b.skr"));
    spoil(spoilA, a);
    spoil(spoilB, b);
    if (spoilA == QLatin1String("unreadable")) {
        QFile probe(a);
        if (probe.open(QIODevice::ReadOnly))
            QSKIP("Permissions do not keep this user from reading the file.");
    }
    const QByteArray aBefore = contents(a);
    const QByteArray bBefore = contents(b);
    const QString openedPath = opened.isEmpty() ? defaultLedger_ : file(opened);

    showNewWindow();
    QVERIFY(!window_->ledgerInUseElsewhere());
    QCOMPARE(window_->ledgerPath(), openedPath);
    QVERIFY(window_->takesModel());
    QCOMPARE(window_->takesModel()->rowCount(), openedPath == b ? 1 : 0);
    // One message, naming each file passed over and why, and the ledger opened instead.
    QStringList lines;
    const QStringList skipped = {a, b};
    for (int i = 0; i < reasons.size(); ++i)
        lines << reasons.at(i).arg(QDir::toNativeSeparators(skipped.at(i)));
    lines << QStringLiteral("Opened %1 instead.").arg(QDir::toNativeSeparators(openedPath));
    QCOMPARE(boxes_.seen.size(), 1);
    QCOMPARE(boxes_.seen.at(0).icon, QMessageBox::Warning);
    QCOMPARE(boxes_.seen.at(0).text, lines.join(QLatin1Char('\n')));
    // The files passed over are as they were; the ledger opened goes first in the list, so
    // that the next start begins with it.
    QCOMPARE(contents(a), aBefore);
    if (openedPath != b)
        QCOMPARE(contents(b), bBefore);
    QCOMPARE(SKRSettings::instance().recentLedgers().first(), openedPath);
    QVERIFY(SKRSettings::instance().recentLedgers().contains(a));
}

void TestLedgerStart::startLedgerComesFirst_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("spoil");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("reason");

    QTest::newRow("a ledger") << "b.skr"
                              << ""
                              << "b.skr"
                              << "";
    QTest::newRow("the ledger opened last anyway") << "a.skr"
                                                   << ""
                                                   << "a.skr"
                                                   << "";
    QTest::newRow("no such file") << "missing.skr"
                                  << ""
                                  << "a.skr"
                                  << "%1 does not exist.";
    QTest::newRow("not a ledger") << "b.skr"
                                  << "not SQLite"
                                  << "a.skr"
                                  << "%1 cannot be opened: it is unreadable, damaged or not a "
                                     "ledger.";
    QTest::newRow("held by another copy") << "b.skr"
                                          << "held"
                                          << "a.skr"
                                          << "%1 is in use by another copy of Shock Ledger.";
}

void TestLedgerStart::startLedgerComesFirst()
{
    QFETCH(QString, start);
    QFETCH(QString, spoil);
    QFETCH(QString, opened);
    QFETCH(QString, reason);
    makeLedgers();
    const QString startPath = file(start);
    this->spoil(spoil, startPath);
    const QByteArray startBefore = contents(startPath);

    showNewWindow(startPath);
    QVERIFY(!window_->ledgerInUseElsewhere());
    QCOMPARE(window_->ledgerPath(), file(opened));
    if (reason.isEmpty()) {
        QVERIFY(boxes_.seen.isEmpty());
        QCOMPARE(window_->takesModel()->rowCount(), opened == QLatin1String("b.skr") ? 1 : 0);
    } else {
        // Said once, with the ledger opened instead; a file that is not there is not made.
        QCOMPARE(boxes_.seen.size(), 1);
        QCOMPARE(boxes_.seen.at(0).icon, QMessageBox::Warning);
        QCOMPARE(
            boxes_.seen.at(0).text,
            reason.arg(QDir::toNativeSeparators(startPath)) +
                QStringLiteral("\nOpened %1 instead.").arg(QDir::toNativeSeparators(file(opened))));
        QCOMPARE(QFile::exists(startPath), start != QLatin1String("missing.skr"));
        QCOMPARE(contents(startPath), startBefore);
    }
    QCOMPARE(SKRSettings::instance().recentLedgers().first(), file(opened));
}

void TestLedgerStart::everyLedgerHeldOffersAnother_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("quit") << int(QMessageBox::Close) << QString();
    QTest::newRow("open another ledger") << int(QMessageBox::Open) << QStringLiteral("b.skr");
    QTest::newRow("start a new ledger") << int(QMessageBox::Save) << QStringLiteral("new.skr");
}

void TestLedgerStart::everyLedgerHeldOffersAnother()
{
    QFETCH(int, answer);
    QFETCH(QString, chosen);
    makeLedgers();
    const QString a = file(QStringLiteral("a.skr"));
    // Only a.skr and the default ledger are left in the list; another copy holds both.
    SKRSettings::instance().setValue(SKRSettings::RECENT_LEDGERS, QStringList({a, defaultLedger_}));
    spoil(QStringLiteral("held"), a);
    spoil(QStringLiteral("held"), defaultLedger_);
    const QByteArray aBefore = contents(a);
    const QByteArray defaultBefore = contents(defaultLedger_);

    struct Offer
    {
        QString text;
        QString informative;
        QMessageBox::StandardButtons buttons;
        QStringList labels;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    };
    QList<Offer> offers;
    kel::DialogSeam::setMessageBoxHandler([&](QMessageBox &box) {
        Offer offer{box.text(), box.informativeText(), box.standardButtons(), {}};
        for (QAbstractButton *button : box.buttons())
            offer.labels << button->text();
        offer.defaultButton = box.standardButton(box.defaultButton());
        offers.append(offer);
        // Asked again after the chosen ledger was opened, the user quits.
        return offers.size() == 1 ? answer : int(QMessageBox::Close);
    });
    QString dialogTitle;
    kel::DialogSeam::setFileDialogHandler([&](QFileDialog &dialog) {
        dialogTitle = dialog.windowTitle();
        return chosen.isEmpty() ? QString() : file(chosen);
    });
    showNewWindow();

    QCOMPARE(offers.size(), 1);
    QCOMPARE(offers.at(0).text,
             QStringLiteral("Shock Ledger is already running with this ledger."));
    QCOMPARE(offers.at(0).informative,
             QStringLiteral("%1 is in use by another copy of Shock Ledger.\n"
                            "%2 is in use by another copy of Shock Ledger.\n"
                            "Open another ledger, start a new one, or quit.")
                 .arg(QDir::toNativeSeparators(a), QDir::toNativeSeparators(defaultLedger_)));
    QCOMPARE(offers.at(0).buttons, QMessageBox::Open | QMessageBox::Save | QMessageBox::Close);
    QVERIFY(offers.at(0).labels.contains(QStringLiteral("Open Ledger\u2026")));
    QVERIFY(offers.at(0).labels.contains(QStringLiteral("New Ledger\u2026")));
    QVERIFY(offers.at(0).labels.contains(QStringLiteral("Quit")));
    // Return quits, as the message alone did.
    QCOMPARE(offers.at(0).defaultButton, QMessageBox::Close);
    if (chosen.isEmpty()) {
        QVERIFY(dialogTitle.isEmpty());
        QVERIFY(window_->ledgerInUseElsewhere());
        QVERIFY(!window_->takesModel());
        delete window_.data();
    } else {
        QCOMPARE(dialogTitle, answer == QMessageBox::Open ? QStringLiteral("Open Ledger")
                                                          : QStringLiteral("New Ledger"));
        QVERIFY(!window_->ledgerInUseElsewhere());
        QCOMPARE(window_->ledgerPath(), file(chosen));
        QVERIFY(window_->takesModel());
        QCOMPARE(window_->takesModel()->rowCount(), answer == QMessageBox::Open ? 1 : 0);
        QVERIFY(window_->recordResult(QDate(2026, 6, 1), 3, 0.25) == SKRWindow::STORED);
    }
    QCOMPARE(contents(a), aBefore);
    QCOMPARE(contents(defaultLedger_), defaultBefore);
}

SKR_TEST_MAIN(TestLedgerStart)
#include "tst_ledgerstart.moc"

void TestLedgerStart::changedLedgerSumsCheckedOnWorker()
{
    // A ledger another program wrote since the last close, its sums left wrong: the start
    // checks them through a connection of its own on a worker (any ledger is long enough
    // here) and the window shows them right, with the ledger writable.
    const qint64 threshold = LedgerJob::threshold();
    const auto restore = qScopeGuard([threshold] { LedgerJob::setThreshold(threshold); });
    LedgerJob::setThreshold(1);
    makeLedgers();
    const QString b = file(QStringLiteral("b.skr"));
    QVERIFY(execOnFile(b, {QStringLiteral("INSERT INTO takes (key, date, number, take, cumulative) "
                                          "VALUES ('2026-05-02_1', '2026-05-02', 1, 0.25, 7)"),
                           QStringLiteral("UPDATE takes SET cumulative = 9")}));
    QFile::remove(file(QStringLiteral("a.skr")));
    showNewWindow();
    QCOMPARE(window_->ledgerPath(), b);
    QVERIFY(!window_->session()->readOnly());
    QVERIFY(window_->session()->checked());
    bool ok = false;
    const QList<TakeModel::LedgerRow> rows = window_->takesModel()->ledgerRows(&ok);
    QVERIFY(ok);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).cumulative, 0.5);
    QCOMPARE(rows.at(1).cumulative, 0.75);
}
