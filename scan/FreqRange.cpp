/*
 * Clamps frequency and level ranges to fixed limits, snaps frequencies to the step grid and
 * formats both as text; no function keeps state.
 */
#include "scan/FreqRange.h"

#include <algorithm>
#include <cmath>

namespace FreqRange {

float toFloat(const QString &text) { return float(text.toDouble()); }

float snapStart(float startMhz) {
  const float snapped = std::floor(startMhz / kStepMhz) * kStepMhz;
  return std::max(snapped, kMinFreMhz);
}

float snapStop(float startMhz, float stopMhz) {
  const float start = snapStart(startMhz);
  float stop = std::min(std::ceil(stopMhz / kStepMhz) * kStepMhz, kMaxFreMhz);
  // The fallback span is capped at the band top, so near it the stop can lie less than one minimum
  // span above the start.
  if (start >= stop)
    stop = std::min(std::ceil((start + kMinFreRangeMhz) / kStepMhz) * kStepMhz, kMaxFreMhz);
  return stop;
}

FreqPair normaliseStoredRange(float startMhz, float stopMhz) {
  float start = std::max(startMhz, kMinFreMhz);
  float stop = std::min(stopMhz, kMaxFreMhz);
  if (start >= stop) {
    // For example, (960, 900) becomes start 949.7 and stop 950 before snapping, and (500, 400)
    // becomes stop 500.3.
    if (start + kMinFreRangeMhz > kMaxFreMhz) {
      start = kMaxFreMhz - kMinFreRangeMhz;
      stop = kMaxFreMhz;
    } else {
      stop = start + kMinFreRangeMhz;
    }
  }
  start = std::max(std::floor(start / kStepMhz) * kStepMhz, kMinFreMhz);
  stop = std::min(std::ceil(stop / kStepMhz) * kStepMhz, kMaxFreMhz);
  if (start >= stop)
    stop = std::min(std::ceil((start + kMinFreRangeMhz) / kStepMhz) * kStepMhz, kMaxFreMhz);
  return {start, stop};
}

DbmPair normaliseDbmRange(float lower, float upper) {
  lower = std::max(lower, kMinDbm);
  upper = std::min(upper, kMaxDbm);
  if (lower >= upper) {
    // For example, (0.5, 0) gives (-1, 0) and (-5, -20) gives (-5, -4).
    if (lower + kMinDbmRange > kMaxDbm) {
      lower = kMaxDbm - kMinDbmRange;
      upper = kMaxDbm;
    } else {
      upper = lower + kMinDbmRange;
    }
  }
  return {lower, upper};
}

QString formatFreq(float mhz) { return QString::number(double(mhz), 'f', 3); }

QString formatDbm(float dbm) { return QString::number(double(dbm), 'g', 6); }

}  // namespace FreqRange
