#pragma once

#include <QPointF>
#include <QString>

class QCPGraph;
class QCPItemLine;
class QCPItemText;
class QCPItemTracer;
class QCPRange;
class QCustomPlot;

// The spectrum chart's overlays that the plot draws itself, as plot items in
// plot coordinates: the red warning lines at two levels across the frequency
// range, the one-click scan tip ("正在搜索中...") centred in the axis
// rectangle, the progress of a long sweep, and the tracker (a dashed line at the cursor's frequency, its
// text, a circle on the trace). The plot owns the items.
class ChartPlotItems {
public:
  static constexpr double kWarningLevelHighDbm = -70.0;
  static constexpr double kWarningLevelLowDbm = -100.0;

  // Creates the items on the plot's current layer.
  explicit ChartPlotItems(QCustomPlot *plot);

  // Styles the items; the tip, the tracker's text and its circle go to `layer`.
  void style(const QString &layer);

  // The warning lines across these frequencies.
  void placeWarningLines(const QCPRange &frequencies);
  // The tip's size for a plot height, centred on `centre` (plot pixels).
  void placeAutoScanTip(double plotHeight, const QPointF &centre);
  void setAutoScanTipVisible(bool visible);
  // The tip of a scan waiting for its analyser ("已暂停，等待分析仪重新连接…").
  void setAutoScanTipPaused(bool paused);

  // The tracker line at `frequency` from level `bottom` to `top` and its text
  // at `textAt` (plot coordinates), both shown only while `inside`: the
  // frequency and level of the cursor and the index of the sweep point at it.
  struct Tracker {
    double frequency = 0;
    double level = 0;
    double bottom = 0;
    double top = 0;
    QPointF textAt;
    int pointIndex = 0;
    int pointCount = 0;
    bool inside = false;
  };
  void moveTracker(const Tracker &tracker);
  // The tracker's circle on `graph` at `frequency`.
  void traceGraph(QCPGraph *graph, double frequency);

  // How far a sweep that takes seconds has come ("扫描进度 37%" in the
  // chart's top left corner); hidden when no such sweep is under way.
  void showSweepProgress(int pointsReceived, int points);
  void hideSweepProgress();
  // A line of state in the same corner ("分析仪已断开，显示的是最后一次扫描").
  void showStatus(const QString &text);
  QString sweepProgressText() const;
  bool sweepProgressVisible() const;

  QString trackerText() const;
  bool trackerVisible() const;
  QCPItemText *autoScanTip() const { return m_autoScanTip; }
  QCPItemLine *warningLine(int index) const { return index == 0 ? m_warningLineHigh : m_warningLineLow; }

private:
  void sizeAutoScanTip();

  int m_tipPointSize = 1;
  QCPItemLine *m_warningLineHigh;
  QCPItemLine *m_warningLineLow;
  QCPItemText *m_autoScanTip;
  QCPItemText *m_trackerText;
  QCPItemLine *m_trackerLine;
  QCPItemTracer *m_tracer;
  QCPItemText *m_sweepProgress;
};
