/*
 * Creates the chart's five trace graphs and the occupancy axis, then draws into them as sweeps
 * arrive. draw() redraws the current and max-hold graphs, pinning current levels beyond the range
 * a few pixels inside it. The minimum, average and occupancy graphs start hidden. drawHeld fills
 * only the ones that are shown, so a graph that has just been shown stays empty until the next
 * drawHeld. setStale changes only the current pen's colour and the flag.
 */
#include "plot/ChartTraceGraphs.h"

#include "plot/ConfigUtils.h"

#include <qcustomplot.h>

namespace {

const QColor kCurrentColor(QStringLiteral("#80ff80"));
const QColor kMaxHoldColor(255, 165, 0);
const QColor kStaleColor(QStringLiteral("#7a8a7a"));
const QColor kMinimumColor(QStringLiteral("#5aa0ff"));
const QColor kAverageColor(QStringLiteral("#f0f0f0"));
const QColor kOccupancyColor(QStringLiteral("#ff5ad2"));
constexpr double kPercentMax = 100.0;
constexpr int kOccupancyTickStepPercent = 25;
constexpr int kOccupancyFontPx = 11;

// Both outputs are resized to the number of points, so the same vectors can be reused for traces
// of different lengths without old values left at the end.
void splitPoints(const QVector<QPointF> &points, QVector<double> &xs, QVector<double> &ys) {
  xs.resize(points.size());
  ys.resize(points.size());
  for (int i = 0; i < points.size(); ++i) {
    xs[i] = points[i].x();
    ys[i] = points[i].y();
  }
}

}  // namespace

// The occupancy's own axis on the right, hidden until the trace is shown.
static QCPAxis *addOccupancyAxis(QCustomPlot *plot) {
  // The new axis goes on the default axis rectangle. Its range is set here to 0–100 percent.
  QCPAxis *axis = plot->axisRect()->addAxis(QCPAxis::atRight);
  axis->setRange(0.0, kPercentMax);
  axis->setVisible(false);
  axis->grid()->setVisible(false);
  axis->setBasePen(ConfigUtils::pen(kOccupancyColor, 1, Qt::SolidLine));
  axis->setTickPen(ConfigUtils::pen(kOccupancyColor, 1, Qt::SolidLine));
  axis->setSubTicks(false);
  axis->setTickLabelColor(kOccupancyColor);
  QFont font = axis->tickLabelFont();
  font.setPixelSize(kOccupancyFontPx);
  axis->setTickLabelFont(font);
  QSharedPointer<QCPAxisTickerText> ticker(new QCPAxisTickerText);
  // This gives ticks at 0, 25, 50, 75 and 100, each labelled with a percent sign.
  for (int percent = 0; percent <= int(kPercentMax); percent += kOccupancyTickStepPercent)
    ticker->addTick(percent, QStringLiteral("%1%").arg(percent));
  axis->setTicker(ticker);
  return axis;
}

// The initialisers run in the order the members are declared. So the graphs are created current,
// max-hold, minimum, average, occupancy, and later graphs draw over earlier ones. m_occupancyAxis
// is declared before m_occupancy, so the axis exists when the occupancy graph is added against it.
ChartTraceGraphs::ChartTraceGraphs(QCustomPlot *plot)
    : m_current(plot->addGraph()),
      m_maxHold(plot->addGraph()),
      m_minimum(plot->addGraph()),
      m_average(plot->addGraph()),
      m_occupancyAxis(addOccupancyAxis(plot)),
      m_occupancy(plot->addGraph(plot->xAxis, m_occupancyAxis)) {
  // These three start hidden. The visibility of the current and max-hold graphs is left to
  // style().
  for (QBasePlotGraph *held : {&m_minimum, &m_average, &m_occupancy})
    held->graph()->setVisible(false);
}

QColor ChartTraceGraphs::currentColour() { return kCurrentColor; }

QColor ChartTraceGraphs::colour(Held trace) {
  switch (trace) {
    case Held::MaxHold:
      return kMaxHoldColor;
    case Held::Minimum:
      return kMinimumColor;
    case Held::Average:
      return kAverageColor;
    case Held::Occupancy:
      return kOccupancyColor;
  }
  // A value outside the enum falls back to the current trace's colour.
  return kCurrentColor;
}

QBasePlotGraph &ChartTraceGraphs::graph(Held trace) {
  switch (trace) {
    case Held::MaxHold:
      return m_maxHold;
    case Held::Minimum:
      return m_minimum;
    case Held::Average:
      return m_average;
    case Held::Occupancy:
      return m_occupancy;
  }
  return m_maxHold;
}

void ChartTraceGraphs::setShown(const QString &layer, Held trace, bool shown) {
  // configureGraph sets the pen, visibility and layer together, so this call also moves the graph
  // onto `layer`.
  ConfigUtils::configureGraph(graph(trace).graph(), colour(trace), shown, layer);
  if (trace == Held::Occupancy)
    m_occupancyAxis->setVisible(shown);
}

bool ChartTraceGraphs::isShown(Held trace) const {
  switch (trace) {
    case Held::MaxHold:
      return m_maxHold.graph()->visible();
    case Held::Minimum:
      return m_minimum.graph()->visible();
    case Held::Average:
      return m_average.graph()->visible();
    case Held::Occupancy:
      return m_occupancy.graph()->visible();
  }
  return false;
}

void ChartTraceGraphs::drawHeld(const QVector<QPointF> &minimum, const QVector<QPointF> &average,
                                const QVector<QPointF> &occupancyPercent) {
  QVector<double> xs;
  QVector<double> ys;
  // Hidden traces need no data: they are drawn again when shown.
  const std::pair<QBasePlotGraph *, const QVector<QPointF> *> traces[] = {
      {&m_minimum, &minimum}, {&m_average, &average}, {&m_occupancy, &occupancyPercent}};
  for (const auto &trace : traces) {
    if (!trace.first->graph()->visible())
      continue;
    splitPoints(*trace.second, xs, ys);
    // A sweep's frequencies ascend: the graph need not sort them.
    trace.first->graph()->setData(xs, ys, true);
  }
}

void ChartTraceGraphs::clearHeld() {
  // All three are emptied whether shown or not, so a trace shown later has no data until the next
  // drawHeld.
  for (QBasePlotGraph *held : {&m_minimum, &m_average, &m_occupancy})
    held->setData({}, {});
}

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
  // Pixel values grow downward on the level axis. Subtracting the inset therefore lifts the lowest
  // level above the bottom edge, and adding it lowers the highest level below the top. For
  // example, on an axis from −120 to −20 dBm drawn over 500 pixels (5 px per dB), −120 maps to
  // pixel 500, then 497, which is −119.4 dBm.
  const double lowestDrawn = levelAxis->pixelToCoord(levelAxis->coordToPixel(lowest) - kClampInsetPx);
  const double highestDrawn = levelAxis->pixelToCoord(levelAxis->coordToPixel(highest) + kClampInsetPx);
  QVector<double> drawn = ys;
  for (double &level : drawn) {
    // The comparisons include the edges, so a level exactly at the lowest or highest value is also
    // moved inside.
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

// Splits the current trace into the separate vectors the other overload takes. The max-hold is
// passed on as points and split there.
void ChartTraceGraphs::draw(const SweepTraces &traces, double lowest, double highest) {
  QVector<double> xs;
  QVector<double> ys;
  splitPoints(traces.current(), xs, ys);
  draw(xs, ys, traces.maxHold(), lowest, highest);
}

void ChartTraceGraphs::clearMaxHold() { m_maxHold.setData({}, {}); }

// Only the colour of the existing pen changes; its width and style stay as they were.
void ChartTraceGraphs::setStale(bool stale) {
  m_stale = stale;
  QPen pen = m_current.graph()->pen();
  pen.setColor(stale ? kStaleColor : kCurrentColor);
  m_current.graph()->setPen(pen);
}
