// Input > Uncertainty: the fields shown from the ledger's settings, checked on OK and written
// through the settings (one flux CV for every stratum or one per stratum row), Cancel and
// "Known Exactly", and the command off on a read-only ledger.

#include "app/skrwindow.h"
#include "app/uncertaintydialog.h"
#include "freshhome.h"
#include "inputs/skrconfigwidget.h"
#include "inputs/skrsettings.h"
#include "inputs/uncertaintysettings.h"
#include "skrwindowtesting.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>

#include <functional>

namespace {

void click(QDialog &dialog, QDialogButtonBox::StandardButton which)
{
    dialog.findChild<QDialogButtonBox *>()->button(which)->click();
}

// The five fields in the dialog's order: flux CV, pressure load CV, the standard errors of
// intercept and slope, their correlation.
QList<QLineEdit *> fields(UncertaintyDialog &dialog)
{
    return {dialog.fluxCvEdit(), dialog.pressureLoadCvEdit(), dialog.interceptSeEdit(),
            dialog.slopeSeEdit(), dialog.correlationEdit()};
}

QStringList fieldTexts(UncertaintyDialog &dialog)
{
    QStringList texts;
    for (QLineEdit *edit : fields(dialog))
        texts << edit->text();
    return texts;
}

// The stored settings as text, in the order of the fields, then the CVs per stratum.
QStringList storedTexts()
{
    SKRSettings &settings = SKRSettings::instance();
    QStringList texts;
    for (SKRSettings::SettingId id :
         {SKRSettings::UNCERTAINTY_FLUX_CV, SKRSettings::UNCERTAINTY_PRESSURE_LOAD_CV,
          SKRSettings::UNCERTAINTY_INTERCEPT_SE, SKRSettings::UNCERTAINTY_SLOPE_SE,
          SKRSettings::UNCERTAINTY_CORRELATION, SKRSettings::UNCERTAINTY_STRATUM_FLUX_CV})
        texts << settings.value(id).toString();
    return texts;
}

} // namespace

class TestUncertaintyDialog : public QObject, public SKRWindowFixture
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(enterNewHome());
        showNewWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        // Three strata rows on the form.
        auto *count =
            window_->configWidget()->findChild<QSpinBox *>(QStringLiteral("strataCountSpinBox_"));
        QVERIFY(count);
        count->setValue(3);
        QCOMPARE(strataLabels().size(), 3);
    }

    void cleanup()
    {
        if (window_) {
            QVERIFY(window_->close());
            delete window_.data();
        }
        SKRSettings::instance().resetToDefaults();
        leaveHome();
    }

    void checksAndWrites_data();
    void checksAndWrites();
    void showsTheStoredUncertaintyPerStratum();
    void knownExactlyAndCancel();

private:
    // Opens Input > Uncertainty with the handler acting on the dialog.
    int openDialog(const std::function<void(UncertaintyDialog &)> &act)
    {
        int result = -1;
        kel::DialogSeam::setDialogHandler([&](QDialog &dialog) {
            auto *uncertainty = qobject_cast<UncertaintyDialog *>(&dialog);
            if (!uncertainty)
                return int(QDialog::Rejected);
            act(*uncertainty);
            result = dialog.result();
            return result;
        });
        window_->uncertaintyAction()->trigger();
        return result;
    }

    // The labels of the form's strata rows, as the dialog names them.
    QStringList strataLabels()
    {
        QStringList labels;
        for (const auto &row : window_->configWidget()->inputsState().strata)
            labels << QStringLiteral("Bins %1-%2").arg(row[0].toString(), row[1].toString());
        return labels;
    }
};

void TestUncertaintyDialog::checksAndWrites_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("perStratum"); // "" = one CV for every stratum; else one a row
    QTest::addColumn<QStringList>("stored"); // empty = refused, nothing written
    QTest::addColumn<QString>("refusal");
    QTest::newRow("all given") << QStringList{"0.05", "0.1", "1.2", "0.015", "-0.9"} << QString()
                               << QStringList{"0.05", "0.1", "1.2", "0.015", "-0.9", ""}
                               << QString();
    QTest::newRow("empty fields are known exactly")
        << QStringList{"0.05", "", " ", "", ""} << QString()
        << QStringList{"0.05", "", "", "", "", ""} << QString();
    QTest::newRow("one CV per stratum")
        << QStringList{"", "0.1", "", "", ""} << "0.05;0.2"
        << QStringList{"", "0.1", "", "", "", "0.05; 0.2"} << QString();
    QTest::newRow("negative flux CV")
        << QStringList{"-0.05", "", "", "", ""} << QString() << QStringList()
        << "The flux CV must be empty or a number of 0 or more.";
    QTest::newRow("pressure load CV not a number")
        << QStringList{"", "abc", "", "", ""} << QString() << QStringList()
        << "The pressure load CV must be empty or a number of 0 or more.";
    QTest::newRow("negative standard error of the slope")
        << QStringList{"", "", "1", "-0.01", ""} << QString() << QStringList()
        << "The standard error of the slope must be empty or a number of 0 or more.";
    QTest::newRow("correlation above 1")
        << QStringList{"", "", "1", "0.01", "1.5"} << QString() << QStringList()
        << "The correlation of intercept and slope must be empty or a number from -1 to 1.";
    QTest::newRow("a stratum's CV negative")
        << QStringList{"", "", "", "", ""} << "0.05;-1" << QStringList()
        << "The flux CV of %2 must be empty or a number of 0 or more.";
    QTest::newRow("the one flux CV unused beside the strata's")
        << QStringList{"abc", "", "", "", ""} << "0.05;0.1"
        << QStringList{"", "", "", "", "", "0.05; 0.1"} << QString();
}

// OK writes what the fields hold (an empty field as empty: known exactly); anything refused
// is named in a message and nothing is written.
void TestUncertaintyDialog::checksAndWrites()
{
    QFETCH(QStringList, typed);
    QFETCH(QString, perStratum);
    QFETCH(QStringList, stored);
    QFETCH(QString, refusal);
    QVERIFY(window_->uncertaintyAction()->isEnabled());
    const QStringList before = storedTexts();
    QCOMPARE(before, (QStringList{"", "", "", "", "", ""}));
    const QStringList labels = strataLabels();
    const QStringList cvs = perStratum.split(QLatin1Char(';'), Qt::SkipEmptyParts);

    QStringList rowLabels;
    const int result = openDialog([&](UncertaintyDialog &dialog) {
        for (int i = 0; i < 5; ++i)
            fields(dialog)[i]->setText(typed[i]);
        for (int row = 0; row < dialog.stratumRows(); ++row)
            rowLabels << dialog.stratumLabel(row);
        if (!cvs.isEmpty()) {
            dialog.setPerStratum(true);
            for (int row = 0; row < dialog.stratumRows(); ++row)
                dialog.setStratumCv(row, row < cvs.size() ? cvs[row] : QString());
        }
        click(dialog, QDialogButtonBox::Ok);
    });
    QCOMPARE(rowLabels, labels);
    QCOMPARE(result, stored.isEmpty() ? int(QDialog::Rejected) : int(QDialog::Accepted));
    if (stored.isEmpty()) {
        QCOMPARE(boxes_.seen.size(), 1);
        QCOMPARE(boxes_.seen.first().icon, QMessageBox::Critical);
        QCOMPARE(boxes_.seen.first().title, QStringLiteral("Uncertainty"));
        QCOMPARE(boxes_.seen.first().text,
                 QString(refusal).replace(QStringLiteral("%2"), labels.value(1)));
        QCOMPARE(storedTexts(), before);
        return;
    }
    QVERIFY(boxes_.seen.isEmpty());
    // Rows beyond the CVs typed are empty: known exactly.
    if (!cvs.isEmpty()) {
        QStringList all = cvs;
        while (all.size() < labels.size())
            all << QStringLiteral("0");
        stored.last() = all.join(QStringLiteral("; "));
    }
    QCOMPARE(storedTexts(), stored);
    QCOMPARE(window_->statusBar()->currentMessage(),
             QStringLiteral("Uncertainty set: the next run computes its interval with it."));
}

// The dialog shows what the ledger holds: its one flux CV in each stratum row, or the CVs of
// the strata with the box checked and the one field off.
void TestUncertaintyDialog::showsTheStoredUncertaintyPerStratum()
{
    TakeUncertainty u;
    u.fluxCv = 0.05;
    u.pressureLoadCv = 0.125;
    u.interceptSe = 1.5;
    u.slopeSe = 0.0125;
    u.interceptSlopeCorrelation = -0.75;
    UncertaintySettings::write(u);
    QStringList shown;
    QStringList rows;
    bool checked = true;
    openDialog([&](UncertaintyDialog &dialog) {
        shown = fieldTexts(dialog);
        checked = dialog.perStratum();
        for (int row = 0; row < dialog.stratumRows(); ++row)
            rows << dialog.stratumCv(row);
        click(dialog, QDialogButtonBox::Cancel);
    });
    QCOMPARE(shown, (QStringList{"0.05", "0.125", "1.5", "0.0125", "-0.75"}));
    QVERIFY(!checked);
    QCOMPARE(rows, QStringList(strataLabels().size(), QStringLiteral("0.05")));

    // Four CVs for a form of three strata: a row for each CV the ledger holds.
    u.stratumFluxCv = {0.5, 0.25, 0.125, 0.0625};
    UncertaintySettings::write(u);
    rows.clear();
    QStringList labels;
    bool fluxFieldOn = true;
    openDialog([&](UncertaintyDialog &dialog) {
        checked = dialog.perStratum();
        fluxFieldOn = dialog.fluxCvEdit()->isEnabled();
        for (int row = 0; row < dialog.stratumRows(); ++row) {
            rows << dialog.stratumCv(row);
            labels << dialog.stratumLabel(row);
        }
        click(dialog, QDialogButtonBox::Ok);
    });
    QVERIFY(checked);
    QVERIFY(!fluxFieldOn);
    QCOMPARE(rows, (QStringList{"0.5", "0.25", "0.125", "0.0625"}));
    QCOMPARE(labels, strataLabels() << QStringLiteral("Stratum 4"));
    // OK without a change writes nothing and says nothing.
    bool usable = false;
    QVERIFY(UncertaintySettings::read(&usable).stratumFluxCv == u.stratumFluxCv);
    QVERIFY(usable);
    QVERIFY(boxes_.seen.isEmpty());
}

// "Known Exactly" empties every field and the box; OK then writes none. Cancel writes nothing.
void TestUncertaintyDialog::knownExactlyAndCancel()
{
    TakeUncertainty u;
    u.pressureLoadCv = 0.1;
    u.stratumFluxCv = {0.5, 0.25};
    UncertaintySettings::write(u);
    const QStringList before = storedTexts();
    openDialog([&](UncertaintyDialog &dialog) {
        click(dialog, QDialogButtonBox::RestoreDefaults);
        click(dialog, QDialogButtonBox::Cancel);
    });
    QCOMPARE(storedTexts(), before);

    QStringList after;
    bool checked = true;
    openDialog([&](UncertaintyDialog &dialog) {
        QCOMPARE(dialog.findChild<QDialogButtonBox *>()
                     ->button(QDialogButtonBox::RestoreDefaults)
                     ->text(),
                 QStringLiteral("Known Exactly"));
        click(dialog, QDialogButtonBox::RestoreDefaults);
        after = fieldTexts(dialog);
        checked = dialog.perStratum();
        click(dialog, QDialogButtonBox::Ok);
    });
    QCOMPARE(after, QStringList(5, QString()));
    QVERIFY(!checked);
    QCOMPARE(storedTexts(), QStringList(6, QString()));
    QVERIFY(UncertaintySettings::read().isNone());
}

SKR_TEST_MAIN(TestUncertaintyDialog)
#include "tst_uncertaintydialog.moc"
