#include "results/PresetFormat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

namespace PresetFormat {
namespace {

// A small tolerance for band edges written through single precision.
constexpr double kEdgeToleranceMhz = 1e-6;

bool readText(const QJsonObject &object, const char *key, int maxChars, Use use, QString &text, QString &reason) {
  text = object.value(QLatin1String(key)).toString();
  if (use == Use::Load || text.size() <= maxChars) return true;
  reason =
      QStringLiteral("\"%1\" has %2 characters, more than %3").arg(QLatin1String(key)).arg(text.size()).arg(maxChars);
  return false;
}

// A present value must be a finite JSON number; a missing one reads as 0.
bool readNumber(const QJsonObject &point, const char *key, int index, double &number, QString &reason) {
  const QJsonValue value = point.value(QLatin1String(key));
  if (value.isUndefined()) {
    number = 0.0;
    return true;
  }
  number = value.toDouble();
  if (value.isDouble() && std::isfinite(number)) return true;
  reason = QStringLiteral("point %1: \"%2\" is not a finite number").arg(index).arg(QLatin1String(key));
  return false;
}

}  // namespace

Status read(const QByteArray &bytes, Use use, Preset &preset, QString &reason) {
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
  if (document.isNull()) {
    reason = parseError.errorString();
    return Status::NotJson;
  }
  const QJsonObject object = document.object();
  if (!object.contains(QStringLiteral("Values"))) {
    reason = QStringLiteral("no \"Values\"");
    return Status::NoValues;
  }

  Preset result;
  if (!readText(object, "Name", kMaxNameChars, use, result.name, reason) ||
      !readText(object, "Remark", kMaxRemarkChars, use, result.remark, reason) ||
      !readText(object, "Location", kMaxLocationChars, use, result.location, reason) ||
      !readText(object, "FreqStart", kMaxRangeTextChars, use, result.freqStart, reason) ||
      !readText(object, "FreqStop", kMaxRangeTextChars, use, result.freqStop, reason) ||
      !readText(object, "LevelMin", kMaxRangeTextChars, use, result.levelMin, reason) ||
      !readText(object, "LevelMax", kMaxRangeTextChars, use, result.levelMax, reason))
    return Status::Refused;

  const QJsonArray values = object.value(QStringLiteral("Values")).toArray();
  if (values.size() > kMaxPoints) {
    reason = QStringLiteral("%1 points, more than %2").arg(values.size()).arg(kMaxPoints);
    return Status::Refused;
  }
  result.points.reserve(values.size());
  for (int i = 0; i < values.size(); ++i) {
    const QJsonObject point = values.at(i).toObject();
    const bool complete = point.contains(QStringLiteral("Hz")) && point.contains(QStringLiteral("Level"));
    if (!complete && use == Use::Load) continue;
    double hz = 0.0;
    double level = 0.0;
    if (!readNumber(point, "Hz", i, hz, reason) || !readNumber(point, "Level", i, level, reason))
      return Status::Refused;
    if (hz < kMinFreqMhz - kEdgeToleranceMhz || hz > kMaxFreqMhz + kEdgeToleranceMhz) {
      reason = QStringLiteral("point %1: %2 MHz is outside %3-%4 MHz").arg(i).arg(hz).arg(kMinFreqMhz).arg(kMaxFreqMhz);
      return Status::Refused;
    }
    result.points.append(QPointF(hz, level));
  }
  preset = result;
  return Status::Ok;
}

}  // namespace PresetFormat
