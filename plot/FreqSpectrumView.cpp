/*
 * Drives the spectrum chart. initCustomPlot, which runs its set-up once, builds the axes, graphs
 * and items and wires the scan, preset, serial-port and settings models and the plot's mouse
 * signals to this view. Whole sweeps get frequencies from the scan range and flow into the traces,
 * the band view, the graphs and the mark and monitoring models. A partial sweep is drawn over the
 * last whole one until it completes or is abandoned. ChartRanges holds the axis ranges; its
 * changes come back as axisChanged, which writes them to the settings and redraws. Painting lays
 * the band view and the overlays over the plot, and PNG export reuses that painting.
 */
#include "plot/FreqSpectrumView.h"

#include "analysis/MarkModel.h"
#include "analysis/MonitorModel.h"
#include "common/LoggerService.h"
#include "common/PerfProbe.h"
#include "common/ThreadHandoff.h"
#include "device/FrameSeqModel.h"
#include "device/SerialPortModel.h"
#include "plot/ChartPicture.h"
#include "plot/ConfigUtils.h"
#include "results/PresetModel.h"
#include "results/ResModel.h"
#include "results/VideoModel.h"
#include "scan/FreqScanSetModel.h"

#include <QDateTime>
#include <QImageWriter>
#include <QPainter>
#include <QVariantMap>

using ChartGeometry::AxisRange;
using ChartGeometry::BandSegment;

namespace {

const QString kOverlayLayer = QStringLiteral("overlay");
const QColor kAxisColor(255, 255, 255, 50);
const QString kStoppedStatus = QStringLiteral("stop");

constexpr int kAxisFontPx = 12;
constexpr int kFrequencyTickCount = 8;
constexpr int kLevelTickCount = 20;
constexpr double kLevelTickStepDb = 0.1;
constexpr int kTopLayoutMarginPx = 30;
constexpr int kRightLayoutMarginPx = 10;

// Copies an axis's current range into the AxisRange form that ChartRanges works with.
AxisRange plotRange(const QCPAxis *axis) { return {axis->range().lower, axis->range().upper}; }

// The ranges of the scan settings: the frequency axis's, the level axis's.
AxisRange scanRange(Qt::Orientation axis) {
  const FreqScanSetModel *settings = FreqScanSetModel::instance();
  return axis == Qt::Horizontal ? AxisRange{settings->startFreqStr().toDouble(), settings->stopFreqStr().toDouble()}
                                : AxisRange{settings->lowerDbmStr().toDouble(), settings->upperDbmStr().toDouble()};
}

}  // namespace

// The ranges start at the settings' frequency and level ranges. Their changed signal is re-emitted
// as axisChanged, but onAxisChanged is only connected in initCustomPlot. Range changes before that
// reach neither the settings nor the plot.
FreqSpectrumView::FreqSpectrumView(QQuickItem *parent)
    : QBaseWidgetPlot(parent),
      m_graphs(customPlot()),
      m_items(customPlot()),
      m_ranges(scanRange(Qt::Horizontal), scanRange(Qt::Vertical)) {
  connect(&m_ranges, &ChartRanges::changed, this, &FreqSpectrumView::axisChanged);
  connectContextMenu();
}

FreqSpectrumView::~FreqSpectrumView() = default;

// Only a real change updates the tip, notifies and replots; setting the same value again does
// nothing.
void FreqSpectrumView::setAutoScanPaused(bool paused) {
  if (paused == m_autoScanPaused)
    return;
  m_autoScanPaused = paused;
  m_items.setAutoScanTipPaused(paused);
  emit autoScanPausedChanged();
  repaint();
}

// Unlike the other setters, this one emits on every call, even when the value is unchanged.
void FreqSpectrumView::setAutoScanLabelVisible(bool visible) {
  m_autoScanLabelVisible = visible;
  emit autoScanLabelVisibleChanged();
}

// The value is only stored here; it is read when renderPicture builds a saved picture's caption.
void FreqSpectrumView::setAnalyserModel(const QString &model) {
  if (model == m_analyserModel)
    return;
  m_analyserModel = model;
  emit analyserModelChanged();
}

// Emits on every call. It requests an overlay repaint because paintEvent hands the flag to the
// overlay source as priorityShown.
void FreqSpectrumView::setFrequencyPriorityFlag(bool visible) {
  m_frequencyPriorityFlag = visible;
  emit frequencyPriorityFlagChanged();
  requestOverlayRepaint();
}

// ---- set-up ---------------------------------------------------------------

void FreqSpectrumView::initCustomPlot() {
  if (m_initialized) {
    // A second call would connect every signal twice.
    LOG_WARNING(QStringLiteral("Spectrum view already initialised; ignoring the repeated call."));
    return;
  }
  m_initialized = true;
  // The axes come first, so the warning lines placed below use the frequency range that initAxis
  // has just set.
  initAxis();
  initGrid();
  initGraph();
  initBackground();

  QCustomPlot *plot = customPlot();
  m_items.placeWarningLines(plot->xAxis->range());
  m_items.style(kOverlayLayer);
  // The false argument makes QCustomPlot fit the axes to all plottables, including hidden ones.
  plot->rescaleAxes(false);

  FreqScanSetModel *settings = FreqScanSetModel::instance();
  // From here on, presets and sweep events reach the view; before this call no sweep is drawn.
  connect(PresetModel::instance(), &PresetModel::pointsChanged, this, &FreqSpectrumView::showStoredPoints);
  connect(FrameSeqModel::instance(), &FrameSeqModel::scanSuccessed, this, &FreqSpectrumView::onScanSuccessed);
  connect(FrameSeqModel::instance(), &FrameSeqModel::sweepProgress, this, &FreqSpectrumView::showSweepInProgress);
  connect(FrameSeqModel::instance(), &FrameSeqModel::sweepAbandoned, this, &FreqSpectrumView::onSweepAbandoned);
  // With the analyser gone the trace on screen is old: drawn grey and said so
  // until the next sweep.
  connect(SerialPortModel::instance(), &SerialPortModel::closeConnect, this, [this] {
    // Without a current trace there is nothing to mark as old.
    if (m_traces.current().isEmpty())
      return;
    m_graphs.setStale(true);
    m_items.showStatus(QStringLiteral("分析仪已断开，显示的是最后一次扫描"));
    repaint();
  });
  connect(settings, &FreqScanSetModel::clearPeakPoints, this, &FreqSpectrumView::onClearPeakPoints);
  connect(plot, &QCustomPlot::mouseMove, this, &FreqSpectrumView::onPlotMouseMove);
  connect(plot, &QCustomPlot::mousePress, this, &FreqSpectrumView::onPlotMousePress);
  connect(plot, &QCustomPlot::mouseDoubleClick, this, &FreqSpectrumView::onPlotMouseDoubleClick);
  connect(plot, &QCustomPlot::mouseRelease, this, &FreqSpectrumView::onPlotMouseRelease);
  // Every range QCustomPlot proposes on either axis goes to ChartRanges together with the previous
  // range.
  for (const Qt::Orientation axis : {Qt::Horizontal, Qt::Vertical}) {
    connect(axis == Qt::Horizontal ? plot->xAxis : plot->yAxis,
            qOverload<const QCPRange &, const QCPRange &>(&QCPAxis::rangeChanged), this,
            [this, axis](const QCPRange &proposed, const QCPRange &previous) {
              m_ranges.keepLegal(axis, {proposed.lower, proposed.upper}, {previous.lower, previous.upper});
            });
  }
  // Connected only here, so range changes reach the settings and the plot only after set-up.
  connect(this, &FreqSpectrumView::axisChanged, this, &FreqSpectrumView::onAxisChanged);
  // A new start keeps the current upper edge, and a new stop keeps the current lower edge. Each
  // reads the other edge from the ranges at the moment the signal arrives.
  connect(settings, &FreqScanSetModel::startFreqStrChanged, this,
          [this] { followScanRange(scanRange(Qt::Horizontal).lower, xMax()); });
  connect(settings, &FreqScanSetModel::stopFreqStrChanged, this,
          [this] { followScanRange(xMin(), scanRange(Qt::Horizontal).upper); });
  // The max-hold graph is shown or hidden directly; then the band switches are reapplied as for
  // the other switches.
  connect(settings, &FreqScanSetModel::peakSwitchChanged, this, [this] {
    m_graphs.setMaxHoldShown(kOverlayLayer, FreqScanSetModel::instance()->peakSwitch());
    applyBandSwitches();
  });
  for (auto changed : {&FreqScanSetModel::waterfallSwitchChanged, &FreqScanSetModel::minimumSwitchChanged,
                       &FreqScanSetModel::averageSwitchChanged, &FreqScanSetModel::occupancySwitchChanged,
                       &FreqScanSetModel::tvRasterRegionChanged})
    connect(settings, changed, this, &FreqSpectrumView::applyBandSwitches);
  // Whenever the priority mark frequencies change, the auto-scan tip's visibility is set from the
  // autoMonitor setting.
  connect(settings, &FreqScanSetModel::markPriorityFreqChanged, this, [this] {
    m_items.setAutoScanTipVisible(FreqScanSetModel::instance()->autoMonitor());
    repaint();
  });
  connect(ResModel::instance(), &ResModel::savePng, this,
          [this] { savePng(customPlot()->width(), customPlot()->height()); });
  connect(settings, &FreqScanSetModel::autoMonitorChanged, this, &FreqSpectrumView::repaint);
  // The overlay source starts listening to its models. Any change of its parts only requests an
  // overlay repaint.
  m_overlaySource.connectModels();
  connect(&m_overlaySource, &ChartOverlaySource::partsChanged, this, [this] { requestOverlayRepaint(); });

  // Applied once at start-up, since the switch signals only fire on later edits; the size handler
  // then lays out the margins.
  applyBandSwitches();
  onChartViewSizeChanged();
}

void FreqSpectrumView::applyBandSwitches() {
  const FreqScanSetModel *settings = FreqScanSetModel::instance();
  ChartBandView::Switches switches;
  switches.waterfall = settings->waterfallSwitch();
  switches.maxHold = settings->peakSwitch();
  switches.minimum = settings->minimumSwitch();
  switches.average = settings->averageSwitch();
  switches.occupancy = settings->occupancySwitch();
  switches.region = settings->tvRasterRegion();
  // The waterfall takes room below, the occupancy's axis on the right.
  const bool layoutChanged = switches.waterfall != m_band.switches().waterfall
                             || switches.occupancy != m_graphs.isShown(ChartTraceGraphs::Held::Occupancy);
  // The band's switches and the occupancy graph are compared above before these calls change them.
  // Moving the comparison below them would always report no layout change.
  m_band.setSwitches(switches);
  m_graphs.setShown(kOverlayLayer, ChartTraceGraphs::Held::Minimum, switches.minimum);
  m_graphs.setShown(kOverlayLayer, ChartTraceGraphs::Held::Average, switches.average);
  m_graphs.setShown(kOverlayLayer, ChartTraceGraphs::Held::Occupancy, switches.occupancy);
  // The held traces are redrawn with the graphs' new visibility.
  m_graphs.drawHeld(m_traces.minimum(), m_traces.average(), m_band.occupancy().percent());
  // Only the waterfall or occupancy switch changes the layout. Only then is the still part
  // invalidated and the geometry recomputed; other switches just redraw.
  if (layoutChanged) {
    invalidateStillPart();
    onChartViewSizeChanged();
  }
  repaint();
}

void FreqSpectrumView::publishHeldTraces() {
  // The occupancy is computed once, and the same vector goes to both the graphs and the monitoring
  // model.
  const QVector<QPointF> occupancy = m_band.occupancy().percent();
  m_graphs.drawHeld(m_traces.minimum(), m_traces.average(), occupancy);
  MonitorModel::instance()->setHeldTraces(m_traces.minimum(), m_traces.average(), occupancy);
}

ChartBandView::Frame FreqSpectrumView::bandFrame() const {
  // Pairs the axis rect's pixel edges with both axes' current ranges and the item's size.
  ChartBandView::Frame frame;
  frame.edges = axisEdges();
  const QCustomPlot *plot = customPlot();
  frame.lowMhz = plot->xAxis->range().lower;
  frame.highMhz = plot->xAxis->range().upper;
  frame.lowestDbm = plot->yAxis->range().lower;
  frame.highestDbm = plot->yAxis->range().upper;
  frame.size = QSizeF(width(), height());
  return frame;
}

void FreqSpectrumView::initAxis() {
  QCustomPlot *plot = customPlot();
  const AxisRange frequencies = scanRange(Qt::Horizontal);
  const AxisRange levels = scanRange(Qt::Vertical);
  ConfigUtils::setAxisPair(plot->xAxis, plot->xAxis2, kFrequencyTickCount, kAxisColor, kAxisFontPx,
                           frequencies.lower, frequencies.upper);
  ConfigUtils::setAxisPair(plot->yAxis, plot->yAxis2, kLevelTickCount, kAxisColor, kAxisFontPx, levels.lower,
                           levels.upper);
  // Both level axes get ticks at multiples of 0.1, with 20 ticks.
  for (QCPAxis *axis : {plot->yAxis, plot->yAxis2})
    ConfigUtils::setupIntTicker(axis, kLevelTickStepDb, kLevelTickCount);
  // A fixed label column: a level range with wider labels does not move the plot.
  ConfigUtils::setLabelColumn(plot->axisRect(), plot->yAxis, kLevelLabelColumnPx);
}

// The graph style depends on whether max-hold is on at set-up; later changes arrive through
// peakSwitchChanged.
void FreqSpectrumView::initGraph() { m_graphs.style(kOverlayLayer, FreqScanSetModel::instance()->peakSwitch()); }

void FreqSpectrumView::onChartViewSizeChanged() {
  // The top margin (30 px) and right margin (10 px) are fixed. The bottom margin is whatever the
  // band view reserves for the current height, so it moves with the waterfall switch.
  applyGeometry(QMargins(0, kTopLayoutMarginPx, kRightLayoutMarginPx, m_band.reservedBottomPx(height())));
  placeAutoScanTip();
  // Overlay positions depend on the geometry, so the overlay source is invalidated.
  m_overlaySource.invalidate();
}

void FreqSpectrumView::placeAutoScanTip() {
  // The tip is placed from the plot's height and the centre of the axis rect.
  m_items.placeAutoScanTip(customPlot()->height(), customPlot()->axisRect()->rect().center());
}

// ---- sweeps ---------------------------------------------------------------

SweepAxis::Grid FreqSpectrumView::calculateXValues(int pointCount) {
  const FreqScanSetModel *settings = FreqScanSetModel::instance();
  const double start = settings->startFreqStr().toDouble();
  const double stop = settings->stopFreqStr().toDouble();
  // The grid comes from SweepAxis over the settings' start and stop. Only a non-empty grid is
  // logged, because first() and last() need at least one element.
  SweepAxis::Grid grid = SweepAxis::sweepGrid(start, stop, pointCount);
  if (!grid.frequencies.isEmpty()) {
    LOG_INFO(QStringLiteral("Start Freq: %1 End Freq: %2 Theoretical Step: %3 First X: %4 Last X: %5")
                 .arg(start)
                 .arg(stop)
                 .arg(SweepAxis::theoreticalStep(start, stop, pointCount))
                 .arg(grid.frequencies.first())
                 .arg(grid.frequencies.last()));
  }
  return grid;
}

void FreqSpectrumView::onScanSuccessed(const QVariantList &pointList) {
  ThreadHandoff::acquire();
  PerfProbe::sweepTaken();
  takeSweep(pointList);
}

void FreqSpectrumView::takeSweep(const QVariantList &pointList) {
  // A whole sweep ends any display of a partial sweep and clears the stale state set when the
  // analyser disconnected.
  m_items.hideSweepProgress();
  m_sweepShownInProgress = false;
  m_graphs.setStale(false);
  const SweepAxis::Grid grid = calculateXValues(pointList.size());
  QVector<double> levels;
  levels.reserve(pointList.size());
  // Each level is read with toInt, so a value that cannot be converted becomes 0.
  for (const QVariant &level : pointList)
    levels.append(double(level.toInt()));
  // The levels are merged onto the grid by SweepAxis, and xs is the grid's frequencies, so the two
  // vectors describe the same sweep.
  const QVector<double> ys = SweepAxis::mergeLevels(grid, levels);
  const QVector<double> &xs = grid.frequencies;

  // The mark model receives the sweep as a map with the keys "x" and "y".
  QVariantMap sweep;
  sweep.insert(QStringLiteral("x"), QVariant::fromValue(xs));
  sweep.insert(QStringLiteral("y"), QVariant::fromValue(ys));
  MarkModel::instance()->updateMarkListAtCurrentPoints(sweep);

  // The order matters: the traces take the sweep before the monitoring model reads current() and
  // the graphs read maxHold().
  m_traces.take(xs, ys);
  m_band.takeSweep(xs, ys, QDateTime::currentMSecsSinceEpoch());
  MonitorModel::instance()->setLatestPoints(m_traces.current());
  // The current level limits are passed so the graphs draw against them.
  m_graphs.draw(xs, ys, m_traces.maxHold(), yMin(), yMax());
  publishHeldTraces();
  // A tracker left standing reads the new sweep (its point and the sweep's length).
  if (m_items.trackerVisible())
    placeTracker(m_trackerPixel);
  repaint();
  // Published after the drawing, so that the max-hold others save is the one drawn.
  MonitorModel::instance()->setPeakPoints(m_traces.maxHold());
}

void FreqSpectrumView::showSweepInProgress(const PartialSweep &sweep) {
  const FreqScanSetModel *settings = FreqScanSetModel::instance();
  const double start = settings->startFreqStr().toDouble();
  const double stop = settings->stopFreqStr().toDouble();
  // Drawn only for a non-empty sweep whose start and stop, converted to Hz, equal the settings'
  // range exactly. A sweep begun before the range changed is dropped.
  if (sweep.points <= 0 || sweep.startHz != SweepAxis::mhzToHz(start) || sweep.stopHz != SweepAxis::mhzToHz(stop))
    return;
  // The grid spans the sweep's full point count, not just the levels received so far.
  const SweepAxis::Grid grid = SweepAxis::sweepGrid(start, stop, sweep.points);
  QVector<double> soFar;
  soFar.reserve(sweep.levelsDbm.size());
  for (int level : sweep.levelsDbm)
    soFar.append(double(level));
  // The rest of the trace is the last whole sweep when it lies on the same grid.
  QVector<double> previous;
  const QVector<QPointF> &current = m_traces.current();
  // The old trace fills the rest only with the grid's length and the same first and last
  // frequency. A 1000-point trace from 88 to 108 matches only another 1000-point grid from 88 to
  // 108; otherwise previous stays empty.
  if (current.size() == grid.frequencies.size() && !current.isEmpty() &&
      current.first().x() == grid.frequencies.first() && current.last().x() == grid.frequencies.last()) {
    previous.reserve(current.size());
    for (const QPointF &point : current)
      previous.append(point.y());
  }
  const QVector<double> ys = SweepAxis::levelsInProgress(grid, soFar, previous);
  // Only as many frequencies as there are levels are taken, so the drawn trace stops where the
  // data ends.
  m_graphs.draw(grid.frequencies.mid(0, ys.size()), ys, m_traces.maxHold(), yMin(), yMax());
  // The progress counts the levels received against the sweep's total points.
  m_items.showSweepProgress(soFar.size(), sweep.points);
  // Remembered so that onSweepAbandoned knows to restore the last whole trace.
  m_sweepShownInProgress = true;
  repaint();
}

void FreqSpectrumView::onSweepAbandoned() {
  // If nothing partial was drawn, the screen already shows the last whole sweep.
  if (!m_sweepShownInProgress)
    return;
  m_sweepShownInProgress = false;
  m_items.hideSweepProgress();
  drawTraces();
}

void FreqSpectrumView::showStoredPoints(const QVector<QPointF> &points, const QVector<QPointF> &maxHold,
                                        const QDateTime &scanTime) {
  m_items.hideSweepProgress();
  m_sweepShownInProgress = false;
  m_graphs.setStale(false);
  // Showing a stored sweep turns the priority flag off and notifies. This bypasses
  // setFrequencyPriorityFlag and its overlay repaint; drawTraces replots below.
  m_frequencyPriorityFlag = false;
  emit frequencyPriorityFlagChanged();
  m_traces.take(points);
  // An empty maxHold leaves whatever take made of the points. A non-empty one that restoreMaxHold
  // refuses is only logged.
  if (!maxHold.isEmpty() && !m_traces.restoreMaxHold(maxHold))
    LOG_INFO(QStringLiteral("The stored max-hold does not lie on the stored sweep's frequencies; not shown."));
  MonitorModel::instance()->setLatestPoints(m_traces.current(), scanTime);
  drawTraces();
  publishHeldTraces();
  // As in takeSweep, the max-hold is published after it has been drawn.
  MonitorModel::instance()->setPeakPoints(m_traces.maxHold());
}

void FreqSpectrumView::drawTraces() {
  m_graphs.draw(m_traces, yMin(), yMax());
  repaint();
}

void FreqSpectrumView::onClearPeakPoints() {
  // Clears the held data in the traces, the band and the graphs; the current trace stays.
  m_traces.clearHeld();
  m_band.clearHeld();
  m_graphs.clearMaxHold();
  m_graphs.clearHeld();
  repaint();
}

// ---- ranges ---------------------------------------------------------------

bool FreqSpectrumView::isStopped() const { return FreqScanSetModel::instance()->scanStatus() == kStoppedStatus; }

void FreqSpectrumView::followScanRange(double start, double stop) {
  // Setting the axis passes through the rangeChanged handler, so ChartRanges sees the new range
  // and may adjust it.
  customPlot()->xAxis->setRange(start, stop);
  // Held data is cleared only while a scan runs. With the scan stopped, the old max-hold stays
  // against the new range.
  if (!isStopped()) {
    m_traces.clearHeld();
    m_band.clearHeld();
  }
  repaint();
}

void FreqSpectrumView::onAxisChanged() {
  FreqScanSetModel *settings = FreqScanSetModel::instance();
  // Members are read at each step: the model's answer to one setter can
  // change the ranges before the next.
  settings->setStartFreqStr(QString::number(xMin(), 'f', 3));
  settings->setStopFreqStr(QString::number(xMax(), 'f', 3));
  settings->setLowerDbmStr(QString::number(yMin(), 'f', 3));
  settings->setUpperDbmStr(QString::number(yMax(), 'f', 3));
  // The axes are set from the ranges as they stand after all four settings were written.
  customPlot()->xAxis->setRange(xMin(), xMax());
  customPlot()->yAxis->setRange(yMin(), yMax());
  // The warning lines follow the new frequency range.
  m_items.placeWarningLines(customPlot()->xAxis->range());
  m_overlaySource.invalidate();
  // Traces are redrawn only when a sweep exists, since the level range the graphs draw against may
  // have changed.
  if (!m_traces.current().isEmpty())
    drawTraces();
  repaint();
}

// ---- mouse ----------------------------------------------------------------

ChartGeometry::AxisEdges FreqSpectrumView::axisEdges() const {
  ChartGeometry::AxisEdges edges;
  edges.left = getMinPointPixelX();
  edges.right = getMaxPointPixelX();
  edges.top = getMaxPointPixelY();
  edges.bottom = getMinPointPixelY();
  return edges;
}

void FreqSpectrumView::placeTracker(const QPoint &pixel) {
  const ChartGeometry::AxisEdges edges = axisEdges();
  const double frequency = pixelToCoordinateX(pixel.x());
  const double level = pixelToCoordinateY(pixel.y());
  ChartPlotItems::Tracker tracker;
  tracker.frequency = frequency;
  tracker.level = level;
  // The tracker line's ends are the levels at the plot's bottom and top pixel edges.
  tracker.bottom = pixelToCoordinateY(edges.bottom);
  tracker.top = pixelToCoordinateY(edges.top);
  // The text offset comes from where the pixel sits within the edges and the item's size. The
  // shifted pixel is then converted back to plot coordinates.
  const QPointF offset = ChartGeometry::trackerTextOffset(pixel, edges, QSizeF(width(), height()));
  tracker.textAt = pixelToCoordinate(QPointF(pixel) + offset);
  // findBegin looks up the frequency in the current graph's data. expandedRange widens the result
  // by one point downwards where one exists.
  tracker.pointIndex = m_graphs.current().graph()->findBegin(frequency, true);
  // The points of the sweep on screen (a fine sweep holds up to 20000).
  tracker.pointCount = m_traces.current().isEmpty() ? kSweepPoints : m_traces.current().size();
  // inside is true only when the position lies on the plot proper, not over margins or axis bands.
  tracker.inside = !isInvalidCoordinatePoint(frequency, level);
  m_items.moveTracker(tracker);
  // Without a sweep, the tracker follows no graph.
  if (!m_traces.current().isEmpty())
    m_items.traceGraph(m_graphs.current().graph(), frequency);
}

void FreqSpectrumView::onPlotMouseMove(QMouseEvent *event) {
  const QPoint pixel = event->pos();
  const ChartGeometry::AxisEdges edges = axisEdges();
  const double frequency = pixelToCoordinateX(pixel.x());
  const double level = pixelToCoordinateY(pixel.y());
  const bool inside = !isInvalidCoordinatePoint(frequency, level);
  // Stored so that takeSweep can re-place a standing tracker at the same pixel.
  m_trackerPixel = pixel;
  placeTracker(pixel);

  // The band segment under the pointer, if any, goes to the ranges for hovering and dragging.
  m_ranges.hover(ChartGeometry::bandSegmentAt(pixel, edges));

  // Read before hover changes it. A waterfall readout that was showing needs one more overlay
  // repaint to clear, even when hover reports no change.
  const bool trackedWaterfall = !m_band.hoverText().isEmpty();
  if (m_band.hover(QPointF(pixel), bandFrame(), frequency) || trackedWaterfall)
    requestOverlayRepaint();

  QCustomPlot *plot = customPlot();
  // Both interactions are reset on every move, then at most one is enabled. Inside the plot it is
  // wheel zoom of the frequency axis. Over an axis's centre band that is not pressed, it is a drag
  // of that axis.
  plot->setInteraction(QCP::iRangeDrag, false);
  plot->setInteraction(QCP::iRangeZoom, false);
  if (inside) {
    plot->axisRect()->setRangeZoom(Qt::Horizontal);
    plot->setInteraction(QCP::iRangeZoom, true);
  } else if (hoveredSegment() == BandSegment::FrequencyCentre && !isPressed(BandSegment::FrequencyCentre)) {
    plot->axisRect()->setRangeDrag(Qt::Horizontal);
    plot->setInteraction(QCP::iRangeDrag, true);
  } else if (hoveredSegment() == BandSegment::LevelCentre && !isPressed(BandSegment::LevelCentre)) {
    plot->axisRect()->setRangeDrag(Qt::Vertical);
    plot->setInteraction(QCP::iRangeDrag, true);
  }

  // ChartRanges is given both axes on every move, each with its own pixel coordinate.
  dragBand(Qt::Horizontal, pixel.x());
  dragBand(Qt::Vertical, pixel.y());
  repaint();
}

void FreqSpectrumView::dragBand(Qt::Orientation axis, int pixel) {
  const bool frequency = axis == Qt::Horizontal;
  // The pixel goes with the axis's current plot range and a converter from pixel to value on the
  // same axis. The lambda captures which axis by value.
  m_ranges.drag(axis, pixel, plotRange(frequency ? customPlot()->xAxis : customPlot()->yAxis),
                [this, frequency](double at) { return frequency ? pixelToCoordinateX(at) : pixelToCoordinateY(at); });
}

void FreqSpectrumView::onPlotMousePress(QMouseEvent *event) {
  // buttons() is a mask, so a press with both buttons starts a range press and also opens the
  // menu.
  if (event->buttons() & Qt::LeftButton)
    m_ranges.press();
  if (event->buttons() & Qt::RightButton)
    showRightBtnMenu(event->globalPos());
}

void FreqSpectrumView::onPlotMouseRelease(QMouseEvent *event) {
  Q_UNUSED(event)
  m_ranges.release();
  requestOverlayRepaint();
}

void FreqSpectrumView::onPlotMouseDoubleClick(QMouseEvent *event) {
  // Only a left double-click adds a point, in plot coordinates: frequency and level.
  if (!(event->buttons() & Qt::LeftButton))
    return;
  const QPointF position = pixelToCoordinate(QPointF(event->pos()));
  // Over the margins and axis bands there is nothing to monitor (such a
  // point would be listed but never drawn).
  if (isInvalidCoordinatePoint(position))
    return;
  MonitorModel::instance()->appendManualMonitorPoint(position.x(), position.y());
  repaint();
}

// ---- context menu and export ------------------------------------------------

std::unique_ptr<RightButtonMenu> FreqSpectrumView::createRightBtnMenu(const QPointF &itemPosition) {
  // The press records where it happened, in item pixels and plot values, and what the chart holds,
  // so the menu can enable its entries to match.
  ChartContextMenu::Press press;
  press.position = itemPosition;
  press.frequency = pixelToCoordinateX(itemPosition.x());
  press.level = pixelToCoordinateY(itemPosition.y());
  press.insidePlot = !isInvalidCoordinatePoint(press.frequency, press.level);
  // A manual point is matched by its x pixel; manualPointAt returns a negative index when none is
  // there.
  press.onManualPoint = ChartOverlaySource::manualPointAt(*this, itemPosition.x()) >= 0;
  press.hasSweep = !m_traces.current().isEmpty();
  press.recording = VideoModel::instance()->isRecording();
  std::unique_ptr<RightButtonMenu> menu = m_contextMenu.create(press);
  // Any chosen entry may have changed what the overlays show, so their source is invalidated and
  // repainted.
  connect(menu.get(), &QMenu::triggered, this, [this] {
    m_overlaySource.invalidate();
    requestOverlayRepaint();
  });
  return menu;
}

void FreqSpectrumView::showRightBtnMenu(const QPoint &globalPosition) {
  // The global position is mapped into item coordinates for the press, while exec runs the menu at
  // the global position. The menu is destroyed when exec returns.
  const std::unique_ptr<RightButtonMenu> menu = createRightBtnMenu(mapFromGlobal(QPointF(globalPosition)));
  menu->exec(globalPosition);
}

void FreqSpectrumView::connectContextMenu() {
  // Menu choices set range edges through ChartRanges, whose changed signal reaches onAxisChanged.
  // Each connection has a context object, so it ends when that receiver is destroyed.
  const ChartContextMenu *menu = &m_contextMenu;
  ChartRanges *ranges = &m_ranges;
  connect(menu, &ChartContextMenu::startChosen, ranges, [ranges](double f) { ranges->setLower(Qt::Horizontal, f); });
  connect(menu, &ChartContextMenu::stopChosen, ranges, [ranges](double f) { ranges->setUpper(Qt::Horizontal, f); });
  connect(menu, &ChartContextMenu::scaleTopChosen, ranges,
          [ranges](double level) { ranges->setUpper(Qt::Vertical, level); });
  connect(menu, &ChartContextMenu::scaleBottomChosen, ranges,
          [ranges](double level) { ranges->setLower(Qt::Vertical, level); });
  connect(menu, &ChartContextMenu::addMonitorPointChosen, MonitorModel::instance(),
          &MonitorModel::appendManualMonitorPoint);
  connect(menu, &ChartContextMenu::deleteMonitorPointChosen, this, &FreqSpectrumView::deleteManualPointAt);
  connect(menu, &ChartContextMenu::savePictureChosen, this,
          [this] { savePng(customPlot()->width(), customPlot()->height()); });
  connect(menu, &ChartContextMenu::saveCsvChosen, this,
          [this] { ResModel::instance()->saveCsv(QStringLiteral("Veltro_%1.csv"), m_traces.current()); });
  // The recording entry toggles: a running recording stops, otherwise one starts.
  connect(menu, &ChartContextMenu::recordingToggleChosen, this, [] {
    VideoModel *video = VideoModel::instance();
    if (video->isRecording())
      video->stop();
    else
      video->start();
  });
}

void FreqSpectrumView::deleteManualPointAt(double x) {
  const int index = ChartOverlaySource::manualPointAt(*this, x);
  // A negative index means no point is there, and nothing is removed. Otherwise the removal is
  // requested by emitting the monitoring model's signal.
  if (index >= 0)
    emit MonitorModel::instance()->removeManualListAtIndex(index);
}

void FreqSpectrumView::savePng(int width, int height) {
  const QString path = ResModel::getSaveFilePath(QStringLiteral("PNG"), QStringLiteral("Veltro_%1.png"),
                                                 QStringLiteral("PNG 文件 (*.png);;所有文件 (*)"));
  // An empty path ends the save with a log line and writes nothing.
  if (path.isEmpty()) {
    LOG_INFO(QStringLiteral("取消保存频谱图截图"));
    return;
  }
  // Success or failure of the write is logged.
  LOG_INFO(savePngFile(path, width, height) ? QStringLiteral("保存频谱图截图成功")
                                            : QStringLiteral("保存频谱图截图失败"));
}

bool FreqSpectrumView::savePngFile(const QString &path, int width, int height) {
  const QImage picture = renderPicture(width, height);
  QImageWriter writer(path, "png");
  // A null picture, as from an item of empty size, also counts as a failure; the writer's error
  // string is logged with the path.
  if (picture.isNull() || !writer.write(picture)) {
    LOG_WARNING(QStringLiteral("Chart picture not written to %1: %2").arg(path, writer.errorString()));
    return false;
  }
  return true;
}

QImage FreqSpectrumView::renderPicture(int width, int height) {
  // The item's size is rounded to whole pixels, e.g. 799.6 by 400.4 becomes 800 by 400. An empty
  // size yields a null image.
  const QSize shown(qRound(this->width()), qRound(this->height()));
  if (shown.isEmpty())
    return QImage();
  // What the item paints on screen: the plot picture, the band over time, the overlays.
  QImage chart(shown, QImage::Format_RGB32);
  // Filled first so that any area paint leaves untouched gets the background colour.
  chart.fill(backgroundColor());
  {
    // The painter is scoped so that it ends before the image is scaled.
    QPainter painter(&chart);
    paint(&painter);
  }
  // Scaled only when a positive size differs from the shown one, without keeping the aspect ratio,
  // e.g. 800 by 400 asked as 1600 by 600 is stretched.
  if (width > 0 && height > 0 && QSize(width, height) != shown)
    chart = chart.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  // The caption uses the frequency axis's range, the current time and the stored analyser model.
  const QCPRange frequencies = customPlot()->xAxis->range();
  return ChartPicture::withCaption(chart, ChartPicture::captionText(frequencies.lower, frequencies.upper,
                                                                    QDateTime::currentDateTime(), m_analyserModel));
}

// ---- overlays -------------------------------------------------------------

void FreqSpectrumView::repaint() { replotCustomPlot(); }

void FreqSpectrumView::paintEvent(QPainter *painter) {
  // The band view paints before the overlays, so the overlays lie on top of it. The probe records
  // the paint after both.
  ChartOverlaySource::ChartState chart;
  chart.edges = axisEdges();
  chart.hovered = hoveredSegment();
  chart.priorityShown = m_frequencyPriorityFlag;
  chart.lowestLevel = yMin();
  chart.highestLevel = yMax();
  m_band.paint(painter, bandFrame());
  m_overlayPainter.paint(painter, m_overlaySource.describe(*this, chart));
  PerfProbe::sweepPainted();
}
