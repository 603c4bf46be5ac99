#pragma once

#include <QRect>
#include <QSize>

// Where a window of a wanted size goes on a screen: never larger than the
// part of the screen windows may use (a 1024 x 600 screen, less its menu bar,
// cannot hold the 1280 x 750 main window), centred in it, but not smaller
// than the smallest size its page is laid out for.
namespace WindowFit {

// The wanted size, cut to the available rectangle but not below `smallest`,
// centred in it. An empty available rectangle (no screen known) leaves the
// wanted size at the origin.
QRect centredWithin(const QSize &wanted, const QSize &smallest, const QRect &available);

}  // namespace WindowFit
