#pragma once

// The traces of the spectrum chart, apart from how they are drawn: the
// current sweep and the traces held over the sweeps that follow it: the
// max-hold (the highest level each point has had), the minimum (the lowest)
// and the running average (the arithmetic mean of the levels in dB, the
// analyser's "log average"). A held trace folds each sweep in point by point,
// so it only holds over the frequencies it started on: a sweep on others
// (another first or last frequency, another number of points) starts it again
// from that sweep. Levels are the measured ones, never the levels as drawn.

#include <QPointF>
#include <QVector>
#include <array>
#include <cstddef>

class SweepTraces {
public:
  // Current is the latest sweep; every other trace is held.
  enum class Trace { Current, MaxHold, Minimum, Average };
  static constexpr std::size_t kTraceCount = 4;

  // A sweep of (frequency, level) points: the current trace from now on,
  // folded into every held trace.
  void take(const QVector<QPointF> &sweep);
  // The same from the sweep's frequencies and its levels, as many of each.
  void take(const QVector<double> &frequencies, const QVector<double> &levels);

  // A max-hold kept with a stored sweep (a preset), taken as it is when it
  // lies on the current sweep's frequencies; false (nothing changed) otherwise.
  bool restoreMaxHold(const QVector<QPointF> &maxHold);

  // Empties the held traces; the next sweep starts them again. The current
  // trace stays.
  void clearHeld();

  const QVector<QPointF> &points(Trace trace) const { return m_traces[std::size_t(trace)]; }
  const QVector<QPointF> &current() const { return points(Trace::Current); }
  const QVector<QPointF> &maxHold() const { return points(Trace::MaxHold); }
  const QVector<QPointF> &minimum() const { return points(Trace::Minimum); }
  const QVector<QPointF> &average() const { return points(Trace::Average); }
  // How many sweeps the held traces hold.
  int heldSweeps() const { return m_heldSweeps; }

  // Whether a held trace over `held` can take `sweep` point by point: as many
  // points (at least one) and the same first and last frequency.
  static bool sameFrequencies(const QVector<QPointF> &held, const QVector<QPointF> &sweep);

private:
  void foldCurrent();

  std::array<QVector<QPointF>, kTraceCount> m_traces;
  // The sums behind the average: a mean of whole-dBm levels stays exact
  // however many sweeps it holds.
  QVector<double> m_levelSums;
  int m_heldSweeps = 0;
};
