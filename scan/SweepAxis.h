#pragma once

// Where the points of a sweep lie on the frequency axis. The analyser returns
// levels only; their frequencies follow from the requested range and the
// number of points, placed on the 25 kHz channel grid.
//
// The rule: the analyser measures point i of "scanraw start stop n" at
// start + i * floor((stop - start) / n) Hz (its firmware steps in whole hertz,
// so the last point lies one step below the stop), and the point is shown at
// the grid frequency nearest to where it was measured; a point on the grid
// stays where it is. The first frequency is the
// start itself when the start lies between grid lines and its nearest grid
// line is below it; nothing lies below the start or above the stop, which is
// pinned to the last grid line at or below it. When the points are denser
// than the grid (1000 points over less than 24.975 MHz), several points share
// one grid frequency and the sweep shows the strongest of them there, so the
// trace stays true to the range and never hides a signal.

#include <QVector>
#include <QtGlobal>

namespace SweepAxis {

constexpr double kGridStepMhz = 0.025;
constexpr qint64 kGridStepHz = 25000;

// Points per sweep: the setting's default and limits. A fine sweep asks the
// analyser for up to 20000 points (450-950 MHz at 20000 points is exactly the
// 25 kHz grid, 450.000 ... 949.975 MHz).
constexpr int kDefaultSweepPoints = 1000;
constexpr int kMinSweepPoints = 100;
constexpr int kMaxSweepPoints = 20000;

// The points to ask for over [startHz, stopHz] with this setting: the setting
// itself up to the default; above it, never more than one point per 25 kHz of
// the range (but never fewer than the default).
int pointsForRange(int setting, qint64 startHz, qint64 stopHz);

// A frequency in MHz as whole hertz, rounded to the nearest hertz.
qint64 mhzToHz(double mhz);

// The spacing of the points the analyser measures, floor((stop - start) / n)
// hertz; 0 for no points or a stop not above the start.
qint64 pointStepHz(qint64 startHz, qint64 stopHz, int pointCount);

// Where the analyser measured point `index`: start + index * pointStepHz.
qint64 measuredFrequencyHz(qint64 startHz, qint64 stopHz, int pointCount, int index);

struct Grid {
  // Strictly ascending frequencies in MHz with three decimals.
  QVector<double> frequencies;
  // For every point of the sweep, the index of its frequency.
  QVector<int> slotOfPoint;
};

// The grid of a sweep of pointCount points over [startMhz, stopMhz]. With no
// points it is empty; with one point, or a stop not above the start, every
// point lies at the start.
Grid sweepGrid(double startMhz, double stopMhz, int pointCount);

// The frequencies alone.
QVector<double> xValues(double startMhz, double stopMhz, int pointCount);

// The step between the measured points in MHz (pointStepHz of the range);
// 0 for fewer than two points.
double theoreticalStep(double startMhz, double stopMhz, int pointCount);

// One level per grid frequency: the highest of the points at it. `levels`
// holds one level per point of the grid's sweep (a frequency none of the given
// levels reaches reads 0).
QVector<double> mergeLevels(const Grid &grid, const QVector<double> &levels);

// The trace of a sweep still being measured, on its grid: the levels of the
// points that have arrived (merged as mergeLevels does) at the frequencies
// they reach, then the previous sweep's levels when it lies on the same grid
// (one level per grid frequency); otherwise the trace ends where the points
// do. *reachedSlots tells how many grid frequencies the new points reach.
QVector<double> levelsInProgress(const Grid &grid, const QVector<double> &levelsSoFar,
                                 const QVector<double> &previous, int *reachedSlots = nullptr);

}  // namespace SweepAxis
