/*
 * Clamps a wanted size between the smallest size and the available rectangle, then centres the
 * result.
 */
#include "app/WindowFit.h"

#include <algorithm>

namespace WindowFit {

QRect centredWithin(const QSize &wanted, const QSize &smallest, const QRect &available) {
  if (available.isEmpty()) return QRect(QPoint(0, 0), wanted);
  // Example: wanted 1280 x 750, smallest 1024 x 540, available 1024 x 575 at (0, 25) gives 1024 x
  // 575 at (0, 25). The smallest size wins, so an available width of 800 gives 1024 wide at x
  // -112.
  const QSize size(std::max(smallest.width(), std::min(wanted.width(), available.width())),
                   std::max(smallest.height(), std::min(wanted.height(), available.height())));
  const QPoint topLeft(available.x() + (available.width() - size.width()) / 2,
                       available.y() + (available.height() - size.height()) / 2);
  return QRect(topLeft, size);
}

}  // namespace WindowFit
