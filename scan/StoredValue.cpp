#include "scan/StoredValue.h"

#include <QJsonValue>

#include <cmath>

namespace StoredValue {

float number(const QJsonObject &object, const QString &key, float defaultValue) {
  if (!object.contains(key)) return defaultValue;
  const QJsonValue value = object.value(key);
  // A text that is not a number reads as 0, as it always has.
  const float stored = float(value.isDouble() ? value.toDouble() : value.toString().toDouble());
  return std::isfinite(stored) ? stored : defaultValue;
}

}  // namespace StoredValue
