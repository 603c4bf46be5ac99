#include "coordination/Coordination.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Coordination {

namespace {

using i64 = std::int64_t;

constexpr i64 kHzPerKhz = 1000;
constexpr i64 kMinQuietWindowHz = i64(kMinQuietWindowKhz) * kHzPerKhz;
// The perturbation of the local search frees a candidate by taking out at most
// this many channels nearest to it.
constexpr int kMaxForcedRemovals = 4;
constexpr std::uint64_t kSearchSeed = 0x9E3779B97F4A7C15ULL;

i64 floorDiv(i64 a, i64 b) {
  i64 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

i64 ceilDiv(i64 a, i64 b) {
  return -floorDiv(-a, b);
}

i64 absolute(i64 v) {
  return v < 0 ? -v : v;
}

struct HzPoint {
  i64 hz;
  double levelDbm;
};

// Scan points in Hz, ascending, one per frequency (the highest level wins).
std::vector<HzPoint> sortedScan(const QVector<QPointF> &scan) {
  std::vector<HzPoint> points;
  points.reserve(size_t(scan.size()));
  for (const QPointF &p : scan) {
    if (!std::isfinite(p.x()) || std::isnan(p.y())) continue;
    points.push_back({std::llround(p.x() * 1e6), p.y()});
  }
  std::sort(points.begin(), points.end(), [](const HzPoint &a, const HzPoint &b) {
    return a.hz < b.hz || (a.hz == b.hz && a.levelDbm > b.levelDbm);
  });
  points.erase(
      std::unique(points.begin(), points.end(), [](const HzPoint &a, const HzPoint &b) { return a.hz == b.hz; }),
      points.end());
  return points;
}

i64 windowHzOf(const std::vector<HzPoint> &points) {
  if (points.size() < 2) return kMinQuietWindowHz;
  const i64 span = points.back().hz - points.front().hz;
  const i64 spacing = ceilDiv(span, i64(points.size() - 1));
  return std::max(kMinQuietWindowHz, ceilDiv(spacing, 2));
}

QVector<bool> quietMaskOf(const std::vector<HzPoint> &points, const QVector<int> &candidatesKhz, double thresholdDbm) {
  QVector<bool> mask(candidatesKhz.size(), false);
  if (points.empty()) return mask;
  const i64 window = windowHzOf(points);
  // Prefix count of points above the threshold: a window is quiet when it holds points and none of them is loud.
  std::vector<int> loud(points.size() + 1, 0);
  for (size_t i = 0; i < points.size(); ++i) loud[i + 1] = loud[i] + (points[i].levelDbm > thresholdDbm ? 1 : 0);
  size_t lo = 0;
  size_t hi = 0;
  for (int c = 0; c < candidatesKhz.size(); ++c) {
    const i64 hz = i64(candidatesKhz[c]) * kHzPerKhz;
    if (c > 0 && candidatesKhz[c] < candidatesKhz[c - 1]) lo = hi = 0;  // not ascending: start over
    while (lo < points.size() && points[lo].hz < hz - window) ++lo;
    if (hi < lo) hi = lo;
    while (hi < points.size() && points[hi].hz <= hz + window) ++hi;
    mask[c] = hi > lo && loud[hi] - loud[lo] == 0;
  }
  return mask;
}

// A product rule as a linear form over its participants: transmitters with
// their coefficients, then (when it has one) the victim channel with -1. A
// violation is |form| < limit.
struct Form {
  int coefficients[3];
  int transmitters;
  bool victim;
  int limitKhz;
};

enum Label : char { LabelX, LabelM, LabelS };

// One way the candidate x and the channel m being added or removed fill a
// form's places; the remaining places (at most two) take other channels.
struct Assignment {
  int limitKhz;
  int kx;
  int km;
  int sCount;
  int sCoefficient[2];
  bool sTransmitter[2];
};

std::vector<Form> formsOf(const Rules &rules) {
  std::vector<Form> forms;
  forms.push_back({{1, -1, 0}, 2, false, rules.spacingKhz});
  forms.push_back({{2, -1, 0}, 2, true, rules.thirdOrderTwoKhz});
  forms.push_back({{1, 1, -1}, 3, true, rules.thirdOrderThreeKhz});
  if (rules.fifthOrder) forms.push_back({{3, -2, 0}, 2, true, rules.fifthOrderKhz});
  return forms;
}

std::vector<Assignment> assignmentsOf(const Rules &rules) {
  std::vector<Assignment> result;
  for (const Form &form : formsOf(rules)) {
    if (form.limitKhz <= 0) continue;
    const int places = form.transmitters + (form.victim ? 1 : 0);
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
      Assignment a{form.limitKhz, 0, 0, 0, {0, 0}, {false, false}};
      bool valid = true;
      for (int i = 0; i < places; ++i) {
        const bool transmitter = i < form.transmitters;
        const int coefficient = transmitter ? form.coefficients[i] : -1;
        switch (labels[i]) {
          case LabelX:
            ++xCount;
            xTx += transmitter;
            a.kx += coefficient;
            break;
          case LabelM:
            ++mCount;
            mTx += transmitter;
            a.km += coefficient;
            break;
          case LabelS:
            if (a.sCount == 2) {
              valid = false;
              break;
            }
            a.sCoefficient[a.sCount] = coefficient;
            a.sTransmitter[a.sCount] = transmitter;
            ++a.sCount;
            break;
        }
      }
      // Transmitters are different channels: x and m each fill at most one transmitter place.
      if (!valid || xCount == 0 || mCount == 0 || xTx > 1 || mTx > 1) continue;
      result.push_back(a);
    }
  }
  return result;
}

// The search state: a compatible set of channels (indices into the
// candidates) and, per candidate, how many (rule, channels) combinations
// forbid it. Adding or removing a channel touches exactly the combinations it
// takes part in, so counts stay exact in both directions.
class State {
public:
  State(const QVector<int> &candidatesKhz, const QVector<bool> &quiet, const Rules &rules)
      : m_khz(candidatesKhz),
        m_quiet(quiet),
        m_assignments(assignmentsOf(rules)),
        m_blocked(size_t(candidatesKhz.size()), 0),
        m_member(size_t(candidatesKhz.size()), false) {}

  int size() const { return int(m_members.size()); }
  int candidateCount() const { return m_khz.size(); }
  bool isMember(int index) const { return m_member[size_t(index)]; }
  bool quiet(int index) const { return m_quiet[index]; }
  // The channel could join the set: quiet, not in it, and nothing forbids it.
  bool isFree(int index) const {
    return m_global == 0 && m_quiet[index] && !m_member[size_t(index)] && m_blocked[size_t(index)] == 0;
  }
  bool isBlocked(int index) const { return m_global != 0 || m_blocked[size_t(index)] != 0; }
  i64 work() const { return m_work; }
  const std::vector<int> &members() const { return m_members; }
  int khz(int index) const { return m_khz[index]; }

  void add(int index) {
    apply(index, +1, nullptr);
    m_members.push_back(index);
    m_member[size_t(index)] = true;
  }

  // Candidates whose last obstacle was this channel are appended to freed.
  void remove(int index, std::vector<int> *freed) {
    m_members.erase(std::find(m_members.begin(), m_members.end(), index));
    m_member[size_t(index)] = false;
    apply(index, -1, freed);
  }

  QVector<int> channelsKhz() const {
    QVector<int> result;
    result.reserve(int(m_members.size()));
    for (int index : m_members) result.append(m_khz[index]);
    std::sort(result.begin(), result.end());
    return result;
  }

private:
  void mark(const Assignment &a, i64 r, int sign, std::vector<int> *freed) {
    ++m_work;
    i64 kx = a.kx;
    if (kx == 0) {
      // The candidate cancels out: the combination forbids every candidate or none.
      if (absolute(r) < a.limitKhz) m_global += sign;
      return;
    }
    if (kx < 0) {
      kx = -kx;
      r = -r;
    }
    // |kx * x + r| < limit with x = first + grid * i, solved for whole i.
    const i64 first = m_khz.isEmpty() ? 0 : m_khz.front();
    const i64 step = kx * kGridKhz;
    const i64 low = -a.limitKhz - r - kx * first;
    const i64 high = a.limitKhz - r - kx * first;
    const i64 from = std::max<i64>(0, floorDiv(low, step) + 1);
    const i64 to = std::min<i64>(m_khz.size() - 1, ceilDiv(high, step) - 1);
    for (i64 i = from; i <= to; ++i) {
      int &count = m_blocked[size_t(i)];
      count += sign;
      if (count == 0 && freed) freed->push_back(int(i));
    }
  }

  void apply(int index, int sign, std::vector<int> *freed) {
    const i64 m = m_khz[index];
    std::vector<i64> others;
    others.reserve(m_members.size());
    for (int member : m_members) {
      if (member != index) others.push_back(m_khz[member]);
    }
    const size_t n = others.size();
    for (const Assignment &a : m_assignments) {
      const i64 base = a.km * m;
      if (a.sCount == 0) {
        mark(a, base, sign, freed);
      } else if (a.sCount == 1) {
        for (size_t i = 0; i < n; ++i) mark(a, base + a.sCoefficient[0] * others[i], sign, freed);
      } else {
        const bool distinct = a.sTransmitter[0] && a.sTransmitter[1];
        for (size_t i = 0; i < n; ++i) {
          const i64 partial = base + a.sCoefficient[0] * others[i];
          for (size_t j = 0; j < n; ++j) {
            if (distinct && i == j) continue;
            mark(a, partial + a.sCoefficient[1] * others[j], sign, freed);
          }
        }
      }
    }
  }

  const QVector<int> &m_khz;
  const QVector<bool> &m_quiet;
  const std::vector<Assignment> m_assignments;
  std::vector<int> m_blocked;
  std::vector<bool> m_member;
  std::vector<int> m_members;
  int m_global = 0;
  i64 m_work = 0;
};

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
  int below(int bound) { return int(next() % std::uint64_t(bound)); }

private:
  std::uint64_t m_state;
};

struct Problem {
  QVector<int> candidates;
  QVector<bool> quiet;
};

Problem problemOf(const Request &request) {
  Problem problem;
  problem.candidates = gridCandidatesKhz(request.startMhz, request.stopMhz);
  problem.quiet = quietMaskOf(sortedScan(request.scan), problem.candidates, request.rules.thresholdDbm);
  return problem;
}

void fillFirstFit(State &state, int count) {
  for (int i = 0; i < state.candidateCount() && state.size() < count; ++i) {
    if (state.isFree(i)) state.add(i);
  }
}

// Adds, in the given order, every listed candidate that is still free.
std::vector<int> fillFrom(State &state, const std::vector<int> &order, int count) {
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

void sortUnique(std::vector<int> &list) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

class LocalSearch {
public:
  LocalSearch(State &state, int count, i64 budget, int perturbations)
      : m_state(state), m_count(count), m_budget(budget), m_perturbations(perturbations) {}

  void run() {
    std::vector<int> best = m_state.members();
    Random random(kSearchSeed);
    std::vector<int> quietOutside;
    for (int i = 0; i < m_state.candidateCount(); ++i) {
      if (m_state.quiet(i)) quietOutside.push_back(i);
    }
    if (quietOutside.empty()) return;
    swapPasses();
    if (m_state.size() > int(best.size())) best = m_state.members();
    for (int round = 0; round < m_perturbations && !done(); ++round) {
      perturb(quietOutside[size_t(random.below(int(quietOutside.size())))]);
      swapPasses();
      if (m_state.size() > int(best.size())) {
        best = m_state.members();
      } else if (m_state.size() < int(best.size())) {
        restore(best);
      }
    }
    if (m_state.size() < int(best.size())) restore(best);
  }

private:
  bool done() const { return m_state.size() >= m_count || m_state.work() >= m_budget; }

  // (1,2)-swaps until none helps: take one channel out, and keep the change
  // when two or more of the candidates it freed fit in its place.
  void swapPasses() {
    bool improved = true;
    while (improved && !done()) {
      improved = false;
      std::vector<int> members = m_state.members();
      std::sort(members.begin(), members.end());
      for (int removed : members) {
        if (done()) return;
        if (!m_state.isMember(removed)) continue;
        std::vector<int> freed;
        m_state.remove(removed, &freed);
        freed.erase(std::remove(freed.begin(), freed.end(), removed), freed.end());
        sortUnique(freed);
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
    m_state.add(target);
    sortUnique(freed);
    fillFrom(m_state, freed, m_count);
  }

  // Back to a known set: out with what it lacks, then in with the rest (any
  // subset of a compatible set is compatible, so every addition is allowed).
  void restore(const std::vector<int> &target) {
    std::vector<bool> wanted(size_t(m_state.candidateCount()), false);
    for (int index : target) wanted[size_t(index)] = true;
    const std::vector<int> current = m_state.members();
    for (int index : current) {
      if (!wanted[size_t(index)]) m_state.remove(index, nullptr);
    }
    for (int index : target) {
      if (!m_state.isMember(index)) m_state.add(index);
    }
  }

  State &m_state;
  const int m_count;
  const i64 m_budget;
  const int m_perturbations;
};

// Distance from p to the nearest of the sorted values.
i64 nearestDistance(const std::vector<i64> &sorted, i64 p) {
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), p);
  i64 best = std::numeric_limits<i64>::max();
  if (it != sorted.end()) best = *it - p;
  if (it != sorted.begin()) best = std::min(best, p - *(it - 1));
  return best;
}

}  // namespace

int toKhz(double mhz) {
  return int(std::llround(mhz * 1000.0));
}

QString formatMhz(int khz) {
  const QString sign = khz < 0 ? QStringLiteral("-") : QString();
  const int magnitude = std::abs(khz);
  return sign + QString::number(magnitude / 1000) + QLatin1Char('.') +
         QStringLiteral("%1").arg(magnitude % 1000, 3, 10, QLatin1Char('0'));
}

QVector<int> gridCandidatesKhz(double startMhz, double stopMhz) {
  QVector<int> result;
  if (!std::isfinite(startMhz) || !std::isfinite(stopMhz) || startMhz > stopMhz) return result;
  constexpr double kLimitMhz = 1e6;  // keeps every sum of three channels inside an int
  if (startMhz < 0.0 || stopMhz > kLimitMhz) return result;
  const i64 first = ceilDiv(toKhz(startMhz), kGridKhz) * kGridKhz;
  const i64 last = floorDiv(toKhz(stopMhz), kGridKhz) * kGridKhz;
  if (first > last) return result;
  result.reserve(int((last - first) / kGridKhz + 1));
  for (i64 khz = first; khz <= last; khz += kGridKhz) result.append(int(khz));
  return result;
}

std::int64_t quietWindowHz(const QVector<QPointF> &scan) {
  return windowHzOf(sortedScan(scan));
}

bool isQuiet(const QVector<QPointF> &scan, int khz, double thresholdDbm) {
  return quietMaskOf(sortedScan(scan), QVector<int>{khz}, thresholdDbm).front();
}

QVector<bool> quietMask(const QVector<QPointF> &scan, const QVector<int> &candidatesKhz, double thresholdDbm) {
  return quietMaskOf(sortedScan(scan), candidatesKhz, thresholdDbm);
}

QVector<double> windowLevelsDbm(const QVector<QPointF> &scan, const QVector<int> &khz) {
  const std::vector<HzPoint> points = sortedScan(scan);
  const i64 window = windowHzOf(points);
  QVector<double> levels;
  levels.reserve(khz.size());
  for (int frequency : khz) {
    const i64 hz = i64(frequency) * kHzPerKhz;
    double level = std::numeric_limits<double>::quiet_NaN();
    auto it = std::lower_bound(points.begin(), points.end(), hz - window,
                               [](const HzPoint &p, i64 value) { return p.hz < value; });
    for (; it != points.end() && it->hz <= hz + window; ++it) {
      if (!(it->levelDbm <= level)) level = it->levelDbm;
    }
    levels.append(level);
  }
  return levels;
}

Verdict checkSet(const QVector<int> &channelsKhz, const Rules &rules) {
  std::vector<i64> sorted(channelsKhz.begin(), channelsKhz.end());
  std::sort(sorted.begin(), sorted.end());
  const size_t n = sorted.size();
  auto fail = [](const QString &text) { return Verdict{false, text}; };
  for (size_t i = 1; i < n; ++i) {
    if (sorted[i] - sorted[i - 1] < rules.spacingKhz)
      return fail(QStringLiteral("%1 and %2 MHz are closer than %3 MHz")
                      .arg(formatMhz(int(sorted[i - 1])), formatMhz(int(sorted[i])), formatMhz(rules.spacingKhz)));
  }
  auto productHits = [&](i64 product, int limitKhz) { return nearestDistance(sorted, product) < limitKhz; };
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      if (i == j) continue;
      const i64 a = sorted[i];
      const i64 b = sorted[j];
      if (productHits(2 * a - b, rules.thirdOrderTwoKhz))
        return fail(QStringLiteral("2 x %1 - %2 MHz lands within %3 MHz of a channel")
                        .arg(formatMhz(int(a)), formatMhz(int(b)), formatMhz(rules.thirdOrderTwoKhz)));
      if (rules.fifthOrder && productHits(3 * a - 2 * b, rules.fifthOrderKhz))
        return fail(QStringLiteral("3 x %1 - 2 x %2 MHz lands within %3 MHz of a channel")
                        .arg(formatMhz(int(a)), formatMhz(int(b)), formatMhz(rules.fifthOrderKhz)));
    }
  }
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      for (size_t k = 0; k < n; ++k) {
        if (k == i || k == j) continue;
        if (productHits(sorted[i] + sorted[j] - sorted[k], rules.thirdOrderThreeKhz))
          return fail(QStringLiteral("%1 + %2 - %3 MHz lands within %4 MHz of a channel")
                          .arg(formatMhz(int(sorted[i])), formatMhz(int(sorted[j])), formatMhz(int(sorted[k])),
                               formatMhz(rules.thirdOrderThreeKhz)));
      }
    }
  }
  return {};
}

bool isCompatible(const QVector<int> &channelsKhz, const Rules &rules) {
  return checkSet(channelsKhz, rules).ok;
}

QVector<int> firstFit(const Request &request) {
  if (request.count <= 0) return {};
  const Problem problem = problemOf(request);
  State state(problem.candidates, problem.quiet, request.rules);
  fillFirstFit(state, request.count);
  return state.channelsKhz();
}

Result coordinate(const Request &request) {
  Result result;
  if (request.count <= 0) return result;
  const Problem problem = problemOf(request);
  State state(problem.candidates, problem.quiet, request.rules);
  fillFirstFit(state, request.count);
  result.firstFitCount = state.size();
  if (state.size() > 0 && state.size() < request.count) {
    LocalSearch(state, request.count, state.work() + request.searchBudget, request.perturbations).run();
  }
  result.channelsKhz = state.channelsKhz();
  return result;
}

void mergeMaxHold(QVector<QPointF> &hold, const QVector<QPointF> &sweep) {
  bool same = hold.size() == sweep.size();
  for (int i = 0; same && i < sweep.size(); ++i) same = hold[i].x() == sweep[i].x();
  if (!same) {
    hold = sweep;
    return;
  }
  for (int i = 0; i < sweep.size(); ++i) {
    if (sweep[i].y() > hold[i].y()) hold[i].setY(sweep[i].y());
  }
}

}  // namespace Coordination
