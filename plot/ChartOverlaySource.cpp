/*
 * Builds the chart's overlay description from the monitoring, mark and scan-set singletons,
 * mapping frequencies and levels to item pixels through the plot's axes. connectModels ties each
 * model signal to a slot that flags the affected parts dirty and emits partsChanged. describe
 * refreshes the cheap per-call fields, refills only the dirty parts, then clears the dirty mask
 * and returns the description by reference. manualPointAt is a separate static hit test that reads
 * the manual list directly rather than the description.
 */
#include "plot/ChartOverlaySource.h"

#include "analysis/MarkModel.h"
#include "analysis/MonitorModel.h"
#include "analysis/MonitorPointRules.h"
#include "plot/QBaseWidgetPlot.h"
#include "scan/FreqScanSetModel.h"

#include <QVariantMap>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

const QString kUnitLabelText = QStringLiteral("Log Mag dBm");
const QPointF kUnitLabelBaseline(10, 18);

}  // namespace

ChartOverlaySource::ChartOverlaySource(QObject *parent) : QObject(parent) {}

ChartOverlaySource::~ChartOverlaySource() = default;

void ChartOverlaySource::connectModels() {
  MonitorModel *monitor = MonitorModel::instance();
  // changing(parts) builds a slot that marks those parts dirty and then emits partsChanged, so the
  // next describe refills them; each connection gets its own copy with its parts fixed.
  const auto changing = [this](unsigned parts) {
    return [this, parts] {
      invalidate(parts);
      emit partsChanged();
    };
  };
  connect(monitor, &MonitorModel::pointsChanged, this, changing(PriorityPart | ManualPart));
  connect(MarkModel::instance(), &MarkModel::marksChanged, this, changing(MarksPart));
  // The marks are drawn only while the mark switch is on, and the monitoring
  // lists can also change through their own list models.
  connect(FreqScanSetModel::instance(), &FreqScanSetModel::markSwitchChanged, this,
          changing(MarksPart | ManualPart | LabelPart));
  // Changes inside either list model reach only the part that reads it: auto points feed the
  // priority part, manual points the manual squares. Both a full list change and inserted rows are
  // followed.
  const std::pair<VariantListModel *, unsigned> lists[] = {{monitor->autoMonitorPoints(), PriorityPart},
                                                           {monitor->manualMonitorPoints(), ManualPart}};
  for (const auto &list : lists) {
    connect(list.first, &VariantListModel::listChanged, this, changing(list.second));
    connect(list.first, &QAbstractItemModel::rowsInserted, this, changing(list.second));
  }
}

void ChartOverlaySource::invalidate(unsigned parts) { m_dirtyParts |= parts; }

const OverlayDescription &ChartOverlaySource::describe(const QBaseWidgetPlot &plot, const ChartState &chart) {
  m_overlays.edges = chart.edges;
  m_overlays.priorityShown = chart.priorityShown;
  // The painter skips a null rectangle, not merely an empty one, so the None case yields a default
  // QRectF explicitly.
  m_overlays.highlight = chart.hovered == ChartGeometry::BandSegment::None
                             ? QRectF()
                             : ChartGeometry::bandSegmentRect(chart.hovered, chart.edges);
  // Must be set before the dirty parts are refilled, because describeMarks reads it to decide
  // whether any marks are listed at all.
  m_overlays.marksShown = FreqScanSetModel::instance()->markSwitch();
  // Edges, hover and switches above are refreshed on every call, but these parts only when
  // flagged, so a new range or item size must be announced through invalidate.
  if (m_dirtyParts & PriorityPart)
    describePriority(plot);
  if (m_dirtyParts & MarksPart)
    describeMarks(plot, chart);
  if (m_dirtyParts & ManualPart)
    describeManualPoints(plot);
  if (m_dirtyParts & LabelPart) {
    m_overlays.unitLabel = kUnitLabelText;
    m_overlays.unitLabelPointSize = ChartGeometry::unitLabelPointSize(plot.height());
    m_overlays.unitLabelBaseline = kUnitLabelBaseline;
  }
  m_dirtyParts = 0;
  return m_overlays;
}

void ChartOverlaySource::describePriority(const QBaseWidgetPlot &plot) {
  const MonitorModel *monitor = MonitorModel::instance();
  const VariantListModel *autoPoints = monitor->autoMonitorPoints();
  m_overlays.priorityXs.clear();
  m_overlays.priorityXs.reserve(autoPoints->count());
  m_overlays.priorityBackups.clear();
  m_overlays.priorityLabels.clear();
  // Becomes true as soon as any entry names a group.
  bool fromPlan = false;
  for (int i = 0; i < autoPoints->count(); ++i) {
    const QVariantMap entry = autoPoints->at(i).toMap();
    m_overlays.priorityXs.append(plot.coordinateToPixelX(entry.value(QStringLiteral("fre")).toDouble()));
    const QString group = entry.value(QStringLiteral("group")).toString();
    const bool backup = entry.value(QStringLiteral("backup")).toBool();
    m_overlays.priorityBackups.append(backup);
    m_overlays.priorityLabels.append(group.isEmpty() ? QString() : (backup ? group + QStringLiteral(" 备用") : group));
    fromPlan = fromPlan || !group.isEmpty();
  }
  // Without a plan the marks look as they always did.
  if (!fromPlan) {
    m_overlays.priorityBackups.clear();
    m_overlays.priorityLabels.clear();
  }

  // Each interference point is a QPointF whose x is the frequency; only x is mapped, since the
  // bands span the plot height.
  const QVariantList interference = monitor->highInterferencePoints();
  m_overlays.interferenceXs.clear();
  m_overlays.interferenceXs.reserve(interference.size());
  for (const QVariant &point : interference)
    m_overlays.interferenceXs.append(plot.coordinateToPixelX(point.toPointF().x()));
}

void ChartOverlaySource::describeMarks(const QBaseWidgetPlot &plot, const ChartState &chart) {
  m_overlays.marks.clear();
  if (!m_overlays.marksShown)
    return;
  // A mark's number is its slot's, counted over every slot.
  int number = 0;
  const QList<MarkItem> marks = MarkModel::instance()->marks();
  for (const MarkItem &mark : marks) {
    // Incremented before any skip: the third slot is numbered 3 even when the first two are empty
    // or out of range.
    ++number;
    if (mark.type().isEmpty())
      continue;
    const double level = mark.dbm().toDouble();
    // Half-open test: a mark exactly at highestLevel is left out, one exactly at lowestLevel is
    // drawn.
    if (!(chart.lowestLevel <= level && level < chart.highestLevel))
      continue;
    OverlayDescription::Mark drawn;
    drawn.tip = QPointF(plot.coordinateToPixelX(mark.fre().toDouble()), plot.coordinateToPixelY(level));
    drawn.colour = ChartGeometry::markColor(mark.id());
    drawn.number = number;
    m_overlays.marks.append(drawn);
  }
}

void ChartOverlaySource::describeManualPoints(const QBaseWidgetPlot &plot) {
  m_overlays.manualPoints.clear();
  const VariantListModel *manualPoints = MonitorModel::instance()->manualMonitorPoints();
  for (int i = 0; i < manualPoints->count(); ++i) {
    const QVariantMap entry = manualPoints->at(i).toMap();
    // Entries lacking either key are skipped; the drawn position is then read from the x and y
    // keys.
    if (!entry.contains(QStringLiteral("fre")) || !entry.contains(QStringLiteral("strength")))
      continue;
    const double frequency = entry.value(QStringLiteral("x")).toDouble();
    const double level = entry.value(QStringLiteral("y")).toDouble();
    // Outside the ranges the square is not drawn; its number stays its place in the list.
    if (plot.isInvalidCoordinatePoint(frequency, level))
      continue;
    OverlayDescription::ManualPoint point;
    point.centre = plot.coordinateToPixel(QPointF(frequency, level));
    point.number = i + 1;
    m_overlays.manualPoints.append(point);
  }
}

// Reads the manual list afresh on each call, so it needs no prior describe and also covers points
// outside the ranges, which describe leaves out.
int ChartOverlaySource::manualPointAt(const QBaseWidgetPlot &plot, double x) {
  const VariantListModel *manualPoints = MonitorModel::instance()->manualMonitorPoints();
  QVector<double> centresPx;
  centresPx.reserve(manualPoints->count());
  for (int i = 0; i < manualPoints->count(); ++i) {
    const QVariantMap entry = manualPoints->at(i).toMap();
    // The square stands at the entry's "x"; "fre" is the same frequency.
    const QVariant frequency = entry.value(QStringLiteral("x"), entry.value(QStringLiteral("fre")));
    centresPx.append(plot.coordinateToPixelX(frequency.toDouble()));
  }
  // The match tolerance, in MHz, becomes pixels by mapping it from the axis start; abs keeps the
  // width positive whichever way the axis runs.
  const double start = plot.getMinPointCoordinatesX();
  const double tolerancePx =
      std::abs(plot.coordinateToPixelX(start + MonitorPointRules::kMatchToleranceMhz) - plot.coordinateToPixelX(start));
  // The half width is the larger of the drawn square's 10 px and that tolerance: zoomed out, a
  // click anywhere on the square hits; zoomed in far enough, the hit area reaches beyond the
  // square.
  return ChartGeometry::squareAtColumn(centresPx, x, std::max(ChartOverlays::kManualHalfSizePx, tolerancePx));
}
