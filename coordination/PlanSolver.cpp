/*
 * Turns a plan and a scan into a Problem: per-group grids clipped to the scan's span, a flat
 * eligibility mask, clearances and spread caps for quality, and the fixed transmitters. solvePlan
 * loads one PlanState with it and runs the phases in turn, keeping the best member list it has
 * seen. It restores that list into the state before collect turns it into per-group frequencies
 * and backups. firstFitPlan and planQuality build the same Problem for the baseline and for
 * scoring a given result.
 */
#include "coordination/PlanSolver.h"

#include "coordination/PlanSearch.h"

#include <algorithm>
#include <cmath>

namespace Coordination {

namespace {

using detail::Deadline;
using detail::GridGroup;
using detail::PlanState;
using detail::QualityData;
using detail::Transmitter;
using i64 = std::int64_t;

// eligible, quality.clearanceKhz and the PlanState's candidate indices share one flat order: group
// 0's grid, then group 1's, and so on. quietCount counts the eligible entries.
struct Problem {
  std::vector<GridGroup> groups;
  std::vector<char> eligible;
  std::vector<Transmitter> fixed;
  QualityData quality;
  int quietCount = 0;
  QString error;
};

// Rounds toward negative infinity, unlike C++ division: floorDiv(-7, 2) is -4, not -3. A ceiling
// is written -floorDiv(-a, b).
i64 floorDiv(i64 a, i64 b) {
  i64 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Each group's grid inside its band and inside the scan's span (a frequency
// with no scan point within its window is never quiet, so nothing beyond the
// span is a candidate; this keeps a huge band on a small scan cheap).
Problem problemOf(const Plan &plan, const QVector<QPointF> &scan) {
  Problem problem;
  double lowMhz = 0.0, highMhz = -1.0;
  for (const QPointF &p : scan) {
    if (!std::isfinite(p.x()) || std::isnan(p.y())) continue;
    // highMhz below lowMhz means no usable scan point has been seen yet, so the first one sets
    // both ends.
    if (highMhz < lowMhz) {
      lowMhz = highMhz = p.x();
    } else {
      lowMhz = std::min(lowMhz, p.x());
      highMhz = std::max(highMhz, p.x());
    }
  }
  // The span widens by the quiet window on each side; the +1 covers the part lost when Hz is
  // truncated to kHz.
  const i64 windowKhz = quietWindowHz(scan) / 1000 + 1;
  const i64 spanLow = i64(std::floor(lowMhz * 1000.0)) - windowKhz;
  const i64 spanHigh = i64(std::ceil(highMhz * 1000.0)) + windowKhz;
  i64 total = 0;
  for (const Group &group : plan.groups) {
    GridGroup grid;
    grid.stepKhz = std::max(1, group.stepKhz);
    grid.count = group.count;
    grid.rules = group.rules;
    const i64 lastIndex = floorDiv(i64(group.stopKhz) - group.startKhz, grid.stepKhz);
    i64 from = 0, to = lastIndex;
    if (highMhz < lowMhz) {
      to = -1;
    } else {
      // Ceiling division gives the first grid index at or above spanLow. For example, start
      // 100000, step 25 and spanLow 100060 give ceil(60/25) = 3, so firstKhz is 100075.
      from = std::max<i64>(0, -floorDiv(-(spanLow - group.startKhz), grid.stepKhz));
      to = std::min<i64>(lastIndex, floorDiv(spanHigh - group.startKhz, grid.stepKhz));
    }
    grid.firstKhz = int(group.startKhz + from * grid.stepKhz);
    // The cap of kMaxCandidates + 1 keeps a huge grid inside an int and still trips the total
    // check below.
    grid.size = int(std::max<i64>(0, std::min<i64>(to - from + 1, i64(kMaxCandidates) + 1)));
    total += grid.size;
    if (total > kMaxCandidates) {
      problem.error = QStringLiteral(
                          "the groups' grids hold more than %1 frequencies inside the scan; narrow the "
                          "bands or widen the steps")
                          .arg(kMaxCandidates);
      return problem;
    }
    problem.groups.push_back(grid);
  }
  for (const GridGroup &grid : problem.groups) {
    QVector<int> khz(grid.size);
    for (int i = 0; i < grid.size; ++i) khz[i] = grid.firstKhz + i * grid.stepKhz;
    const QVector<bool> quiet = quietMask(scan, khz, plan.thresholdDbm);
    const size_t base = problem.eligible.size();
    for (bool q : quiet) problem.eligible.push_back(q ? 1 : 0);
    for (const KhzRange &range : plan.exclude) {
      // Both ends of an exclusion are inclusive: from the lowest grid index at or above startKhz
      // to the highest at or below stopKhz, clipped to the grid.
      const i64 first = std::max<i64>(0, -floorDiv(-(i64(range.startKhz) - grid.firstKhz), grid.stepKhz));
      const i64 last = std::min<i64>(grid.size - 1, floorDiv(i64(range.stopKhz) - grid.firstKhz, grid.stepKhz));
      for (i64 i = first; i <= last; ++i) problem.eligible[base + size_t(i)] = 0;
    }
    const QVector<int> clearances = clearancesKhz(scan, khz, plan.thresholdDbm, kClearanceCapKhz);
    problem.quality.clearanceKhz.insert(problem.quality.clearanceKhz.end(), clearances.begin(), clearances.end());
  }
  for (size_t g = 0; g < problem.groups.size(); ++g) {
    const Group &group = plan.groups[int(g)];
    const i64 width = i64(group.stopKhz) - group.startKhz;
    // The spread cap is width over count, but never below one step: width 10000 and count 4 give
    // 2500, while with a step of 3000 they give 3000. plan.groups and problem.groups pair by
    // position, since the grids were pushed in plan order.
    problem.quality.spreadCapKhz.push_back(int(std::max<i64>(group.stepKhz, width / std::max(1, group.count))));
  }
  for (char e : problem.eligible) problem.quietCount += e;
  for (int khz : plan.fixedKhz) problem.fixed.push_back(Transmitter{khz, fixedRules()});
  return problem;
}

// The state's set and backups as a result, per group.
void collect(const Plan &plan, const QVector<QPointF> &scan, const PlanState &state, bool withBackups,
             PlanResult *result) {
  result->groups = QVector<GroupResult>(plan.groups.size());
  for (int member : state.members()) result->groups[state.groupOf(member)].channelsKhz.append(state.khz(member));
  for (int g = 0; g < plan.groups.size(); ++g) {
    GroupResult &group = result->groups[g];
    std::sort(group.channelsKhz.begin(), group.channelsKhz.end());
    if (!withBackups || plan.groups[g].backups <= 0) continue;
    // A backup keeps every rule beside the whole set, as if it were added alone.
    QVector<int> spare;
    const GridGroup &grid = state.grid(g);
    // Spare candidates are quiet candidates of this group that are neither members nor forbidden
    // beside the current set.
    for (int i = grid.offset; i < grid.offset + grid.size; ++i) {
      if (state.quiet(i) && !state.isMember(i) && !state.isForbidden(i)) spare.append(state.khz(i));
    }
    const QVector<double> levels = windowLevelsDbm(scan, spare);
    const QVector<int> clearances = clearancesKhz(scan, spare, plan.thresholdDbm, kClearanceCapKhz);
    QVector<int> order(spare.size());
    for (int i = 0; i < order.size(); ++i) order[i] = i;
    // The lowest window level comes first, then the widest clearance. The stable sort keeps
    // ascending frequency among full ties.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      if (levels[a] != levels[b]) return levels[a] < levels[b];
      return clearances[a] > clearances[b];
    });
    for (int i = 0; i < order.size() && group.backupsKhz.size() < plan.groups[g].backups; ++i)
      group.backupsKhz.append(spare[order[i]]);
  }
}

// The restore is a side effect: the state is left on set, so a caller that needs another set must
// restore it.
std::int64_t qualityOf(PlanState &state, const QualityData &quality, const std::vector<int> &set) {
  state.restore(set);
  return detail::setQuality(state, quality);
}

}  // namespace

int PlanResult::channelCount() const {
  int total = 0;
  for (const GroupResult &group : groups) total += group.channelsKhz.size();
  return total;
}

PlanResult solvePlan(const Plan &plan, const QVector<QPointF> &scan, const SolveOptions &options) {
  PlanResult result;
  const Deadline deadline(options.timeLimitMs);
  Problem problem = problemOf(plan, scan);
  if (!problem.error.isEmpty()) {
    result.error = problem.error;
    result.groups = QVector<GroupResult>(plan.groups.size());
    return result;
  }
  result.candidates = problem.quietCount;
  const QualityData quality = std::move(problem.quality);
  PlanState state(std::move(problem.groups), std::move(problem.eligible), problem.fixed);
  const int total = plan.totalCount();

  detail::fillByQuality(state, quality, deadline);
  std::vector<int> best = state.members();
  // fillFirstFit only adds, so the greedy set is cleared first to make first-fit start from empty.
  state.clear();
  detail::fillFirstFit(state, deadline);
  result.firstFitCount = state.size();
  // When the greedy set already reaches the total, the other phases are skipped and the greedy set
  // is restored as it is.
  if (int(best.size()) < total) {
    // The local search starts from first-fit, as it always has: never fewer channels than first-fit.
    detail::localSearch(state, total, options.searchBudget, options.perturbations, deadline);
    if (state.size() > int(best.size())) best = state.members();
    const int exactLimit = plan.groups.size() == 1 ? kGroupExactMaxCandidates : kExactMaxCandidates;
    // The exact search runs only while the best set is short, the quiet candidates are within the
    // limit for one group or several, and time remains.
    if (int(best.size()) < total && problem.quietCount <= exactLimit && !deadline.passed()) {
      const detail::ExactOutcome exact = detail::exactSearch(state, total, options.exactBudget, deadline);
      result.exactSearchRan = exact.ran;
      result.exactWork = exact.work;
      // Among sets of the same size the better quality wins.
      if (exact.channels.size() > best.size() ||
          (exact.channels.size() == best.size() &&
           qualityOf(state, quality, exact.channels) > qualityOf(state, quality, best)))
        best = exact.channels;
      result.maximumProven = exact.proven;
    }
    state.restore(best);
    detail::improveQuality(state, quality, options.searchBudget, deadline);
  } else {
    state.restore(best);
  }
  // A set that reaches the total is the largest possible, whatever the exact search reported.
  if (state.size() >= total) result.maximumProven = true;
  result.stoppedEarly = deadline.passed();
  collect(plan, scan, state, true, &result);
  return result;
}

PlanResult firstFitPlan(const Plan &plan, const QVector<QPointF> &scan) {
  PlanResult result;
  Problem problem = problemOf(plan, scan);
  // The groups are sized before the error check, so even an error result has one entry per plan
  // group.
  result.groups = QVector<GroupResult>(plan.groups.size());
  if (!problem.error.isEmpty()) {
    result.error = problem.error;
    return result;
  }
  result.candidates = problem.quietCount;
  PlanState state(std::move(problem.groups), std::move(problem.eligible), problem.fixed);
  // Deadline(0) has no limit, so first-fit always runs to the end.
  detail::fillFirstFit(state, Deadline(0));
  result.firstFitCount = state.size();
  result.maximumProven = state.size() >= plan.totalCount();
  collect(plan, scan, state, false, &result);
  return result;
}

std::int64_t planQuality(const Plan &plan, const QVector<QPointF> &scan, const PlanResult &result) {
  Problem problem = problemOf(plan, scan);
  // Zero is returned when the plan's grids are too large or the result's group count differs from
  // the plan's.
  if (!problem.error.isEmpty() || result.groups.size() != plan.groups.size()) return 0;
  const QualityData quality = std::move(problem.quality);
  // Every candidate is marked eligible and no fixed transmitters are given, so the result's
  // channels are scored where they stand.
  std::vector<char> all(problem.eligible.size(), 1);
  PlanState state(std::move(problem.groups), std::move(all), {});
  for (int g = 0; g < plan.groups.size(); ++g) {
    const GridGroup &grid = state.grid(g);
    for (int khz : result.groups[g].channelsKhz) {
      const i64 i = (i64(khz) - grid.firstKhz) / grid.stepKhz;
      if (i >= 0 && i < grid.size) state.add(grid.offset + int(i));
    }
  }
  return detail::setQuality(state, quality);
}

}  // namespace Coordination
