/*
 * Two search phases over a PlanState. fillFirstFit adds free candidates in ascending frequency.
 * localSearch runs a LocalSearch that grows that set by (1,2)-swaps and randomly chosen
 * perturbations. Every change goes through the state's add and remove, so the state holds the
 * current set and its blocking, and the search keeps only a copy of the best member list to roll
 * back to.
 */
#include "coordination/PlanSearch.h"

#include <algorithm>
#include <cstdlib>

namespace Coordination {
namespace detail {

namespace {

using i64 = std::int64_t;

// The perturbation frees a candidate by taking out at most this many channels nearest to it.
constexpr int kMaxForcedRemovals = 4;
// A fixed seed, so the perturbation targets, and with them the result, repeat from run to run.
constexpr std::uint64_t kSearchSeed = 0x9E3779B97F4A7C15ULL;

// A small deterministic generator (splitmix64), the same on every platform.
class Random {
public:
  explicit Random(std::uint64_t seed) : m_state(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // The bound must be positive; run calls this only after it has checked that the quiet list is
  // not empty.
  int below(int bound) { return int(next() % std::uint64_t(bound)); }

private:
  std::uint64_t m_state;
};

// Adds, in the given order, every listed candidate that is still free.
std::vector<int> fillFrom(PlanState &state, const std::vector<int> &order, int count) {
  std::vector<int> added;
  for (int index : order) {
    if (state.size() >= count) break;
    if (state.isFree(index)) {
      state.add(index);
      added.push_back(index);
    }
  }
  return added;
}

// unique drops only adjacent repeats, so the sort has to come first; it also gives the ascending
// order that swapPasses tries first.
void sortUnique(std::vector<int> &list) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

class LocalSearch {
public:
  LocalSearch(PlanState &state, int count, i64 budget, int perturbations, const Deadline &deadline)
      : m_state(state), m_count(count), m_budget(budget), m_perturbations(perturbations), m_deadline(deadline) {}

  // Quiet candidates are the perturbation targets; with none, nothing can be forced in. After each
  // perturbation and swap pass, a larger set becomes the best and a smaller one is rolled back to
  // the best. An equal one is kept, so the next round starts from a different set of the same
  // size.
  void run() {
    std::vector<int> best = m_state.members();
    Random random(kSearchSeed);
    std::vector<int> quiet;
    for (int i = 0; i < m_state.candidateCount(); ++i) {
      if (m_state.quiet(i)) quiet.push_back(i);
    }
    if (quiet.empty()) return;
    swapPasses();
    if (m_state.size() > int(best.size())) best = m_state.members();
    for (int round = 0; round < m_perturbations && !done(); ++round) {
      perturb(quiet[size_t(random.below(int(quiet.size())))]);
      swapPasses();
      if (m_state.size() > int(best.size())) {
        best = m_state.members();
      } else if (m_state.size() < int(best.size())) {
        m_state.restore(best);
      }
    }
    if (m_state.size() < int(best.size())) m_state.restore(best);
  }

private:
  // m_budget is absolute (the work at the start plus the budget), so it is compared with the
  // state's running work counter directly.
  bool done() const { return m_state.size() >= m_count || m_state.work() >= m_budget || m_deadline.passed(); }

  // (1,2)-swaps until none helps: take one channel out, and keep the change
  // when two or more of the candidates it freed fit in its place.
  void swapPasses() {
    bool improved = true;
    while (improved && !done()) {
      improved = false;
      // The loop walks a sorted snapshot because swaps change m_members. A snapshot entry that an
      // earlier swap in this pass already took out fails the isMember check and is skipped.
      std::vector<int> members = m_state.members();
      std::sort(members.begin(), members.end());
      for (int removed : members) {
        if (done()) return;
        if (!m_state.isMember(removed)) continue;
        std::vector<int> freed;
        m_state.remove(removed, &freed);
        freed.erase(std::remove(freed.begin(), freed.end(), removed), freed.end());
        sortUnique(freed);
        // Ascending, then descending order, because first-fit order decides which candidates fit
        // together. A success means one channel out and at least two in. When both orders fail,
        // tryFill has undone its additions, so adding removed back restores the prior set.
        if (tryFill(freed)) {
          improved = true;
          continue;
        }
        std::reverse(freed.begin(), freed.end());
        if (tryFill(freed)) {
          improved = true;
          continue;
        }
        m_state.add(removed);
      }
    }
  }

  bool tryFill(const std::vector<int> &order) {
    const std::vector<int> added = fillFrom(m_state, order, m_count);
    // Fewer than two additions would be no gain, so the zero or one added are taken out again.
    if (added.size() >= 2) return true;
    for (int index : added) m_state.remove(index, nullptr);
    return false;
  }

  // Forces a blocked quiet candidate in by taking out the channels nearest to
  // it (at most kMaxForcedRemovals), then fills what that freed.
  void perturb(int target) {
    if (m_state.isMember(target)) return;
    std::vector<int> freed;
    std::vector<int> taken;
    std::vector<int> byDistance = m_state.members();
    const int targetKhz = m_state.khz(target);
    // Nearest by frequency first, with ties broken by index so that the order is fixed.
    std::sort(byDistance.begin(), byDistance.end(), [&](int a, int b) {
      const int da = std::abs(m_state.khz(a) - targetKhz);
      const int db = std::abs(m_state.khz(b) - targetKhz);
      return da < db || (da == db && a < b);
    });
    for (int member : byDistance) {
      if (!m_state.isBlocked(target) || int(taken.size()) >= kMaxForcedRemovals) break;
      m_state.remove(member, &freed);
      taken.push_back(member);
    }
    if (m_state.isBlocked(target)) {
      for (int member : taken) m_state.add(member);
      return;
    }
    // The set can end smaller than before, for example four out and only the target and one freed
    // candidate in; run then rolls back to the best.
    m_state.add(target);
    sortUnique(freed);
    fillFrom(m_state, freed, m_count);
  }

  PlanState &m_state;
  const int m_count;
  const i64 m_budget;
  const int m_perturbations;
  const Deadline &m_deadline;
};

}  // namespace

void fillFirstFit(PlanState &state, const Deadline &deadline) {
  std::vector<int> order(size_t(state.candidateCount()));
  for (int i = 0; i < state.candidateCount(); ++i) order[size_t(i)] = i;
  // With one group the indices already ascend in frequency. With several groups, the stable sort
  // keeps the earlier group first at equal frequencies, since each group occupies the next range
  // of indices.
  if (state.groupCount() > 1) {
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return state.khz(a) < state.khz(b); });
  }
  for (int index : order) {
    if (deadline.passed()) return;
    if (state.isFree(index)) state.add(index);
  }
}

void localSearch(PlanState &state, int totalCount, std::int64_t budget, int perturbations, const Deadline &deadline) {
  // An empty or already full set leaves nothing to do. The budget becomes an absolute work limit
  // counted from the current counter.
  if (state.size() == 0 || state.size() >= totalCount) return;
  LocalSearch(state, totalCount, state.work() + budget, perturbations, deadline).run();
}

}  // namespace detail
}  // namespace Coordination
