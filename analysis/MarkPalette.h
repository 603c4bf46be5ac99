#pragma once

// Colours that stand out on a mark slot's colour: the digits, the border and
// the peak/valley switches of a slot are drawn in black or white, whichever
// contrasts more with the slot (contrast as defined for readable text: the
// ratio of relative luminances, each plus 0.05).

#include <QColor>

namespace MarkPalette {

// The contrast that readable text needs against its background.
constexpr double kReadableContrast = 4.5;

// Relative luminance of an sRGB colour, 0 (black) to 1 (white); alpha ignored.
double relativeLuminance(const QColor &colour);

// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on white.
double contrastRatio(const QColor &a, const QColor &b);

// Black or white, whichever contrasts more with the background (black on a tie).
QColor inkOn(const QColor &background);

}  // namespace MarkPalette
