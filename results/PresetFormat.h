#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QPointF>
#include <QString>
#include <QVector>

// Reading a preset file: the one reader behind loading and importing. A file
// from outside is checked before anything of it is used: its size, its points
// (finite numbers, frequencies inside the analyser's band, at most one point
// per step of the band) and the length of every text it brings into the index.
namespace PresetFormat {

// The largest preset file read; a full-band preset of every grid point is under 2 MiB.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
// One point per 25 kHz step of the 450-950 MHz band.
constexpr int kMaxPoints = 20001;
// Frequencies of the points, in MHz: the analyser's band as the program sweeps it.
constexpr double kMinFreqMhz = 450.0;
constexpr double kMaxFreqMhz = 950.0;
// Longest texts, in characters (UTF-16 code units).
constexpr int kMaxNameChars = 128;
constexpr int kMaxRemarkChars = 1024;
constexpr int kMaxLocationChars = 256;
constexpr int kMaxRangeTextChars = 32;

// Loading uses the points only and skips those that lack "Hz" or "Level".
// Importing brings the texts into the index too, so their lengths are checked,
// and reads a missing "Hz" or "Level" as 0.
enum class Use { Load, Import };

enum class Status {
  Ok,
  NotJson,   // not a JSON document (reason: the parser's text)
  NoValues,  // no "Values"
  Refused,   // content outside the limits (reason names it)
};

// The longest priority and manual lists a preset keeps.
constexpr int kMaxListEntries = 1000;

struct PriorityEntry {
  double mhz = 0.0;
  double level = 0.0;
  bool selected = false;
};

// What a scan found, kept beside its sweep as optional members, so a file
// without them reads as before and older versions read the sweep and ignore
// the rest: "MaxHold" (points as in "Values"), "Priority" ({"Hz", "Level",
// "Selected"} per entry), "Manual" (points), "ScanTime" (ISO 8601 with the
// offset from UTC) and "SweepPoints" (the points of the sweep as measured).
struct Findings {
  QVector<QPointF> maxHold;
  QVector<PriorityEntry> priority;
  QVector<QPointF> manual;
  QDateTime scanTime;   // invalid when the file has none
  int sweepPoints = 0;  // 0 when the file has none

  bool operator==(const Findings &other) const;
};

// Adds the findings that are there (an empty list, no time, no count: no member).
void writeFindings(const Findings &findings, QJsonObject &object);

struct Preset {
  QString name;
  QString remark;
  QString location;
  QString freqStart;
  QString freqStop;
  QString levelMin;
  QString levelMax;
  QVector<QPointF> points;
  Findings findings;
};

// Reads a preset file's bytes (the caller keeps them within kMaxFileBytes).
// For anything but Ok, reason says why in words fit for a log line.
Status read(const QByteArray &bytes, Use use, Preset &preset, QString &reason);

}  // namespace PresetFormat
