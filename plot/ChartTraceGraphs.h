#pragma once

#include "analysis/SweepTraces.h"
#include "plot/QBasePlotGraph.h"

#include <QColor>
#include <QPointF>
#include <QString>
#include <QVector>

class QCPAxis;
class QCustomPlot;

// The spectrum chart's traces as graphs of its plot: the current sweep (green)
// and the max-hold (orange, shown while the peak switch is on), the minimum
// and the average (each shown while its switch is on), and the occupancy in
// percent against an axis of its own on the right (0 ... 100 %, shown with
// it). Levels of the current sweep outside the level range are drawn pinned
// just inside the frame; the held traces are drawn as they are. The plot owns
// the graphs and the occupancy axis.
class ChartTraceGraphs {
public:
  enum class Held { MaxHold, Minimum, Average, Occupancy };
  static QColor colour(Held trace);
  static QColor currentColour();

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

  // The minimum, average and occupancy traces: shown or not, their data.
  // Showing the occupancy shows its axis, which takes room on the right.
  void setShown(const QString &layer, Held trace, bool shown);
  bool isShown(Held trace) const;
  void drawHeld(const QVector<QPointF> &minimum, const QVector<QPointF> &average,
                const QVector<QPointF> &occupancyPercent);
  void clearHeld();

  QBasePlotGraph &current() { return m_current; }
  QBasePlotGraph &maxHold() { return m_maxHold; }
  QBasePlotGraph &minimum() { return m_minimum; }
  QBasePlotGraph &average() { return m_average; }
  QBasePlotGraph &occupancy() { return m_occupancy; }
  QCPAxis *occupancyAxis() const { return m_occupancyAxis; }

private:
  QBasePlotGraph &graph(Held trace);

  QBasePlotGraph m_current;
  QBasePlotGraph m_maxHold;
  bool m_stale = false;
  QBasePlotGraph m_minimum;
  QBasePlotGraph m_average;
  QCPAxis *m_occupancyAxis;
  QBasePlotGraph m_occupancy;
};
