#include "plot/ChartPlotItems.h"

#include "plot/ChartGeometry.h"
#include "plot/ConfigUtils.h"

#include <qcustomplot.h>

namespace {

const QColor kTipColor(255, 255, 255, 100);
const QString kAutoScanTipText = QStringLiteral("正在搜索中...");
constexpr double kTrackerInitialMhz = 560.0;
constexpr double kTrackerInitialDbm = -85.0;
constexpr int kTrackerPaddingPx = 5;
constexpr double kTrackerDashPx = 5.0;
constexpr double kTracerSizePx = 10.0;

}  // namespace

ChartPlotItems::ChartPlotItems(QCustomPlot *plot)
    : m_warningLineHigh(new QCPItemLine(plot)),
      m_warningLineLow(new QCPItemLine(plot)),
      m_autoScanTip(new QCPItemText(plot)),
      m_trackerText(new QCPItemText(plot)),
      m_trackerLine(new QCPItemLine(plot)),
      m_tracer(new QCPItemTracer(plot)) {}

void ChartPlotItems::style(const QString &layer) {
  QPen trackerPen(Qt::white, 1);
  trackerPen.setDashPattern({kTrackerDashPx, kTrackerDashPx});
  m_trackerLine->setPen(trackerPen);

  m_trackerText->setText(QString());
  m_trackerText->setLayer(layer);
  m_trackerText->setPen(QPen(Qt::transparent));
  m_trackerText->setBrush(QBrush(Qt::transparent));
  m_trackerText->setColor(Qt::white);
  m_trackerText->setPadding(QMargins(kTrackerPaddingPx, kTrackerPaddingPx, kTrackerPaddingPx, kTrackerPaddingPx));
  m_trackerText->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_trackerText->position->setCoords(kTrackerInitialMhz, kTrackerInitialDbm);
  m_trackerText->setVisible(true);

  m_autoScanTip->setText(kAutoScanTipText);
  m_autoScanTip->setLayer(layer);
  m_autoScanTip->setPen(QPen(Qt::transparent));
  m_autoScanTip->setBrush(QBrush(Qt::transparent));
  m_autoScanTip->setColor(kTipColor);
  m_autoScanTip->setVisible(false);
  m_autoScanTip->position->setType(QCPItemPosition::ptAbsolute);

  m_tracer->setLayer(layer);
  m_tracer->setPen(QPen(QBrush(Qt::white), 1, Qt::DashLine));
  m_tracer->setStyle(QCPItemTracer::tsCircle);
  m_tracer->setSize(kTracerSizePx);
  m_tracer->setInterpolating(true);
  m_tracer->setVisible(false);
}

void ChartPlotItems::placeWarningLines(const QCPRange &frequencies) {
  ConfigUtils::setDashedLine(m_warningLineHigh, frequencies.lower, kWarningLevelHighDbm, frequencies.upper,
                             kWarningLevelHighDbm, Qt::red);
  ConfigUtils::setDashedLine(m_warningLineLow, frequencies.lower, kWarningLevelLowDbm, frequencies.upper,
                             kWarningLevelLowDbm, Qt::red);
}

void ChartPlotItems::placeAutoScanTip(double plotHeight, const QPointF &centre) {
  QFont font = m_autoScanTip->font();
  font.setPointSize(ChartGeometry::autoScanTipPointSize(plotHeight));
  m_autoScanTip->setFont(font);
  m_autoScanTip->position->setType(QCPItemPosition::ptAbsolute);
  m_autoScanTip->position->setPixelPosition(centre);
}

void ChartPlotItems::setAutoScanTipVisible(bool visible) { m_autoScanTip->setVisible(visible); }

void ChartPlotItems::moveTracker(const Tracker &tracker) {
  m_trackerLine->start->setCoords(tracker.frequency, tracker.bottom);
  m_trackerLine->end->setCoords(tracker.frequency, tracker.top);
  m_trackerLine->setVisible(tracker.inside);
  m_trackerText->setVisible(tracker.inside);
  m_trackerText->position->setCoords(tracker.textAt);
  m_trackerText->setText(QStringLiteral("%1MHz\r\n%2dBm\r\n%3/%4")
                             .arg(tracker.frequency)
                             .arg(tracker.level)
                             .arg(tracker.pointIndex)
                             .arg(tracker.pointCount));
}

void ChartPlotItems::traceGraph(QCPGraph *graph, double frequency) {
  m_tracer->setGraph(graph);
  m_tracer->setGraphKey(frequency);
  m_tracer->setVisible(true);
  m_tracer->updatePosition();
}

QString ChartPlotItems::trackerText() const { return m_trackerText->text(); }

bool ChartPlotItems::trackerVisible() const { return m_trackerText->visible() && m_trackerLine->visible(); }
