/*
 * Drives the monitoring lists from each sweep. setLatestPoints stores the sweep and emits
 * latestPointsChanged, whose handler refreshes the manual levels, then the automatic list, then
 * the high-interference bands. The automatic list comes from PrioritySearch, or from Coordination
 * when intermodulation compatibility is on, or from PlanModel's solve when a plan exists, in which
 * case onPlanSolved fills it. m_scanHold builds up the max-hold of the one-click scan and is
 * cleared when a new one starts. List edits arrive as signals or invokable calls, and each ends in
 * pointsChanged.
 */
#include "analysis/MonitorModel.h"

#include "analysis/InterferencePoints.h"
#include "analysis/MonitorPointRules.h"
#include "analysis/PlanModel.h"
#include "analysis/PrioritySearch.h"
#include "common/LoggerService.h"
#include "coordination/Coordination.h"
#include "scan/FreqScanSetModel.h"

#include <QVariantMap>

#include <cmath>

MonitorModel *MonitorModel::m_instance = nullptr;

namespace {

const QString kFre = QStringLiteral("fre");
const QString kStrength = QStringLiteral("strength");
const QString kSelect = QStringLiteral("select");
const QString kX = QStringLiteral("x");
const QString kY = QStringLiteral("y");
const QString kUsedClosestPoint = QStringLiteral("usedClosestPoint");
const QString kOriginalFre = QStringLiteral("originalFre");

}  // namespace

MonitorModel *MonitorModel::instance() {
  // Created on the first call, with no parent.
  if (!m_instance) m_instance = new MonitorModel;
  return m_instance;
}

MonitorModel::MonitorModel()
    : QObject(nullptr),
      m_autoMonitorPoints(new VariantListModel(this)),
      m_manualMonitorPoints(new VariantListModel(this)) {
  // QML reads the point vectors as arrays and hands them on to the exports.
  qRegisterMetaType<QVector<QPointF>>("QVector<QPointF>");
  // These connect the model's own signals to its handlers, so QML and other models can request a
  // refresh or a removal by emitting them.
  connect(this, &MonitorModel::latestPointsChanged, this, &MonitorModel::onLatestPointsChanged);
  connect(this, &MonitorModel::removeAutoListAtIndex, this, &MonitorModel::onRemoveAutoListAtIndex);
  connect(this, &MonitorModel::removeManualListAtIndex, this, &MonitorModel::onRemoveManualListAtIndex);
  connect(FreqScanSetModel::instance(), &FreqScanSetModel::clearPeakPoints, this, &MonitorModel::onClearPeakPoints);
  connect(FreqScanSetModel::instance(), &FreqScanSetModel::autoMonitorChanged, this,
          &MonitorModel::onAutoMonitorChanged);
  connect(PlanModel::instance(), &PlanModel::solved, this, &MonitorModel::onPlanSolved);
}

void MonitorModel::onAutoMonitorChanged() {
  // A new one-click scan holds only its own sweeps.
  if (FreqScanSetModel::instance()->autoMonitor()) {
    m_scanHold.clear();
    PlanModel::instance()->discardPending();
  }
}

void MonitorModel::setLatestPoints(const QVector<QPointF> &points, const QDateTime &measuredAt) {
  m_latestPoints = points;
  m_latestTime = measuredAt;
  // Both fields are set before the emit, so the handlers read the new sweep.
  emit latestPointsChanged();
}

void MonitorModel::setPeakPoints(const QVector<QPointF> &points) {
  m_peakPoints = points;
  emit peakPointsChanged();
}

void MonitorModel::setHeldTraces(const QVector<QPointF> &minimum, const QVector<QPointF> &average,
                                 const QVector<QPointF> &occupancy) {
  m_minimumPoints = minimum;
  m_averagePoints = average;
  m_occupancyPoints = occupancy;
  emit heldTracesChanged();
}

void MonitorModel::onClearPeakPoints() {
  m_peakPoints.clear();
  emit peakPointsChanged();
  // Clearing the peak hold also clears the other held traces, and each group emits its own signal.
  setHeldTraces({}, {}, {});
}

// Each step reads m_latestPoints; the automatic list and the bands change only while a one-click
// scan is running.
void MonitorModel::onLatestPointsChanged() {
  updateManualMonitorPoints();
  updateAutoMonitorPoints();
  updateHighInterferencePoints();
}

void MonitorModel::updateManualMonitorPoints() {
  if (m_manualMonitorPoints->count() == 0 || m_latestPoints.isEmpty()) return;
  for (int i = 0; i < m_manualMonitorPoints->count(); ++i) {
    QVariantMap entry = m_manualMonitorPoints->at(i).toMap();
    double level = 0.0;
    // Without a sweep point within reach the entry keeps its level.
    if (!MonitorPointRules::refreshedLevel(m_latestPoints, entry.value(kFre).toDouble(), &level)) continue;
    entry.insert(kStrength, level);
    // Only the level changes; frequency, selection and the other fields stay as the entry had
    // them.
    m_manualMonitorPoints->update(i, entry);
  }
}

void MonitorModel::updateAutoMonitorPoints() {
  // After a one-click scan the list keeps its last result.
  if (!FreqScanSetModel::instance()->autoMonitor()) return;
  // With a plan, the list is not rebuilt here, and priorityAsked and priorityFound wait for
  // onPlanSolved.
  if (FreqScanSetModel::instance()->intermodSwitch() && PlanModel::instance()->hasPlan()) {
    // The plan is solved on a worker; its result fills the list (onPlanSolved).
    if (m_latestPoints.isEmpty()) return;
    Coordination::mergeMaxHold(m_scanHold, m_latestPoints);
    PlanModel::instance()->solve(m_scanHold);
    return;
  }
  if (FreqScanSetModel::instance()->intermodSwitch())
    updateCompatibleModel(m_latestPoints);
  else
    updateModel(m_latestPoints);
  // The counts describe this sweep's result: asked comes from the scan settings, and found is the
  // list's size, which is smaller when fewer points fit.
  m_priorityAsked = FreqScanSetModel::instance()->priorityFreqNum();
  m_priorityFound = m_autoMonitorPoints->count();
  emit pointsChanged();
}

void MonitorModel::onPlanSolved() {
  const PlanModel *plan = PlanModel::instance();
  // The list is rebuilt from the plan's entries; asked and found come from the plan and its result
  // rather than from the scan settings.
  m_autoMonitorPoints->clear();
  for (const QVariant &entry : plan->listEntries(m_selectAll)) m_autoMonitorPoints->append(entry);
  m_priorityAsked = plan->resultPlan().totalCount();
  m_priorityFound = plan->result().channelCount();
  emit pointsChanged();
}

void MonitorModel::updateModel(const QVector<QPointF> &points) {
  // The list is cleared first, so an empty sweep or an empty search leaves it empty.
  m_autoMonitorPoints->clear();
  if (points.isEmpty()) return;
  const QVector<QPointF> selected = getLowInterferencePoints(points);
  if (selected.isEmpty()) {
    LOG_INFO(QStringLiteral("No priority frequency points found."));
    return;
  }
  for (const QPointF &point : selected) {
    QVariantMap entry;
    entry.insert(kFre, MonitorPointRules::formatFre(point.x()));
    entry.insert(kStrength, point.y());
    // New entries take the current select-all state.
    entry.insert(kSelect, m_selectAll);
    m_autoMonitorPoints->append(entry);
  }
}

void MonitorModel::updateCompatibleModel(const QVector<QPointF> &points) {
  m_autoMonitorPoints->clear();
  if (points.isEmpty()) return;
  // The sweep is merged into the scan's max-hold before the search, so the set is chosen against
  // the hold and not against this sweep alone.
  Coordination::mergeMaxHold(m_scanHold, points);
  Coordination::Request request;
  request.scan = m_scanHold;
  // The search range runs from the hold's first point frequency to its last.
  request.startMhz = m_scanHold.first().x();
  request.stopMhz = m_scanHold.last().x();
  request.count = FreqScanSetModel::instance()->priorityFreqNum();
  // The search shares the sweep's time with everything else done per sweep.
  request.searchBudget = Coordination::kPerSweepSearchBudget;
  request.perturbations = Coordination::kPerSweepPerturbations;
  request.exactBudget = Coordination::kPerSweepExactBudget;
  const Coordination::Result result = Coordination::coordinate(request);
  LOG_INFO(QStringLiteral("Intermodulation-compatible set: %1 asked, %2 fit (first-fit %3).")
               .arg(request.count)
               .arg(result.channelsKhz.size())
               .arg(result.firstFitCount));
  if (result.channelsKhz.isEmpty()) {
    LOG_INFO(QStringLiteral("No priority frequency points found."));
    return;
  }
  // The levels are paired with the channels by index.
  const QVector<double> levels = Coordination::windowLevelsDbm(m_scanHold, result.channelsKhz);
  for (int i = 0; i < result.channelsKhz.size(); ++i) {
    QVariantMap entry;
    entry.insert(kFre, Coordination::formatMhz(result.channelsKhz[i]));
    entry.insert(kStrength, levels[i]);
    entry.insert(kSelect, m_selectAll);
    m_autoMonitorPoints->append(entry);
  }
}

// With fewer than two points there is no span to search, so both cases give an empty list and a
// warning.
QVector<QPointF> MonitorModel::getLowInterferencePoints(const QVector<QPointF> &points) const {
  if (points.isEmpty()) {
    LOG_WARNING(QStringLiteral("No frequency points available, returning empty list."));
    return {};
  }
  if (points.size() == 1) {
    LOG_WARNING(QStringLiteral("Not enough frequency points available, returning empty list."));
    return {};
  }
  // The spacing passed on is the whole span, last frequency minus first: for a sweep from 470 to
  // 694 MHz it is 224. This holds for a sweep in ascending frequency, which is how setLatestPoints
  // takes it.
  const double spacing = points.last().x() - points.first().x();
  LOG_INFO(QStringLiteral("Min frequency space calculated: %1").arg(spacing));
  return getFilteredPoints(points, PrioritySearch::kLevelStepDb, spacing);
}

QVector<QPointF> MonitorModel::getFilteredPoints(const QVector<QPointF> &list, double step, double spacing) const {
  const int count = FreqScanSetModel::instance()->priorityFreqNum();
  // A requested count of zero or less gives an empty list; the level range is only logged.
  if (list.isEmpty() || count <= 0) return {};
  const PrioritySearch::LevelRange range = PrioritySearch::levelRange(list);
  LOG_INFO(QStringLiteral("Min Strength: %1").arg(range.minimum));
  LOG_INFO(QStringLiteral("Max Strength: %1").arg(range.maximum));
  return PrioritySearch::filteredPoints(list, count, step, spacing);
}

void MonitorModel::updateHighInterferencePoints() {
  // Outside a one-click scan the bands keep their last value.
  if (!FreqScanSetModel::instance()->autoMonitor() || m_latestPoints.isEmpty()) return;
  setHighInterferencePoints(InterferencePoints::highInterferencePoints(m_latestPoints));
  emit pointsChanged();
}

void MonitorModel::setHighInterferencePoints(const QVector<QPointF> &points) {
  QVariantList list;
  list.reserve(points.size());
  // Each point is wrapped as a QPointF variant for QML.
  for (const QPointF &point : points) list.append(point);
  m_highInterferencePoints = list;
}

void MonitorModel::appendManualMonitorPoint(double frequency, double strength) {
  const double snapped = MonitorPointRules::snapToGrid(frequency);
  double level = strength;
  bool usedClosestPoint = false;
  // Without a sweep, the strength given by the caller is kept.
  if (m_latestPoints.isEmpty()) {
    LOG_INFO(QStringLiteral("No spectrum points available. Using adjusted frequency: %1").arg(snapped));
  } else {
    const int closest = MonitorPointRules::closestPointIndex(m_latestPoints, snapped);
    if (closest >= 0) {
      const QPointF &point = m_latestPoints.at(closest);
      const double distance = std::abs(point.x() - snapped);
      // A sweep point farther than kClosestPointMhz from the snapped frequency is ignored, and the
      // level given by the caller stays.
      if (distance <= MonitorPointRules::kClosestPointMhz) {
        LOG_INFO(QStringLiteral("Using closest spectrum point (diff=%1): Frequency=%2, Strength=%3")
                     .arg(distance)
                     .arg(snapped)
                     .arg(point.y()));
        level = point.y();
        usedClosestPoint = true;
      }
    }
  }

  // The entry holds the level twice, as "y" through formatLevel and as "strength" in text with one
  // decimal; "originalFre" keeps the frequency before snapping.
  const QString fre = MonitorPointRules::formatFre(snapped);
  const QString strengthText = QString::number(level, 'f', 1);
  QVariantMap entry;
  entry.insert(kX, fre);
  entry.insert(kY, MonitorPointRules::formatLevel(level));
  entry.insert(kFre, fre);
  entry.insert(kStrength, strengthText);
  // Manual points start selected.
  entry.insert(kSelect, true);
  entry.insert(kUsedClosestPoint, usedClosestPoint);
  entry.insert(kOriginalFre, MonitorPointRules::formatFre(frequency));
  m_manualMonitorPoints->append(entry);
  LOG_INFO(QStringLiteral("Added manual monitoring point: Frequency=%1, Strength=%2").arg(fre, strengthText));
  emit pointsChanged();
}

int MonitorModel::findManualMonitorPoint(const QPointF &point) const {
  for (int i = 0; i < m_manualMonitorPoints->count(); ++i) {
    const double fre = m_manualMonitorPoints->at(i).toMap().value(kFre).toDouble();
    // When several entries share a frequency, the first match wins.
    if (MonitorPointRules::matchesEntry(fre, point.x())) return i;
  }
  return -1;
}

void MonitorModel::onRemoveManualListAtIndex(int index) {
  // Out-of-range indexes are logged and ignored, and the list stays unchanged.
  if (index < 0 || index >= m_manualMonitorPoints->count()) {
    LOG_ERROR(QStringLiteral("Invalid index %1 for removing manual monitoring point.").arg(index));
    return;
  }
  m_manualMonitorPoints->remove(index);
  LOG_INFO(QStringLiteral("Removed manual monitoring point at index %1.").arg(index));
  emit pointsChanged();
}

void MonitorModel::onRemoveAutoListAtIndex(int index) {
  if (index < 0 || index >= m_autoMonitorPoints->count()) {
    LOG_ERROR(QStringLiteral("Invalid index %1 for removing auto monitoring point.").arg(index));
    return;
  }
  m_autoMonitorPoints->remove(index);
  LOG_INFO(QStringLiteral("Removed auto monitoring point at index %1.").arg(index));
  emit pointsChanged();
}

void MonitorModel::updateAutoMonitorPointSelect(int index, bool select) {
  if (index < 0 || index >= m_autoMonitorPoints->count()) {
    LOG_ERROR(QStringLiteral("Invalid index %1 for updating auto monitor point select.").arg(index));
    return;
  }
  const bool selected = !select;
  QVariantMap entry = m_autoMonitorPoints->at(index).toMap();
  entry.insert(kSelect, selected);
  m_autoMonitorPoints->update(index, entry);
  LOG_INFO(QStringLiteral("Updated auto monitor point at index %1 to select=%2").arg(index).arg(selected ? 1 : 0));
  emit pointsChanged();
}

void MonitorModel::setSelectAll(bool value) {
  // statusChanged is emitted even when the value is unchanged, and every existing entry is
  // overwritten with the new value.
  m_selectAll = value;
  emit statusChanged();
  if (m_autoMonitorPoints->count() == 0) return;
  updateSelect(value);
  emit pointsChanged();
}

void MonitorModel::updateSelect(bool value) {
  for (int i = 0; i < m_autoMonitorPoints->count(); ++i) {
    QVariantMap entry = m_autoMonitorPoints->at(i).toMap();
    entry.insert(kSelect, value);
    m_autoMonitorPoints->update(i, entry);
  }
}

void MonitorModel::clearManualMonitorPoints() {
  m_manualMonitorPoints->clear();
  emit pointsChanged();
}

void MonitorModel::restoreLists(const QVector<QPointF> &priority, const QVector<bool> &selected,
                                const QVector<QPointF> &manual) {
  m_autoMonitorPoints->clear();
  for (int i = 0; i < priority.size(); ++i) {
    QVariantMap entry;
    entry.insert(kFre, MonitorPointRules::formatFre(priority[i].x()));
    entry.insert(kStrength, priority[i].y());
    // A selection vector shorter than the priority list leaves the remaining entries unselected.
    entry.insert(kSelect, i < selected.size() && selected[i]);
    m_autoMonitorPoints->append(entry);
  }
  m_manualMonitorPoints->clear();
  // Manual points go through appendManualMonitorPoint, so each is snapped to the grid again, takes
  // the level of a close enough point of the latest sweep, and emits its own pointsChanged.
  for (const QPointF &point : manual)
    appendManualMonitorPoint(point.x(), point.y());
  emit pointsChanged();
}

QVector<QPointF> MonitorModel::priorityPoints(QVector<bool> *selected) const {
  QVector<QPointF> points;
  for (int i = 0; i < m_autoMonitorPoints->count(); ++i) {
    const QVariantMap entry = m_autoMonitorPoints->at(i).toMap();
    // "fre" is stored as formatted text, so it is parsed back into a number here.
    points.append(QPointF(entry.value(kFre).toString().toDouble(), entry.value(kStrength).toDouble()));
    if (selected)
      selected->append(entry.value(kSelect).toBool());
  }
  return points;
}

QVector<QPointF> MonitorModel::manualPoints() const {
  QVector<QPointF> points;
  for (int i = 0; i < m_manualMonitorPoints->count(); ++i) {
    const QVariantMap entry = m_manualMonitorPoints->at(i).toMap();
    // For manual entries both fields are text that QVariant converts, and text that does not parse
    // gives 0.
    points.append(QPointF(entry.value(kFre).toDouble(), entry.value(kStrength).toDouble()));
  }
  return points;
}

void MonitorModel::clearAutoMonitorPoints() {
  // Only the automatic list is cleared; the scan hold and the counts remain.
  m_autoMonitorPoints->clear();
  emit pointsChanged();
}
