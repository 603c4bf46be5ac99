#include "plot/ChartTraceGraphs.h"

#include "plot/ConfigUtils.h"

#include <qcustomplot.h>

namespace {

const QColor kCurrentColor(QStringLiteral("#80ff80"));
const QColor kMaxHoldColor(255, 165, 0);
const QColor kStaleColor(QStringLiteral("#7a8a7a"));

void splitPoints(const QVector<QPointF> &points, QVector<double> &xs, QVector<double> &ys) {
  xs.resize(points.size());
  ys.resize(points.size());
  for (int i = 0; i < points.size(); ++i) {
    xs[i] = points[i].x();
    ys[i] = points[i].y();
  }
}

}  // namespace

ChartTraceGraphs::ChartTraceGraphs(QCustomPlot *plot) : m_current(plot->addGraph()), m_maxHold(plot->addGraph()) {}

void ChartTraceGraphs::style(const QString &layer, bool maxHoldShown) {
  ConfigUtils::configureGraph(m_current.graph(), kCurrentColor, true, layer);
  setMaxHoldShown(layer, maxHoldShown);
}

void ChartTraceGraphs::setMaxHoldShown(const QString &layer, bool shown) {
  ConfigUtils::configureGraph(m_maxHold.graph(), kMaxHoldColor, shown, layer);
}

void ChartTraceGraphs::draw(const QVector<double> &xs, const QVector<double> &ys, const QVector<QPointF> &maxHold,
                            double lowest, double highest) {
  // Pinned in the plot's pixels; the traces themselves keep their true levels.
  const QCPAxis *levelAxis = m_current.graph()->valueAxis();
  const double lowestDrawn = levelAxis->pixelToCoord(levelAxis->coordToPixel(lowest) - kClampInsetPx);
  const double highestDrawn = levelAxis->pixelToCoord(levelAxis->coordToPixel(highest) + kClampInsetPx);
  QVector<double> drawn = ys;
  for (double &level : drawn) {
    if (lowest >= level)
      level = lowestDrawn;
    if (highest <= level)
      level = highestDrawn;
  }
  m_current.setData(xs, drawn);

  QVector<double> maxHoldXs;
  QVector<double> maxHoldYs;
  splitPoints(maxHold, maxHoldXs, maxHoldYs);
  m_maxHold.setData(maxHoldXs, maxHoldYs);
}

void ChartTraceGraphs::draw(const SweepTraces &traces, double lowest, double highest) {
  QVector<double> xs;
  QVector<double> ys;
  splitPoints(traces.current(), xs, ys);
  draw(xs, ys, traces.maxHold(), lowest, highest);
}

void ChartTraceGraphs::clearMaxHold() { m_maxHold.setData({}, {}); }

void ChartTraceGraphs::setStale(bool stale) {
  m_stale = stale;
  QPen pen = m_current.graph()->pen();
  pen.setColor(stale ? kStaleColor : kCurrentColor);
  m_current.graph()->setPen(pen);
}
