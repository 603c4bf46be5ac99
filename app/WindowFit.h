#pragma once

#include <QRect>
#include <QSize>

// Where a window of a wanted size goes on a screen: never larger than the
// part of the screen windows may use (a 1024 x 600 screen, less its menu bar,
// cannot hold the 1280 x 750 main window), centred in it.
namespace WindowFit {

// The wanted size, cut to the available rectangle, centred in it. An empty
// available rectangle (no screen known) leaves the wanted size at the origin.
QRect centredWithin(const QSize &wanted, const QRect &available);

}  // namespace WindowFit
