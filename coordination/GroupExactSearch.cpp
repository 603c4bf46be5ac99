// The exact search for a plan of one group (the single-band request among
// them; fixed frequencies and exclusions allowed): a Russian-doll branch and
// bound over the group's usable candidates in frequency order, on bitsets of
// grid positions.
//
// The rules make a conflict hypergraph. Channels are added in ascending
// order, so when channel v joins a set S (all below v), a candidate x above v
// becomes incompatible when
//  - {v, x} conflicts (spacing, or a product with fixed frequencies): the
//    pair table, built once from PlanState;
//  - {u, v, x} conflicts for some u in S (2a - b, 3a - 2b, a + b - c with a
//    fixed frequency): the triple table, built from PlanState on first use;
//  - {u, w, v, x} conflicts, u < w in S: with every difference at least the
//    spacing, only x + u - w hitting v (or v + w - u hitting x) can, i.e. x - v
//    lies within the a + b - c guard of the difference w - u. The set's
//    differences, widened by that guard, shifted up to v, clear them all at once.
// Bounds for a node of k channels, the last at v, with P the candidates above
// v still compatible with the set: k + |P|; k + best[j], j the lowest of P and
// best[j] the largest set among candidates j.. alone (the Russian-doll table,
// computed from the highest candidate down); and k + the gaps bound: a
// repeated difference between two channels is a third-order product hitting a
// channel (w - u = x - v is x + u - w on v; w - u = v - w is 2w - u on v), so
// all differences of a compatible set differ pairwise by at least
// G = min(spacing, 2a - b guard, a + b - c guard). The gaps between v and the
// channels still to come are such differences: at least the spacing, G apart
// from each other and from the differences the set already has, summing to at
// most (highest of P) - v. The smallest values that qualify, taken greedily,
// bound how many more channels fit.

#include "coordination/PlanSearch.h"

#include <algorithm>

namespace Coordination {
namespace detail {

namespace {

using i64 = std::int64_t;
using Word = std::uint64_t;

constexpr int kWordBits = 64;
constexpr i64 kDeadlineEveryNodes = 1024;
constexpr int kNoTriples = -1;
constexpr int kNotBuilt = -2;

int ceilDiv(int a, int b) {
  return (a + b - 1) / b;
}

bool testBit(const Word *bits, int i) {
  return (bits[i / kWordBits] >> (i % kWordBits)) & 1U;
}

void setBit(Word *bits, int i) {
  bits[i / kWordBits] |= Word(1) << (i % kWordBits);
}

// Sets bits [from, to] clipped to [0, size), a word at a time.
inline void setRange(Word *bits, int from, int to, int size) {
  from = std::max(from, 0);
  to = std::min(to, size - 1);
  while (from <= to) {
    const int w = from / kWordBits;
    const int low = from % kWordBits;
    const int high = std::min(kWordBits - 1, low + (to - from));
    const Word upTo = high == kWordBits - 1 ? ~Word(0) : (Word(2) << high) - 1;
    bits[w] |= upTo & (~Word(0) << low);
    from += high - low + 1;
  }
}

class GroupExact {
public:
  GroupExact(PlanState &state, int totalCount, i64 budget, const Deadline &deadline)
      : m_state(state), m_deadline(deadline), m_budget(budget) {
    const GridGroup &grid = state.grid(0);
    m_count = std::min(totalCount, grid.count);
    m_step = grid.stepKhz;
    const GroupRules &rules = grid.rules;
    m_spacingUnits = std::max(1, ceilDiv(std::max(0, rules.spacingKhz), m_step));
    m_quadRadius = rules.im3Khz > 0 ? ceilDiv(rules.im3Khz, m_step) - 1 : -1;
    const int separationKhz = std::min({rules.spacingKhz, rules.im2Khz, rules.im3Khz});
    m_separationUnits = separationKhz > 0 ? ceilDiv(separationKhz, m_step) : 0;
    m_applicable = 2 * m_spacingUnits * m_step >= rules.im3Khz;

    m_state.clear();
    for (int i = grid.offset; i < grid.offset + grid.size; ++i) {
      if (state.quiet(i) && !state.isForbidden(i)) m_index.push_back(i);
    }
    m_n = int(m_index.size());
    if (m_n == 0) return;
    const int base = m_index.front() - grid.offset;
    for (int index : m_index) m_pos.push_back(index - grid.offset - base);
    m_size = m_pos.back() + 1;
    m_words = (m_size + kWordBits - 1) / kWordBits;
    m_rankAt.assign(size_t(m_size), -1);
    for (int r = 0; r < m_n; ++r) m_rankAt[size_t(m_pos[size_t(r)])] = r;
    m_rankFrom.assign(size_t(m_size), m_n);
    for (int p = m_size - 1, r = m_n; p >= 0; --p) {
      if (m_rankAt[size_t(p)] >= 0) r = m_rankAt[size_t(p)];
      m_rankFrom[size_t(p)] = r;
    }
  }

  bool applicable(int maxPositions) const { return m_applicable && m_size <= maxPositions; }

  std::vector<int> run(bool *proven, i64 *work) {
    const i64 startWork = m_state.work();
    m_stopAt = startWork + m_budget;
    std::vector<int> found;
    if (m_n > 0 && m_count > 0) {
      buildPairs();
      const int depths = std::min(m_count, m_n) + 2;
      m_candidates.assign(size_t(depths) * size_t(m_words), 0);
      m_quads.assign(m_candidates.size(), 0);
      m_gaps.assign(m_candidates.size(), 0);
      m_chosen.assign(size_t(depths), 0);
      m_triSlot.assign(size_t(m_n) * size_t(m_n), kNotBuilt);
      m_best.assign(size_t(m_n) + 1, 0);
      for (int k = m_n - 1; k >= 0 && !m_stopped; --k) {
        m_best[size_t(k)] = m_best[size_t(k) + 1];
        if (m_best[size_t(k)] >= m_count) break;
        const int target = m_best[size_t(k) + 1] + 1;
        if (startAt(k, target)) {
          m_best[size_t(k)] = target;
          found.clear();
          for (int d = 0; d < target; ++d) found.push_back(m_index[size_t(m_chosen[size_t(d)])]);
        }
      }
    }
    // Reaching the group's count ends the search as surely as finishing it.
    *proven = !m_stopped || int(found.size()) >= m_count;
    *work = m_nodes + m_state.work() - startWork;
    m_state.clear();
    return found;
  }

private:
  Word *candidatesAt(int depth) { return &m_candidates[size_t(depth) * size_t(m_words)]; }
  Word *quadsAt(int depth) { return &m_quads[size_t(depth) * size_t(m_words)]; }
  Word *gapsAt(int depth) { return &m_gaps[size_t(depth) * size_t(m_words)]; }
  const Word *pairsOf(int rank) const { return &m_pairs[size_t(rank) * size_t(m_words)]; }

  // Per candidate, the candidates it conflicts with on its own (beside the fixed frequencies).
  void buildPairs() {
    m_pairs.assign(size_t(m_n) * size_t(m_words), 0);
    for (int r = 0; r < m_n; ++r) {
      m_state.add(m_index[size_t(r)]);
      Word *row = &m_pairs[size_t(r) * size_t(m_words)];
      for (int x = 0; x < m_n; ++x) {
        if (x != r && m_state.isForbidden(m_index[size_t(x)])) setBit(row, m_pos[size_t(x)]);
      }
      m_state.remove(m_index[size_t(r)], nullptr);
    }
  }

  // The candidates above v that conflict with u and v together but with neither alone (u < v).
  const Word *triples(int u, int v) {
    int &slot = m_triSlot[size_t(u) * size_t(m_n) + size_t(v)];
    if (slot == kNotBuilt) {
      m_state.add(m_index[size_t(u)]);
      m_state.add(m_index[size_t(v)]);
      std::vector<Word> bits(size_t(m_words), 0);
      bool any = false;
      const Word *pu = pairsOf(u);
      const Word *pv = pairsOf(v);
      for (int x = v + 1; x < m_n; ++x) {
        const int p = m_pos[size_t(x)];
        if (m_state.isForbidden(m_index[size_t(x)]) && !testBit(pu, p) && !testBit(pv, p)) {
          setBit(bits.data(), p);
          any = true;
        }
      }
      m_state.remove(m_index[size_t(v)], nullptr);
      m_state.remove(m_index[size_t(u)], nullptr);
      slot = kNoTriples;
      if (any) {
        slot = int(m_triples.size());
        m_triples.insert(m_triples.end(), bits.begin(), bits.end());
      }
    }
    return slot == kNoTriples ? nullptr : &m_triples[size_t(slot)];
  }

  // The node at `depth` after taking candidate `rank` on top of the node below:
  // its candidates and its widened differences. False when no set through it can reach the target.
  bool enter(int depth, int rank, int target) {
    const int v = m_pos[size_t(rank)];
    m_chosen[size_t(depth - 1)] = rank;
    Word *cand = candidatesAt(depth);
    Word *quads = quadsAt(depth);
    Word *gaps = gapsAt(depth);
    const Word *pairs = pairsOf(rank);
    if (depth == 1) {
      for (int w = 0; w < m_words; ++w) {
        cand[w] = 0;
        quads[w] = 0;
        gaps[w] = 0;
      }
      for (int r = rank + 1; r < m_n; ++r) setBit(cand, m_pos[size_t(r)]);
      for (int w = 0; w < m_words; ++w) cand[w] &= ~pairs[w];
    } else {
      const Word *below = candidatesAt(depth - 1);
      const Word *belowQuads = quadsAt(depth - 1);
      // x - v within the guard of a difference of two earlier channels: the differences shifted up by v.
      const int q = v / kWordBits;
      const int b = v % kWordBits;
      for (int w = 0; w < m_words; ++w) {
        Word shifted = 0;
        if (w - q >= 0) {
          shifted = belowQuads[w - q] << b;
          if (b != 0 && w - q - 1 >= 0) shifted |= belowQuads[w - q - 1] >> (kWordBits - b);
        }
        cand[w] = below[w] & ~pairs[w] & ~shifted;
      }
      // Only candidates above v remain.
      for (int w = 0; w < q; ++w) cand[w] = 0;
      cand[q] &= b == kWordBits - 1 ? Word(0) : ~((Word(2) << b) - 1);
      for (int d = 0; d < depth - 1; ++d) {
        const Word *tri = triples(m_chosen[size_t(d)], rank);
        if (tri) {
          for (int w = q; w < m_words; ++w) cand[w] &= ~tri[w];
        }
      }
      const Word *belowGaps = gapsAt(depth - 1);
      for (int w = 0; w < m_words; ++w) {
        quads[w] = belowQuads[w];
        gaps[w] = belowGaps[w];
      }
      for (int d = 0; d < depth - 1; ++d) {
        const int difference = v - m_pos[size_t(m_chosen[size_t(d)])];
        if (m_quadRadius >= 0) setRange(quads, difference - m_quadRadius, difference + m_quadRadius, m_size);
        if (m_separationUnits > 0)
          setRange(gaps, difference - m_separationUnits + 1, difference + m_separationUnits - 1, m_size);
      }
    }
    if (depth >= target) return true;
    int count = 0, low = -1, high = -1;
    for (int w = 0; w < m_words; ++w) {
      if (!cand[w]) continue;
      count += __builtin_popcountll(cand[w]);
      if (low < 0) low = w * kWordBits + __builtin_ctzll(cand[w]);
      high = w * kWordBits + kWordBits - 1 - __builtin_clzll(cand[w]);
    }
    if (depth + count < target) return false;
    if (depth + m_best[size_t(m_rankAt[size_t(low)])] < target) return false;
    return depth + gapsBound(gaps, v, high, target - depth) >= target;
  }

  // The largest set from `position` up alone (the Russian-doll table).
  int bestFrom(i64 position) const { return position >= m_size ? 0 : m_best[size_t(m_rankFrom[size_t(position)])]; }

  // How many more channels fit above v, up to `high`, stopping the count at
  // `enough`: for every split t, the channels in (v, t) by the gaps (see the
  // top) plus best from t. With a_1 <= a_2 <= ... the smallest gap values and
  // S_i their sums, i channels below t need t > v + S_i, so the split just
  // before v + S_(i+1) gives i + best(v + S_(i+1)); past the last sum that
  // fits, the gaps alone.
  int gapsBound(const Word *gaps, int v, int high, int enough) const {
    const int span = high - v;
    if (m_separationUnits == 0) return std::min(span / m_spacingUnits, bestFrom(v + 1));
    int bound = enough;
    int fitted = 0;
    i64 sum = 0;
    int d = m_spacingUnits;
    while (fitted < bound) {
      d = nextClear(gaps, d);
      bound = std::min<int>(bound, fitted + bestFrom(v + sum + d));
      if (sum + d > span) break;
      sum += d;
      ++fitted;
      d += m_separationUnits;
    }
    return std::min(bound, fitted);
  }

  // The first position at or after `from` whose bit is clear (positions past the end are clear).
  int nextClear(const Word *bits, int from) const {
    int w = from / kWordBits;
    if (w >= m_words) return from;
    Word clear = ~bits[w] & (~Word(0) << (from % kWordBits));
    while (!clear) {
      if (++w >= m_words) return w * kWordBits;
      clear = ~bits[w];
    }
    return w * kWordBits + __builtin_ctzll(clear);
  }

  bool outOfWork() {
    if (m_stopped) return true;
    ++m_nodes;
    if (m_nodes + m_state.work() >= m_stopAt || (m_nodes % kDeadlineEveryNodes == 0 && m_deadline.passed()))
      m_stopped = true;
    return m_stopped;
  }

  // Whether a set of `target` channels starts with candidate k.
  bool startAt(int k, int target) {
    if (outOfWork()) return false;
    if (!enter(1, k, target)) return false;
    return target <= 1 || search(1, target);
  }

  // Whether the node at `depth` extends to `target` channels; m_chosen holds the set when it does.
  bool search(int depth, int target) {
    const Word *cand = candidatesAt(depth);
    for (int w = 0; w < m_words; ++w) {
      for (Word bits = cand[w]; bits; bits &= bits - 1) {
        const int rank = m_rankAt[size_t(w * kWordBits + __builtin_ctzll(bits))];
        // best[] falls with the rank, so no later candidate can do better.
        if (depth + m_best[size_t(rank)] < target) return false;
        if (outOfWork()) return false;
        if (!enter(depth + 1, rank, target)) continue;
        if (depth + 1 >= target || search(depth + 1, target)) return true;
      }
    }
    return false;
  }

  PlanState &m_state;
  const Deadline &m_deadline;
  const i64 m_budget;
  i64 m_stopAt = 0;
  int m_count = 0;
  int m_step = 1;
  int m_spacingUnits = 1;
  int m_quadRadius = -1;
  int m_separationUnits = 0;
  bool m_applicable = false;
  int m_n = 0;
  int m_size = 0;
  int m_words = 0;
  std::vector<int> m_index;     // per rank, the candidate's index in the state
  std::vector<int> m_pos;       // per rank, its grid position above the lowest
  std::vector<int> m_rankAt;    // per position, the rank or -1
  std::vector<int> m_rankFrom;  // per position, the rank of the first candidate at or above it
  std::vector<Word> m_pairs;
  std::vector<int> m_triSlot;
  std::vector<Word> m_triples;
  std::vector<Word> m_candidates;
  std::vector<Word> m_quads;
  std::vector<Word> m_gaps;
  std::vector<int> m_chosen;
  std::vector<int> m_best;
  i64 m_nodes = 0;
  bool m_stopped = false;
};

}  // namespace

bool groupExactSearch(PlanState &state, int totalCount, std::int64_t budget, const Deadline &deadline,
                      ExactOutcome *outcome) {
  if (state.groupCount() != 1) return false;
  GroupExact search(state, totalCount, budget, deadline);
  if (!search.applicable(kGroupExactMaxPositions)) return false;
  outcome->ran = true;
  outcome->channels = search.run(&outcome->proven, &outcome->work);
  return true;
}

}  // namespace detail
}  // namespace Coordination
