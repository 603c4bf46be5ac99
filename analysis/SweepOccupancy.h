#pragma once

// How busy each frequency was: for each point, the share of the sweeps since
// the last clear in which its level lay strictly above that sweep's threshold.
// Like the held traces it holds only over the frequencies it started on: a
// sweep on others starts it again from that sweep.

#include <QPointF>
#include <QVector>

class SweepOccupancy {
public:
  // Folds a sweep in, with the level a point must exceed to count as busy.
  void take(const QVector<QPointF> &sweep, double thresholdDbm);
  // Forgets every sweep; the next one starts the count again.
  void clear();

  int sweeps() const { return m_sweeps; }
  // (frequency MHz, percent 0...100) per point; empty before the first sweep.
  QVector<QPointF> percent() const;

private:
  QVector<double> m_frequencies;
  QVector<int> m_busyCounts;
  int m_sweeps = 0;
};
