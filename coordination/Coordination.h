#pragma once

// Intermodulation-aware frequency coordination: from a scan, a set of channels
// on the 25 kHz grid that are quiet in the scan and compatible with each other
// (far enough apart, and no third-order product, optionally no fifth-order
// product, lands near any channel).
//
// Everything inside works in whole kHz, so every rule's boundary is exact: a
// product exactly at a rule's distance is allowed, one kHz closer is not.
// Scan points are (x = frequency in MHz, y = level in dBm), as elsewhere.

#include <QPointF>
#include <QString>
#include <QVector>

#include <cstdint>

namespace Coordination {

constexpr int kGridKhz = 25;
constexpr double kDefaultThresholdDbm = -90.0;
// A candidate is judged by the scan points within this distance, or within
// half the scan's point spacing where that is larger.
constexpr int kMinQuietWindowKhz = 100;
constexpr int kDefaultSpacingKhz = 350;
// 2a - b (two transmitters, third order).
constexpr int kDefaultThirdOrderTwoKhz = 100;
// a + b - c (three different transmitters, third order).
constexpr int kDefaultThirdOrderThreeKhz = 50;
// 3a - 2b (two transmitters, fifth order; checked only when switched on).
constexpr int kDefaultFifthOrderKhz = 50;
// Work units (one product zone handled) the local search may spend after
// first-fit; counted, not timed, so the result never depends on the machine.
constexpr std::int64_t kDefaultSearchBudget = 40000000;
// Rounds of the local search that force one candidate in and repair around it.
constexpr int kDefaultPerturbations = 4000;
// The search's share of a sweep during a one-click scan: a few milliseconds at most.
constexpr std::int64_t kPerSweepSearchBudget = 500000;
constexpr int kPerSweepPerturbations = 60;
// Work units the exact search may spend (search nodes plus product zones
// handled, see PlanSolver.h): a few seconds at most, and its per-sweep share,
// a few milliseconds.
constexpr std::int64_t kDefaultExactSearchBudget = 60000000;
constexpr std::int64_t kPerSweepExactBudget = 50000;

struct Rules {
  double thresholdDbm = kDefaultThresholdDbm;
  int spacingKhz = kDefaultSpacingKhz;
  int thirdOrderTwoKhz = kDefaultThirdOrderTwoKhz;
  int thirdOrderThreeKhz = kDefaultThirdOrderThreeKhz;
  bool fifthOrder = false;
  int fifthOrderKhz = kDefaultFifthOrderKhz;
};

struct Request {
  QVector<QPointF> scan;  // any order; a repeated frequency counts with its highest level
  double startMhz = 0.0;
  double stopMhz = 0.0;
  int count = 0;
  Rules rules;
  std::int64_t searchBudget = kDefaultSearchBudget;
  int perturbations = kDefaultPerturbations;
  std::int64_t exactBudget = kDefaultExactSearchBudget;
  int timeLimitMs = 0;  // 0: none; otherwise the search stops by then with the best set found
};

struct Result {
  QVector<int> channelsKhz;    // ascending
  int firstFitCount = 0;       // what first-fit ascending found for the same request
  bool maximumProven = false;  // the count was reached, or no larger set exists
  bool stoppedEarly = false;   // the time limit cut the search short
  QString error;               // why nothing was searched (a grid too large for the scan)
};

// What checkSet found: ok, or the first rule broken, in words.
struct Verdict {
  bool ok = true;
  QString reason;
};

// MHz to whole kHz (nearest) and back as text with three decimals.
int toKhz(double mhz);
QString formatMhz(int khz);

// The 25 kHz grid inside [start, stop], ascending; empty when start > stop.
QVector<int> gridCandidatesKhz(double startMhz, double stopMhz);
// Its first and last frequency without building it; false when it is empty.
bool gridBoundsKhz(double startMhz, double stopMhz, int *firstKhz, int *lastKhz);

// The half-width of the window a candidate is judged by, in Hz.
std::int64_t quietWindowHz(const QVector<QPointF> &scan);
// Whether every scan point within the window of the frequency is at or below
// the threshold; false when no scan point lies within the window at all (a
// frequency nobody measured is not known to be quiet).
bool isQuiet(const QVector<QPointF> &scan, int khz, double thresholdDbm);
// The same for many ascending candidates at once (linear in both lists).
QVector<bool> quietMask(const QVector<QPointF> &scan, const QVector<int> &candidatesKhz, double thresholdDbm);
// Per frequency, the highest level within its window, or NaN without a point there.
QVector<double> windowLevelsDbm(const QVector<QPointF> &scan, const QVector<int> &khz);

// The verifier: whether the channels (any order) keep every rule. Exact and
// independent of the search; O(n^3 log n).
Verdict checkSet(const QVector<int> &channelsKhz, const Rules &rules);
bool isCompatible(const QVector<int> &channelsKhz, const Rules &rules);

// First-fit ascending: walk the quiet candidates upwards and take each that is
// compatible with those taken, until `count` are taken. The baseline.
QVector<int> firstFit(const Request &request);

// The request as a plan of one group (PlanSolver.h): a choice by quality,
// and while fewer than `count` fit, the local search from first-fit and, on
// few candidates, the exact search. Never fewer channels than first-fit;
// deterministic unless the time limit stops it.
Result coordinate(const Request &request);

// Per frequency, the distance (kHz, at most capKhz) to the nearest scan point
// above the threshold: the margin to strong signals.
QVector<int> clearancesKhz(const QVector<QPointF> &scan, const QVector<int> &khz, double thresholdDbm, int capKhz);

// Merges a sweep into a max-hold of earlier sweeps of the same points: the
// hold takes the sweep as it is when empty or when the frequencies differ.
void mergeMaxHold(QVector<QPointF> &hold, const QVector<QPointF> &sweep);

}  // namespace Coordination
