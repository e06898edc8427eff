// The dialog seam: the boxes it builds behave, once shown for real, as the program promises.
// A question before a destructive command must not be answered Yes by a stray Return.

#include "frame/dialogseam.h"
#include "freshhome.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using kel::DialogSeam;

class TestDialogSeam : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void questionKeyAnswers_data();
    void questionKeyAnswers();
    void criticalBoxAcceptsReturn();
    void questionCarriesItsFacts_data();
    void questionCarriesItsFacts();
};

namespace {

struct Pressed
{
    bool shown = false;
    bool anyDefault = true;
    QMessageBox::StandardButton clicked = QMessageBox::NoButton;
};

// Shows the configured box as exec() would, presses the key on whatever has the focus and
// reports the button that the key clicked, if any. A box that is still open is then closed
// without an answer.
void pressOnShownBox(Qt::Key key, Pressed *pressed)
{
    DialogSeam::setMessageBoxHandler([key, pressed](QMessageBox &box) {
        box.show();
        pressed->shown = QTest::qWaitForWindowExposed(&box);
        pressed->anyDefault = false;
        for (QPushButton *button : box.findChildren<QPushButton *>())
            pressed->anyDefault = pressed->anyDefault || button->isDefault();
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : &box;
        QTest::keyClick(target, key);
        if (box.clickedButton())
            pressed->clicked = box.standardButton(box.clickedButton());
        box.hide();
        return int(pressed->clicked);
    });
}

} // namespace

void TestDialogSeam::cleanup()
{
    DialogSeam::clearHandlers();
}

void TestDialogSeam::questionKeyAnswers_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("clicked");
    QTest::newRow("Return clicks nothing") << int(Qt::Key_Return) << int(QMessageBox::NoButton);
    QTest::newRow("Enter clicks nothing") << int(Qt::Key_Enter) << int(QMessageBox::NoButton);
    QTest::newRow("Escape answers No") << int(Qt::Key_Escape) << int(QMessageBox::No);
}

void TestDialogSeam::questionKeyAnswers()
{
    QFETCH(int, key);
    QFETCH(int, clicked);
    Pressed pressed;
    pressOnShownBox(Qt::Key(key), &pressed);

    QVERIFY(!DialogSeam::askYesNo(nullptr, QStringLiteral("Shock Ledger"),
                                  QStringLiteral("Delete all results?")));
    QVERIFY(pressed.shown);
    // No button is the default once the box is on screen, not only before.
    QVERIFY(!pressed.anyDefault);
    QCOMPARE(int(pressed.clicked), clicked);
}

void TestDialogSeam::criticalBoxAcceptsReturn()
{
    Pressed pressed;
    pressOnShownBox(Qt::Key_Return, &pressed);
    DialogSeam::critical(nullptr, QStringLiteral("Shock Ledger"),
                         QStringLiteral("Unable to write output file."));
    QVERIFY(pressed.shown);
    QCOMPARE(int(pressed.clicked), int(QMessageBox::Ok));
}

// The facts behind a question go below its text, and the question stays as it was asked.
void TestDialogSeam::questionCarriesItsFacts_data()
{
    QTest::addColumn<QString>("facts");
    QTest::addColumn<int>("answer");
    QTest::newRow("facts, Yes") << "The ledger holds 3 results; all 3 would be deleted."
                                << int(QMessageBox::Yes);
    QTest::newRow("facts, No") << "The ledger holds 1 result; it would be deleted."
                               << int(QMessageBox::No);
    QTest::newRow("no facts") << QString() << int(QMessageBox::Yes);
}

void TestDialogSeam::questionCarriesItsFacts()
{
    QFETCH(QString, facts);
    QFETCH(int, answer);
    QString text;
    QString informative;
    QMessageBox::StandardButtons buttons;
    DialogSeam::setMessageBoxHandler([&](QMessageBox &box) {
        text = box.text();
        informative = box.informativeText();
        buttons = box.standardButtons();
        return answer;
    });
    const bool yes = facts.isNull()
                         ? DialogSeam::askYesNo(nullptr, QStringLiteral("Shock Ledger"),
                                                QStringLiteral("Delete all results?"))
                         : DialogSeam::askYesNo(nullptr, QStringLiteral("Shock Ledger"),
                                                QStringLiteral("Delete all results?"), facts);
    QCOMPARE(yes, answer == QMessageBox::Yes);
    QCOMPARE(text, QStringLiteral("Delete all results?"));
    QCOMPARE(informative, facts.isNull() ? QString() : facts);
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
}

SKR_TEST_MAIN(TestDialogSeam)
#include "tst_dialogseam.moc"
