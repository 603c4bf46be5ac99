/*
 * Keeps the latest sweep and folds it into the max-hold, minimum and average traces. Both take()
 * overloads fill the current trace and then call foldCurrent(). That call either restarts every
 * held trace from the sweep or updates them point by point. m_levelSums and m_heldSweeps together
 * give the average.
 */
#include "analysis/SweepTraces.h"

namespace {

// Every trace after the current one is held.
constexpr std::size_t kFirstHeld = std::size_t(SweepTraces::Trace::Current) + 1;

}  // namespace

void SweepTraces::take(const QVector<QPointF> &sweep) {
  m_traces[std::size_t(Trace::Current)] = sweep;
  foldCurrent();
}

void SweepTraces::take(const QVector<double> &frequencies, const QVector<double> &levels) {
  QVector<QPointF> &current = m_traces[std::size_t(Trace::Current)];
  // levels is read at every index of frequencies, so it must hold at least as many values.
  current.resize(frequencies.size());
  for (int i = 0; i < frequencies.size(); ++i)
    current[i] = QPointF(frequencies[i], levels[i]);
  foldCurrent();
}

bool SweepTraces::restoreMaxHold(const QVector<QPointF> &maxHold) {
  // Only the max-hold is replaced; the minimum, the average and the sweep count stay as they are.
  if (!sameFrequencies(current(), maxHold))
    return false;
  m_traces[std::size_t(Trace::MaxHold)] = maxHold;
  return true;
}

void SweepTraces::clearHeld() {
  for (std::size_t trace = kFirstHeld; trace < kTraceCount; ++trace)
    m_traces[trace].clear();
  m_levelSums.clear();
  m_heldSweeps = 0;
}

bool SweepTraces::sameFrequencies(const QVector<QPointF> &held, const QVector<QPointF> &sweep) {
  return held.size() == sweep.size() && !held.isEmpty() && qFuzzyCompare(held.first().x(), sweep.first().x())
         && qFuzzyCompare(held.last().x(), sweep.last().x());
}

void SweepTraces::foldCurrent() {
  const QVector<QPointF> &sweep = current();
  // Every held trace starts and restarts together: they share one test.
  if (!sameFrequencies(maxHold(), sweep)) {
    for (std::size_t trace = kFirstHeld; trace < kTraceCount; ++trace)
      m_traces[trace] = sweep;
    m_levelSums.resize(sweep.size());
    for (int i = 0; i < sweep.size(); ++i)
      m_levelSums[i] = sweep[i].y();
    m_heldSweeps = sweep.isEmpty() ? 0 : 1;
    return;
  }
  ++m_heldSweeps;
  QVector<QPointF> &maxHold = m_traces[std::size_t(Trace::MaxHold)];
  QVector<QPointF> &minimum = m_traces[std::size_t(Trace::Minimum)];
  QVector<QPointF> &average = m_traces[std::size_t(Trace::Average)];
  // The count includes this sweep: levels -60, -62 and -58 give a sum of -180, and -180 / 3 = -60.
  const double count = double(m_heldSweeps);
  for (int i = 0; i < sweep.size(); ++i) {
    const QPointF &point = sweep[i];
    // On a tie the sweep's point is taken, its frequency with it.
    if (point.y() >= maxHold[i].y())
      maxHold[i] = point;
    if (point.y() <= minimum[i].y())
      minimum[i] = point;
    m_levelSums[i] += point.y();
    average[i] = QPointF(point.x(), m_levelSums[i] / count);
  }
}
