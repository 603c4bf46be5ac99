/*
 * Chooses black or white ink for a slot colour by computing relative luminances and comparing the
 * two contrast ratios.
 */
#include "analysis/MarkPalette.h"

#include <algorithm>
#include <cmath>

namespace MarkPalette {

namespace {

double linearChannel(double srgb) {
  return srgb <= 0.04045 ? srgb / 12.92 : std::pow((srgb + 0.055) / 1.055, 2.4);
}

}  // namespace

double relativeLuminance(const QColor &colour) {
  const QColor rgb = colour.toRgb();
  return 0.2126 * linearChannel(rgb.redF()) + 0.7152 * linearChannel(rgb.greenF()) +
         0.0722 * linearChannel(rgb.blueF());
}

double contrastRatio(const QColor &a, const QColor &b) {
  const double la = relativeLuminance(a);
  const double lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor inkOn(const QColor &background) {
  const QColor black(Qt::black);
  const QColor white(Qt::white);
  // Pure red has luminance 0.2126: contrast with white is 1.05/0.2626, about 4.0, and with black
  // 0.2626/0.05, about 5.25, so black is chosen.
  return contrastRatio(white, background) > contrastRatio(black, background) ? white : black;
}

}  // namespace MarkPalette
