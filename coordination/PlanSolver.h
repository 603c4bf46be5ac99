#pragma once

// Coordination of a whole plan (Plan.h) on a scan: per group, the channels
// and the backups. The search, in order:
//  1. a greedy choice by quality (margin to strong signals, spread over the
//     group's range), which is all it takes when the plan fits easily;
//  2. when that falls short: first-fit ascending (the baseline), the local
//     search of (1,2)-swaps and perturbations from it, and, when the quiet
//     candidates are few enough, an exact branch and bound (a Russian-doll
//     search, on bitsets for a plan of one group) that proves the largest
//     number of channels the rules allow;
//  3. among sets of the size found, swaps of one channel for a better one.
// Work is counted (deterministic); a wall-clock limit only stops a search
// early, and the result then says so.

#include "coordination/Coordination.h"
#include "coordination/Plan.h"

#include <QPointF>
#include <QString>
#include <QVector>

#include <cstdint>

namespace Coordination {

// The exact search runs when the plan's quiet candidates are at most this
// many (several groups), or at most kGroupExactMaxCandidates for a plan of one
// group (the single-band request among them); see docs/COORDINATION.md.
constexpr int kExactMaxCandidates = 200;
constexpr int kGroupExactMaxCandidates = 400;
// A channel's margin counts up to this distance from the nearest strong scan point.
constexpr int kClearanceCapKhz = 5000;
// The grids may hold at most this many frequencies inside the scan's span.
constexpr int kMaxCandidates = 4000000;

struct SolveOptions {
  // Work units (product zones handled): the local search, then the choice among equal sets.
  std::int64_t searchBudget = kDefaultSearchBudget;
  int perturbations = kDefaultPerturbations;
  // Work units of the exact search: search nodes plus product zones handled.
  std::int64_t exactBudget = kDefaultExactSearchBudget;
  int timeLimitMs = 0;  // 0: none; otherwise every phase stops by then with what it found
};

struct GroupResult {
  QVector<int> channelsKhz;  // ascending
  QVector<int> backupsKhz;   // quietest first
};

struct PlanResult {
  QVector<GroupResult> groups;  // in the plan's order
  int firstFitCount = 0;        // first-fit ascending over the whole plan
  int candidates = 0;           // quiet candidates outside the exclusions
  // Every group got its count, or the exact search proved no larger set exists.
  bool maximumProven = false;
  bool exactSearchRan = false;
  std::int64_t exactWork = 0;  // the exact search's work: search nodes and incremental-state work
  bool stoppedEarly = false;   // the time limit cut a search short
  QString error;               // why nothing could be searched (a grid too large for the scan)
  int channelCount() const;
};

PlanResult solvePlan(const Plan &plan, const QVector<QPointF> &scan, const SolveOptions &options = SolveOptions());

// The baseline alone: first-fit ascending over every group's candidates.
PlanResult firstFitPlan(const Plan &plan, const QVector<QPointF> &scan);

// The quality a coordinator would pick a set by (higher is better): per
// channel, the distance to the nearest scan point above the threshold (up to
// kClearanceCapKhz) plus the distance to the nearest other channel of its group
// (up to the group's width divided by its count). Used to choose among sets of
// the same size; exposed for tests and the report.
std::int64_t planQuality(const Plan &plan, const QVector<QPointF> &scan, const PlanResult &result);

}  // namespace Coordination
