/*
 * Imitates how the firmware reads numbers and scanraw's arguments, depending on the firmware
 * build. firmwareAtoi and firmwareAtof are lenient and ignore trailing text. parseFrequencyHz and
 * parsePoints are strict checks. parseScanraw combines the strict parsers for start, stop and
 * points with the build's argument count. It reads the fifth word with firmwareAtoi, either as a
 * flag or as a bit mask.
 */
#include "tools/tinysa-sim/SimFirmware.h"

#include "tools/tinysa-sim/SimScene.h"

#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tinysasim {
namespace {

// The three usage texts; scanrawUsage() picks one by build.
constexpr char kUsageWithoutOption[] = "usage: scanraw {start(Hz)} {stop(Hz)} [points]\r\n";
constexpr char kUsageUnbufferedFlag[] = "usage: scanraw {start(Hz)} {stop(Hz)} [points] [unbuffered]\r\n";
constexpr char kUsageOptions[] = "usage: scanraw {start(Hz)} {stop(Hz)} [points] [options]\r\n";
constexpr int kOptionUnbuffered = 1;
constexpr int kOptionRepeat = 2;

}  // namespace

int firmwareAtoi(const QByteArray &text) {
  // Each step is clamped to the int32 maximum, so "99999999999" gives 2147483647 and
  // "-99999999999" gives -2147483647.
  constexpr qint64 kLimit = std::numeric_limits<qint32>::max();
  int at = 0;
  const bool negative = text.startsWith('-');
  if (negative || text.startsWith('+')) ++at;
  qint64 value = 0;
  while (at < text.size() && text.at(at) >= '0' && text.at(at) <= '9')
    value = std::min(kLimit, value * 10 + (text.at(at++) - '0'));
  // Only the character right after the digits counts. "5k" and "5kHz" give 5000; "5x" gives 5.
  if (at < text.size()) {
    const char unit = text.at(at);
    // Clamped again: "3G" would be 3e9 and becomes 2147483647.
    value = std::min(kLimit, value * (unit == 'k' ? 1000 : unit == 'M' ? 1000000 : unit == 'G' ? 1000000000 : 1));
  }
  return int(negative ? -value : value);
}

float firmwareAtof(const QByteArray &text) {
  // The trailing NUL stops the pointer walk below at the end.
  const QByteArray digits = text + '\0';
  const char *p = digits.constData();
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  // firmwareAtoi also applies a k, M or G right after the digits. Example: "2k.5" gives 2000 here,
  // then 2000.5.
  float x = float(firmwareAtoi(QByteArray(p)));
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  while (isDigit(*p)) ++p;
  // Skips the multiplier that firmwareAtoi already applied.
  if (*p == 'k' || *p == 'M' || *p == 'G') ++p;
  if (*p == '.' || *p == ',') {
    float d = 1.0f;
    ++p;
    while (isDigit(*p)) {
      d /= 10;
      x += d * float(*p - '0');
      ++p;
    }
  }
  if (*p == 'e' || *p == 'E') {
    ++p;
    // Beyond 64 steps a float is infinite or zero anyway; the firmware loops on.
    for (int exponent = std::clamp(firmwareAtoi(QByteArray(p)), -64, 64); exponent != 0;
         exponent += exponent > 0 ? -1 : 1)
      x = exponent > 0 ? x * 10 : x / 10;
  }
  // Example: "1.5k" gives whole part 1, fraction 1.5, then 1500; "100m" gives 0.1.
  switch (*p) {
    case 'k':
      x *= 1e+3f;
      break;
    case 'M':
      x *= 1e+6f;
      break;
    case 'G':
      x *= 1e+9f;
      break;
    case 'm':
      x /= 1e+3f;
      break;
    case 'u':
      x /= 1e+6f;
      break;
    case 'n':
      x /= 1e+9f;
      break;
    case 'p':
      x /= 1e+12f;
      break;
    default:
      break;
  }
  return negative ? -x : x;
}

bool parseFrequencyHz(const QByteArray &text, qint64 *hz) {
  // Up to 12 whole digits, up to 9 fraction digits and one suffix letter; no sign, spaces or
  // exponent.
  static const QRegularExpression pattern(QStringLiteral("^(\\d{1,12})(\\.\\d{1,9})?([kMG]?)$"));
  const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(text));
  if (!match.hasMatch()) return false;
  const QString suffix = match.captured(3);
  const double scale = suffix == QLatin1String("k")   ? 1e3
                       : suffix == QLatin1String("M") ? 1e6
                       : suffix == QLatin1String("G") ? 1e9
                                                      : 1.0;
  // Example: "1.2G" is 1.2 × 1e9 = 1.2e9. The range is checked before rounding.
  const double value = (match.captured(1) + match.captured(2)).toDouble() * scale;
  if (value > double(kMaxFrequencyHz)) return false;
  *hz = qint64(std::llround(value));
  return true;
}

bool parsePoints(const QByteArray &text, int *points) {
  bool ok = false;
  // toInt rejects any trailing text, unlike firmwareAtoi.
  const int value = text.toInt(&ok);
  if (!ok || value < 1 || value > kMaxPoints) return false;
  *points = value;
  return true;
}

// Checked from the newest switch point down.
QByteArray scanrawUsage(int build) {
  if (build >= kScanrawOptionsFromBuild) return kUsageOptions;
  if (build >= kScanrawFlagFromBuild) return kUsageUnbufferedFlag;
  return kUsageWithoutOption;
}

ScanrawParse parseScanraw(const QList<QByteArray> &words, int build, int defaultPoints, ScanrawArguments *out) {
  // cmd_scanraw: "argc < 2 || argc > 3" before the fourth argument existed, "> 4" after.
  const int maxWords = build >= kScanrawFlagFromBuild ? 5 : 4;
  ScanrawArguments arguments;
  arguments.points = defaultPoints;
  // Short-circuit: points are parsed only when given; otherwise defaultPoints stays.
  if (words.size() < 3 || words.size() > maxWords || !parseFrequencyHz(words.at(1), &arguments.startHz) ||
      !parseFrequencyHz(words.at(2), &arguments.stopHz) ||
      (words.size() >= 4 && !parsePoints(words.at(3), &arguments.points)))
    return ScanrawParse::Usage;
  // Equal start and stop frequencies pass.
  if (arguments.startHz > arguments.stopHz) return ScanrawParse::InvalidRange;
  if (words.size() == 5) {
    // Read leniently, so "1k" becomes 1000.
    const int value = firmwareAtoi(words.at(4));
    if (build >= kScanrawOptionsFromBuild) {
      // "uint8_t unbuffered = my_atoi(argv[3])", then tested bit by bit.
      const int options = quint8(value);
      arguments.unbuffered = (options & kOptionUnbuffered) != 0;
      arguments.repeat = (options & kOptionRepeat) != 0;
    } else {
      // Before build 177, any non-zero value, including 1000, means unbuffered.
      arguments.unbuffered = value != 0;  // "arg != 0 -> unbuffered"
    }
  }
  *out = arguments;
  // out is written only on success.
  return ScanrawParse::Scan;
}

}  // namespace tinysasim
