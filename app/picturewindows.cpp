#include "app/picturewindows.h"

#include "app/criteriasettings.h"
#include "app/mortalitywidget.h"
#include "app/outputfile.h"
#include "app/permitbar.h"
#include "app/seasonchart.h"
#include "app/setbackwidget.h"
#include "frame/frameresources.h"
#include "frame/kelmainwindow.h"
#include "frame/windowplacement.h"
#include "inputs/skrconfigwidget.h"
#include "inputs/uncertaintysettings.h"
#include "ledger/analysisinputs.h"
#include "ledger/stratummodel.h"
#include "ledger/takemodel.h"

#include <QEvent>
#include <QIODevice>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

PictureWindows::PictureWindows(kel::KelMainWindow *window, int seasonId, int mortalityId,
                               std::function<QString()> programName)
    : QObject(window), window_(window), seasonId_(seasonId), mortalityId_(mortalityId),
      programName_(std::move(programName))
{
}

void PictureWindows::attach(TakeModel *takes, PermitBar *permit, SKRConfigWidget *form)
{
    takes_ = takes;
    permit_ = permit;
    form_ = form;
    // The ledger's units: the curve, the map, the planner and the setback table follow them.
    if (form_)
        connect(form_, &SKRConfigWidget::unitSystemChanged, this, [this] {
            updateSetback();
            if (mortalityTimer_)
                mortalityTimer_->start();
        });
    if (seasonChart_) {
        if (permit_)
            connect(permit_, &PermitBar::limitChanged, seasonChart_,
                    &SeasonChart::setAuthorizedTake);
        seasonChart_->setLedger(takes_);
        seasonChart_->setAuthorizedTake(PermitBar::limit());
    }
    if (mortalityWidget_) {
        mortalityWidget_->setCriteriaText(CriteriaSettings::criteriaText());
        connectMortalityToForm();
        updateMortality();
    }
    if (setbackWidget_)
        updateSetback();
}

void PictureWindows::release()
{
    if (seasonChart_)
        seasonChart_->setLedger(nullptr);
    takes_ = nullptr;
    permit_ = nullptr;
    form_ = nullptr;
}

void PictureWindows::showSeasonChart()
{
    if (!takes_)
        return;
    // Built on first use: it reads the whole ledger, which a start need not wait for.
    if (!seasonChart_) {
        auto *page = new QWidget;
        seasonChart_ = new SeasonChart;
        seasonChart_->setLedger(takes_);
        seasonChart_->setAuthorizedTake(PermitBar::limit());
        if (permit_)
            connect(permit_, &PermitBar::limitChanged, seasonChart_,
                    &SeasonChart::setAuthorizedTake);
        auto *exportButton = new QPushButton(tr("Export Chart\u2026"));
        connect(exportButton, &QPushButton::clicked, this, &PictureWindows::exportChart);
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->addWidget(seasonChart_, 1);
        layout->addWidget(exportButton, 0, Qt::AlignRight);
        QMdiSubWindow *sub = window_->addSubWindow(seasonId_, page);
        sub->setWindowTitle(tr("Season Chart"));
        sub->setWindowIcon(kel::applicationIcon());
        sub->resize(640, 420);
    }
    window_->showSubWindow(seasonId_);
    kel::WindowPlacement::fitIntoView(window_->getSubWindow(seasonId_));
}

void PictureWindows::exportChart()
{
    if (!seasonChart_)
        return;
    OutputFile::Request request;
    request.caption = tr("Export Chart");
    request.defaultName = QStringLiteral("season.png");
    request.filter = tr("PNG images (*.png);;SVG images (*.svg)");
    request.defaultSuffix = QStringLiteral("png");
    request.openFailure = tr("Unable to write output file.");
    request.writeFailure = request.openFailure;
    QString path;
    const OutputFile::Outcome outcome = OutputFile::saveFile(
        window_, programName_(), request,
        [this](QIODevice &file, const QString &target) {
            return seasonChart_->writeTo(file, SeasonChart::isSvgPath(target));
        },
        &path);
    window_->statusBar()->showMessage(
        OutputFile::statusText(outcome, path, tr("Export Chart"), tr("Chart written to %1.")));
}

void PictureWindows::showMortalityCurve()
{
    if (!form_)
        return;
    if (!mortalityWidget_) {
        mortalityWidget_ = new MortalityWidget;
        mortalityWidget_->installEventFilter(this);
        mortalityWidget_->setCriteriaText(CriteriaSettings::criteriaText());
        connect(mortalityWidget_, &MortalityWidget::criteriaEdited, this,
                &PictureWindows::keepCriteria);
        QMdiSubWindow *sub = window_->addSubWindow(mortalityId_, mortalityWidget_);
        sub->setWindowTitle(tr("Mortality Curve"));
        sub->setWindowIcon(kel::applicationIcon());
        sub->resize(760, 460);
        mortalityTimer_ = new QTimer(this);
        mortalityTimer_->setSingleShot(true);
        mortalityTimer_->setInterval(0);
        connect(mortalityTimer_, &QTimer::timeout, this, &PictureWindows::updateMortality);
        connectMortalityToForm();
        updateMortality();
    }
    window_->showSubWindow(mortalityId_);
    kel::WindowPlacement::fitIntoView(window_->getSubWindow(mortalityId_));
}

void PictureWindows::showSetbackTable(int subWindowId)
{
    if (!form_)
        return;
    if (!setbackWidget_) {
        setbackWidget_ = new SetbackWidget;
        setbackWidget_->installEventFilter(this);
        QMdiSubWindow *sub = window_->addSubWindow(subWindowId, setbackWidget_);
        sub->setWindowTitle(tr("Setback Table"));
        sub->setWindowIcon(kel::applicationIcon());
        sub->resize(560, 360);
    }
    updateSetback();
    window_->showSubWindow(subWindowId);
    kel::WindowPlacement::fitIntoView(window_->getSubWindow(subWindowId));
}

void PictureWindows::updateSetback()
{
    if (setbackWidget_ && form_) {
        setbackWidget_->setUnitSystem(form_->unitSystem());
        setbackWidget_->setTable(CriteriaSettings::criteria(), CriteriaSettings::siteConstants());
    }
}

void PictureWindows::keepCriteria(const QString &text)
{
    CriteriaSettings::setCriteriaText(text);
    updateSetback();
}

void PictureWindows::connectMortalityToForm()
{
    if (!mortalityTimer_ || !form_)
        return;
    // Redrawn as the inputs change: every bound field, the blast fields and the strata.
    // Several changes in one go are drawn once.
    for (const SKRConfigWidget::Field &field : SKRConfigWidget::fields()) {
        QWidget *widget = form_->fieldWidget(field);
        if (auto *edit = qobject_cast<QLineEdit *>(widget))
            connect(edit, &QLineEdit::textChanged, mortalityTimer_, qOverload<>(&QTimer::start));
        else if (auto *spin = qobject_cast<QSpinBox *>(widget))
            connect(spin, &QSpinBox::valueChanged, mortalityTimer_, qOverload<>(&QTimer::start));
    }
    // The charge route's inputs, which change the derived pressure load.
    connect(form_, &SKRConfigWidget::chargeInputsChanged, mortalityTimer_,
            qOverload<>(&QTimer::start));
    if (QAbstractItemModel *strata = form_->strataModel()) {
        connect(strata, &QAbstractItemModel::dataChanged, mortalityTimer_,
                qOverload<>(&QTimer::start));
        connect(strata, &QAbstractItemModel::rowsInserted, mortalityTimer_,
                qOverload<>(&QTimer::start));
        connect(strata, &QAbstractItemModel::rowsRemoved, mortalityTimer_,
                qOverload<>(&QTimer::start));
        connect(strata, &QAbstractItemModel::modelReset, mortalityTimer_,
                qOverload<>(&QTimer::start));
    }
}

bool PictureWindows::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mortalityWidget_ && event->type() == QEvent::Show) {
        mortalityShown_ = true;
        if (mortalityStale_)
            updateMortality();
    }
    if (watched == setbackWidget_ && event->type() == QEvent::Show)
        updateSetback();
    return QObject::eventFilter(watched, event);
}

void PictureWindows::updateMortality()
{
    if (!mortalityWidget_ || !form_)
        return;
    // A closed curve draws nothing; it is drawn once shown again.
    if (mortalityShown_ && !mortalityWidget_->isVisible()) {
        mortalityStale_ = true;
        return;
    }
    mortalityStale_ = false;
    // A copy: the form refills its own record on every call. The curve follows the form
    // while the user edits it: a refusal here must not move them to another strata cell.
    const AnalysisInputs inputs = form_->analysisInputs(SKRConfigWidget::KeepView);
    mortalityWidget_->setUnitSystem(form_->unitSystem());
    bool usable = false;
    const TakeUncertainty uncertainty = UncertaintySettings::read(&usable);
    mortalityWidget_->setUncertainty(uncertainty, usable);
    if (inputs.valid)
        mortalityWidget_->setInputs(inputs);
    else
        mortalityWidget_->showInvalid(inputs.errorMessage);
}
