#include "tools/tinysa-sim/SimRbw.h"

#include "tools/tinysa-sim/SimFirmware.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tinysasim {
namespace {

// update_rbw: the receiver's limits (__SI4432__ on the Basic, __SI4463__ on the Ultra).
constexpr int kBasicMinRbwX10 = 26;
constexpr int kBasicMaxRbwX10 = 6000;
constexpr int kUltraMinRbwX10 = 1;
constexpr int kUltraMaxRbwX10 = 8500;
// update_rbw: "default value for zero span".
constexpr int kZeroSpanStepX10 = 3000;
// cmd_rbw accepts 0.2 kHz up to 600 (Basic) or 850 (Ultra).
constexpr float kMinRbwKhz = 0.2f;
constexpr float kBasicMaxRbwKhz = 600;
constexpr float kUltraMaxRbwKhz = 850;
constexpr char kBasicRbwUsage[] = "usage: rbw 2..600|auto\r\n";
constexpr char kUltraRbwUsage[] = "usage: rbw 0.2..850|auto\r\n";

struct StepDelay {
  int fromRbwX10;
  int delayUs;
};
// step_delay_table: the settling delay of the first row whose RBW the actual one reaches.
constexpr StepDelay kBasicStepDelays[] = {{1910, 300}, {1420, 350}, {750, 450}, {560, 650}, {370, 700},
                                          {180, 1100}, {90, 1700},  {50, 3300}, {0, 6400}};
constexpr StepDelay kUltraStepDelays[] = {{3000, 150}, {1000, 300}, {300, 400}, {100, 900},
                                          {30, 1600},  {10, 4000},  {0, 18700}};

qint64 stepX10(qint64 frequencyStepHz) {
  return frequencyStepHz > 0 ? frequencyStepHz / 100 : kZeroSpanStepX10;
}

}  // namespace

int actualRbwX10(bool ultra, int rbwX10, qint64 frequencyStepHz) {
  const qint64 wanted = rbwX10 != kAutoRbw ? rbwX10 : 2 * stepX10(frequencyStepHz);
  return int(ultra ? std::clamp<qint64>(wanted, kUltraMinRbwX10, kUltraMaxRbwX10)
                   : std::clamp<qint64>(wanted, kBasicMinRbwX10, kBasicMaxRbwX10));
}

int measurementsPerPoint(bool ultra, int rbwX10, qint64 frequencyStepHz) {
  if (frequencyStepHz <= 0) return 1;
  const qint64 target = 2 * stepX10(frequencyStepHz);
  const qint64 rbw = actualRbwX10(ultra, rbwX10, frequencyStepHz);
  if (target <= rbw) return 1;
  return int(std::min<qint64>((target + rbw - 1) / rbw, std::numeric_limits<int>::max()));
}

int stepDelayUs(bool ultra, int rbwX10) {
  const auto lookUp = [rbwX10](const auto &table) {
    for (const StepDelay &row : table) {
      if (rbwX10 >= row.fromRbwX10) return row.delayUs;
    }
    return 0;
  };
  return ultra ? lookUp(kUltraStepDelays) : lookUp(kBasicStepDelays);
}

int scanDurationMs(bool ultra, int rbwX10, qint64 startHz, qint64 stopHz, int points) {
  if (points <= 0) return 0;
  // cmd_scanraw sets the frequency step to (stop - start) / points.
  const qint64 stepHz = (stopHz - startHz) / points;
  const double pointUs = double(measurementsPerPoint(ultra, rbwX10, stepHz)) *
                         (stepDelayUs(ultra, actualRbwX10(ultra, rbwX10, stepHz)) + kMeasureTimeUs);
  return int(std::min<double>(std::llround(pointUs * points / 1000.0), std::numeric_limits<int>::max()));
}

QByteArray rbwText(int actualRbwX10) {
  // chprintf.c ftoaS with precision 1: a prefix k above 1000 takes one digit,
  // a value of 10 or 100 and more one or two; trailing zeros go.
  float value = float(actualRbwX10) * 100.0f;
  int precision = 1;
  QByteArray prefix;
  if (value > 1000.0f) {
    static const char kBigPrefixes[] = " kMGTPEZY";
    int at = 1;
    for (; kBigPrefixes[at] && value > 1000.0f; value /= 1000, ++at) {
    }
    prefix = QByteArray(1, kBigPrefixes[at - 1]);
    --precision;
  }
  const quint32 whole = quint32(value);
  precision -= whole >= 100 ? 2 : whole >= 10 ? 1 : 0;
  precision = std::max(0, precision);
  // ftoa: round the fraction to `precision` digits.
  const quint32 multiplier = precision == 0 ? 1 : 10;
  quint32 integer = whole;
  quint32 fraction = quint32((value - float(integer)) * multiplier + 0.5);
  if (fraction >= multiplier) {
    fraction -= multiplier;
    ++integer;
  }
  QByteArray text = QByteArray::number(integer);
  if (precision > 0 && fraction != 0) text += '.' + QByteArray::number(fraction);
  return text + prefix + "Hz";
}

bool parseRbwKhz(const QByteArray &text, bool ultra, int *rbwX10) {
  if (text == "auto" || text == "0") {
    *rbwX10 = kAutoRbw;
    return true;
  }
  const float khz = firmwareAtof(text);
  if (!(khz >= kMinRbwKhz) || khz > (ultra ? kUltraMaxRbwKhz : kBasicMaxRbwKhz)) return false;
  *rbwX10 = int(khz * 10);
  return true;
}

QByteArray rbwCommand(const QList<QByteArray> &words, bool ultra, qint64 sweepStepHz, int *rbwX10) {
  if (words.size() == 2 && !words.at(1).startsWith('?') && parseRbwKhz(words.at(1), ultra, rbwX10)) return QByteArray();
  // "usage_printf("rbw 2..600|auto\r\n%.1FHz\r\n", actual_rbw_x10*100.0)".
  return QByteArray(ultra ? kUltraRbwUsage : kBasicRbwUsage) + rbwText(actualRbwX10(ultra, *rbwX10, sweepStepHz)) +
         "\r\n";
}

}  // namespace tinysasim
