#pragma once

// Crowded coordination windows for the exact search's tests and benchmarks:
// a seeded synthetic scan of a few MHz (a point every 25 kHz, noise near
// -100 dBm) with carriers and partial DTV blocks laid on it until the quiet
// candidates on the 25 kHz grid fall into the wanted range. Deterministic per
// seed; a seed that overshoots the range tries its next variant.

#include "coordination/Coordination.h"

#include <QPointF>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <random>

namespace CrowdedWindows {

struct Window {
  QVector<QPointF> scan;
  double startMhz = 0.0;
  double stopMhz = 0.0;
  int quiet = 0;  // quiet candidates on the 25 kHz grid at -90 dBm
};

inline int quietCount(const QVector<QPointF> &scan, double startMhz, double stopMhz) {
  const QVector<bool> mask = Coordination::quietMask(scan, Coordination::gridCandidatesKhz(startMhz, stopMhz),
                                                     Coordination::kDefaultThresholdDbm);
  return int(std::count(mask.begin(), mask.end(), true));
}

// A window of `widthMhz` starting at a whole MHz in 470-690, with minQuiet..maxQuiet quiet candidates.
inline Window make(unsigned seed, double widthMhz, int minQuiet, int maxQuiet) {
  constexpr double kPointMhz = 0.025;
  for (unsigned variant = 0;; ++variant) {
    std::mt19937 random(seed * 7919u + variant * 104729u + 17u);
    auto uniform = [&](double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); };
    Window window;
    window.startMhz = 470.0 + std::uniform_int_distribution<int>(0, 220)(random);
    window.stopMhz = window.startMhz + widthMhz;
    const int points = int(std::llround((widthMhz + 2.0) / kPointMhz)) + 1;
    QVector<double> levels(points);
    for (double &level : levels) level = -100.0 + std::uniform_int_distribution<int>(-3, 2)(random);
    auto mhzAt = [&](int i) { return std::round((window.startMhz - 1.0 + i * kPointMhz) * 1000.0) / 1000.0; };
    auto scanOf = [&]() {
      QVector<QPointF> scan;
      for (int i = 0; i < points; ++i) scan.append(QPointF(mhzAt(i), levels[i]));
      return scan;
    };
    window.scan = scanOf();
    int quiet = quietCount(window.scan, window.startMhz, window.stopMhz);
    while (quiet > maxQuiet) {
      // Mostly narrow carriers, now and then a block of a DTV channel's edge.
      const bool block = uniform(0.0, 1.0) < 0.25;
      const double centre = uniform(window.startMhz, window.stopMhz);
      const double halfWidth = block ? uniform(0.3, 1.2) : uniform(0.0, 0.1);
      const double level = std::round(uniform(-75.0, -40.0));
      for (int i = 0; i < points; ++i) {
        if (std::abs(mhzAt(i) - centre) <= halfWidth) levels[i] = std::max(levels[i], level);
      }
      window.scan = scanOf();
      quiet = quietCount(window.scan, window.startMhz, window.stopMhz);
    }
    if (quiet < minQuiet) continue;
    window.quiet = quiet;
    return window;
  }
}

}  // namespace CrowdedWindows
