/*
 * Keeps the program's scan settings in one object: ranges, display switches, priority count, sweep
 * points, monitor status and TV raster region. The constructor reads the user configuration
 * through SystemConfig, normalises the ranges with FreqRange and sets each field. Only after that
 * are the change signals connected to saveValue, so loading writes nothing back. Afterwards each
 * change that a setter accepts emits its signal and is saved at once under its configuration key.
 */
#include "scan/FreqScanSetModel.h"

#include "common/SystemConfig.h"
#include "scan/FreqRange.h"
#include "scan/StoredValue.h"

#include "common/LoggerService.h"

#include <QJsonValue>
#include <algorithm>

const float FreqScanSetModel::MIN_FRE = FreqRange::kMinFreMhz;
const float FreqScanSetModel::MAX_FRE = FreqRange::kMaxFreMhz;
const float FreqScanSetModel::MIN_FRE_RANGE = FreqRange::kMinFreRangeMhz;
const float FreqScanSetModel::MIN_DBM = FreqRange::kMinDbm;
const float FreqScanSetModel::MAX_DBM = FreqRange::kMaxDbm;
const float FreqScanSetModel::MIN_DBM_RAGNE = FreqRange::kMinDbmRange;
// These four are literals rather than FreqRange values; they equal the band and level limits but
// would not follow a change there.
const float FreqScanSetModel::X_MIN = 450.0f;
const float FreqScanSetModel::X_MAX = 950.0f;
const float FreqScanSetModel::Y_MIN = -110.0f;
const float FreqScanSetModel::Y_MAX = 0.0f;

FreqScanSetModel *FreqScanSetModel::instance() {
  // A function-local static, built on the first call and destroyed at program exit.
  static FreqScanSetModel s_instance;
  return &s_instance;
}

FreqScanSetModel::FreqScanSetModel() : QObject(nullptr) { initModel(); }

float FreqScanSetModel::getConfigFloatValue(const QJsonObject &object, const QString &key, float defaultValue) {
  return StoredValue::number(object, key, defaultValue);
}

void FreqScanSetModel::initModel() {
  // The configuration is read once and passed to every step. connectPersistence must stay last,
  // since the init steps emit change signals that would otherwise each rewrite the configuration.
  const QJsonObject config = SystemConfig::instance()->readConfigInfo();
  initFre(config);
  initDbm(config);
  initMarkSwitch(config);
  initPeakSwitch(config);
  initIntermodSwitch(config);
  initPriorityFreqNum(config);
  initSweepPoints(config);
  initMonitorStatus(config);
  initBandSwitches(config);
  connectPersistence();
}

void FreqScanSetModel::initFre(const QJsonObject &config) {
  // Missing keys fall back to the full band. The start is set before the stop because
  // setStopFreqStr snaps against the start already stored.
  const float start = getConfigFloatValue(config, QStringLiteral("startFreq"), MIN_FRE);
  const float stop = getConfigFloatValue(config, QStringLiteral("stopFreq"), MAX_FRE);
  const FreqRange::FreqPair range = FreqRange::normaliseStoredRange(start, stop);
  setStartFreqStr(FreqRange::formatFreq(range.startMhz));
  setStopFreqStr(FreqRange::formatFreq(range.stopMhz));
}

void FreqScanSetModel::initDbm(const QJsonObject &config) {
  // Levels are clamped and ordered but not snapped; formatDbm writes -110 rather than -110.000.
  const float lower = getConfigFloatValue(config, QStringLiteral("lowerDbmStr"), MIN_DBM);
  const float upper = getConfigFloatValue(config, QStringLiteral("upperDbmStr"), MAX_DBM);
  const FreqRange::DbmPair range = FreqRange::normaliseDbmRange(lower, upper);
  setLowerDbmStr(FreqRange::formatDbm(range.lower));
  setUpperDbmStr(FreqRange::formatDbm(range.upper));
}

void FreqScanSetModel::initMarkSwitch(const QJsonObject &config) {
  // A missing key keeps the member's initial value. A present one is written directly and its
  // signal emitted, which saves nothing yet.
  if (!config.contains(QStringLiteral("markSwitch")))
    return;
  m_markSwitch = config.value(QStringLiteral("markSwitch")).toBool(false);
  emit markSwitchChanged();
}

void FreqScanSetModel::initPeakSwitch(const QJsonObject &config) {
  if (!config.contains(QStringLiteral("peakSwitch")))
    return;
  m_peakSwitch = config.value(QStringLiteral("peakSwitch")).toBool(false);
  emit peakSwitchChanged();
}

void FreqScanSetModel::initIntermodSwitch(const QJsonObject &config) {
  if (!config.contains(QStringLiteral("intermodSwitch")))
    return;
  m_intermodSwitch = config.value(QStringLiteral("intermodSwitch")).toBool(false);
  emit intermodSwitchChanged();
}

void FreqScanSetModel::initPriorityFreqNum(const QJsonObject &config) {
  if (!config.contains(QStringLiteral("priorityFreqNum")))
    return;
  // This goes through the setter, which emits only when the count differs; a value that is not a
  // number reads as 0.
  setPriorityFreqNum(config.value(QStringLiteral("priorityFreqNum")).toInt(0));
}

void FreqScanSetModel::initSweepPoints(const QJsonObject &config) {
  if (!config.contains(QStringLiteral("sweepPoints")))
    return;
  // setSweepPoints clamps to the SweepAxis limits, so a stored count out of range is corrected on
  // load.
  setSweepPoints(config.value(QStringLiteral("sweepPoints")).toInt(SweepAxis::kDefaultSweepPoints));
}

void FreqScanSetModel::initMonitorStatus(const QJsonObject &config) {
  if (!config.contains(QStringLiteral("monitorStatus")))
    return;
  setMonitorStatus(config.value(QStringLiteral("monitorStatus")).toString());
}

void FreqScanSetModel::initBandSwitches(const QJsonObject &config) {
  // Unlike the other switches, these four are read even when the key is missing (then false) and
  // set without signals. The region goes through its setter, so an invalid stored value is
  // refused.
  m_waterfallSwitch = config.value(QStringLiteral("waterfallSwitch")).toBool(false);
  m_minimumSwitch = config.value(QStringLiteral("minimumSwitch")).toBool(false);
  m_averageSwitch = config.value(QStringLiteral("averageSwitch")).toBool(false);
  m_occupancySwitch = config.value(QStringLiteral("occupancySwitch")).toBool(false);
  if (config.contains(QStringLiteral("tvRasterRegion")))
    setTvRasterRegion(config.value(QStringLiteral("tvRasterRegion")).toString());
}

void FreqScanSetModel::saveValue(const QString &key, const QJsonValue &value) {
  // Each save rereads the whole configuration and writes it back with one key replaced or added,
  // so the other keys are kept.
  QJsonObject config = SystemConfig::instance()->readConfigInfo();
  config.insert(key, value);
  SystemConfig::instance()->writeConfigToFile(config);
}

void FreqScanSetModel::connectPersistence() {
  // Each lambda converts its member to a QJsonValue (text, bool or int); with this as context, the
  // connections end with the object.
  connect(this, &FreqScanSetModel::startFreqStrChanged, this,
          [this] { saveValue(QStringLiteral("startFreq"), m_startFreqStr); });
  connect(this, &FreqScanSetModel::stopFreqStrChanged, this,
          [this] { saveValue(QStringLiteral("stopFreq"), m_stopFreqStr); });
  connect(this, &FreqScanSetModel::lowerDbmStrChanged, this,
          [this] { saveValue(QStringLiteral("lowerDbmStr"), m_lowerDbmStr); });
  connect(this, &FreqScanSetModel::upperDbmStrChanged, this,
          [this] { saveValue(QStringLiteral("upperDbmStr"), m_upperDbmStr); });
  connect(this, &FreqScanSetModel::markSwitchChanged, this,
          [this] { saveValue(QStringLiteral("markSwitch"), m_markSwitch); });
  connect(this, &FreqScanSetModel::peakSwitchChanged, this,
          [this] { saveValue(QStringLiteral("peakSwitch"), m_peakSwitch); });
  connect(this, &FreqScanSetModel::intermodSwitchChanged, this,
          [this] { saveValue(QStringLiteral("intermodSwitch"), m_intermodSwitch); });
  connect(this, &FreqScanSetModel::priorityFreqNumChanged, this,
          [this] { saveValue(QStringLiteral("priorityFreqNum"), m_priorityFreqNum); });
  connect(this, &FreqScanSetModel::sweepPointsChanged, this,
          [this] { saveValue(QStringLiteral("sweepPoints"), m_sweepPoints); });
  connect(this, &FreqScanSetModel::monitorStatusChanged, this,
          [this] { saveValue(QStringLiteral("monitorStatus"), m_monitorStatus); });
  connect(this, &FreqScanSetModel::waterfallSwitchChanged, this,
          [this] { saveValue(QStringLiteral("waterfallSwitch"), m_waterfallSwitch); });
  connect(this, &FreqScanSetModel::minimumSwitchChanged, this,
          [this] { saveValue(QStringLiteral("minimumSwitch"), m_minimumSwitch); });
  connect(this, &FreqScanSetModel::averageSwitchChanged, this,
          [this] { saveValue(QStringLiteral("averageSwitch"), m_averageSwitch); });
  connect(this, &FreqScanSetModel::occupancySwitchChanged, this,
          [this] { saveValue(QStringLiteral("occupancySwitch"), m_occupancySwitch); });
  connect(this, &FreqScanSetModel::tvRasterRegionChanged, this,
          [this] { saveValue(QStringLiteral("tvRasterRegion"), m_tvRasterRegion); });
}

void FreqScanSetModel::setStartFreqStr(const QString &text) {
  // This compares the raw text with the stored, formatted one. So "450" against "450.000" passes,
  // snaps to the same value, and still emits and saves. The stop is not re-snapped when the start
  // moves.
  if (text == m_startFreqStr)
    return;
  m_startFreqStr = FreqRange::formatFreq(FreqRange::snapStart(FreqRange::toFloat(text)));
  emit startFreqStrChanged();
}

void FreqScanSetModel::setStopFreqStr(const QString &text) {
  if (text == m_stopFreqStr)
    return;
  // The stop is snapped against the start stored now. With start 900.000, text "850" lies below
  // it, so the stop becomes the grid value about one minimum span above the start.
  const float stop = FreqRange::snapStop(FreqRange::toFloat(m_startFreqStr), FreqRange::toFloat(text));
  m_stopFreqStr = FreqRange::formatFreq(stop);
  emit stopFreqStrChanged();
}

void FreqScanSetModel::setLowerDbmStr(const QString &text) {
  if (text == m_lowerDbmStr)
    return;
  // Level texts are stored as given, without the clamping that initDbm applies.
  m_lowerDbmStr = text;
  emit lowerDbmStrChanged();
}

void FreqScanSetModel::setUpperDbmStr(const QString &text) {
  if (text == m_upperDbmStr)
    return;
  m_upperDbmStr = text;
  emit upperDbmStrChanged();
}

void FreqScanSetModel::setPeakSwitch(bool on) {
  if (on == m_peakSwitch)
    return;
  m_peakSwitch = on;
  emit peakSwitchChanged();
}

void FreqScanSetModel::setMarkSwitch(bool on) {
  // There is no equality check, so every call emits and rewrites the configuration.
  m_markSwitch = on;
  emit markSwitchChanged();
}

void FreqScanSetModel::setIntermodSwitch(bool on) {
  if (on == m_intermodSwitch)
    return;
  m_intermodSwitch = on;
  emit intermodSwitchChanged();
}

void FreqScanSetModel::setAutoMonitor(bool on) {
  // This is not connected in connectPersistence, so this state is not saved.
  if (on == m_autoMonitor)
    return;
  m_autoMonitor = on;
  emit autoMonitorChanged();
}

void FreqScanSetModel::setScanStatus(const QString &status) {
  // Emits statusChanged, which nothing here saves; updateScanStatus is the path that saves it.
  if (status == m_scanStatus)
    return;
  m_scanStatus = status;
  emit statusChanged();
}

void FreqScanSetModel::setMarkPriorityFreq(bool on) {
  // Like setMarkSwitch, this emits on every call, but the value is not saved.
  m_markPriorityFreq = on;
  emit markPriorityFreqChanged();
}

void FreqScanSetModel::setPriorityFreqNum(int count) {
  if (count == m_priorityFreqNum)
    return;
  m_priorityFreqNum = count;
  emit priorityFreqNumChanged();
}

void FreqScanSetModel::setSweepPoints(int points) {
  // Clamping comes before the comparison, so a value beyond a limit matches a count already at
  // that limit and emits nothing.
  points = qBound(SweepAxis::kMinSweepPoints, points, SweepAxis::kMaxSweepPoints);
  if (points == m_sweepPoints)
    return;
  m_sweepPoints = points;
  emit sweepPointsChanged();
}

int FreqScanSetModel::pointsForCurrentRange() const {
  // The stored count and the range in Hz, converted from the stored MHz texts, are handed to
  // SweepAxis::pointsForRange.
  return SweepAxis::pointsForRange(m_sweepPoints, SweepAxis::mhzToHz(m_startFreqStr.toDouble()),
                                   SweepAxis::mhzToHz(m_stopFreqStr.toDouble()));
}

void FreqScanSetModel::setMonitorStatus(const QString &status) {
  if (status == m_monitorStatus)
    return;
  m_monitorStatus = status;
  emit monitorStatusChanged();
}

void FreqScanSetModel::setWaterfallSwitch(bool on) {
  if (on == m_waterfallSwitch)
    return;
  m_waterfallSwitch = on;
  emit waterfallSwitchChanged();
}

void FreqScanSetModel::setMinimumSwitch(bool on) {
  if (on == m_minimumSwitch)
    return;
  m_minimumSwitch = on;
  emit minimumSwitchChanged();
}

void FreqScanSetModel::setAverageSwitch(bool on) {
  if (on == m_averageSwitch)
    return;
  m_averageSwitch = on;
  emit averageSwitchChanged();
}

void FreqScanSetModel::setOccupancySwitch(bool on) {
  if (on == m_occupancySwitch)
    return;
  m_occupancySwitch = on;
  emit occupancySwitchChanged();
}

void FreqScanSetModel::setTvRasterRegion(const QString &region) {
  if (region == m_tvRasterRegion)
    return;
  // Only lower-case ASCII letters, at most kMaxRegionIdLength of them, are accepted; an empty
  // region passes, since all_of is true on an empty range.
  const bool word = region.size() <= kMaxRegionIdLength
                    && std::all_of(region.cbegin(), region.cend(), [](QChar c) { return c >= 'a' && c <= 'z'; });
  if (!word) {
    // A refused region keeps the previous value and saves nothing; the log shows at most twice the
    // length limit of it.
    LOG_WARNING(QStringLiteral("TV channel raster region refused: '%1'").arg(region.left(kMaxRegionIdLength * 2)));
    return;
  }
  m_tvRasterRegion = region;
  emit tvRasterRegionChanged();
}

void FreqScanSetModel::updateScanStatus(QString value) {
  // saveValue runs even when setScanStatus found no change, so the key is written on every call.
  setScanStatus(value);
  saveValue(QStringLiteral("scanStatus"), value);
}
