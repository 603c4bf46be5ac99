/*
 * Keeps a count, per candidate, of the interference zones of the current set that cover it. add
 * and remove go through apply. apply enumerates each product that the changing transmitter forms
 * with the fixed transmitters and current members, in the forms some rule guards. mark turns each
 * product into a range of grid indices whose counts rise or fall by one. Because the counts are
 * summed, a transmitter must see the same set of others when it is added and when it is removed,
 * and that fixes the order of steps in both.
 */
#include "coordination/PlanState.h"

#include <algorithm>

namespace Coordination {
namespace detail {

namespace {

using i64 = std::int64_t;

i64 floorDiv(i64 a, i64 b) {
  i64 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Ceiling through the floor: ceilDiv(7, 2) is -floorDiv(-7, 2) = 4.
i64 ceilDiv(i64 a, i64 b) {
  return -floorDiv(-a, b);
}

int guardOf(Form form, const GroupRules &rules) {
  switch (form) {
    case Form::Spacing:
      return rules.spacingKhz;
    case Form::Im2:
      return rules.im2Khz;
    case Form::Im3:
      return rules.im3Khz;
    case Form::Fifth:
      return rules.fifthKhz;
  }
  return 0;
}

// The coefficients belong to the transmitter places; a victim place enters with -1, so Im3 {1, 1,
// -1} is a + b - c.
struct FormShape {
  Form form;
  int coefficients[3];
  int transmitters;
  bool victim;
};

enum Label : char { LabelX, LabelM, LabelS };

// Every way x (a candidate) and m (the transmitter that changes) fill the
// places of the forms in use; x and m each fill at most one transmitter place
// (the transmitters of a product are different), and either may also be the victim.
std::vector<Assignment> assignmentsOf(const std::vector<FormShape> &shapes) {
  // Each code from 0 to 3^places - 1, read in base 3, labels every place. A code is dropped when
  // it has no x, no m, x or m on two transmitter places, or a third S place. For Spacing, which
  // has two transmitter places and no victim, only (X, M) and (M, X) survive, with kx = 1 and km =
  // -1 or the reverse.
  std::vector<Assignment> result;
  for (const FormShape &shape : shapes) {
    const int places = shape.transmitters + (shape.victim ? 1 : 0);
    int combinations = 1;
    for (int i = 0; i < places; ++i) combinations *= 3;
    for (int code = 0; code < combinations; ++code) {
      Label labels[4];
      int rest = code;
      for (int i = 0; i < places; ++i) {
        labels[i] = Label(rest % 3);
        rest /= 3;
      }
      int xCount = 0, mCount = 0, xTx = 0, mTx = 0;
      Assignment a{shape.form, Victim::None, 0, 0, 0, {0, 0}, {false, false}};
      bool valid = true;
      for (int i = 0; i < places && valid; ++i) {
        const bool transmitter = i < shape.transmitters;
        const int coefficient = transmitter ? shape.coefficients[i] : -1;
        switch (labels[i]) {
          case LabelX:
            ++xCount;
            xTx += transmitter;
            a.kx += coefficient;
            if (!transmitter) a.victim = Victim::X;
            break;
          case LabelM:
            ++mCount;
            mTx += transmitter;
            a.km += coefficient;
            if (!transmitter) a.victim = Victim::M;
            break;
          case LabelS:
            if (a.sCount == 2) {
              valid = false;
              break;
            }
            if (!transmitter) a.victim = a.sCount == 0 ? Victim::S0 : Victim::S1;
            a.sCoefficient[a.sCount] = coefficient;
            a.sTransmitter[a.sCount] = transmitter;
            ++a.sCount;
            break;
        }
      }
      if (!valid || xCount == 0 || mCount == 0 || xTx > 1 || mTx > 1) continue;
      result.push_back(a);
    }
  }
  return result;
}

}  // namespace

PlanState::PlanState(std::vector<GridGroup> groups, std::vector<char> eligible, const std::vector<Transmitter> &fixed)
    : m_groups(std::move(groups)), m_eligible(std::move(eligible)) {
  // Offsets give each group the next run of flat indices, and m_group maps an index back to its
  // group. eligible is padded with zeros when it is short.
  int total = 0;
  for (size_t g = 0; g < m_groups.size(); ++g) {
    m_groups[g].offset = total;
    total += m_groups[g].size;
  }
  m_group.resize(size_t(total));
  for (size_t g = 0; g < m_groups.size(); ++g)
    std::fill(m_group.begin() + m_groups[g].offset, m_group.begin() + m_groups[g].offset + m_groups[g].size, int(g));
  m_eligible.resize(size_t(total), 0);
  m_blocked.assign(size_t(total), 0);
  m_member.assign(size_t(total), 0);
  m_global.assign(m_groups.size(), 0);
  m_taken.assign(m_groups.size(), 0);

  // Only the forms some transmitter guards take part.
  int maxGuard[4] = {0, 0, 0, 0};
  auto note = [&](const GroupRules &r) {
    maxGuard[0] = std::max(maxGuard[0], r.spacingKhz);
    maxGuard[1] = std::max(maxGuard[1], r.im2Khz);
    maxGuard[2] = std::max(maxGuard[2], r.im3Khz);
    maxGuard[3] = std::max(maxGuard[3], r.fifthKhz);
  };
  for (const GridGroup &g : m_groups) note(g.rules);
  for (const Transmitter &t : fixed) note(t.rules);
  std::vector<FormShape> shapes;
  if (maxGuard[0] > 0) shapes.push_back({Form::Spacing, {1, -1, 0}, 2, false});
  if (maxGuard[1] > 0) shapes.push_back({Form::Im2, {2, -1, 0}, 2, true});
  if (maxGuard[2] > 0) shapes.push_back({Form::Im3, {1, 1, -1}, 3, true});
  if (maxGuard[3] > 0) shapes.push_back({Form::Fifth, {3, -2, 0}, 2, true});
  m_assignments = assignmentsOf(shapes);

  // Each fixed transmitter is applied against the fixed ones before it, then stored, so that
  // members later see it as one of their others.
  for (const Transmitter &t : fixed) {
    apply(t, +1, nullptr);
    m_fixed.push_back(t);
  }
}

void PlanState::add(int index) {
  const int group = m_group[size_t(index)];
  // apply runs before the index joins m_members, so a channel never counts as one of its own
  // others.
  apply(Transmitter{khz(index), m_groups[size_t(group)].rules}, +1, nullptr);
  m_members.push_back(index);
  m_member[size_t(index)] = 1;
  ++m_taken[size_t(group)];
}

void PlanState::remove(int index, std::vector<int> *freed) {
  const int group = m_group[size_t(index)];
  // The entry is erased before apply, so the removal sees the others its addition saw and undoes
  // the same zones. Candidates whose count returns to zero go into freed.
  m_members.erase(std::find(m_members.begin(), m_members.end(), index));
  m_member[size_t(index)] = 0;
  --m_taken[size_t(group)];
  apply(Transmitter{khz(index), m_groups[size_t(group)].rules}, -1, freed);
}

void PlanState::clear() {
  while (!m_members.empty()) remove(m_members.back(), nullptr);
}

void PlanState::restore(const std::vector<int> &target) {
  std::vector<char> wanted(m_member.size(), 0);
  for (int index : target) wanted[size_t(index)] = 1;
  // The list is copied because remove erases from m_members during the loop.
  const std::vector<int> current = m_members;
  for (int index : current) {
    if (!wanted[size_t(index)]) remove(index, nullptr);
  }
  // Any subset of a compatible set is compatible, so every addition is allowed.
  for (int index : target) {
    if (!isMember(index)) add(index);
  }
}

void PlanState::mark(const Assignment &a, i64 r, const GroupRules &m, const GroupRules *s0, const GroupRules *s1,
                     int sign, std::vector<int> *freed) {
  ++m_work;
  int fixedLimit = 0;
  // The guard comes from the victim: m itself, or the other in that place. The Spacing form takes
  // the larger of both spacings, and an X victim takes the candidate group's guard, set per group
  // below. When the victim guards nothing, the call ends.
  switch (a.victim) {
    case Victim::M:
      fixedLimit = guardOf(a.form, m);
      break;
    case Victim::S0:
      fixedLimit = guardOf(a.form, *s0);
      break;
    case Victim::S1:
      fixedLimit = guardOf(a.form, *s1);
      break;
    default:
      break;
  }
  if ((a.victim == Victim::M || a.victim == Victim::S0 || a.victim == Victim::S1) && fixedLimit <= 0) return;
  for (size_t h = 0; h < m_groups.size(); ++h) {
    const GridGroup &g = m_groups[h];
    int limit = fixedLimit;
    if (a.form == Form::Spacing)
      limit = std::max(g.rules.spacingKhz, m.spacingKhz);
    else if (a.victim == Victim::X)
      limit = guardOf(a.form, g.rules);
    if (limit <= 0 || g.size == 0) continue;
    i64 kx = a.kx;
    i64 rr = r;
    if (kx == 0) {
      // The candidate cancels out: the combination forbids every candidate of the group or none.
      if ((rr < 0 ? -rr : rr) < limit) m_global[h] += sign;
      continue;
    }
    if (kx < 0) {
      kx = -kx;
      rr = -rr;
    }
    // |kx * x + r| < limit with x = first + step * i, solved for whole i.
    const i64 step = kx * g.stepKhz;
    const i64 low = -limit - rr - kx * g.firstKhz;
    const i64 high = limit - rr - kx * g.firstKhz;
    // For example, with kx 1, step 25, firstKhz 100, r -150 and limit 30: low is 20 and high is
    // 80, so from = floor(20/25) + 1 = 1 and to = ceil(80/25) - 1 = 3. These are 125, 150 and 175
    // kHz, all closer than 30 to 150.
    const i64 from = std::max<i64>(0, floorDiv(low, step) + 1);
    const i64 to = std::min<i64>(g.size - 1, ceilDiv(high, step) - 1);
    // Wide zones (rule distances of many MHz) cost in proportion: counted so the budgets bound them too.
    if (to - from > 16) m_work += (to - from) >> 4;
    for (i64 i = from; i <= to; ++i) {
      int &count = m_blocked[size_t(g.offset + i)];
      count += sign;
      // add passes no freed list, so only removals report candidates whose count reaches zero.
      if (count == 0 && freed) freed->push_back(int(g.offset + i));
    }
  }
}

void PlanState::apply(const Transmitter &m, int sign, std::vector<int> *freed) {
  // The others are rebuilt on each call from the fixed transmitters and the current members, with
  // their rules held by pointer into m_fixed and m_groups.
  m_othersKhz.clear();
  m_othersRules.clear();
  for (const Transmitter &t : m_fixed) {
    m_othersKhz.push_back(t.khz);
    m_othersRules.push_back(&t.rules);
  }
  for (int member : m_members) {
    m_othersKhz.push_back(khz(member));
    m_othersRules.push_back(&m_groups[size_t(m_group[size_t(member)])].rules);
  }
  const size_t n = m_othersKhz.size();
  for (const Assignment &a : m_assignments) {
    const i64 base = a.km * m.khz;
    if (a.sCount == 0) {
      mark(a, base, m.rules, nullptr, nullptr, sign, freed);
    } else if (a.sCount == 1) {
      for (size_t i = 0; i < n; ++i)
        mark(a, base + a.sCoefficient[0] * m_othersKhz[i], m.rules, m_othersRules[i], nullptr, sign, freed);
    } else {
      // Two S places try every ordered pair of others. Only when both are transmitter places is i
      // == j skipped, since a product's transmitters differ; an S victim may be the same other as
      // an S transmitter.
      const bool distinct = a.sTransmitter[0] && a.sTransmitter[1];
      for (size_t i = 0; i < n; ++i) {
        const i64 partial = base + a.sCoefficient[0] * m_othersKhz[i];
        for (size_t j = 0; j < n; ++j) {
          if (distinct && i == j) continue;
          mark(a, partial + a.sCoefficient[1] * m_othersKhz[j], m.rules, m_othersRules[i], m_othersRules[j], sign,
               freed);
        }
      }
    }
  }
}

}  // namespace detail
}  // namespace Coordination
