#pragma once

// The search state behind every coordination search (first-fit, local search,
// exact search, the choice among equal sets): a compatible set of channels
// drawn from the candidates of every group and, per candidate, how many
// (rule, transmitters) combinations forbid it given the set and the fixed
// frequencies. Adding or removing a channel visits exactly the combinations
// it takes part in (its pairs and triples with the other transmitters, in
// every place of every rule, the candidate in one or more places), so a count
// drops back to zero exactly when the candidate becomes allowed again.
// Internal to the coordination library.

#include "coordination/Plan.h"

#include <cstdint>
#include <vector>

namespace Coordination {
namespace detail {

// One group's tuning grid: candidate `offset + i` is first + i * step.
struct GridGroup {
  int firstKhz = 0;
  int stepKhz = 25;
  int size = 0;
  int offset = 0;
  int count = 0;
  GroupRules rules;
};

struct Transmitter {
  std::int64_t khz = 0;
  GroupRules rules;
};

// One way the candidate x and the transmitter m being added or removed fill
// the places of a rule's linear form; the remaining places (at most two) take
// other transmitters. A violation is |kx x + km m + sum(s) | < limit, the
// limit being the guard of the channel hit (the victim) or, for spacing, the
// larger spacing of the pair.
enum class Form : char { Spacing, Im2, Im3, Fifth };
enum class Victim : char { None, X, M, S0, S1 };
struct Assignment {
  Form form;
  Victim victim;
  int kx;
  int km;
  int sCount;
  int sCoefficient[2];
  bool sTransmitter[2];
};

class PlanState {
public:
  // `eligible`: per candidate, whether it may be taken at all (on the band,
  // outside every exclusion, quiet). The fixed frequencies join at once.
  PlanState(std::vector<GridGroup> groups, std::vector<char> eligible, const std::vector<Transmitter> &fixed);

  int size() const { return int(m_members.size()); }
  int candidateCount() const { return int(m_group.size()); }
  int groupCount() const { return int(m_groups.size()); }
  const GridGroup &grid(int group) const { return m_groups[size_t(group)]; }
  int groupOf(int index) const { return m_group[size_t(index)]; }
  int khz(int index) const {
    const GridGroup &g = m_groups[size_t(m_group[size_t(index)])];
    return g.firstKhz + (index - g.offset) * g.stepKhz;
  }
  bool isMember(int index) const { return m_member[size_t(index)] != 0; }
  bool quiet(int index) const { return m_eligible[size_t(index)] != 0; }
  int taken(int group) const { return m_taken[size_t(group)]; }
  bool groupFull(int group) const { return m_taken[size_t(group)] >= m_groups[size_t(group)].count; }
  // Whether the rules forbid the candidate beside the set (its group's count aside).
  bool isForbidden(int index) const {
    return m_global[size_t(m_group[size_t(index)])] != 0 || m_blocked[size_t(index)] != 0;
  }
  // The candidate could join the set: eligible, not in it, nothing forbids it, its group has room.
  bool isFree(int index) const {
    return m_eligible[size_t(index)] && !m_member[size_t(index)] && !isForbidden(index) &&
           !groupFull(m_group[size_t(index)]);
  }
  bool isBlocked(int index) const { return isForbidden(index) || groupFull(m_group[size_t(index)]); }
  std::int64_t work() const { return m_work; }
  const std::vector<int> &members() const { return m_members; }

  void add(int index);
  // Candidates whose last obstacle was this channel are appended to freed.
  void remove(int index, std::vector<int> *freed);
  void clear();
  // Back to a known set: out with what it lacks, then in with the rest.
  void restore(const std::vector<int> &target);

private:
  void apply(const Transmitter &m, int sign, std::vector<int> *freed);
  void mark(const Assignment &a, std::int64_t r, const GroupRules &m, const GroupRules *s0, const GroupRules *s1,
            int sign, std::vector<int> *freed);

  std::vector<GridGroup> m_groups;
  std::vector<int> m_group;
  std::vector<char> m_eligible;
  std::vector<Assignment> m_assignments;
  std::vector<Transmitter> m_fixed;
  std::vector<int> m_blocked;
  std::vector<char> m_member;
  std::vector<int> m_members;
  std::vector<int> m_global;
  std::vector<int> m_taken;
  std::int64_t m_work = 0;
  std::vector<std::int64_t> m_othersKhz;
  std::vector<const GroupRules *> m_othersRules;
};

}  // namespace detail
}  // namespace Coordination
