/*
 * Works with a scan whose x is MHz and whose y is dBm, converting it to Hz points sorted by
 * frequency. A candidate channel is quiet when the scan window around it holds points and none of
 * them is above the threshold. Channel sets are checked against spacing and intermodulation rules,
 * and a one-group plan on the kGridKhz grid is handed to the plan solver. Frequencies are handled
 * as integer Hz or kHz so that MHz doubles never have to compare equal.
 */
#include "coordination/Coordination.h"

#include "coordination/PlanSolver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Coordination {

namespace {

using i64 = std::int64_t;

constexpr i64 kHzPerKhz = 1000;
constexpr i64 kMinQuietWindowHz = i64(kMinQuietWindowKhz) * kHzPerKhz;

// Integer division rounded toward negative infinity, where C++ truncates toward zero: -7 / 2 gives
// q = -3 with remainder -1 and opposite signs, so -4.
i64 floorDiv(i64 a, i64 b) {
  i64 q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

i64 ceilDiv(i64 a, i64 b) {
  // ceilDiv(7, 2) = -floorDiv(-7, 2) = 4.
  return -floorDiv(-a, b);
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
    // Points with a non-finite frequency or a NaN level are dropped; infinite levels stay.
    if (!std::isfinite(p.x()) || std::isnan(p.y())) continue;
    points.push_back({std::llround(p.x() * 1e6), p.y()});
  }
  // Ties sort loudest first, so the unique that follows keeps the highest level per frequency.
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
  // The window is half the average point spacing, rounded up, and never below the minimum: 11
  // points over 100.000 to 101.000 MHz give spacing 100000 Hz and a window of 50000 Hz.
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
  // Two pointers: lo is the first point at or above hz - window, and hi is the first point past hz
  // + window. For ascending candidates both only move forward.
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

// Distance from p to the nearest of the sorted values.
i64 nearestDistance(const std::vector<i64> &sorted, i64 p) {
  // An empty list gives the largest i64. With {100, 200} and p = 160, the distances are 40 and 60,
  // so the result is 40.
  const auto it = std::lower_bound(sorted.begin(), sorted.end(), p);
  i64 best = std::numeric_limits<i64>::max();
  if (it != sorted.end()) best = *it - p;
  if (it != sorted.begin()) best = std::min(best, p - *(it - 1));
  return best;
}

}  // namespace

int toKhz(double mhz) {
  // Rounds to the nearest kHz: 433.925 MHz gives 433925.
  return int(std::llround(mhz * 1000.0));
}

QString formatMhz(int khz) {
  const QString sign = khz < 0 ? QStringLiteral("-") : QString();
  const int magnitude = std::abs(khz);
  // Zero-pads the kHz part: 433925 gives "433.925" and -1500 gives "-1.500".
  return sign + QString::number(magnitude / 1000) + QLatin1Char('.') +
         QStringLiteral("%1").arg(magnitude % 1000, 3, 10, QLatin1Char('0'));
}

bool gridBoundsKhz(double startMhz, double stopMhz, int *firstKhz, int *lastKhz) {
  constexpr double kLimitMhz = 1e6;  // keeps every sum of three channels inside an int
  if (!std::isfinite(startMhz) || !std::isfinite(stopMhz) || startMhz > stopMhz) return false;
  if (startMhz < 0.0 || stopMhz > kLimitMhz) return false;
  // The start rounds up and the stop rounds down onto the grid: 433.01 to 433.06 MHz gives 433025
  // to 433050 kHz. When no grid point lies between them, false is returned and the outputs are
  // left unchanged.
  const i64 first = ceilDiv(toKhz(startMhz), kGridKhz) * kGridKhz;
  const i64 last = floorDiv(toKhz(stopMhz), kGridKhz) * kGridKhz;
  if (first > last) return false;
  *firstKhz = int(first);
  *lastKhz = int(last);
  return true;
}

QVector<int> gridCandidatesKhz(double startMhz, double stopMhz) {
  QVector<int> result;
  if (!std::isfinite(startMhz) || !std::isfinite(stopMhz) || startMhz > stopMhz) return result;
  constexpr double kLimitMhz = 1e6;  // keeps every sum of three channels inside an int
  if (startMhz < 0.0 || stopMhz > kLimitMhz) return result;
  // Same bounds as gridBoundsKhz; the range 433.01 to 433.06 MHz yields 433025 and 433050.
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
      // The test is true while level is still NaN, so the first point in the window replaces it. A
      // window with no points leaves NaN.
      if (!(it->levelDbm <= level)) level = it->levelDbm;
    }
    levels.append(level);
  }
  return levels;
}

Verdict checkSet(const QVector<int> &channelsKhz, const Rules &rules) {
  // Channels are sorted first, so a duplicate fails the spacing test whenever spacingKhz is
  // positive.
  std::vector<i64> sorted(channelsKhz.begin(), channelsKhz.end());
  std::sort(sorted.begin(), sorted.end());
  const size_t n = sorted.size();
  auto fail = [](const QString &text) { return Verdict{false, text}; };
  for (size_t i = 1; i < n; ++i) {
    if (sorted[i] - sorted[i - 1] < rules.spacingKhz)
      return fail(QStringLiteral("%1 and %2 MHz are closer than %3 MHz")
                      .arg(formatMhz(int(sorted[i - 1])), formatMhz(int(sorted[i])), formatMhz(rules.spacingKhz)));
  }
  // The test is strict, so a limit of 0 never hits.
  auto productHits = [&](i64 product, int limitKhz) { return nearestDistance(sorted, product) < limitKhz; };
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < n; ++j) {
      if (i == j) continue;
      const i64 a = sorted[i];
      const i64 b = sorted[j];
      // Every ordered pair is tried: 100.000, 100.200 and 100.400 MHz fail because 2 x 100.200 -
      // 100.000 is 100.400.
      if (productHits(2 * a - b, rules.thirdOrderTwoKhz))
        return fail(QStringLiteral("2 x %1 - %2 MHz lands within %3 MHz of a channel")
                        .arg(formatMhz(int(a)), formatMhz(int(b)), formatMhz(rules.thirdOrderTwoKhz)));
      if (rules.fifthOrder && productHits(3 * a - 2 * b, rules.fifthOrderKhz))
        return fail(QStringLiteral("3 x %1 - 2 x %2 MHz lands within %3 MHz of a channel")
                        .arg(formatMhz(int(a)), formatMhz(int(b)), formatMhz(rules.fifthOrderKhz)));
    }
  }
  // Unordered pairs plus any third channel; the first failing product is the one reported.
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
  // An empty Verdict means the set passed.
  return {};
}

bool isCompatible(const QVector<int> &channelsKhz, const Rules &rules) {
  return checkSet(channelsKhz, rules).ok;
}

namespace {

// A request is a plan of one group on the 25 kHz grid.
bool planOf(const Request &request, Plan *plan) {
  Group group;
  // A count of zero or less, or bounds with no grid point, makes no plan.
  if (request.count <= 0 || !gridBoundsKhz(request.startMhz, request.stopMhz, &group.startKhz, &group.stopKhz))
    return false;
  group.name = QStringLiteral("channels");
  group.count = request.count;
  group.stepKhz = kGridKhz;
  group.rules.spacingKhz = request.rules.spacingKhz;
  group.rules.im2Khz = request.rules.thirdOrderTwoKhz;
  group.rules.im3Khz = request.rules.thirdOrderThreeKhz;
  // A limit of 0 switches the fifth-order check off when the request disables it.
  group.rules.fifthKhz = request.rules.fifthOrder ? request.rules.fifthOrderKhz : 0;
  plan->thresholdDbm = request.rules.thresholdDbm;
  plan->groups = {group};
  return true;
}

}  // namespace

QVector<int> firstFit(const Request &request) {
  Plan plan;
  if (!planOf(request, &plan)) return {};
  const PlanResult result = firstFitPlan(plan, request.scan);
  return result.groups.isEmpty() ? QVector<int>() : result.groups.first().channelsKhz;
}

Result coordinate(const Request &request) {
  Result result;
  Plan plan;
  // An invalid request returns a default Result without calling the solver.
  if (!planOf(request, &plan)) return result;
  SolveOptions options;
  options.searchBudget = request.searchBudget;
  options.perturbations = request.perturbations;
  options.exactBudget = request.exactBudget;
  options.timeLimitMs = request.timeLimitMs;
  const PlanResult solved = solvePlan(plan, request.scan, options);
  if (!solved.groups.isEmpty()) result.channelsKhz = solved.groups.first().channelsKhz;
  result.firstFitCount = solved.firstFitCount;
  result.maximumProven = solved.maximumProven;
  result.stoppedEarly = solved.stoppedEarly;
  result.error = solved.error;
  return result;
}

QVector<int> clearancesKhz(const QVector<QPointF> &scan, const QVector<int> &khz, double thresholdDbm, int capKhz) {
  std::vector<i64> loud;
  for (const HzPoint &p : sortedScan(scan)) {
    // Only points above the threshold count as obstacles.
    if (p.levelDbm > thresholdDbm) loud.push_back(p.hz);
  }
  QVector<int> result;
  result.reserve(khz.size());
  for (int frequency : khz) {
    const i64 distanceHz =
        loud.empty() ? std::numeric_limits<i64>::max() : nearestDistance(loud, i64(frequency) * kHzPerKhz);
    // The distance is truncated to whole kHz and capped. A loud point at 100.050 MHz against
    // channel 100000 kHz gives 50, so a cap of 30 yields 30. With no loud points, the cap itself
    // is returned.
    result.append(int(std::min<i64>(capKhz, distanceHz / kHzPerKhz)));
  }
  return result;
}

void mergeMaxHold(QVector<QPointF> &hold, const QVector<QPointF> &sweep) {
  bool same = hold.size() == sweep.size();
  // Any difference in size or in a single x replaces the hold with the sweep.
  for (int i = 0; same && i < sweep.size(); ++i) same = hold[i].x() == sweep[i].x();
  if (!same) {
    hold = sweep;
    return;
  }
  for (int i = 0; i < sweep.size(); ++i) {
    // A NaN in the sweep fails the comparison, so the held value stays.
    if (sweep[i].y() > hold[i].y()) hold[i].setY(sweep[i].y());
  }
}

}  // namespace Coordination
