// The input form inside the window: a command ends the edit under way before it acts, and
// the commands that replace the form's inputs (Split Evenly, Load Inputs) are undone and
// redone through Edit > Undo and Redo.

#include "app/permitbar.h"
#include "app/skrwindow.h"
#include "freshhome.h"
#include "inputs/skrconfigwidget.h"
#include "inputs/skrsettings.h"
#include "ledger/stratummodel.h"
#include "ledger/takemodel.h"
#include "skrwindowtesting.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlRecord>
#include <QTableView>
#include <QTest>
#include <QUndoStack>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

using kel::KelMainWindow;

namespace {

const int kNavRunAnalysis = 1;

// "1-33 34-66 67-100": the ranges of the rows in model order.
QString rangesOf(const StratumModel *model)
{
    QStringList parts;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QSqlRecord record = model->record(row);
        parts << record.value(QStringLiteral("range_start")).toString() + QLatin1Char('-') +
                     record.value(QStringLiteral("range_end")).toString();
    }
    return parts.join(QLatin1Char(' '));
}

// Sets the strata to the ranges of a text like "1-3 4-10", each with the flux given.
void setStrata(SKRConfigWidget *form, const QString &ranges, double flux)
{
    const QStringList parts = ranges.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    form->strataCountSpinBox_->setValue(int(parts.size()));
    StratumModel *model = form->strataModel();
    QCOMPARE(model->rowCount(), int(parts.size()));
    for (int row = 0; row < parts.size(); ++row) {
        const QStringList bounds = parts.at(row).split(QLatin1Char('-'));
        QVERIFY(model->setData(model->index(row, 1), bounds.at(0).toInt()));
        QVERIFY(model->setData(model->index(row, 2), bounds.at(1).toInt()));
        QVERIFY(model->setData(model->index(row, 3), flux));
    }
}

} // namespace

class TestFormEdits : public QObject, public SKRWindowFixture
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void wheelScrollsTheForm_data();
    void wheelScrollsTheForm();
    void commandEndsTypedCount_data();
    void commandEndsTypedCount();
    void commandEndsPermitEdit();
    void splitEvenlyUndoneFromEditMenu();
    void loadInputsUndoneFromEditMenu();

private:
    void activate(int subWindowId);
};

void TestFormEdits::init()
{
    QVERIFY(enterNewHome());
    showNewWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_));
    QVERIFY(window_->takesModel());
}

void TestFormEdits::cleanup()
{
    if (window_) {
        window_->close();
        delete window_.data();
    }
    SKRSettings::instance().resetToDefaults();
    leaveHome();
}

void TestFormEdits::activate(int subWindowId)
{
    window_->showSubWindow(subWindowId);
    window_->mdiArea()->setActiveSubWindow(window_->getSubWindow(subWindowId));
}

void TestFormEdits::wheelScrollsTheForm_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("cross-river bins") << "binsCountSpinBox_";
    QTest::newRow("downriver bins") << "downriverBinsCountSpinBox_";
    QTest::newRow("strata count") << "strataCountSpinBox_";
    QTest::newRow("blast date") << "blastDateEdit_";
    QTest::newRow("blast number") << "blastNumberSpin_";
}

// Scrolling the form with the wheel over a field the user has not clicked into scrolls the
// form and leaves the field: the window guards every field of the program.
void TestFormEdits::wheelScrollsTheForm()
{
    QFETCH(QString, field);
    SKRConfigWidget *form = window_->configWidget();
    activate(SKRWindow::SUBWINDOW_INPUT);
    window_->getSubWindow(SKRWindow::SUBWINDOW_INPUT)->resize(420, 260);
    auto *spin = form->findChild<QAbstractSpinBox *>(field);
    QVERIFY(spin);
    QScrollBar *bar = form->fieldsScrollArea()->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(0);
    window_->takesView()->setFocus(Qt::OtherFocusReason);
    QVERIFY(!spin->hasFocus());
    const QString text = spin->text();
    const QString stored = SKRSettings::instance().value(SKRSettings::BINS_COUNT).toString();
    const QString strata = rangesOf(form->strataModel());

    // One notch, as the window system delivers it: to the line edit under the pointer.
    QWidget *target = spin->childAt(spin->rect().center());
    QVERIFY(target);
    const QPointF local(2, 2);
    QWheelEvent wheel(local, target->mapToGlobal(local), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(target, &wheel);

    QCOMPARE(spin->text(), text);
    QVERIFY(!spin->hasFocus());
    QCOMPARE(SKRSettings::instance().value(SKRSettings::BINS_COUNT).toString(), stored);
    QCOMPARE(rangesOf(form->strataModel()), strata);
    QVERIFY(bar->value() > 0);
}

void TestFormEdits::commandEndsTypedCount_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("F5") << "F5";
    QTest::newRow("File menu") << "File menu";
}

// "1" typed over a strata count of 3 without Enter: Run Analysis runs with one stratum, as
// the form shows it, not with the three the setting still held.
void TestFormEdits::commandEndsTypedCount()
{
    QFETCH(QString, how);
    SKRConfigWidget *form = window_->configWidget();
    // The first stratum covers every bin; the two after it are placeholders a run refuses.
    form->strataCountSpinBox_->setValue(3);
    QCOMPARE(rangesOf(form->strataModel()), QStringLiteral("1-100 1-1 1-1"));

    activate(SKRWindow::SUBWINDOW_INPUT);
    QSpinBox *count = form->strataCountSpinBox_;
    count->setFocus(Qt::OtherFocusReason);
    QVERIFY(count->hasFocus());
    count->selectAll();
    QTest::keyClicks(count, QStringLiteral("1"));
    QCOMPARE(SKRSettings::instance().value(SKRSettings::STRATA_COUNT).toInt(), 3);

    if (how == QLatin1String("F5")) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    } else {
        QMenu *file = window_->getMenu(KelMainWindow::MENU_FILE);
        QAction *run = file->actions().first();
        QCOMPARE(KelMainWindow::withoutAccessKey(run->text()), QStringLiteral("Run Analysis"));
        file->popup(window_->mapToGlobal(QPoint(10, 10)));
        QTRY_VERIFY(file->isVisible());
        file->hide();
        run->trigger();
    }
    QCOMPARE(SKRSettings::instance().value(SKRSettings::STRATA_COUNT).toInt(), 1);
    QCOMPARE(rangesOf(form->strataModel()), QStringLiteral("1-100"));
    QCOMPARE(boxes_.seen.size(), 0);
    QCOMPARE(window_->takesModel()->rowCount(), 1);
}

// An authorized take typed with a decimal comma is read as leaving the field reads it, before
// the command runs.
void TestFormEdits::commandEndsPermitEdit()
{
    activate(SKRWindow::SUBWINDOW_RESULTS);
    if (window_->permitBar()->noLimitBox()->isChecked())
        window_->permitBar()->noLimitBox()->click();
    QLineEdit *limit = window_->permitBar()->limitEdit();
    limit->setFocus(Qt::OtherFocusReason);
    QVERIFY(limit->hasFocus());
    limit->selectAll();
    QTest::keyClicks(limit, QStringLiteral("2,5"));
    QCOMPARE(limit->text(), QStringLiteral("2,5"));
    QTest::keyClick(limit, Qt::Key_F5);
    QCOMPARE(limit->text(), QStringLiteral("2.5"));
    QCOMPARE(SKRSettings::instance().value(SKRSettings::AUTHORIZED_TAKE).toString(),
             QStringLiteral("2.5"));
}

void TestFormEdits::splitEvenlyUndoneFromEditMenu()
{
    SKRConfigWidget *form = window_->configWidget();
    setStrata(form, QStringLiteral("1-10 11-20 21-100"), 0.5);
    QUndoStack *stack = window_->undoStack();
    QCOMPARE(stack->count(), 0);

    form->splitEvenlyButton_->click();
    QCOMPARE(rangesOf(form->strataModel()), QStringLiteral("1-33 34-66 67-100"));
    QVERIFY(window_->undoAction()->isEnabled());
    QCOMPARE(window_->undoAction()->text(), QStringLiteral("Undo Split Evenly"));

    window_->undoAction()->trigger();
    QCOMPARE(rangesOf(form->strataModel()), QStringLiteral("1-10 11-20 21-100"));
    QCOMPARE(form->strataModel()->record(1).value(QStringLiteral("flux")).toDouble(), 0.5);
    QCOMPARE(window_->redoAction()->text(), QStringLiteral("Redo Split Evenly"));
    window_->redoAction()->trigger();
    QCOMPARE(rangesOf(form->strataModel()), QStringLiteral("1-33 34-66 67-100"));
    QCOMPARE(form->strataModel()->record(1).value(QStringLiteral("flux")).toDouble(), 5.0);
}

void TestFormEdits::loadInputsUndoneFromEditMenu()
{
    SKRConfigWidget *form = window_->configWidget();
    setStrata(form, QStringLiteral("1-50 51-100"), 3);
    form->blastNumberSpin_->setValue(2);
    window_->getNavItem(kNavRunAnalysis)->trigger();
    QCOMPARE(window_->takesModel()->rowCount(), 1);
    QVERIFY(boxes_.seen.isEmpty());

    // Other values typed since.
    form->pressureLoadEdit_->setText(QStringLiteral("31.5"));
    form->binsCountSpinBox_->setValue(80);
    setStrata(form, QStringLiteral("1-20 21-60 61-80"), 7);
    form->blastNumberSpin_->setValue(5);

    window_->takesView()->selectRow(0);
    QVERIFY(window_->loadInputsAction()->isEnabled());
    window_->loadInputsAction()->trigger();
    QVERIFY(boxes_.seen.isEmpty());
    QCOMPARE(form->pressureLoadEdit_->text(), QStringLiteral("20"));
    QCOMPARE(form->binsCountSpinBox_->value(), 100);
    QCOMPARE(rangesOf(form->strataModel()), QStringLiteral("1-50 51-100"));
    QCOMPARE(form->blastNumberSpin_->value(), 2);
    QCOMPARE(window_->undoAction()->text(), QStringLiteral("Undo Load Inputs"));

    window_->undoAction()->trigger();
    QCOMPARE(form->pressureLoadEdit_->text(), QStringLiteral("31.5"));
    QCOMPARE(SKRSettings::instance().value(SKRSettings::PRESSURE_LOAD).toString(),
             QStringLiteral("31.5"));
    QCOMPARE(form->binsCountSpinBox_->value(), 80);
    QCOMPARE(rangesOf(form->strataModel()), QStringLiteral("1-20 21-60 61-80"));
    QCOMPARE(form->blastNumberSpin_->value(), 5);
    // The ledger is left alone.
    QCOMPARE(window_->takesModel()->rowCount(), 1);

    window_->redoAction()->trigger();
    QCOMPARE(form->pressureLoadEdit_->text(), QStringLiteral("20"));
    QCOMPARE(rangesOf(form->strataModel()), QStringLiteral("1-50 51-100"));
    QCOMPARE(form->blastNumberSpin_->value(), 2);
}

SKR_TEST_MAIN(TestFormEdits)
#include "tst_formedits.moc"
