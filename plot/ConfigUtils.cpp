/*
 * Styling helpers for QCustomPlot axes, graphs and lines. All pens come from one recipe with
 * square caps and bevel joins. setAxisPair styles an axis and its mirror the same way, then
 * removes the mirror's labels and arrow. setLabelColumn fixes the left margin so that tick labels
 * fit a column of a given width. No helper keeps any state between calls.
 */
#include "plot/ConfigUtils.h"

#include <qcustomplot.h>

#include <algorithm>

namespace {
constexpr double kGridPenWidth = 2.0;
constexpr double kGridDashLength = 1.5;
constexpr double kArrowWidthPx = 8.0;
constexpr double kArrowLengthPx = 10.0;
constexpr int kTickLengthInPx = 2;
constexpr int kTickLengthOutPx = 0;
constexpr int kTickLabelPaddingPx = 10;
}  // namespace

QPen ConfigUtils::pen(const QColor &color, double width, Qt::PenStyle style) {
  return QPen(QBrush(color), width, style, Qt::SquareCap, Qt::BevelJoin);
}

void ConfigUtils::setGrid(QCPAxis *axis, const QColor &color) {
  QPen gridPen = pen(color, kGridPenWidth, Qt::DashLine);
  gridPen.setDashPattern({kGridDashLength, kGridDashLength});
  axis->grid()->setPen(gridPen);
  axis->grid()->setZeroLinePen(gridPen);
}

void ConfigUtils::setTicker(QCPAxis *axis, int tickCount, const QColor &color, int fontPixelSize) {
  axis->setSubTicks(false);
  axis->ticker()->setTickCount(tickCount);
  // With this strategy the ticker may choose less readable steps in order to come closer to
  // tickCount ticks.
  axis->ticker()->setTickStepStrategy(QCPAxisTicker::tssMeetTickCount);
  axis->setUpperEnding(QCPLineEnding(QCPLineEnding::esSpikeArrow, kArrowWidthPx, kArrowLengthPx));
  axis->setAntialiased(false);
  axis->setTickPen(pen(color, 1, Qt::SolidLine));
  // Ticks reach 2 pixels into the axis rectangle and none outside it.
  axis->setTickLength(kTickLengthInPx, kTickLengthOutPx);
  axis->setTickLabelPadding(kTickLabelPaddingPx);
  axis->setTickLabelColor(Qt::white);
  QFont font;
  font.setPixelSize(fontPixelSize);
  axis->setTickLabelFont(font);
}

void ConfigUtils::setRange(QCPAxis *axis, double lower, double upper) { axis->setRange(lower, upper); }

void ConfigUtils::setupIntTicker(QCPAxis *axis, double tickStep, int tickCount) {
  QSharedPointer<QCPAxisTickerFixed> ticker(new QCPAxisTickerFixed);
  ticker->setTickStep(tickStep);
  // With ssMultiples the ticker may use whole multiples of tickStep when the range is too wide for
  // the plain step, so every tick stays on a multiple of tickStep.
  ticker->setScaleStrategy(QCPAxisTickerFixed::ssMultiples);
  ticker->setTickCount(tickCount);
  axis->setTicker(ticker);
}

void ConfigUtils::setAxisPair(QCPAxis *axis, QCPAxis *mirror, int tickCount, const QColor &color, int fontPixelSize,
                              double lower, double upper) {
  // Both sides get the same pen, grid, ticker and range, so the mirror's ticks line up with the
  // axis's ticks.
  for (QCPAxis *side : {axis, mirror}) {
    side->setBasePen(pen(color, 1, Qt::SolidLine));
    setGrid(side, color);
    setTicker(side, tickCount, color, fontPixelSize);
    setRange(side, lower, upper);
  }
  mirror->setVisible(true);
  mirror->setTickLabels(false);
  // The mirror keeps its line but loses the spike arrow that setTicker gave it.
  mirror->setUpperEnding(QCPLineEnding(QCPLineEnding::esNone, kArrowWidthPx, kArrowLengthPx));
}

void ConfigUtils::setLabelColumn(QCPAxisRect *rect, const QCPAxis *axis, int columnPx) {
  // The margin is the axis padding + the outward tick length (at least 0) + the label padding +
  // the column width. For example, with a padding of 5, no outward ticks, a label padding of 10
  // and a 40-pixel column, the margin is 55 pixels.
  const int leftMarginPx = axis->padding() + std::max(0, std::max(axis->tickLengthOut(), axis->subTickLengthOut()))
                           + axis->tickLabelPadding() + columnPx;
  // Taking the left side out of the automatic margins stops the layout from replacing the fixed
  // left margin, while the other three sides stay automatic.
  rect->setAutoMargins(QCP::msTop | QCP::msRight | QCP::msBottom);
  QMargins margins = rect->margins();
  margins.setLeft(leftMarginPx);
  rect->setMargins(margins);
}

void ConfigUtils::configureGraph(QCPGraph *graph, const QColor &color, bool visible, const QString &layerName) {
  graph->setPen(pen(color, 1, Qt::SolidLine));
  graph->setVisible(visible);
  graph->setAntialiased(true);
  graph->setAntialiasedScatters(true);
  graph->setLayer(layerName);
}

void ConfigUtils::setDashedLine(QCPItemLine *line, double x1, double y1, double x2, double y2, const QColor &color) {
  line->start->setCoords(x1, y1);
  line->end->setCoords(x2, y2);
  line->setPen(pen(color, 1, Qt::DashLine));
}
