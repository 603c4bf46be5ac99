#pragma once

#include "scan/SweepAxis.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

// The user's scan settings and chart switches: range to sweep, level range,
// peak-hold and mark switches, the one-click scan state and the monitoring
// mode. Restored from the system configuration at start and written back on
// every change; carries the scan requests to the engine and the chart.
class FreqScanSetModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString startFreqStr READ startFreqStr WRITE setStartFreqStr NOTIFY startFreqStrChanged)
  Q_PROPERTY(QString stopFreqStr READ stopFreqStr WRITE setStopFreqStr NOTIFY stopFreqStrChanged)
  Q_PROPERTY(QString lowerDbmStr READ lowerDbmStr WRITE setLowerDbmStr NOTIFY lowerDbmStrChanged)
  Q_PROPERTY(QString upperDbmStr READ upperDbmStr WRITE setUpperDbmStr NOTIFY upperDbmStrChanged)
  Q_PROPERTY(bool peakSwitch READ peakSwitch WRITE setPeakSwitch NOTIFY peakSwitchChanged)
  Q_PROPERTY(bool markSwitch READ markSwitch WRITE setMarkSwitch NOTIFY markSwitchChanged)
  // The one-click scan proposes an intermodulation-compatible set ("互调兼容").
  Q_PROPERTY(bool intermodSwitch READ intermodSwitch WRITE setIntermodSwitch NOTIFY intermodSwitchChanged)
  Q_PROPERTY(bool autoMonitor READ autoMonitor WRITE setAutoMonitor NOTIFY autoMonitorChanged)
  Q_PROPERTY(QString scanStatus READ scanStatus WRITE setScanStatus NOTIFY statusChanged)
  Q_PROPERTY(bool markPriorityFreq READ markPriorityFreq WRITE setMarkPriorityFreq NOTIFY markPriorityFreqChanged)
  Q_PROPERTY(int priorityFreqNum READ priorityFreqNum WRITE setPriorityFreqNum NOTIFY priorityFreqNumChanged)
  // Points per sweep ("sweepPoints" in the system configuration): 1000 by
  // default, up to 20000 for fine sweeps (see SweepAxis::pointsForRange).
  Q_PROPERTY(int sweepPoints READ sweepPoints WRITE setSweepPoints NOTIFY sweepPointsChanged)
  Q_PROPERTY(QString monitorStatus READ monitorStatus WRITE setMonitorStatus NOTIFY monitorStatusChanged)
  // The band over time, each off by default and kept in the system
  // configuration under its own name: the waterfall below the spectrum, the
  // minimum and average traces, the occupancy trace.
  Q_PROPERTY(bool waterfallSwitch READ waterfallSwitch WRITE setWaterfallSwitch NOTIFY waterfallSwitchChanged)
  Q_PROPERTY(bool minimumSwitch READ minimumSwitch WRITE setMinimumSwitch NOTIFY minimumSwitchChanged)
  Q_PROPERTY(bool averageSwitch READ averageSwitch WRITE setAverageSwitch NOTIFY averageSwitchChanged)
  Q_PROPERTY(bool occupancySwitch READ occupancySwitch WRITE setOccupancySwitch NOTIFY occupancySwitchChanged)
  // The region whose TV channel raster is drawn ("tvRasterRegion": "cn",
  // "eu", "us", "jp", "au"); empty: none.
  Q_PROPERTY(QString tvRasterRegion READ tvRasterRegion WRITE setTvRasterRegion NOTIFY tvRasterRegionChanged)
public:
  // A region id is a short lower-case word; anything else is refused.
  static constexpr int kMaxRegionIdLength = 8;

  static const float MIN_FRE;
  static const float MAX_FRE;
  static const float MIN_FRE_RANGE;
  static const float MIN_DBM;
  static const float MAX_DBM;
  static const float MIN_DBM_RAGNE;
  static const float X_MIN;
  static const float X_MAX;
  static const float Y_MIN;
  static const float Y_MAX;

  static FreqScanSetModel *instance();

  QString startFreqStr() const { return m_startFreqStr; }
  QString stopFreqStr() const { return m_stopFreqStr; }
  QString lowerDbmStr() const { return m_lowerDbmStr; }
  QString upperDbmStr() const { return m_upperDbmStr; }
  bool peakSwitch() const { return m_peakSwitch; }
  bool markSwitch() const { return m_markSwitch; }
  bool intermodSwitch() const { return m_intermodSwitch; }
  bool autoMonitor() const { return m_autoMonitor; }
  QString scanStatus() const { return m_scanStatus; }
  bool markPriorityFreq() const { return m_markPriorityFreq; }
  int priorityFreqNum() const { return m_priorityFreqNum; }
  int sweepPoints() const { return m_sweepPoints; }
  // The points a sweep of the current range asks for.
  int pointsForCurrentRange() const;
  QString monitorStatus() const { return m_monitorStatus; }
  bool waterfallSwitch() const { return m_waterfallSwitch; }
  bool minimumSwitch() const { return m_minimumSwitch; }
  bool averageSwitch() const { return m_averageSwitch; }
  bool occupancySwitch() const { return m_occupancySwitch; }
  QString tvRasterRegion() const { return m_tvRasterRegion; }

  void setStartFreqStr(const QString &text);
  void setStopFreqStr(const QString &text);
  void setLowerDbmStr(const QString &text);
  void setUpperDbmStr(const QString &text);
  void setPeakSwitch(bool on);
  void setMarkSwitch(bool on);
  void setIntermodSwitch(bool on);
  void setAutoMonitor(bool on);
  void setScanStatus(const QString &status);
  void setMarkPriorityFreq(bool on);
  void setPriorityFreqNum(int count);
  // Kept within 100 ... 20000.
  void setSweepPoints(int points);
  void setMonitorStatus(const QString &status);
  void setWaterfallSwitch(bool on);
  void setMinimumSwitch(bool on);
  void setAverageSwitch(bool on);
  void setOccupancySwitch(bool on);
  // Empty or a short lower-case word (a-z); anything else is refused with a log line.
  void setTvRasterRegion(const QString &region);

  Q_INVOKABLE void updateScanStatus(QString value);

signals:
  void startFreqStrChanged();
  void stopFreqStrChanged();
  void lowerDbmStrChanged();
  void upperDbmStrChanged();
  void peakSwitchChanged();
  void markSwitchChanged();
  void intermodSwitchChanged();
  void autoMonitorChanged();
  void statusChanged();
  void markPriorityFreqChanged();
  void priorityFreqNumChanged();
  void sweepPointsChanged();
  void monitorStatusChanged();
  void waterfallSwitchChanged();
  void minimumSwitchChanged();
  void averageSwitchChanged();
  void occupancySwitchChanged();
  void tvRasterRegionChanged();

  void singleScan();
  void continuousScan();
  void stopScan();
  void clearPeakPoints();

private:
  FreqScanSetModel();

  void initModel();
  void initFre(const QJsonObject &config);
  void initDbm(const QJsonObject &config);
  void initMarkSwitch(const QJsonObject &config);
  void initPeakSwitch(const QJsonObject &config);
  void initIntermodSwitch(const QJsonObject &config);
  void initPriorityFreqNum(const QJsonObject &config);
  void initSweepPoints(const QJsonObject &config);
  void initMonitorStatus(const QJsonObject &config);
  void initBandSwitches(const QJsonObject &config);
  void connectPersistence();
  static float getConfigFloatValue(const QJsonObject &object, const QString &key, float defaultValue);
  static void saveValue(const QString &key, const QJsonValue &value);

  QString m_startFreqStr = QStringLiteral("450.000");
  QString m_stopFreqStr = QStringLiteral("950.000");
  QString m_lowerDbmStr = QStringLiteral("-110.000");
  QString m_upperDbmStr = QStringLiteral("0.000");
  bool m_peakSwitch = false;
  bool m_markSwitch = false;
  bool m_intermodSwitch = false;
  bool m_autoMonitor = false;
  QString m_scanStatus = QStringLiteral("stop");
  bool m_markPriorityFreq = false;
  int m_priorityFreqNum = 10;
  int m_sweepPoints = SweepAxis::kDefaultSweepPoints;
  QString m_monitorStatus = QStringLiteral("auto");
  bool m_waterfallSwitch = false;
  bool m_minimumSwitch = false;
  bool m_averageSwitch = false;
  bool m_occupancySwitch = false;
  QString m_tvRasterRegion;
};
