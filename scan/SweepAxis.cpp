/*
 * Turns a requested range and point count into the frequencies a sweep is drawn at, and folds the
 * analyser's levels onto them. Frequencies are made whole hertz first, so the measured positions
 * repeat the analyser's integer steps. sweepGrid snaps each position to the 25 kHz grid and
 * records which frequency each point landed on. mergeLevels and levelsInProgress use that table to
 * keep the strongest level per frequency.
 */
#include "scan/SweepAxis.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace SweepAxis {
namespace {

// Frequencies are worked out in kHz, where the grid and the three decimals
// are whole numbers, so equal frequencies compare equal.
constexpr double kKhzPerMhz = 1000.0;
constexpr double kGridStepKhz = 25.0;
// Tolerance for a stop that is meant to lie on a grid line (950.000 parsed
// from text may come out a hair below or above).
constexpr double kOnGridToleranceKhz = 1e-6;

double toMhz(double khz) { return khz / kKhzPerMhz; }

}  // namespace

int pointsForRange(int setting, qint64 startHz, qint64 stopHz) {
  const int points = qBound(kMinSweepPoints, setting, kMaxSweepPoints);
  // Settings up to the default are used as they are. Only a fine setting is capped by the range,
  // e.g. 20000 over 10 MHz gives 400 grid steps, raised to 1000.
  if (points <= kDefaultSweepPoints) return points;
  const qint64 gridPoints = stopHz > startHz ? (stopHz - startHz) / kGridStepHz : 0;
  // The bounds are in order because points is above kDefaultSweepPoints here.
  return int(qBound<qint64>(kDefaultSweepPoints, gridPoints, points));
}

qint64 mhzToHz(double mhz) { return std::llround(mhz * 1e6); }

qint64 pointStepHz(qint64 startHz, qint64 stopHz, int pointCount) {
  if (pointCount <= 0 || stopHz <= startHz)
    return 0;
  // Integer division of a positive span truncates, which is the analyser's floor.
  return (stopHz - startHz) / pointCount;
}

qint64 measuredFrequencyHz(qint64 startHz, qint64 stopHz, int pointCount, int index) {
  return startHz + qint64(index) * pointStepHz(startHz, stopHz, pointCount);
}

double theoreticalStep(double startMhz, double stopMhz, int pointCount) {
  // One point has a hertz step, but no step between points exists, so it reads 0.
  if (pointCount < 2)
    return 0.0;
  return double(pointStepHz(mhzToHz(startMhz), mhzToHz(stopMhz), pointCount)) / 1e6;
}

Grid sweepGrid(double startMhz, double stopMhz, int pointCount) {
  Grid grid;
  if (pointCount <= 0)
    return grid;
  const qint64 startHz = mhzToHz(startMhz);
  const qint64 stopHz = mhzToHz(stopMhz);
  const double startKhz = startHz / 1000.0;
  const double stopKhz = stopHz / 1000.0;
  // The first frequency: the start's nearest grid line, or the start itself
  // (to the kHz) when that line lies below it.
  double firstKhz = std::max(std::round(startKhz), std::round(startKhz / kGridStepKhz) * kGridStepKhz);
  if (firstKhz > stopKhz)
    firstKhz = std::round(startKhz);
  // The max keeps lastKhz at or above firstKhz, so the qBound below always has its bounds in
  // order.
  const double lastKhz =
      std::max(firstKhz, std::floor(stopKhz / kGridStepKhz + kOnGridToleranceKhz) * kGridStepKhz);

  grid.slotOfPoint.resize(pointCount);
  grid.frequencies.reserve(pointCount);
  double previousKhz = 0.0;
  for (int i = 0; i < pointCount; ++i) {
    double khz = firstKhz;
    if (pointCount > 1 && stopKhz > startKhz) {
      const double measuredKhz = measuredFrequencyHz(startHz, stopHz, pointCount, i) / 1000.0;
      // Example: 1000 points over 450 to 460 MHz step 10 kHz. Point 1 at 450.010 rounds to 450.000
      // and shares slot 0, and point 2 at 450.020 rounds to 450.025.
      khz = qBound(firstKhz, std::round(measuredKhz / kGridStepKhz) * kGridStepKhz, lastKhz);
    }
    // Snapped values never decrease, so a value not above the last one is the same frequency and
    // reuses its slot.
    if (grid.frequencies.isEmpty() || khz > previousKhz) {
      grid.frequencies.append(toMhz(khz));
      previousKhz = khz;
    }
    grid.slotOfPoint[i] = grid.frequencies.size() - 1;
  }
  return grid;
}

QVector<double> xValues(double startMhz, double stopMhz, int pointCount) {
  return sweepGrid(startMhz, stopMhz, pointCount).frequencies;
}

QVector<double> mergeLevels(const Grid &grid, const QVector<double> &levels) {
  QVector<double> merged(grid.frequencies.size(), 0.0);
  // Levels are dBm and mostly negative, so the first level of a slot must be taken outright rather
  // than compared with the 0.0 it starts at.
  QVector<bool> filled(grid.frequencies.size(), false);
  const int count = std::min(grid.slotOfPoint.size(), levels.size());
  for (int i = 0; i < count; ++i) {
    const int slot = grid.slotOfPoint[i];
    if (!filled[slot] || levels[i] > merged[slot]) {
      merged[slot] = levels[i];
      filled[slot] = true;
    }
  }
  return merged;
}

QVector<double> levelsInProgress(const Grid &grid, const QVector<double> &levelsSoFar,
                                 const QVector<double> &previous, int *reachedSlots) {
  const int count = std::min(grid.slotOfPoint.size(), levelsSoFar.size());
  // The slot of the last arrived point bounds the new part. That slot may still be waiting for
  // points that share it.
  const int reached = count > 0 ? grid.slotOfPoint[count - 1] + 1 : 0;
  if (reachedSlots)
    *reachedSlots = reached;
  const QVector<double> merged = mergeLevels(grid, levelsSoFar.mid(0, count));
  // A previous trace of another size belongs to another grid, so the trace is cut at reached
  // instead.
  QVector<double> levels =
      previous.size() == grid.frequencies.size() ? previous : QVector<double>(merged.mid(0, reached));
  std::copy(merged.cbegin(), merged.cbegin() + reached, levels.begin());
  return levels;
}

}  // namespace SweepAxis
