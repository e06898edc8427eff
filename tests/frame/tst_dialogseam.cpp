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

SKR_TEST_MAIN(TestDialogSeam)
#include "tst_dialogseam.moc"
