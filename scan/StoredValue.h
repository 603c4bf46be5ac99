#pragma once

#include <QJsonObject>
#include <QString>

// Reading the numbers that the scan settings keep in the system configuration.
namespace StoredValue {

// The member as a number: a JSON number, or a text holding one ("450.000").
// Absent, not a number, or not finite in single precision ("nan", "inf",
// "1e39"): defaultValue, as if nothing were stored.
float number(const QJsonObject &object, const QString &key, float defaultValue);

}  // namespace StoredValue
