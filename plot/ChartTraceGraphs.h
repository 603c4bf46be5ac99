#pragma once

#include "analysis/SweepTraces.h"
#include "plot/QBasePlotGraph.h"

#include <QPointF>
#include <QString>
#include <QVector>

class QCustomPlot;

// The spectrum chart's traces as graphs of its plot: the current sweep (green)
// and the max-hold (orange, shown while the peak switch is on). Levels of the
// current sweep outside the level range are drawn pinned just inside the
// frame; the max-hold is drawn as it is. The plot owns the graphs.
class ChartTraceGraphs {
public:
  // Levels outside the level range are drawn this far inside the frame.
  static constexpr double kClampInsetPx = 3.0;

  // Adds the graphs to the plot: create them before any item, the plot draws
  // in order of creation.
  explicit ChartTraceGraphs(QCustomPlot *plot);

  // Styles both graphs on `layer`; setMaxHoldShown styles the max-hold again.
  void style(const QString &layer, bool maxHoldShown);
  void setMaxHoldShown(const QString &layer, bool shown);

  // The current sweep (frequencies xs, levels ys) against the level range
  // [lowest, highest], and the max-hold.
  void draw(const QVector<double> &xs, const QVector<double> &ys, const QVector<QPointF> &maxHold, double lowest,
            double highest);
  // The same for the traces as they are.
  void draw(const SweepTraces &traces, double lowest, double highest);
  void clearMaxHold();
  // The current sweep drawn as old (grey) while no analyser is measuring it.
  void setStale(bool stale);
  bool stale() const { return m_stale; }

  QBasePlotGraph &current() { return m_current; }
  QBasePlotGraph &maxHold() { return m_maxHold; }

private:
  QBasePlotGraph m_current;
  QBasePlotGraph m_maxHold;
  bool m_stale = false;
};
