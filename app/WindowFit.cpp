#include "WindowFit.h"

#include <algorithm>

namespace WindowFit {

QRect centredWithin(const QSize &wanted, const QRect &available) {
  if (available.isEmpty()) return QRect(QPoint(0, 0), wanted);
  const QSize size(std::min(wanted.width(), available.width()), std::min(wanted.height(), available.height()));
  const QPoint topLeft(available.x() + (available.width() - size.width()) / 2,
                       available.y() + (available.height() - size.height()) / 2);
  return QRect(topLeft, size);
}

}  // namespace WindowFit
