#pragma once

#include "analysis/SweepTraces.h"
#include "device/PartialSweep.h"
#include "plot/ChartBandView.h"
#include "plot/ChartContextMenu.h"
#include "plot/ChartGeometry.h"
#include "plot/ChartOverlaySource.h"
#include "plot/ChartOverlays.h"
#include "plot/ChartPlotItems.h"
#include "plot/ChartRanges.h"
#include "plot/ChartTraceGraphs.h"
#include "plot/QBasePlotGraph.h"
#include "plot/QBaseWidgetPlot.h"
#include "plot/RightButtonMenu.h"
#include "scan/SweepAxis.h"

#include <QDateTime>
#include <QPointF>
#include <QVariantList>
#include <QVector>
#include <memory>

// The spectrum chart of the main window: the latest sweep and its max-hold
// against frequency (kept by SweepTraces, drawn by ChartTraceGraphs), a
// tracker under the mouse, ranges dragged in bands beside the axes or zoomed
// with the wheel (ChartRanges: always inside the band and level limits of the
// scan settings), a context menu (ChartContextMenu), and the marks and
// monitoring overlays (described by a ChartOverlaySource, drawn by a
// ChartOverlayPainter), and the band over time (ChartBandView: the waterfall
// below the spectrum, the occupancy, the TV channel raster, the legend).
// Sweeps come in from the scan sequence model; each one is handed on to the
// mark and monitoring models.
class FreqSpectrumView : public QBaseWidgetPlot {
  Q_OBJECT
  Q_PROPERTY(bool autoScanLabelVisible READ autoScanLabelVisible WRITE setAutoScanLabelVisible NOTIFY
                 autoScanLabelVisibleChanged)
  // A one-click scan waits for its analyser to come back: the tip says so.
  Q_PROPERTY(bool autoScanPaused READ autoScanPaused WRITE setAutoScanPaused NOTIFY autoScanPausedChanged)
  Q_PROPERTY(bool markPriorityFrequencyVisible READ frequencyPriorityFlag WRITE setFrequencyPriorityFlag NOTIFY
                 frequencyPriorityFlagChanged)
  // The analyser's model for the caption of saved pictures (the chart area
  // binds it to the serial port model's); empty when none is connected.
  Q_PROPERTY(QString analyserModel READ analyserModel WRITE setAnalyserModel NOTIFY analyserModelChanged)
public:
  // The sweep length the tracker counts points against.
  static constexpr int kSweepPoints = 1000;
  // Width of the level axis's tick-label column.
  static constexpr int kLevelLabelColumnPx = 48;

  explicit FreqSpectrumView(QQuickItem *parent = nullptr);
  ~FreqSpectrumView() override;

  bool autoScanLabelVisible() const { return m_autoScanLabelVisible; }
  void setAutoScanLabelVisible(bool visible);
  bool autoScanPaused() const { return m_autoScanPaused; }
  void setAutoScanPaused(bool paused);
  bool frequencyPriorityFlag() const { return m_frequencyPriorityFlag; }
  void setFrequencyPriorityFlag(bool visible);
  QString analyserModel() const { return m_analyserModel; }
  void setAnalyserModel(const QString &model);

  // Called once by the chart area when its component is complete.
  Q_INVOKABLE void initCustomPlot() override;

  double xMin() const { return m_ranges.lower(Qt::Horizontal); }
  double xMax() const { return m_ranges.upper(Qt::Horizontal); }
  double yMin() const { return m_ranges.lower(Qt::Vertical); }
  double yMax() const { return m_ranges.upper(Qt::Vertical); }
  QVector<QPointF> mainPoints() const { return m_traces.current(); }
  QVector<QPointF> peakPoints() const { return m_traces.maxHold(); }
  ChartGeometry::BandSegment hoveredSegment() const { return m_ranges.hovered(); }
  bool isPressed(ChartGeometry::BandSegment segment) const { return m_ranges.isPressed(segment); }
  QString trackerText() const { return m_items.trackerText(); }
  bool trackerVisible() const { return m_items.trackerVisible(); }
  QCPItemText *autoScanTip() const { return m_items.autoScanTip(); }
  QCPItemLine *warningLine(int index) const { return m_items.warningLine(index); }
  QBasePlotGraph &mainGraph() { return m_graphs.current(); }
  QBasePlotGraph &peakGraph() { return m_graphs.maxHold(); }
  ChartTraceGraphs &traceGraphs() { return m_graphs; }
  const SweepTraces &traces() const { return m_traces; }
  ChartBandView &band() { return m_band; }
  // The chart's geometry and ranges as the band over time draws on them.
  ChartBandView::Frame bandFrame() const;

  // A decoded sweep: one whole-dBm level per point across the scan range.
  void takeSweep(const QVariantList &pointList);
  // A sweep still being measured, drawn over the current trace as far as it
  // has come (a sweep of another range than the one on screen is not drawn);
  // the max-hold and everything downstream wait for the whole sweep.
  void showSweepInProgress(const PartialSweep &sweep);
  // The line in the chart's corner: a long sweep's progress, or that the trace is old.
  QString statusText() const { return m_items.sweepProgressVisible() ? m_items.sweepProgressText() : QString(); }
  bool traceStale() const { return m_graphs.stale(); }
  // A stored sweep (a preset) shown as the current trace, with the max-hold
  // it kept (without one, the sweep is the max-hold) and when it was measured.
  void showStoredPoints(const QVector<QPointF> &points, const QVector<QPointF> &maxHold = {},
                        const QDateTime &scanTime = QDateTime());

  // The frequencies of a sweep of pointCount points over the current scan range.
  static SweepAxis::Grid calculateXValues(int pointCount);

  // The context menu for a press at an item position, built and enabled as
  // it will be shown; showRightBtnMenu runs it.
  std::unique_ptr<RightButtonMenu> createRightBtnMenu(const QPointF &itemPosition);
  void showRightBtnMenu(const QPoint &globalPosition);

  // The chart as a PNG picture: what it shows (traces, overlays, the
  // waterfall) at the given size, with a caption strip below naming the
  // range, the time and the analyser; savePngFile writes it to a chosen path.
  void savePng(int width, int height);
  bool savePngFile(const QString &path, int width, int height);
  QImage renderPicture(int width, int height);

  void onChartViewSizeChanged() override;

signals:
  void axisChanged();
  void autoScanLabelVisibleChanged();
  void autoScanPausedChanged();
  void frequencyPriorityFlagChanged();
  void analyserModelChanged();

protected:
  void initAxis() override;
  void initGraph() override;
  void paintEvent(QPainter *painter) override;

private:
  void onScanSuccessed(const QVariantList &pointList);
  // The sweep shown in progress will not become whole: the last whole one is shown again.
  void onSweepAbandoned();
  void onAxisChanged();
  void onClearPeakPoints();
  void onPlotMouseMove(QMouseEvent *event);
  // The tracker for the pointer at this pixel of the plot, over the sweep on screen.
  void placeTracker(const QPoint &pixel);
  void onPlotMousePress(QMouseEvent *event);
  void onPlotMouseRelease(QMouseEvent *event);
  void onPlotMouseDoubleClick(QMouseEvent *event);

  // Draws the traces against the level range and repaints.
  void drawTraces();
  // The frequency axis follows the scan range; a new one empties the max-hold while scanning.
  void followScanRange(double start, double stop);
  // Hands the pointer's place along an axis to the drag bands.
  void dragBand(Qt::Orientation axis, int pixel);
  void placeAutoScanTip();
  // A fresh plot picture and overlays.
  void repaint();
  void connectContextMenu();
  void deleteManualPointAt(double x);
  // The switches of the band over time from the scan settings.
  void applyBandSwitches();
  // Draws the held traces and hands them to the monitoring model (exports).
  void publishHeldTraces();
  ChartGeometry::AxisEdges axisEdges() const;
  bool isStopped() const;

  ChartTraceGraphs m_graphs;
  SweepTraces m_traces;
  // Created after the graphs: the plot draws in order of creation.
  ChartPlotItems m_items;
  ChartRanges m_ranges;

  bool m_autoScanLabelVisible = false;
  bool m_autoScanPaused = false;
  bool m_sweepShownInProgress = false;
  QPoint m_trackerPixel;  // where the pointer last moved
  bool m_frequencyPriorityFlag = false;
  bool m_initialized = false;

  ChartOverlaySource m_overlaySource;
  ChartOverlayPainter m_overlayPainter;
  ChartContextMenu m_contextMenu;
  ChartBandView m_band;
  QString m_analyserModel;
};
