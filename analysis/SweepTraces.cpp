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
  current.resize(frequencies.size());
  for (int i = 0; i < frequencies.size(); ++i)
    current[i] = QPointF(frequencies[i], levels[i]);
  foldCurrent();
}

bool SweepTraces::restoreMaxHold(const QVector<QPointF> &maxHold) {
  if (!sameFrequencies(current(), maxHold))
    return false;
  m_traces[std::size_t(Trace::MaxHold)] = maxHold;
  return true;
}

void SweepTraces::clearHeld() {
  for (std::size_t trace = kFirstHeld; trace < kTraceCount; ++trace)
    m_traces[trace].clear();
}

bool SweepTraces::sameFrequencies(const QVector<QPointF> &held, const QVector<QPointF> &sweep) {
  return held.size() == sweep.size() && !held.isEmpty() && qFuzzyCompare(held.first().x(), sweep.first().x())
         && qFuzzyCompare(held.last().x(), sweep.last().x());
}

void SweepTraces::foldCurrent() {
  const QVector<QPointF> &sweep = current();
  for (std::size_t trace = kFirstHeld; trace < kTraceCount; ++trace) {
    QVector<QPointF> &held = m_traces[trace];
    if (!sameFrequencies(held, sweep)) {
      held = sweep;
      continue;
    }
    switch (Trace(trace)) {
      case Trace::MaxHold:
        // On a tie the sweep's point is taken, its frequency with it.
        for (int i = 0; i < sweep.size(); ++i) {
          if (sweep[i].y() >= held[i].y())
            held[i] = sweep[i];
        }
        break;
      case Trace::Current:  // not held
        break;
    }
  }
}
