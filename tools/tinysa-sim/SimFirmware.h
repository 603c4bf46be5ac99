#pragma once

// The firmware builds (v1.4-N) at which the simulated shell changes, and the
// firmware's own ways of reading numbers and scanraw's arguments. The source
// (sa_cmd.c, main.c) shows each behaviour, not the build that brought it: the
// build numbers are the simulator's switch points (docs/firmware-notes.md).

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace tinysasim {

// The builds of the default banners.
constexpr int kBasicDefaultBuild = 105;
constexpr int kUltraDefaultBuild = 143;
// From here scanraw takes a fourth argument: any non-zero value = unbuffered.
constexpr int kScanrawFlagFromBuild = 101;
// From here the sweep thread prints no prompt after an aborted command
// ("Don't prompt if aborted"); before, the shell loop prints it every time.
constexpr int kNoPromptAfterAbortFromBuild = 166;
// From here scanraw's fourth argument is a bit mask: 1 = unbuffered, 2 = repeat.
constexpr int kScanrawOptionsFromBuild = 177;
// From here the shell reads input once a scan has run kInputDuringScanAfterMs.
constexpr int kReadsInputDuringScanFromBuild = 222;
constexpr qint64 kInputDuringScanAfterMs = 5000;

// The firmware's my_atoi (main.c): an optional sign, the leading digits, and a
// multiplier k, M or G right after them; whatever else follows is ignored.
// (Where the firmware's 32 bits would wrap, this one stops at their limit.)
int firmwareAtoi(const QByteArray &text);
// The firmware's my_atof (main.c): my_atoi of the whole part, a fraction after
// "." or ",", an exponent, and a final multiplier k, M, G, m, u, n or p.
float firmwareAtof(const QByteArray &text);

// Parses a frequency as the firmware does: digits, optionally a fraction and a
// suffix k, M or G ("450000000", "450M", "1.2G"). False when it is not one or
// exceeds the firmware's range.
bool parseFrequencyHz(const QByteArray &text, qint64 *hz);
// A point count of 1...kMaxPoints.
bool parsePoints(const QByteArray &text, int *points);

// scanraw's arguments as the firmware of a build reads them.
struct ScanrawArguments {
  qint64 startHz = 0;
  qint64 stopHz = 0;
  int points = 0;
  bool unbuffered = false;  // one write per record
  bool repeat = false;      // frames back to back until the scan is interrupted
};

enum class ScanrawParse {
  Scan,          // the arguments hold
  Usage,         // answer the build's usage text
  InvalidRange,  // start above stop: "frequency range is invalid"
};

// `words` includes the command; `defaultPoints` applies when no count is given.
ScanrawParse parseScanraw(const QList<QByteArray> &words, int build, int defaultPoints, ScanrawArguments *out);
// "usage: scanraw {start(Hz)} {stop(Hz)} [points]..." of the build's cmd_scanraw.
QByteArray scanrawUsage(int build);

}  // namespace tinysasim
