#include "app/userguide.h"

#include "inputs/skrconfigwidget.h"

#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QTextBrowser>

QString UserGuide::html(const SKRConfigWidget *form, const QString &ledgerPath)
{
    const auto escaped = [](const QString &text) { return text.toHtmlEscaped(); };
    QString html = tr("<h2>Shock Ledger</h2>"
                      "<p>Shock Ledger computes the expected number of fish killed by one "
                      "underwater blast (its <i>take</i>) and keeps every result in a ledger, "
                      "with the running total of the takes.</p>"
                      "<h3>Inputs</h3>"
                      "<p><b>Date</b> and <b>Number</b> name the blast: one result is kept per "
                      "blast, and running the same blast again asks before it replaces the "
                      "stored result.</p>");
    if (form) {
        html += QStringLiteral("<table border=\"1\" cellpadding=\"3\" cellspacing=\"0\">");
        html += tr("<tr><th>Input</th><th>Accepted values</th></tr>");
        for (const SKRConfigWidget::Field &field : SKRConfigWidget::fields()) {
            QString label = form->fieldLabel(field)->text();
            if (label.endsWith(QLatin1Char(':')))
                label.chop(1);
            const QString range = field.decimals == 0 ? tr("whole numbers from %1 to %2")
                                                      : tr("numbers from %1 to %2");
            html +=
                QStringLiteral("<tr><td>%1</td><td>%2</td></tr>")
                    .arg(escaped(label), escaped(range.arg(QString::number(field.bottom, 'g', 10),
                                                           QString::number(field.top, 'g', 10))));
        }
        html += QStringLiteral("</table>");
    }
    html += tr("<p>Units are in the field names: pressures in psi, distances and the bin size "
               "in feet, the fish speed in feet per second. The species proportion is the "
               "share of the fish that belong to the species of interest.</p>"
               "<p>Numbers take a period as the decimal point; a comma is read as one, but "
               "where the decimal point of your language is a period, a comma before exactly "
               "three digits (1,000) may as well separate thousands, and the field is marked "
               "instead. A field whose value is outside its range, as typed or as stored in "
               "the ledger, is marked and a run refuses it until it is changed.</p>"
               "<p>The bins cover one quadrant of the study area around the blast: the "
               "cross-river bins run from bin 1, closest to the blast, outwards. The "
               "<b>strata</b> divide the cross-river bins into ranges without gaps or overlaps, "
               "from bin 1 to the last bin, each with the fish flux of its range. "
               "<b>Split Evenly</b> divides the bins evenly over the number of strata again, "
               "each stratum with the default flux. A change of the number of cross-river bins "
               "leaves the strata as they are: when they no longer end at the last bin, the "
               "last Range End is marked and a run is refused, and the button beside Split "
               "Evenly extends the last stratum to the last bin or cuts the strata there. "
               "Split Evenly, that button and Load Inputs of Selected Result are taken back "
               "with Edit &gt; Undo. The mouse wheel changes a number, a date or a choice only "
               "after a click or Tab into it; elsewhere it scrolls the form. Every command "
               "first ends the edit under way, as leaving the field would. A run refused for "
               "its strata selects the cell the message is about.</p>"
               "<h3>How the take is computed</h3>"
               "<p>For every bin of the quadrant, with a = bin size, the bin's centre lies at "
               "x = (column + \u00bd)\u00b7a across and y = (row + \u00bd)\u00b7a down the "
               "river, at the distance r = \u221a(x\u00b2 + y\u00b2) from the blast "
               "(columns and rows counted from 0).</p>"
               "<ul><li>Exposure: E = 305.2 \u00b7 D<sup>2.05</sup> / r<sup>1.05</sup> "
               "\u00b7 (L / 3150)<sup>2.05/1.13</sup>, with D the pressure distance and L the "
               "pressure load.</li>"
               "<li>Probability of mortality: p = e<sup>z</sup> / (1 + e<sup>z</sup>), with "
               "z = intercept + slope \u00b7 E.</li>"
               "<li>Fish in the bin: the flux of its stratum divided by the fish speed.</li>"
               "</ul>"
               "<p>The take is 4 (the quadrants) \u00b7 a\u00b2 \u00b7 the sum over all bins "
               "of p times the fish in the bin, times the species proportion. It is reported "
               "in fish.</p>"
               "<h3>The ledger</h3>"
               "<p>Each stored result is one row of the results table: the blast's date and "
               "number, its take (the daily take) and the <b>cumulative take</b>, the running "
               "sum of the takes in ledger order (by date, then by blast number). Deleting or "
               "replacing a result brings every later cumulative take up to date. "
               "File &gt; Save exports the whole ledger as comma-separated values.</p>"
               "<p>The <b>season report</b> for the regulator gives the ledger, its summary "
               "against the authorized take, the season chart and the inputs of every result: "
               "File &gt; Export Report as PDF writes it, File &gt; Print prints it and "
               "File &gt; Print Preview shows it. With results selected in the table, you "
               "choose between the selected results and the whole ledger.</p>"
               "<h3>Where the files are</h3>");
    if (!ledgerPath.isEmpty())
        html += tr("<p>The ledger, with the inputs of the form: <tt>%1</tt> "
                   "(File &gt; Open Ledger Folder shows it). A lock file beside it keeps a "
                   "second copy of the program off the ledger.</p>")
                    .arg(escaped(QDir::toNativeSeparators(ledgerPath)));
    html += tr("<p>Each ledger is a file of its own, with its results, their inputs and the "
               "form's values. File &gt; New Ledger starts an empty one, File &gt; Open Ledger "
               "and File &gt; Recent Ledgers go back to another; the ledger opened last is "
               "opened at the next start. A file of another program is never changed.</p>");
    html += tr("<p>Exports and saved reports go where you choose to save them.</p>");
    return html;
}

QWidget *UserGuide::createWindow(QWidget *parent, const QString &html)
{
    auto *guide = new QTextBrowser(parent);
    guide->setWindowFlag(Qt::Window);
    guide->setObjectName(QStringLiteral("userGuide"));
    guide->setWindowTitle(tr("Shock Ledger User Guide"));
    guide->setReadOnly(true);
    guide->setHtml(html);
    QSize size(620, 560);
    if (const QScreen *screen = parent ? parent->screen() : nullptr)
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    guide->resize(size);
    return guide;
}
