#pragma once

#include <QColor>
#include <QObject>
#include <QPen>
#include <QString>

class QCPAxis;
class QCPAxisRect;
class QCPGraph;
class QCPItemLine;

// The chart's styling, in one place. Every pen is square-capped and
// bevel-joined.
class ConfigUtils : public QObject {
  Q_OBJECT
public:
  // Dashed grid (width 2, dashes of 1.5) in the colour, also for the zero line.
  static void setGrid(QCPAxis *axis, const QColor &color);
  // Tick count and strategy, arrow at the upper end, thin ticks pointing
  // inwards, white labels of the given pixel size.
  static void setTicker(QCPAxis *axis, int tickCount, const QColor &color, int fontPixelSize);
  static void setRange(QCPAxis *axis, double lower, double upper);
  // Ticks at multiples of the step.
  static void setupIntTicker(QCPAxis *axis, double tickStep, int tickCount);
  // An axis and its mirror on the opposite side over [lower, upper]: base
  // line, grid and ticks (setGrid, setTicker) in the colour; the mirror shown
  // without tick labels and without the arrow.
  static void setAxisPair(QCPAxis *axis, QCPAxis *mirror, int tickCount, const QColor &color, int fontPixelSize,
                          double lower, double upper);
  // The rectangle's left margin fixed to the left axis's padding, outward
  // ticks and label padding plus a label column of `columnPx`, so the plot
  // does not jump sideways with the width of the labels; the other margins
  // stay automatic.
  static void setLabelColumn(QCPAxisRect *rect, const QCPAxis *axis, int columnPx);
  static void configureGraph(QCPGraph *graph, const QColor &color, bool visible, const QString &layerName);
  // A dashed line of width 1 between two plot positions.
  static void setDashedLine(QCPItemLine *line, double x1, double y1, double x2, double y2, const QColor &color);

  // The pen every function above builds on.
  static QPen pen(const QColor &color, double width, Qt::PenStyle style);

private:
  ConfigUtils() = default;
};
