#include "inputs/wheelguard.h"

#include "freshhome.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <memory>

namespace {

// Turns the wheel one notch towards the user over the middle of the widget. A turn by the
// user goes, as the toolkit delivers it, to the child under the pointer (a spin box's line
// edit), is passed on to the parents that leave it, and first gives the focus to a widget
// that takes it from the wheel. One sent by the program goes to the widget alone.
void turnWheel(QWidget *widget, bool fromUser)
{
    const QPoint centre = widget->rect().center();
    QWidget *target = fromUser ? widget->childAt(centre) : nullptr;
    if (!target)
        target = widget;
    const QPointF local = target->mapFrom(widget, QPointF(centre));
    QWheelEvent wheel(local, target->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    if (fromUser) {
        // As the window system's events arrive: spontaneous, through notify() (sendEvent()
        // would clear the mark).
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        qApp->notify(target, &wheel);
    } else {
        QApplication::sendEvent(target, &wheel);
    }
}

// The value a field shows, whatever kind it is.
QString valueOf(const QWidget *widget)
{
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
        return spin->text();
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->currentText();
    return QString();
}

} // namespace

class TestWheelGuard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void wheelTakenOnlyWithFocus_data();
    void wheelTakenOnlyWithFocus();

private:
    std::unique_ptr<QScrollArea> area_;
};

void TestWheelGuard::initTestCase()
{
    WheelGuard::install();
}

void TestWheelGuard::cleanup()
{
    area_.reset();
}

void TestWheelGuard::wheelTakenOnlyWithFocus_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("fromUser");
    QTest::addColumn<bool>("focused");
    for (const char *kind : {"spin box", "double spin box", "date edit", "combo box"}) {
        for (bool fromUser : {true, false}) {
            for (bool focused : {false, true}) {
                QTest::addRow("%s, %s, %s", kind, fromUser ? "user" : "program",
                              focused ? "focused" : "not focused")
                    << QString::fromLatin1(kind) << fromUser << focused;
            }
        }
    }
}

// A field inside a scroll area: without the focus, a turn of the wheel over it scrolls the
// area and leaves the value; with the focus (clicked or tabbed into), it changes the value.
void TestWheelGuard::wheelTakenOnlyWithFocus()
{
    QFETCH(QString, kind);
    QFETCH(bool, fromUser);
    QFETCH(bool, focused);

    area_ = std::make_unique<QScrollArea>();
    auto *contents = new QWidget;
    auto *layout = new QVBoxLayout(contents);
    auto *other = new QSpinBox;
    layout->addWidget(other);
    QWidget *field = nullptr;
    if (kind == QLatin1String("spin box")) {
        auto *spin = new QSpinBox;
        spin->setRange(1, 1000);
        spin->setValue(100);
        field = spin;
    } else if (kind == QLatin1String("double spin box")) {
        auto *spin = new QDoubleSpinBox;
        spin->setValue(5.0);
        field = spin;
    } else if (kind == QLatin1String("date edit")) {
        field = new QDateEdit(QDate(2026, 6, 15));
    } else {
        auto *combo = new QComboBox;
        combo->addItems(
            {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
        combo->setCurrentIndex(1);
        field = combo;
    }
    layout->addWidget(field);
    layout->addSpacing(2000);
    area_->setWidget(contents);
    area_->setWidgetResizable(true);
    area_->resize(300, 200);
    area_->show();
    area_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(area_.get()));
    // The wheel alone never gives a field the focus.
    QCOMPARE(field->focusPolicy(), Qt::StrongFocus);

    (focused ? field : other)->setFocus(Qt::OtherFocusReason);
    QCOMPARE(field->hasFocus(), focused);
    const QString before = valueOf(field);
    QScrollBar *bar = area_->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), 0);

    turnWheel(field, fromUser);
    QCOMPARE(field->hasFocus(), focused);
    if (focused) {
        QVERIFY(valueOf(field) != before);
        QCOMPARE(bar->value(), 0);
    } else {
        QCOMPARE(valueOf(field), before);
        QVERIFY(bar->value() > 0);
    }
}

SKR_TEST_MAIN(TestWheelGuard)
#include "tst_wheelguard.moc"
