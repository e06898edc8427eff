// Criterion distances on screen and on paper: beside the mortality distances, the distance at
// which the peak pressure falls to each pressure criterion, as rings on the quadrant map (or
// listed under it when beyond it); the list of criteria edited in the mortality window and kept
// by the ledger only when good; the setback table's window and its section of the report.
#include "app/criteriasettings.h"
#include "app/mortalitywidget.h"
#include "app/quadrantmap.h"
#include "app/seasonreport.h"
#include "app/setbackwidget.h"
#include "app/skrwindow.h"
#include "inputs/skrconfigwidget.h"
#include "inputs/skrsettings.h"
#include "ledger/setbacktable.h"
#include "ledger/takecalculator.h"

#include "bitcompare.h"
#include "defaultinputs.h"
#include "freshhome.h"
#include "skrwindowtesting.h"

#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <cmath>

namespace {

// Types a line into the edit and leaves it, as the user does.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setText(text);
    emit edit->editingFinished();
}

QAction *viewAction(SKRWindow *window, const QString &text)
{
    for (QAction *action : window->getMenu(kel::KelMainWindow::MENU_VIEW)->actions()) {
        if (QString(action->text()).remove(QLatin1Char('&')) == text)
            return action;
    }
    return nullptr;
}

} // namespace

class TestCriteriaDistances : public QObject, public SKRWindowFixture
{
    Q_OBJECT

private slots:
    void cleanup();
    void distancesAndRings_data();
    void distancesAndRings();
    void editKeepsOnlyGoodLists();
    void windowKeepsCriteriaAndShowsSetbacks();
    void reportHasSetbackSection();
};

void TestCriteriaDistances::cleanup()
{
    if (window_) {
        QVERIFY(window_->close());
        delete window_.data();
        SKRSettings::instance().resetToDefaults();
    }
    if (home_) {
        leaveHome();
        home_.reset();
    }
}

void TestCriteriaDistances::distancesAndRings_data()
{
    QTest::addColumn<double>("binSize");
    QTest::addColumn<bool>("otherSite");
    QTest::addColumn<QList<bool>>("drawn");
    // 20 psi at 140 ft: 100 kPa about 185 ft out, 206 dB about 774 ft, 40 psi about 76 ft;
    // 100 bins across and 4 down reach about 100 ft per foot of bin.
    QTest::newRow("1 ft bins") << 1.0 << false << QList<bool>{false, false, true};
    QTest::newRow("3 ft bins") << 3.0 << false << QList<bool>{true, false, true};
    QTest::newRow("10 ft bins") << 10.0 << false << QList<bool>{true, true, true};
    QTest::newRow("10 ft bins, other site") << 10.0 << true << QList<bool>{true, true, true};
}

void TestCriteriaDistances::distancesAndRings()
{
    QFETCH(double, binSize);
    QFETCH(bool, otherSite);
    QFETCH(QList<bool>, drawn);
    AnalysisInputs inputs = defaultInputs(100, 4);
    inputs.binSize = binSize;
    if (otherSite)
        inputs.siteConstants = SiteConstants{2000.0, 1.25, 305.2, 1.05};

    MortalityWidget plain;
    plain.setInputs(inputs);
    MortalityWidget widget;
    widget.resize(900, 600);
    widget.setCriteriaText(QStringLiteral("100 kPa; 206 dB; 40 psi"));
    widget.setInputs(inputs);
    widget.show();
    QVERIFY(QTest::qWaitForWindowExposed(&widget));

    // The mortality distances say what they said before.
    QCOMPARE(widget.distancesText(), plain.distancesText());
    QCOMPARE(plain.criteriaDistancesText(), QString());

    const QList<PressureCriterion> &criteria = widget.criteria();
    QCOMPARE(criteria.size(), 3);
    QStringList lines;
    const QuadrantMap *map = widget.map();
    QCOMPARE(map->rings().size(), 3);
    const QRectF grid = map->gridArea();
    QVERIFY(!grid.isEmpty());
    for (int i = 0; i < criteria.size(); ++i) {
        const double expected = TakeCalculator::criterionDistance(
            inputs.pressureLoad, inputs.pressureDistance, criteria.at(i).psi, inputs.siteConstants);
        SKR_COMPARE_BITS(widget.criterionDistance(i), expected);
        QVERIFY(std::isfinite(expected));
        lines << PressureCriteria::distanceLine(criteria.at(i), expected);
        QCOMPARE(map->rings().at(i).label, PressureCriteria::caption(criteria.at(i)));
        QCOMPARE(map->ringDrawn(i), drawn.at(i));
        const QString beyond = QStringLiteral("%1 at %2 ft: beyond the map")
                                   .arg(PressureCriteria::caption(criteria.at(i)))
                                   .arg(QString::number(expected, 'g', 6));
        QCOMPARE(map->legendText().contains(beyond), !drawn.at(i));
        if (drawn.at(i)) {
            // The ring in the widget: the distance over the quadrant's reach each way.
            const QSizeF radii = map->ringRadii(i);
            QVERIFY(qFuzzyCompare(radii.width(), expected / (binSize * 100) * grid.width()));
            QVERIFY(qFuzzyCompare(radii.height(), expected / (binSize * 4) * grid.height()));
        } else {
            QVERIFY(map->ringRadii(i).isEmpty());
        }
    }
    QCOMPARE(widget.criteriaDistancesText(), lines.join('\n'));
    QVERIFY(widget.criteriaDistancesText().startsWith("Distance to 100 kPa (14.5 psi): "));
    QVERIFY(map->legendText().startsWith("Dashed rings: "));
    // A map without rings has no legend.
    QCOMPARE(plain.map()->legendText(), QString());

    // Inputs that cannot be drawn: no distances, no rings.
    widget.showInvalid(QStringLiteral("no"));
    QVERIFY(std::isnan(widget.criterionDistance(0)));
    QCOMPARE(widget.criteriaDistancesText(), QString());
    QCOMPARE(map->rings().size(), 0);
}

void TestCriteriaDistances::editKeepsOnlyGoodLists()
{
    MortalityWidget widget;
    widget.setCriteriaText(QStringLiteral("100 kPa; 206 dB"));
    widget.setInputs(defaultInputs());
    QSignalSpy edited(&widget, &MortalityWidget::criteriaEdited);

    typeInto(widget.criteriaEdit(), QStringLiteral("30psi;100 KPA"));
    QCOMPARE(edited.size(), 1);
    QCOMPARE(edited.first().first().toString(), QStringLiteral("30 psi; 100 kPa"));
    QCOMPARE(widget.criteriaEdit()->text(), QStringLiteral("30 psi; 100 kPa"));
    QCOMPARE(widget.criteria().size(), 2);
    QCOMPARE(widget.criteriaErrorText(), QString());

    // A bad entry: its message, and nothing changes.
    typeInto(widget.criteriaEdit(), QStringLiteral("30 psi; 3 bar"));
    QCOMPARE(edited.size(), 1);
    QCOMPARE(widget.criteriaErrorText(),
             QStringLiteral("Entry 2 (\"3 bar\"): \"bar\" is not a unit; write psi, kPa or dB."));
    QCOMPARE(PressureCriteria::text(widget.criteria()), QStringLiteral("30 psi; 100 kPa"));
    QVERIFY(widget.criteriaDistancesText().startsWith("Distance to 30 psi: "));

    // The same list again is no change.
    typeInto(widget.criteriaEdit(), QStringLiteral("30 psi ; 100 kPa"));
    QCOMPARE(edited.size(), 1);
    QCOMPARE(widget.criteriaErrorText(), QString());

    // A stored line with a bad entry: the good ones used, the message shown.
    widget.setCriteriaText(QStringLiteral("5 psi; five psi"));
    QCOMPARE(PressureCriteria::text(widget.criteria()), QStringLiteral("5 psi"));
    QCOMPARE(widget.criteriaErrorText(),
             QStringLiteral("Entry 2 (\"five psi\"): the value is not a number."));
}

void TestCriteriaDistances::windowKeepsCriteriaAndShowsSetbacks()
{
    QVERIFY(enterNewHome());
    showNewWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    SKRSettings &settings = SKRSettings::instance();
    QCOMPARE(settings.value(SKRSettings::PRESSURE_CRITERIA).toString(),
             QStringLiteral("100 kPa; 206 dB"));

    // The setback table from the View menu, with the ledger's criteria and constants.
    QAction *setback = viewAction(window_, QStringLiteral("Setback Table"));
    QVERIFY(setback);
    setback->trigger();
    QMdiSubWindow *sub = window_->getSubWindow(SKRWindow::SUBWINDOW_SETBACK);
    QVERIFY(sub);
    QCOMPARE(sub->windowTitle(), QStringLiteral("Setback Table"));
    auto *table = qobject_cast<SetbackWidget *>(sub->widget());
    QVERIFY(table);
    const auto check = [table](const QString &line, const SiteConstants &constants) {
        const QList<PressureCriterion> criteria = PressureCriteria::parse(line).criteria;
        QCOMPARE(table->table()->rowCount(), 8);
        QCOMPARE(table->table()->columnCount(), int(criteria.size()) + 1);
        const QStringList header = SetbackTable::headerCells(criteria);
        for (int c = 0; c < header.size(); ++c)
            QCOMPARE(table->table()->horizontalHeaderItem(c)->text(), header.at(c));
        const QVector<SetbackTable::Row> rows = SetbackTable::rows(criteria, constants);
        for (int r = 0; r < rows.size(); ++r) {
            const QStringList cells = SetbackTable::rowCells(rows.at(r));
            for (int c = 0; c < cells.size(); ++c)
                QCOMPARE(table->table()->item(r, c)->text(), cells.at(c));
        }
        QCOMPARE(table->tabSeparatedText(), SetbackTable::tabSeparated(criteria, constants));
        QVERIFY(table->lawText().startsWith(SetbackTable::lawText(constants)));
    };
    check(QStringLiteral("100 kPa; 206 dB"), SiteConstants::defaults());

    // The criteria edited in the mortality window: kept by the ledger, and the table follows.
    window_->onShowMortalityCurve();
    auto *mortality = qobject_cast<MortalityWidget *>(
        window_->getSubWindow(SKRWindow::SUBWINDOW_MORTALITY)->widget());
    QVERIFY(mortality);
    QCOMPARE(PressureCriteria::text(mortality->criteria()), QStringLiteral("100 kPa; 206 dB"));
    QTRY_VERIFY(mortality->criteriaDistancesText().startsWith("Distance to 100 kPa"));
    typeInto(mortality->criteriaEdit(), QStringLiteral("50 kPa; 20 psi; 210 dB"));
    QCOMPARE(settings.value(SKRSettings::PRESSURE_CRITERIA).toString(),
             QStringLiteral("50 kPa; 20 psi; 210 dB"));
    check(QStringLiteral("50 kPa; 20 psi; 210 dB"), SiteConstants::defaults());
    typeInto(mortality->criteriaEdit(), QStringLiteral("50 kPa; -1 psi"));
    QCOMPARE(settings.value(SKRSettings::PRESSURE_CRITERIA).toString(),
             QStringLiteral("50 kPa; 20 psi; 210 dB"));

    // Other site constants in the ledger: the table uses them once shown again; unusable ones
    // fall back to the defaults.
    SiteConstants other = SiteConstants::defaults();
    other.pressureCoefficient = 2000.0;
    other.pressureExponent = 1.25;
    settings.setValue(SKRSettings::SITE_PRESSURE_COEFFICIENT, other.pressureCoefficient);
    settings.setValue(SKRSettings::SITE_PRESSURE_EXPONENT, other.pressureExponent);
    QVERIFY(CriteriaSettings::siteConstants() == other);
    window_->onShowSetbackTable();
    check(QStringLiteral("50 kPa; 20 psi; 210 dB"), other);
    settings.setValue(SKRSettings::SITE_PRESSURE_EXPONENT, QStringLiteral("x"));
    QVERIFY(CriteriaSettings::siteConstants() == SiteConstants::defaults());
    QVERIFY(boxes_.seen.isEmpty());
}

void TestCriteriaDistances::reportHasSetbackSection()
{
    QVERIFY(enterNewHome());
    showNewWindow();
    SeasonReport::Contents contents;
    contents.madeAt = QDateTime(QDate(2010, 1, 2), QTime(3, 4, 5), Qt::UTC);
    QVERIFY(SeasonReport::read(*window_->takesModel(), {}, &contents));
    // The appendix names the site constants: the same in both reports.
    contents.siteConstants = SiteConstants{2000.0, 1.25, 305.2, 1.05};
    const QStringList without = SeasonReport(contents).plainText().split('\n');
    QVERIFY(!without.contains(QStringLiteral("Setback distances")));

    contents.criteria = CriteriaSettings::criteria();
    const QStringList lines = SeasonReport(contents).plainText().split('\n');
    const int at = int(lines.indexOf(QStringLiteral("Setback distances")));
    QVERIFY(at > 0);
    // After the summary, before the chart; everything else as it was.
    QVERIFY(at > lines.indexOf(QStringLiteral("Summary")));
    QVERIFY(at < lines.indexOf(QStringLiteral("Season chart")));
    QCOMPARE(lines.at(at + 1), SetbackTable::lawText(contents.siteConstants));
    QStringList kept = lines;
    kept.erase(kept.begin() + at, kept.begin() + lines.indexOf(QStringLiteral("Season chart")));
    QCOMPARE(kept, without);
    // Every cell of the table, in reading order.
    QStringList cells = SetbackTable::headerCells(contents.criteria);
    for (const SetbackTable::Row &row :
         SetbackTable::rows(contents.criteria, contents.siteConstants))
        cells << SetbackTable::rowCells(row);
    QStringList shown;
    for (int i = at + 3; i < lines.indexOf(QStringLiteral("Season chart")); ++i) {
        if (!lines.at(i).isEmpty())
            shown << lines.at(i);
    }
    QCOMPARE(shown, cells);
}

SKR_TEST_MAIN(TestCriteriaDistances)
#include "tst_criteriadistances.moc"
