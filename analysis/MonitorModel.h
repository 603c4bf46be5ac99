#pragma once

#include "common/VariantListModel.h"

#include <QDateTime>
#include <QObject>
#include <QPointF>
#include <QVariantList>
#include <QVector>

// Monitoring points: frequencies where a wireless audio channel can go. The
// automatic list holds the priority frequencies a running one-click scan finds
// in every sweep (quiet and far apart); the manual list holds points the user
// placed on the chart, whose levels follow every sweep. Also keeps the latest
// sweep, the peak-hold curve and, during a one-click scan, the points that
// stand out above the average level.
//
// With a coordination plan (PlanModel) the automatic list holds the plan's
// channels and backups per group.
//
// Entries are QVariantMaps: automatic ones with "fre", "strength", "select"
// (from a plan also "group" and "backup");
// manual ones also with "x", "y", "usedClosestPoint" and "originalFre".
class MonitorModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject *autoMonitorPoints READ autoMonitorPoints NOTIFY pointsChanged)
  Q_PROPERTY(QObject *manualMonitorPoints READ manualMonitorPoints NOTIFY pointsChanged)
  Q_PROPERTY(QVector<QPointF> latestPoints READ latestPoints NOTIFY latestPointsChanged)
  Q_PROPERTY(QVector<QPointF> peakPoints READ peakPoints NOTIFY peakPointsChanged)
  // The chart's other held traces, for the exports: the minimum, the average
  // and the occupancy (frequency, percent of the sweeps a point was busy).
  Q_PROPERTY(QVector<QPointF> minimumPoints READ minimumPoints NOTIFY heldTracesChanged)
  Q_PROPERTY(QVector<QPointF> averagePoints READ averagePoints NOTIFY heldTracesChanged)
  Q_PROPERTY(QVector<QPointF> occupancyPoints READ occupancyPoints NOTIFY heldTracesChanged)
  Q_PROPERTY(bool selectAll READ selectAll WRITE setSelectAll NOTIFY statusChanged)
  // The last one-click result: how many priority frequencies were asked for
  // and how many were found (fewer when fewer fit); 0 asked before any.
  Q_PROPERTY(int priorityAsked READ priorityAsked NOTIFY pointsChanged)
  Q_PROPERTY(int priorityFound READ priorityFound NOTIFY pointsChanged)
public:
  static MonitorModel *instance();

  VariantListModel *autoMonitorPoints() const { return m_autoMonitorPoints; }
  VariantListModel *manualMonitorPoints() const { return m_manualMonitorPoints; }
  QVector<QPointF> latestPoints() const { return m_latestPoints; }
  // When the latest sweep was measured (a stored sweep: when it was measured then).
  QDateTime latestTime() const { return m_latestTime; }
  QVector<QPointF> peakPoints() const { return m_peakPoints; }
  QVector<QPointF> minimumPoints() const { return m_minimumPoints; }
  QVector<QPointF> averagePoints() const { return m_averagePoints; }
  QVector<QPointF> occupancyPoints() const { return m_occupancyPoints; }
  bool selectAll() const { return m_selectAll; }
  int priorityAsked() const { return m_priorityAsked; }
  int priorityFound() const { return m_priorityFound; }
  void setSelectAll(bool value);

  // The max-hold of the running (or last) one-click scan, kept while
  // intermodulation-compatible sets are proposed.
  QVector<QPointF> scanHold() const { return m_scanHold; }

  // QPointF values (MHz, dBm) in ascending frequency, for the chart's bands.
  QVariantList highInterferencePoints() const { return m_highInterferencePoints; }

  // One sweep (ascending frequency); runs the per-sweep refresh.
  void setLatestPoints(const QVector<QPointF> &points, const QDateTime &measuredAt = QDateTime::currentDateTime());
  // The lists as a preset kept them: the priority frequencies (frequency,
  // level) with their selection, and the manual points.
  void restoreLists(const QVector<QPointF> &priority, const QVector<bool> &selected, const QVector<QPointF> &manual);
  // The priority list as it stands: (frequency, level) and whether each is selected.
  QVector<QPointF> priorityPoints(QVector<bool> *selected = nullptr) const;
  // The manual points as they stand: (frequency, level).
  QVector<QPointF> manualPoints() const;
  void setPeakPoints(const QVector<QPointF> &points);
  void setHeldTraces(const QVector<QPointF> &minimum, const QVector<QPointF> &average,
                     const QVector<QPointF> &occupancy);
  // A manual point at a chart position, snapped to the 25 kHz grid.
  void appendManualMonitorPoint(double frequency, double strength);
  // Index of the first manual entry at this chart frequency, or -1.
  int findManualMonitorPoint(const QPointF &point) const;

  Q_INVOKABLE void clearManualMonitorPoints();
  Q_INVOKABLE void clearAutoMonitorPoints();
  // `select` is the state the entry showed before the click; it is inverted.
  Q_INVOKABLE void updateAutoMonitorPointSelect(int index, bool select);

  // Steps of the automatic search, reachable for checks of their own.
  void updateModel(const QVector<QPointF> &points);
  // With "互调兼容" on: merges the sweep into the scan's max-hold and fills the
  // automatic list with a compatible set from it, ascending.
  void updateCompatibleModel(const QVector<QPointF> &points);
  QVector<QPointF> getLowInterferencePoints(const QVector<QPointF> &points) const;
  QVector<QPointF> getFilteredPoints(const QVector<QPointF> &list, double step, double spacing) const;

signals:
  void pointsChanged();
  void latestPointsChanged();
  void peakPointsChanged();
  void heldTracesChanged();
  void statusChanged();
  // Requests from the lists' menus and the chart's menu; handled by the model.
  void removeAutoListAtIndex(int index);
  void removeManualListAtIndex(int index);

private slots:
  void onLatestPointsChanged();
  void onRemoveAutoListAtIndex(int index);
  void onRemoveManualListAtIndex(int index);
  void onClearPeakPoints();
  void onAutoMonitorChanged();
  // A coordination plan's result for the running scan: the list shows it.
  void onPlanSolved();

private:
  MonitorModel();

  void updateManualMonitorPoints();
  void updateAutoMonitorPoints();
  void updateHighInterferencePoints();
  void setHighInterferencePoints(const QVector<QPointF> &points);
  void updateSelect(bool value);

  static MonitorModel *m_instance;

  VariantListModel *m_autoMonitorPoints;
  VariantListModel *m_manualMonitorPoints;
  QVector<QPointF> m_latestPoints;
  QDateTime m_latestTime;
  QVector<QPointF> m_peakPoints;
  QVector<QPointF> m_minimumPoints;
  QVector<QPointF> m_averagePoints;
  QVector<QPointF> m_occupancyPoints;
  bool m_selectAll = true;
  int m_priorityAsked = 0;
  int m_priorityFound = 0;
  QVariantList m_highInterferencePoints;
  QVector<QPointF> m_scanHold;
};
