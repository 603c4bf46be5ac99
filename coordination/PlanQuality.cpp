/*
 * Scores the chosen channels of a plan and improves them. A channel's score is its clearance from
 * QualityData plus its distance to the nearest other channel of the same group, and that distance
 * is capped per group. fillByQuality adds channels greedily, each time taking the free position
 * with the highest score. improveQuality then moves each channel, in ascending frequency, to the
 * best free position of its grid. All of them read and change the shared PlanState and stop at the
 * deadline. improveQuality also stops at its work budget.
 */
#include "coordination/PlanSearch.h"

#include <algorithm>
#include <limits>

namespace Coordination {
namespace detail {

namespace {

using i64 = std::int64_t;

constexpr int kQualityPasses = 4;

// Distance from khz to the nearest of the sorted values, or `cap` when nearer none.
int nearestCapped(const std::vector<int> &sorted, int khz, int cap) {
  // Only the neighbour at or above khz and the one just below can be nearest. For sorted {100,
  // 400}, khz 250 and cap 500, both distances are 150, so the result is 150. With an empty list
  // the result is the cap.
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), khz);
  i64 best = cap;
  // The subtraction is done in 64 bits so that distant values cannot overflow an int.
  if (it != sorted.end()) best = std::min<i64>(best, i64(*it) - khz);
  if (it != sorted.begin()) best = std::min<i64>(best, i64(khz) - *(it - 1));
  return int(best);
}

// The set's channels of one group, ascending, without `except`.
std::vector<int> groupChannels(const PlanState &state, int group, int except) {
  std::vector<int> khz;
  for (int member : state.members()) {
    if (member != except && state.groupOf(member) == group) khz.push_back(state.khz(member));
  }
  std::sort(khz.begin(), khz.end());
  return khz;
}

i64 scoreBeside(const PlanState &state, const QualityData &quality, const std::vector<int> &others, int index) {
  const int group = state.groupOf(index);
  return i64(quality.clearanceKhz[size_t(index)]) +
         nearestCapped(others, state.khz(index), quality.spreadCapKhz[size_t(group)]);
}

}  // namespace

std::int64_t channelQuality(const PlanState &state, const QualityData &quality, int index) {
  return scoreBeside(state, quality, groupChannels(state, state.groupOf(index), index), index);
}

std::int64_t setQuality(const PlanState &state, const QualityData &quality) {
  i64 total = 0;
  for (int member : state.members()) total += channelQuality(state, quality, member);
  return total;
}

void fillByQuality(PlanState &state, const QualityData &quality, const Deadline &deadline) {
  std::vector<std::vector<int>> chosen(size_t(state.groupCount()));
  // Passing -1 as the exclusion keeps every channel, since no member index is -1.
  for (int g = 0; g < state.groupCount(); ++g) chosen[size_t(g)] = groupChannels(state, g, -1);
  while (!deadline.passed()) {
    int best = -1;
    i64 bestScore = -1;
    for (int g = 0; g < state.groupCount(); ++g) {
      if (state.groupFull(g)) continue;
      const GridGroup &grid = state.grid(g);
      for (int i = grid.offset; i < grid.offset + grid.size; ++i) {
        if (!state.isFree(i)) continue;
        const i64 score = scoreBeside(state, quality, chosen[size_t(g)], i);
        // The strict comparison keeps the lowest index among equal scores.
        if (score > bestScore) {
          bestScore = score;
          best = i;
        }
      }
    }
    if (best < 0) return;
    state.add(best);
    std::vector<int> &list = chosen[size_t(state.groupOf(best))];
    // Inserts at the sorted place, because nearestCapped relies on the list staying ascending.
    list.insert(std::upper_bound(list.begin(), list.end(), state.khz(best)), state.khz(best));
  }
}

void improveQuality(PlanState &state, const QualityData &quality, std::int64_t budget, const Deadline &deadline) {
  const i64 stopAt = state.work() + budget;
  for (int pass = 0; pass < kQualityPasses; ++pass) {
    bool improved = false;
    // A snapshot taken at the start of the pass, sorted by frequency. Channels moved during the
    // pass are visited at their old place in this order.
    std::vector<int> members = state.members();
    std::sort(members.begin(), members.end(), [&](int a, int b) { return state.khz(a) < state.khz(b); });
    for (int channel : members) {
      if (state.work() >= stopAt || deadline.passed()) return;
      const int group = state.groupOf(channel);
      const std::vector<int> others = groupChannels(state, group, channel);
      // Removing the channel frees its own position and stops it from blocking itself. Its current
      // score becomes the baseline, so a channel moves only when another position scores strictly
      // higher.
      state.remove(channel, nullptr);
      int best = channel;
      i64 bestScore = scoreBeside(state, quality, others, channel);
      const GridGroup &grid = state.grid(group);
      for (int i = grid.offset; i < grid.offset + grid.size; ++i) {
        if (i == channel || !state.isFree(i)) continue;
        const i64 score = scoreBeside(state, quality, others, i);
        if (score > bestScore) {
          bestScore = score;
          best = i;
        }
      }
      // Adds back either the old position or the better one, so the set never loses a channel.
      state.add(best);
      improved = improved || best != channel;
    }
    if (!improved) return;
  }
}

}  // namespace detail
}  // namespace Coordination
