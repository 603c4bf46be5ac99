/*
 * Formats monitoring-entry frequencies and levels as fixed three-decimal text, snaps frequencies
 * to the sweep grid, and picks the sweep point a manual point or chart position refers to. The
 * functions share no state, and each one reads its sweep only through the arguments it is given.
 */
#include "analysis/MonitorPointRules.h"

#include <QtGlobal>

#include <cmath>
#include <limits>

namespace MonitorPointRules {

namespace {
// Beyond this the scaled value no longer fits Qt's 64-bit rounding.
constexpr double kMaxRoundableKhz = 9.0e15;
}  // namespace

QString formatFre(double mhz) {
  const double khz = mhz * 1000.0;
  // Infinite, NaN or very large values skip the kHz rounding and print the MHz value as it stands,
  // because qRound64 cannot hold them.
  if (!std::isfinite(khz) || std::abs(khz) >= kMaxRoundableKhz) return QString::number(mhz, 'f', 3);
  // For example, 612.3456 MHz gives 612345.6 kHz, which rounds to 612346 and prints as "612.346".
  return QString::number(double(qRound64(khz)) / 1000.0, 'f', 3);
}

QString formatLevel(double dbm) {
  return QString::number(dbm, 'f', 3);
}

double snapToGrid(double mhz) {
  // For example, 612.34 / 0.025 = 24493.6, which rounds to 24494, and 24494 × 0.025 gives 612.35.
  return std::round(mhz / kGridMhz) * kGridMhz;
}

int closestPointIndex(const QVector<QPointF> &sweep, double mhz) {
  int best = -1;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (int i = 0; i < sweep.size(); ++i) {
    const double distance = std::abs(sweep.at(i).x() - mhz);
    if (distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

bool refreshedLevel(const QVector<QPointF> &sweep, double fre, double *levelDbm) {
  const QPointF *nearest = nullptr;
  // Starting at the radius means only points strictly closer than kRefreshRadiusMhz can become the
  // nearest point.
  double nearestDistance = kRefreshRadiusMhz;
  for (const QPointF &point : sweep) {
    // Compared shifted by one so that frequencies near zero are not held to a relative tolerance of nothing.
    if (qFuzzyCompare(1.0 + fre, 1.0 + point.x())) {
      *levelDbm = point.y();
      return true;
    }
    const double distance = std::abs(fre - point.x());
    if (distance < nearestDistance) {
      nearest = &point;
      nearestDistance = distance;
    }
  }
  if (!nearest) return false;
  *levelDbm = nearest->y();
  return true;
}

bool matchesEntry(double fre, double x) {
  // The fuzzy test catches equal values at any magnitude, and the tolerance also accepts positions
  // up to 0.2 MHz away.
  return qFuzzyCompare(fre, x) || std::abs(fre - x) <= kMatchToleranceMhz;
}

}  // namespace MonitorPointRules
