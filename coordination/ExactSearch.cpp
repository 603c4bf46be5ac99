// The exact search for plans of several groups (one group goes to the bitset
// search of GroupExactSearch.cpp): a Russian-doll branch and bound. Candidates are ordered by
// frequency; best[k] is the largest compatible set among candidates k..n-1
// alone, computed from the last candidate down. Any subset of a compatible set
// is compatible, so a branch that has taken `size` channels and may still use
// only candidates from j on can reach at most size + best[j]; and best[k] is
// at most best[k + 1] + 1, so each step only asks whether a set one larger
// exists that starts with candidate k. The group counts cap every set, so the
// bounds hold for them too.

#include "coordination/PlanSearch.h"
#include "coordination/PlanSolver.h"

#include <algorithm>

namespace Coordination {
namespace detail {

namespace {

using i64 = std::int64_t;

constexpr int kCheckEveryNodes = 64;

class RussianDoll {
public:
  RussianDoll(PlanState &state, int totalCount, i64 budget, const Deadline &deadline)
      : m_state(state), m_total(totalCount), m_stopAt(state.work() + budget), m_deadline(deadline) {
    for (int i = 0; i < state.candidateCount(); ++i) {
      if (state.quiet(i)) m_order.push_back(i);
    }
    std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) { return state.khz(a) < state.khz(b); });
    m_best.assign(m_order.size() + 1, 0);
  }

  std::vector<int> run(bool *proven, i64 *work) {
    const i64 startWork = m_state.work();
    m_state.clear();
    const int n = int(m_order.size());
    for (int k = n - 1; k >= 0 && !m_stopped; --k) {
      m_best[size_t(k)] = m_best[size_t(k) + 1];
      if (m_best[size_t(k)] >= m_total) break;
      if (!m_state.isFree(m_order[size_t(k)])) continue;
      m_state.add(m_order[size_t(k)]);
      if (search(k + 1, m_best[size_t(k) + 1] + 1)) {
        m_best[size_t(k)] = m_best[size_t(k) + 1] + 1;
        m_found = m_state.members();
      }
      m_state.clear();
    }
    // Reaching the plan's count ends the search as surely as finishing it.
    *proven = !m_stopped || int(m_found.size()) >= m_total;
    *work = m_state.work() - startWork;
    return m_found;
  }

private:
  bool search(int from, int target) {
    if (m_state.size() >= target) return true;
    const int n = int(m_order.size());
    int free = 0;
    for (int j = from; j < n; ++j) free += m_state.isFree(m_order[size_t(j)]) ? 1 : 0;
    if (m_state.size() + free < target) return false;
    for (int j = from; j < n; ++j) {
      if (m_state.size() + m_best[size_t(j)] < target) return false;
      if (++m_nodes % kCheckEveryNodes == 0 && (m_state.work() >= m_stopAt || m_deadline.passed())) m_stopped = true;
      if (m_stopped) return false;
      const int candidate = m_order[size_t(j)];
      if (!m_state.isFree(candidate)) continue;
      m_state.add(candidate);
      if (search(j + 1, target)) return true;
      m_state.remove(candidate, nullptr);
    }
    return false;
  }

  PlanState &m_state;
  const int m_total;
  const i64 m_stopAt;
  const Deadline &m_deadline;
  std::vector<int> m_order;
  std::vector<int> m_best;
  std::vector<int> m_found;
  i64 m_nodes = 0;
  bool m_stopped = false;
};

}  // namespace

ExactOutcome exactSearch(PlanState &state, int totalCount, std::int64_t budget, const Deadline &deadline) {
  ExactOutcome outcome;
  if (groupExactSearch(state, totalCount, budget, deadline, &outcome)) return outcome;
  int quiet = 0;
  for (int i = 0; i < state.candidateCount(); ++i) quiet += state.quiet(i) ? 1 : 0;
  if (quiet > kExactMaxCandidates) return outcome;
  outcome.ran = true;
  outcome.channels = RussianDoll(state, totalCount, budget, deadline).run(&outcome.proven, &outcome.work);
  return outcome;
}

}  // namespace detail
}  // namespace Coordination
