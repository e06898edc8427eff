/*
 * Tests the output dock, whose widget is a read-only text edit that receives messages as
 * paragraphs. Each message's character format depends on its message type, and a heading is
 * followed by one extra empty paragraph. The helpers read the document back block by block and
 * take the format of a paragraph's first fragment, so the checks go through QTextDocument rather
 * than through painting. The first tests never show the dock. The last two show it, because
 * clicks, cursor rectangles and scrolling need a laid-out viewport.
 */
#include "frame/outputdockwidget.h"

#include "freshhome.h"

#include <QAction>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>

using kel::OutputDockWidget;

namespace {

// A fresh document holds one empty block, so an empty dock gives {""}. Each out() call leaves an
// empty paragraph after its text, which shows up here as a trailing "".
QStringList paragraphs(const OutputDockWidget &dock)
{
    QStringList texts;
    for (QTextBlock b = dock.textEdit()->document()->begin(); b.isValid(); b = b.next())
        texts.append(b.text());
    return texts;
}

// The character format of the text of a paragraph.
QTextCharFormat formatOf(const OutputDockWidget &dock, int paragraph)
{
    const QTextBlock block = dock.textEdit()->document()->findBlockByNumber(paragraph);
    // Uses the block's first fragment only, so the tests call this only on paragraphs that hold
    // text.
    return block.begin().fragment().charFormat();
}

} // namespace

class TestOutputDockWidget : public QObject
{
    Q_OBJECT

private slots:
    void startsEmptyAndReadOnly();
    void messageFormatByType_data();
    void messageFormatByType();
    void emptyMessageStillAddsParagraphs_data();
    void emptyMessageStillAddsParagraphs();
    void headingThenLine();
    void appendsAtEndAfterUserClicksElsewhere();
    void lastParagraphIsInView();
};

void TestOutputDockWidget::startsEmptyAndReadOnly()
{
    OutputDockWidget dock;
    QCOMPARE(dock.windowTitle(), QString("Output"));
    QCOMPARE(dock.toggleViewAction()->text(), QString("Output"));
    QVERIFY(dock.textEdit());
    QCOMPARE(dock.widget(), dock.textEdit());
    QVERIFY(dock.textEdit()->isReadOnly());
    // The root frame's margin of 10 is the padding around all of the text.
    QCOMPARE(dock.textEdit()->document()->rootFrame()->frameFormat().margin(), 10.0);
    // Exactly one empty paragraph: nothing is written at construction.
    QCOMPARE(paragraphs(dock), QStringList({""}));
}

void TestOutputDockWidget::messageFormatByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<qreal>("pointSize");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("red");

    // A plain message adds its text plus a trailing empty paragraph. A heading adds one more empty
    // paragraph as a blank line below it.
    const QStringList plain({"Take: 12.5", ""});
    const QStringList heading({"Take: 12.5", "", ""});
    // Types 0 to 3 are normal, warning (italic), error (red) and heading (12 point, bold). The
    // values 7 and -1 lie outside them and must get the normal 10 point format.
    QTest::newRow("normal") << 0 << plain << 10.0 << false << false << false;
    QTest::newRow("warning") << 1 << plain << 10.0 << false << true << false;
    QTest::newRow("error") << 2 << plain << 10.0 << false << false << true;
    QTest::newRow("heading") << 3 << heading << 12.0 << true << false << false;
    QTest::newRow("unknown 7") << 7 << plain << 10.0 << false << false << false;
    QTest::newRow("unknown -1") << -1 << plain << 10.0 << false << false << false;
}

void TestOutputDockWidget::messageFormatByType()
{
    QFETCH(int, type);
    QFETCH(QStringList, expected);
    QFETCH(qreal, pointSize);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, red);

    OutputDockWidget dock;
    // Casting the int to the enum lets out-of-range values such as -1 reach out() unchanged.
    dock.out("Take: 12.5", OutputDockWidget::OutputType(type));

    QCOMPARE(paragraphs(dock), expected);
    const QTextCharFormat format = formatOf(dock, 0);
    QCOMPARE(format.fontPointSize(), pointSize);
    QCOMPARE(format.fontWeight() == QFont::Bold, bold);
    QCOMPARE(format.fontItalic(), italic);
    // Only the error type sets a foreground brush. The other types leave the property unset, so
    // their text keeps the edit's default colour.
    QCOMPARE(format.hasProperty(QTextFormat::ForegroundBrush), red);
    if (red) {
        QCOMPARE(format.foreground().color(), QColor(255, 0, 0));
        QCOMPARE(format.foreground().style(), Qt::SolidPattern);
    }
}

void TestOutputDockWidget::emptyMessageStillAddsParagraphs_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("paragraphCount");
    QTest::newRow("normal") << 0 << 2;
    QTest::newRow("heading") << 3 << 3;
}

void TestOutputDockWidget::emptyMessageStillAddsParagraphs()
{
    QFETCH(int, type);
    QFETCH(int, paragraphCount);

    OutputDockWidget dock;
    // An empty normal message still gives 2 blocks ("" then the trailing one), and an empty
    // heading gives 3.
    dock.out(QString(), OutputDockWidget::OutputType(type));
    QCOMPARE(dock.textEdit()->document()->blockCount(), paragraphCount);
    dock.out("next", OutputDockWidget::OUTPUT_NORMAL);
    QCOMPARE(dock.textEdit()->document()->blockCount(), paragraphCount + 1);
    // The next message fills the trailing empty block. For normal: "", "" becomes "", "next", "",
    // which is 3 blocks with "next" at index 1.
    QCOMPARE(paragraphs(dock).at(paragraphCount - 1), QString("next"));
}

void TestOutputDockWidget::headingThenLine()
{
    OutputDockWidget dock;
    dock.out("Analysis of blast 3", OutputDockWidget::OUTPUT_HEADING);
    dock.out("Take = 4.2", OutputDockWidget::OUTPUT_NORMAL);

    // The heading, its blank line, the normal line and the trailing empty paragraph, in that
    // order.
    QCOMPARE(paragraphs(dock), QStringList({"Analysis of blast 3", "", "Take = 4.2", ""}));
    QCOMPARE(formatOf(dock, 0).fontPointSize(), 12.0);
    QCOMPARE(formatOf(dock, 2).fontPointSize(), 10.0);
    QCOMPARE(formatOf(dock, 2).fontWeight() == QFont::Bold, false);
}

void TestOutputDockWidget::appendsAtEndAfterUserClicksElsewhere()
{
    OutputDockWidget dock;
    dock.resize(400, 300);
    dock.show();
    // The dock must be shown and exposed so that cursorRect() and mouse clicks map to real
    // positions.
    QVERIFY(QTest::qWaitForWindowExposed(&dock));
    dock.out("first line", OutputDockWidget::OUTPUT_NORMAL);
    dock.out("second line", OutputDockWidget::OUTPUT_NORMAL);

    // A click into the first line moves the view's cursor there.
    QTextEdit *edit = dock.textEdit();
    const QRect firstLine = edit->cursorRect(QTextCursor(edit->document()->firstBlock()));
    // Clicks the centre of the first line's cursor rectangle with no modifiers, moving the edit's
    // cursor into block 0.
    QTest::mouseClick(edit->viewport(), Qt::LeftButton, {}, firstLine.center());
    QCOMPARE(edit->textCursor().blockNumber(), 0);
    // And a selection made by the user must not be replaced.
    QTextCursor selection = edit->textCursor();
    // Selecting the whole document stands for a selection the user made before the next message
    // arrives.
    selection.select(QTextCursor::Document);
    edit->setTextCursor(selection);

    dock.out("third line", OutputDockWidget::OUTPUT_ERROR);

    QCOMPARE(paragraphs(dock), QStringList({"first line", "second line", "third line", ""}));
    // After out(), the edit's cursor sits at the document end with no selection left, wherever the
    // user had put it.
    QVERIFY(edit->textCursor().atEnd());
    QVERIFY(!edit->textCursor().hasSelection());
}

void TestOutputDockWidget::lastParagraphIsInView()
{
    OutputDockWidget dock;
    dock.resize(300, 120);
    dock.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dock));

    QTextEdit *edit = dock.textEdit();
    // Sixty lines in a 120 pixel high dock are far more than the viewport shows.
    for (int i = 0; i < 60; ++i) {
        dock.out(QString("line %1").arg(i), OutputDockWidget::OUTPUT_NORMAL);
        // The last block is always the trailing empty paragraph, so its previous block is the line
        // just written.
        const QTextBlock last = edit->document()->lastBlock().previous();
        QCOMPARE(last.text(), QString("line %1").arg(i));
        const QRect lastLine = edit->cursorRect(QTextCursor(last));
        // The whole cursor rectangle at the start of that line must lie inside the viewport after
        // every single call.
        QVERIFY2(edit->viewport()->rect().contains(lastLine),
                 qPrintable(QString("line %1 is out of view").arg(i)));
    }
    // The log is long enough that following it needed scrolling.
    QVERIFY(edit->verticalScrollBar()->value() > 0);
}

SKR_TEST_MAIN(TestOutputDockWidget)
#include "tst_outputdockwidget.moc"
