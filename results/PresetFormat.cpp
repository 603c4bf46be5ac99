/*
 * Turns a preset file's JSON bytes into a Preset, refusing any content outside the limits in the
 * header, and writes a scan's findings back as optional members. read parses the document,
 * requires a "Values" member, then reads the seven texts with readText, the "Values" points with
 * readPoints and the findings with readFindings, stopping at the first refusal. Use::Load never
 * refuses a text and skips incomplete points; Use::Import checks text lengths and reads a missing
 * number as 0. The caller's Preset is replaced only when the whole file passed. writeFindings
 * writes the members that readFindings reads.
 */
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

// A non-string value reads as an empty text. On Load any length passes. On Import a text over
// maxChars sets reason and returns false, although the text has already been assigned.
bool readText(const QJsonObject &object, const char *key, int maxChars, Use use, QString &text, QString &reason) {
  text = object.value(QLatin1String(key)).toString();
  if (use == Use::Load || text.size() <= maxChars) return true;
  reason =
      QStringLiteral("\"%1\" has %2 characters, more than %3").arg(QLatin1String(key)).arg(text.size()).arg(maxChars);
  return false;
}

// A present value must be a finite JSON number; a missing one reads as 0.
bool readNumber(const QJsonObject &point, const char *key, int index, double &number, QString &reason) {
  // A present value must be a JSON number: a string such as "5" fails isDouble() and is refused.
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

// The points of one array ("Values" when `member` is empty): finite numbers,
// frequencies inside the band, at most maxCount of them.
bool readPoints(const QJsonArray &values, Use use, const QString &member, int maxCount, QVector<QPointF> &points,
                QString &reason) {
  // For member "MaxHold" the prefix is "\"MaxHold\" ", so a reason reads "\"MaxHold\" point 3:
  // ..."; "Values" gets no prefix.
  const QString prefix = member.isEmpty() ? QString() : QStringLiteral("\"%1\" ").arg(member);
  // The count is checked before any entry is read, so entries that Load would skip still count:
  // 20002 entries are refused even if some are incomplete.
  if (values.size() > maxCount) {
    reason = QStringLiteral("%1%2 points, more than %3").arg(prefix).arg(values.size()).arg(maxCount);
    return false;
  }
  points.reserve(values.size());
  for (int i = 0; i < values.size(); ++i) {
    // A non-object element becomes an empty object. Load skips it as incomplete; Import reads Hz
    // as 0, which the band check below refuses.
    const QJsonObject point = values.at(i).toObject();
    const bool complete = point.contains(QStringLiteral("Hz")) && point.contains(QStringLiteral("Level"));
    // On Import an incomplete point goes on: a missing Level is accepted as 0, and a missing Hz
    // fails the band check as 0 MHz.
    if (!complete && use == Use::Load) continue;
    double hz = 0.0;
    double level = 0.0;
    if (!readNumber(point, "Hz", i, hz, reason) || !readNumber(point, "Level", i, level, reason)) {
      // readNumber does not know the member name, so the prefix is added here.
      reason.prepend(prefix);
      return false;
    }
    // The tolerance is 1 Hz: 950.0000004 MHz passes, 950.00001 MHz is refused.
    if (hz < kMinFreqMhz - kEdgeToleranceMhz || hz > kMaxFreqMhz + kEdgeToleranceMhz) {
      reason = QStringLiteral("%1point %2: %3 MHz is outside %4-%5 MHz")
                   .arg(prefix)
                   .arg(i)
                   .arg(hz)
                   .arg(kMinFreqMhz)
                   .arg(kMaxFreqMhz);
      return false;
    }
    points.append(QPointF(hz, level));
  }
  return true;
}

// A missing list reads as an empty array and gives an empty list without refusal. Priority points
// are read into a temporary vector first so that each one can be paired with its entry's
// "Selected" below.
bool readFindings(const QJsonObject &object, Use use, Findings &findings, QString &reason) {
  const auto array = [&object](const char *key) { return object.value(QLatin1String(key)).toArray(); };
  QVector<QPointF> priority;
  if (!readPoints(array("MaxHold"), use, QStringLiteral("MaxHold"), kMaxPoints, findings.maxHold, reason) ||
      !readPoints(array("Priority"), use, QStringLiteral("Priority"), kMaxListEntries, priority, reason) ||
      !readPoints(array("Manual"), use, QStringLiteral("Manual"), kMaxListEntries, findings.manual, reason))
    return false;
  // The selection of each priority entry read above (entries skipped on load have none).
  const QJsonArray entries = array("Priority");
  int kept = 0;
  // Skipping repeats readPoints' rule so each kept point pairs with the entry it came from. On
  // Load, entries [A, incomplete B, C] give points [A, C]: B is passed over and C's point gets C's
  // "Selected".
  for (int i = 0; i < entries.size() && kept < priority.size(); ++i) {
    const QJsonObject entry = entries.at(i).toObject();
    if (use == Use::Load && !(entry.contains(QStringLiteral("Hz")) && entry.contains(QStringLiteral("Level"))))
      continue;
    // A missing or non-boolean "Selected" reads as false.
    findings.priority.append({priority[kept].x(), priority[kept].y(), entry.value(QStringLiteral("Selected")).toBool()});
    ++kept;
  }
  // An empty, overlong or unparseable time is not refused; it leaves scanTime invalid, which means
  // none.
  const QString time = object.value(QStringLiteral("ScanTime")).toString();
  if (!time.isEmpty() && time.size() <= kMaxRangeTextChars)
    findings.scanTime = QDateTime::fromString(time, Qt::ISODate);
  const int sweepPoints = object.value(QStringLiteral("SweepPoints")).toInt(0);
  // Any count outside 1..kMaxPoints is stored as 0 (none): 30000 reads as 0.
  findings.sweepPoints = sweepPoints > 0 && sweepPoints <= kMaxPoints ? sweepPoints : 0;
  return true;
}

// Each point becomes {"Hz", "Level"}, the shape readPoints reads.
QJsonArray pointArray(const QVector<QPointF> &points) {
  QJsonArray values;
  for (const QPointF &point : points)
    values.append(QJsonObject{{QStringLiteral("Hz"), point.x()}, {QStringLiteral("Level"), point.y()}});
  return values;
}

}  // namespace

// Priority entries are compared field by field because PriorityEntry has no operator==. All
// doubles are compared exactly.
bool Findings::operator==(const Findings &other) const {
  if (priority.size() != other.priority.size()) return false;
  for (int i = 0; i < priority.size(); ++i) {
    const PriorityEntry &a = priority[i];
    const PriorityEntry &b = other.priority[i];
    if (a.mhz != b.mhz || a.level != b.level || a.selected != b.selected) return false;
  }
  return maxHold == other.maxHold && manual == other.manual && scanTime == other.scanTime &&
         sweepPoints == other.sweepPoints;
}

// Empty lists, an invalid time and a count of 0 or less leave their key out, which readFindings
// reads back as empty, invalid and 0.
void writeFindings(const Findings &findings, QJsonObject &object) {
  if (!findings.maxHold.isEmpty()) object.insert(QStringLiteral("MaxHold"), pointArray(findings.maxHold));
  if (!findings.priority.isEmpty()) {
    QJsonArray entries;
    for (const PriorityEntry &entry : findings.priority)
      entries.append(QJsonObject{{QStringLiteral("Hz"), entry.mhz},
                                 {QStringLiteral("Level"), entry.level},
                                 {QStringLiteral("Selected"), entry.selected}});
    object.insert(QStringLiteral("Priority"), entries);
  }
  if (!findings.manual.isEmpty()) object.insert(QStringLiteral("Manual"), pointArray(findings.manual));
  if (findings.scanTime.isValid())
    object.insert(QStringLiteral("ScanTime"), findings.scanTime.toString(Qt::ISODate));
  if (findings.sweepPoints > 0) object.insert(QStringLiteral("SweepPoints"), findings.sweepPoints);
}

// Checks run in this order: parse (NotJson), then "Values" (NoValues), then every limit (Refused).
Status read(const QByteArray &bytes, Use use, Preset &preset, QString &reason) {
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
  if (document.isNull()) {
    reason = parseError.errorString();
    return Status::NotJson;
  }
  const QJsonObject object = document.object();
  // A top-level array or other non-object gives an empty object here and ends as NoValues.
  // "Values" may be of any type; a non-array reads as no points.
  if (!object.contains(QStringLiteral("Values"))) {
    reason = QStringLiteral("no \"Values\"");
    return Status::NoValues;
  }

  // Built apart so that a refusal leaves the caller's preset untouched.
  Preset result;
  if (!readText(object, "Name", kMaxNameChars, use, result.name, reason) ||
      !readText(object, "Remark", kMaxRemarkChars, use, result.remark, reason) ||
      !readText(object, "Location", kMaxLocationChars, use, result.location, reason) ||
      !readText(object, "FreqStart", kMaxRangeTextChars, use, result.freqStart, reason) ||
      !readText(object, "FreqStop", kMaxRangeTextChars, use, result.freqStop, reason) ||
      !readText(object, "LevelMin", kMaxRangeTextChars, use, result.levelMin, reason) ||
      !readText(object, "LevelMax", kMaxRangeTextChars, use, result.levelMax, reason))
    return Status::Refused;

  if (!readPoints(object.value(QStringLiteral("Values")).toArray(), use, QString(), kMaxPoints, result.points, reason) ||
      !readFindings(object, use, result.findings, reason))
    return Status::Refused;
  preset = result;
  return Status::Ok;
}

}  // namespace PresetFormat
