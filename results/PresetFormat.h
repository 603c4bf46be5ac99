#pragma once

#include <QByteArray>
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

struct Preset {
  QString name;
  QString remark;
  QString location;
  QString freqStart;
  QString freqStop;
  QString levelMin;
  QString levelMax;
  QVector<QPointF> points;
};

// Reads a preset file's bytes (the caller keeps them within kMaxFileBytes).
// For anything but Ok, reason says why in words fit for a log line.
Status read(const QByteArray &bytes, Use use, Preset &preset, QString &reason);

}  // namespace PresetFormat
