/*
 * Counts, per frequency point, the sweeps whose level lay above the threshold; take() restarts the
 * counts whenever the grid changes, and percent() divides each count by the number of sweeps.
 */
#include "analysis/SweepOccupancy.h"

#include <QtGlobal>

void SweepOccupancy::take(const QVector<QPointF> &sweep, double thresholdDbm) {
  // The grid is judged only by its point count and its first and last frequency, the same test
  // SweepTraces uses; an empty sweep never matches, so it empties the counts.
  const bool same = !sweep.isEmpty() && sweep.size() == m_frequencies.size()
                    && qFuzzyCompare(sweep.first().x(), m_frequencies.first())
                    && qFuzzyCompare(sweep.last().x(), m_frequencies.last());
  if (!same) {
    m_frequencies.resize(sweep.size());
    for (int i = 0; i < sweep.size(); ++i)
      m_frequencies[i] = sweep[i].x();
    m_busyCounts.fill(0, sweep.size());
    m_sweeps = 0;
    if (sweep.isEmpty())
      return;
  }
  for (int i = 0; i < sweep.size(); ++i) {
    if (sweep[i].y() > thresholdDbm)
      ++m_busyCounts[i];
  }
  ++m_sweeps;
}

void SweepOccupancy::clear() {
  m_frequencies.clear();
  m_busyCounts.clear();
  m_sweeps = 0;
}

QVector<QPointF> SweepOccupancy::percent() const {
  QVector<QPointF> points;
  if (m_sweeps <= 0)
    return points;
  points.resize(m_frequencies.size());
  for (int i = 0; i < m_frequencies.size(); ++i)
    points[i] = QPointF(m_frequencies[i], 100.0 * m_busyCounts[i] / m_sweeps);
  return points;
}
