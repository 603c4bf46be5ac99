#pragma once

// The search phases behind solvePlan (PlanSolver.h), each on a PlanState.
// Internal to the coordination library.

#include "coordination/PlanState.h"

#include <chrono>
#include <cstdint>
#include <vector>

namespace Coordination {
namespace detail {

// A wall-clock limit that only ever stops a search early.
class Deadline {
public:
  explicit Deadline(int limitMs)
      : m_limited(limitMs > 0), m_end(std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs)) {}
  bool passed() const {
    if (!m_limited) return false;
    if (m_passed) return true;
    m_passed = std::chrono::steady_clock::now() >= m_end;
    return m_passed;
  }

private:
  bool m_limited;
  std::chrono::steady_clock::time_point m_end;
  mutable bool m_passed = false;
};

// What the quality of a channel depends on: per candidate its margin to the
// nearest strong scan point (capped), per group the spread cap.
struct QualityData {
  std::vector<int> clearanceKhz;
  std::vector<int> spreadCapKhz;
};

// First-fit ascending by frequency over every group (candidates of several
// groups at one frequency: the earlier group first), until every group is full.
void fillFirstFit(PlanState &state, const Deadline &deadline);

// (1,2)-swaps and perturbations from the state's set; never ends with fewer
// channels than it started with. Stops at the plan's total count, the work
// budget, the rounds or the deadline.
void localSearch(PlanState &state, int totalCount, std::int64_t budget, int perturbations, const Deadline &deadline);

// The quality of one channel beside the others of the set (see planQuality).
std::int64_t channelQuality(const PlanState &state, const QualityData &quality, int index);
std::int64_t setQuality(const PlanState &state, const QualityData &quality);

// Builds a set greedily, best quality first, until no candidate fits or every
// group is full. Starts from the state's (empty) set.
void fillByQuality(PlanState &state, const QualityData &quality, const Deadline &deadline);

// Swaps one channel for a free candidate of its group with better quality
// while that helps; the size never changes.
void improveQuality(PlanState &state, const QualityData &quality, std::int64_t budget, const Deadline &deadline);

// What an exact search found: the largest set (candidate indices), whether
// it is proved to be the largest there is (or reaches the plan's total count),
// and the work it spent (search nodes and PlanState work).
struct ExactOutcome {
  bool ran = false;  // false: too many candidates for the search that applies
  std::vector<int> channels;
  bool proven = false;
  std::int64_t work = 0;
};

// The exact search: the bitset search below for a plan of one group,
// otherwise a Russian-doll branch and bound on the state (ExactSearch.cpp)
// when the quiet candidates are at most kExactMaxCandidates.
ExactOutcome exactSearch(PlanState &state, int totalCount, std::int64_t budget, const Deadline &deadline);

// The bitset search for one group (GroupExactSearch.cpp) takes grids of at
// most this many positions between its lowest and highest usable candidate.
constexpr int kGroupExactMaxPositions = 1024;
// False (and nothing searched) when the plan has more than one group, the
// grid is wider, or the rules are outside what its conflict tables assume
// (an a + b - c guard above twice the spacing).
bool groupExactSearch(PlanState &state, int totalCount, std::int64_t budget, const Deadline &deadline,
                      ExactOutcome *outcome);

}  // namespace detail
}  // namespace Coordination
