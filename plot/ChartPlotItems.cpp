/*
 * Creates the chart's overlay items and keeps them up to date. The constructor only creates the
 * items. style() must then run once to give each item its look, its layer and its starting
 * visibility. After that, the place, show and move methods update positions, texts and visibility
 * as the chart changes. The scan tip's font depends on two things, the point size chosen for the
 * plot height and the tip's current text, so sizeAutoScanTip runs again whenever either one
 * changes. Progress and status share one text item, and whichever was set last is the one shown.
 */
#include "plot/ChartPlotItems.h"

#include "plot/ChartGeometry.h"
#include "plot/ConfigUtils.h"

#include <qcustomplot.h>

#include <algorithm>

namespace {

const QColor kTipColor(255, 255, 255, 100);
const QString kAutoScanTipText = QStringLiteral("正在搜索中...");
const QString kAutoScanPausedText = QStringLiteral("已暂停，等待分析仪重新连接…");
constexpr double kTrackerInitialMhz = 560.0;
constexpr double kTrackerInitialDbm = -85.0;
constexpr int kTrackerPaddingPx = 5;
constexpr double kTrackerDashPx = 5.0;
constexpr double kTracerSizePx = 10.0;

// White text on nothing, padded, hanging from its top left corner.
void styleCornerText(QCPItemText *text, const QString &layer) {
  text->setLayer(layer);
  text->setPen(QPen(Qt::transparent));
  text->setBrush(QBrush(Qt::transparent));
  text->setColor(Qt::white);
  text->setPadding(QMargins(kTrackerPaddingPx, kTrackerPaddingPx, kTrackerPaddingPx, kTrackerPaddingPx));
  text->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
}

}  // namespace

// Each item is created with the plot as its parent, and the plot takes ownership. This class keeps
// raw pointers to the items and never deletes them.
ChartPlotItems::ChartPlotItems(QCustomPlot *plot)
    : m_warningLineHigh(new QCPItemLine(plot)),
      m_warningLineLow(new QCPItemLine(plot)),
      m_autoScanTip(new QCPItemText(plot)),
      m_trackerText(new QCPItemText(plot)),
      m_trackerLine(new QCPItemLine(plot)),
      m_tracer(new QCPItemTracer(plot)),
      m_sweepProgress(new QCPItemText(plot)) {}

void ChartPlotItems::style(const QString &layer) {
  QPen trackerPen(Qt::white, 1);
  trackerPen.setDashPattern({kTrackerDashPx, kTrackerDashPx});
  m_trackerLine->setPen(trackerPen);

  m_trackerText->setText(QString());
  styleCornerText(m_trackerText, layer);
  // Until moveTracker places the text, it sits at this fixed point in plot coordinates.
  m_trackerText->position->setCoords(kTrackerInitialMhz, kTrackerInitialDbm);
  m_trackerText->setVisible(true);

  m_autoScanTip->setText(kAutoScanTipText);
  m_autoScanTip->setLayer(layer);
  m_autoScanTip->setPen(QPen(Qt::transparent));
  m_autoScanTip->setBrush(QBrush(Qt::transparent));
  m_autoScanTip->setColor(kTipColor);
  m_autoScanTip->setVisible(false);
  // An absolute position is read in the plot widget's pixels and not in axis units, which is why
  // placeAutoScanTip can centre the tip with setPixelPosition.
  m_autoScanTip->position->setType(QCPItemPosition::ptAbsolute);

  m_tracer->setLayer(layer);
  m_tracer->setPen(QPen(QBrush(Qt::white), 1, Qt::DashLine));
  m_tracer->setStyle(QCPItemTracer::tsCircle);
  m_tracer->setSize(kTracerSizePx);
  m_tracer->setInterpolating(true);
  m_tracer->setVisible(false);

  styleCornerText(m_sweepProgress, layer);
  // An axis-rect ratio of (0, 0) pins the text to the axis rectangle's top-left corner whatever
  // the ranges are. styleCornerText hangs the text down and to the right from that point.
  m_sweepProgress->position->setType(QCPItemPosition::ptAxisRectRatio);
  m_sweepProgress->position->setCoords(0.0, 0.0);
  m_sweepProgress->setVisible(false);
}

void ChartPlotItems::showSweepProgress(int pointsReceived, int points) {
  // The count is clamped to 100% and multiplied in 64 bits so that pointsReceived × 100 cannot
  // overflow int. A points value of 0 or less gives 0. For example, 37 of 100 gives 37, 150 of 100
  // gives 100, and 2 of 3 gives 66 because the division truncates.
  const int percent = points > 0 ? int(qint64(std::min(pointsReceived, points)) * 100 / points) : 0;
  m_sweepProgress->setText(QStringLiteral("扫描进度 %1%").arg(percent));
  m_sweepProgress->setVisible(true);
}

void ChartPlotItems::hideSweepProgress() { m_sweepProgress->setVisible(false); }

// This writes to the same item as the progress, so a status replaces the progress text, and the
// next showSweepProgress replaces the status.
void ChartPlotItems::showStatus(const QString &text) {
  m_sweepProgress->setText(text);
  m_sweepProgress->setVisible(true);
}

QString ChartPlotItems::sweepProgressText() const { return m_sweepProgress->text(); }

bool ChartPlotItems::sweepProgressVisible() const { return m_sweepProgress->visible(); }

// The line ends are stored as fixed frequencies. If the frequency range changes, the lines keep
// their old span until this is called again.
void ChartPlotItems::placeWarningLines(const QCPRange &frequencies) {
  ConfigUtils::setDashedLine(m_warningLineHigh, frequencies.lower, kWarningLevelHighDbm, frequencies.upper,
                             kWarningLevelHighDbm, Qt::red);
  ConfigUtils::setDashedLine(m_warningLineLow, frequencies.lower, kWarningLevelLowDbm, frequencies.upper,
                             kWarningLevelLowDbm, Qt::red);
}

void ChartPlotItems::placeAutoScanTip(double plotHeight, const QPointF &centre) {
  // The base point size comes from the plot height. sizeAutoScanTip then scales that size for
  // whichever text is showing.
  m_tipPointSize = ChartGeometry::autoScanTipPointSize(plotHeight);
  sizeAutoScanTip();
  m_autoScanTip->position->setType(QCPItemPosition::ptAbsolute);
  m_autoScanTip->position->setPixelPosition(centre);
}

void ChartPlotItems::setAutoScanTipVisible(bool visible) { m_autoScanTip->setVisible(visible); }

void ChartPlotItems::setAutoScanTipPaused(bool paused) {
  // Switching the text changes its length, so the font has to be sized again.
  m_autoScanTip->setText(paused ? kAutoScanPausedText : kAutoScanTipText);
  sizeAutoScanTip();
}

void ChartPlotItems::sizeAutoScanTip() {
  // The longer text of a paused scan gets a smaller font, so both are as wide.
  const int characters = m_autoScanTip->text().size();
  QFont font = m_autoScanTip->font();
  // The size is the base size × the running text's length ÷ the current text's length, never below
  // 1. With the running text the ratio is 1. For example, a base of 20 and a text twice as long
  // gives 10. The multiplication comes before the integer division, so fractions are dropped only
  // once.
  font.setPointSize(std::max(1, m_tipPointSize * int(kAutoScanTipText.size()) / std::max(characters, 1)));
  m_autoScanTip->setFont(font);
}

void ChartPlotItems::moveTracker(const Tracker &tracker) {
  m_trackerLine->start->setCoords(tracker.frequency, tracker.bottom);
  m_trackerLine->end->setCoords(tracker.frequency, tracker.top);
  // The line and the text hide together when the cursor leaves. Their coordinates and text still
  // update, so they are correct when the cursor comes back.
  m_trackerLine->setVisible(tracker.inside);
  m_trackerText->setVisible(tracker.inside);
  m_trackerText->position->setCoords(tracker.textAt);
  // The \r\n separators split the text into three lines: frequency, level, and point index over
  // point count. The doubles use arg's default formatting.
  m_trackerText->setText(QStringLiteral("%1MHz\r\n%2dBm\r\n%3/%4")
                             .arg(tracker.frequency)
                             .arg(tracker.level)
                             .arg(tracker.pointIndex)
                             .arg(tracker.pointCount));
}

void ChartPlotItems::traceGraph(QCPGraph *graph, double frequency) {
  // style() turned interpolation on, so the circle sits at the level interpolated between the two
  // data points nearest `frequency`. updatePosition moves the circle now instead of waiting for
  // the next replot.
  m_tracer->setGraph(graph);
  m_tracer->setGraphKey(frequency);
  m_tracer->setVisible(true);
  m_tracer->updatePosition();
}

QString ChartPlotItems::trackerText() const { return m_trackerText->text(); }

// This is true only while both the text and the line are shown. moveTracker always sets the two
// together.
bool ChartPlotItems::trackerVisible() const { return m_trackerText->visible() && m_trackerLine->visible(); }
