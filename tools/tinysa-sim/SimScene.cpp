/*
 * Builds a repeatable RF scene from a seed and turns it into the 16-bit raw values that a sweep
 * sends. Each random choice comes from rnd::hash of the seed, a salt and indices. Because of that,
 * the same seed, sweep index and frequency give the same result on every call, and channels,
 * carriers and the keyed carrier are recomputed from the seed rather than stored. sceneRawValues
 * adds, in milliwatts, a rippled noise floor, the channel blocks that overlap each point's filter
 * and bell-shaped carrier peaks. It converts the sum to dBm and then to raw, and finally applies
 * the special-bytes mode. The level, whole-dBm and table functions all derive from that one
 * result.
 */
#include "tools/tinysa-sim/SimScene.h"

#include "tools/tinysa-sim/SimRandom.h"

#include <algorithm>
#include <cmath>

namespace tinysasim {
namespace {

// Salts keep the hashes of different purposes apart.
enum Salt : quint64 {
  // Salts are consecutive from 1, so inserting one in the middle renumbers those after it and
  // changes every scene drawn for a given seed.
  kSaltChannelCount = 1,
  kSaltChannelPick,
  kSaltChannelLevel,
  kSaltCarrierCount,
  kSaltCarrierFrequency,
  kSaltCarrierLevel,
  kSaltNoise,
  kSaltNoise2,
  kSaltFloorPhase,
  kSaltChannelFlicker,
  kSaltCarrierFlicker,
  kSaltForcedPosition,
  kSaltKeyedFrequency,
};

constexpr double kPi = 3.14159265358979323846;
// Scales the sum of two rnd::unit draws minus 1, the triangular term added to the floor.
constexpr double kNoiseSpreadDb = 3.0;  // triangular noise, +-3 dB around the floor
constexpr double kFloorRippleDb = 1.0;  // a slow wave over frequency, as a real front end shows
constexpr double kFloorRipplePeriodHz = 73e6;
constexpr double kChannelRippleDb = 0.8;
constexpr double kChannelRipplePeriodHz = 1.3e6;
constexpr double kChannelFlickerDb = 0.5;
constexpr double kCarrierFlickerDb = 1.0;
constexpr double kCarrierHalfWidthHz = 40e3;  // an FM microphone's occupied half bandwidth at -3 dB
// Bounds of the resolution filter that sceneRawValues derives from the point spacing.
constexpr double kMinResolutionHz = 10e3;
constexpr double kMaxResolutionHz = 600e3;  // the widest filter of the analyser
constexpr double kCarrierLowHz = 470e6;
constexpr double kCarrierHighHz = 940e6;
// Carrier frequencies are 470 MHz plus a whole number of 25 kHz steps; 470 MHz over 25 kHz gives
// 18800 grid steps up to the high bound.
constexpr double kCarrierGridHz = 25e3;
constexpr double kChannelRasterStartHz = 470e6;
constexpr int kChannelRasterCount = 49;  // 470 ... 862 MHz
constexpr int kMinChannels = 2;
constexpr int kMaxChannels = 4;
constexpr int kMinCarriers = 6;
constexpr int kMaxCarriers = 10;
// A carrier that finds no guarded place within this many draws is dropped, so a scene can hold
// fewer carriers than its drawn count.
constexpr int kMaxCarrierAttempts = 64;
// Peaks attenuated by 80 dB or more are skipped. With 3 dB per squared width, that is beyond about
// 5.16 carrier widths from the centre.
constexpr double kNegligibleDb = 80.0;
constexpr double kGuardHz = 1e6;

// In force mode these are written, in order, into the low byte of distinct points; with fewer
// points than entries, only as many as there are points are placed.
constexpr quint8 kForcedBytes[] = {0x78, 0x7B, 0x7D, 0x0A};

double dbmToMw(double dbm) {
  return std::pow(10.0, dbm / 10.0);
}
double mwToDbm(double mw) {
  return 10.0 * std::log10(mw);
}

// Whether a microphone at this frequency keeps its guard distance from the TV channels
// and from the microphones placed so far, as a frequency plan would.
bool keepsGuard(const QVector<SceneChannel> &channels, const QVector<SceneCarrier> &carriers, double frequencyHz) {
  // Channel blocks are widened by the guard on both sides, edges included. A carrier clashes only
  // when it is strictly closer than the guard, so carriers exactly 1 MHz apart are allowed:
  // 500.000 and 501.000 MHz pass, while 500.000 and 500.975 MHz clash.
  const bool nearChannel = std::any_of(channels.begin(), channels.end(), [frequencyHz](const SceneChannel &c) {
    return frequencyHz >= c.lowHz - kGuardHz && frequencyHz <= c.highHz + kGuardHz;
  });
  const bool nearCarrier = std::any_of(carriers.begin(), carriers.end(), [frequencyHz](const SceneCarrier &c) {
    return std::abs(frequencyHz - c.frequencyHz) < kGuardHz;
  });
  return !nearChannel && !nearCarrier;
}

// Matches only the first three kForcedBytes entries, so avoid mode leaves 0x0A bytes in place.
bool isFrameByte(quint8 byte) {
  return byte == 0x78 || byte == 0x7B || byte == 0x7D;
}

}  // namespace

// Scales level plus zero level by 32 and rounds, then clamps to the signed 16-bit range and
// reinterprets as unsigned. -90 dBm with zero 128 gives 38 × 32 = 1216. A negative sum wraps above
// 0x7FFF, so -200 dBm at 128 gives -2304, which becomes 63232.
quint16 levelToRaw(double levelDbm, int zeroLevelDbm) {
  const double raw = std::round((levelDbm + zeroLevelDbm) * 32.0);
  return quint16(qint16(std::clamp(raw, -32768.0, 32767.0)));
}

// Uses the truncated integer step, so the last point falls one step below stop. For 450 to 950 MHz
// over 1000 points, the step is 500000 Hz and point 999 lies at 949.5 MHz. A count of 0 or less
// returns start.
qint64 pointFrequencyHz(qint64 startHz, qint64 stopHz, int points, int index) {
  if (points <= 0) return startHz;
  return startHz + qint64(index) * ((stopHz - startHz) / points);
}

// Draws one slot per i and skips repeats until count distinct slots are found. The slots are then
// sorted, so channel i is the i-th lowest, and its level hash uses that sorted position.
QVector<SceneChannel> sceneChannels(quint64 seed) {
  const int count = int(rnd::between(rnd::hash(seed, kSaltChannelCount), kMinChannels, kMaxChannels));
  QVector<int> picked;
  for (int i = 0; picked.size() < count; ++i) {
    const int slot = int(rnd::between(rnd::hash(seed, kSaltChannelPick, quint64(i)), 0, kChannelRasterCount - 1));
    if (!picked.contains(slot)) picked.append(slot);
  }
  std::sort(picked.begin(), picked.end());
  QVector<SceneChannel> channels;
  for (int i = 0; i < picked.size(); ++i) {
    SceneChannel channel;
    channel.lowHz = kChannelRasterStartHz + picked[i] * kChannelWidthHz;
    channel.highHz = channel.lowHz + kChannelWidthHz;
    channel.levelDbm = kChannelDbm + rnd::uniform(rnd::hash(seed, kSaltChannelLevel, quint64(i)), -2.0, 2.0);
    channels.append(channel);
  }
  return channels;
}

// The level hash uses the draw index i, but the final sort by frequency reorders carriers, and
// later per-carrier flicker uses the sorted index.
QVector<SceneCarrier> sceneCarriers(quint64 seed) {
  const QVector<SceneChannel> channels = sceneChannels(seed);
  const int count = int(rnd::between(rnd::hash(seed, kSaltCarrierCount), kMinCarriers, kMaxCarriers));
  const qint64 gridSlots = qint64((kCarrierHighHz - kCarrierLowHz) / kCarrierGridHz);
  QVector<SceneCarrier> carriers;
  for (int i = 0; i < count; ++i) {
    for (int attempt = 0; attempt < kMaxCarrierAttempts; ++attempt) {
      const quint64 h = rnd::hash(seed, kSaltCarrierFrequency, quint64(i), quint64(attempt));
      const double frequencyHz = kCarrierLowHz + kCarrierGridHz * double(rnd::between(h, 0, gridSlots));
      if (!keepsGuard(channels, carriers, frequencyHz)) continue;
      SceneCarrier carrier;
      carrier.frequencyHz = frequencyHz;
      carrier.levelDbm = rnd::uniform(rnd::hash(seed, kSaltCarrierLevel, quint64(i)), kCarrierMinDbm, kCarrierMaxDbm);
      carriers.append(carrier);
      break;
    }
  }
  std::sort(carriers.begin(), carriers.end(),
            [](const SceneCarrier &a, const SceneCarrier &b) { return a.frequencyHz < b.frequencyHz; });
  return carriers;
}

// Recomputes the channels and the carriers so that the guard check sees all of them. Level and
// duty come from fixed constants rather than the seed.
SceneKeyedCarrier sceneKeyedCarrier(quint64 seed) {
  const QVector<SceneChannel> channels = sceneChannels(seed);
  const QVector<SceneCarrier> carriers = sceneCarriers(seed);
  const qint64 gridSlots = qint64((kCarrierHighHz - kCarrierLowHz) / kCarrierGridHz);
  SceneKeyedCarrier keyed;
  keyed.levelDbm = kKeyedCarrierDbm;
  keyed.onSweeps = kKeyedOnSweeps;
  keyed.periodSweeps = kKeyedPeriodSweeps;
  // The guard is kept within a few attempts; the last attempt's place is a
  // fallback that a scene of 10 carriers and 4 channels never reaches.
  for (int attempt = 0; attempt < kMaxCarrierAttempts; ++attempt) {
    const quint64 h = rnd::hash(seed, kSaltKeyedFrequency, quint64(attempt));
    keyed.frequencyHz = kCarrierLowHz + kCarrierGridHz * double(rnd::between(h, 0, gridSlots));
    if (keepsGuard(channels, carriers, keyed.frequencyHz)) break;
  }
  return keyed;
}

// A carrier is on for the first onSweeps of each periodSweeps; with 3 and 10, sweeps 0–2 and 10–12
// are on. A period of 0 means never on.
bool keyedCarrierOn(const SceneKeyedCarrier &carrier, quint64 sweepIndex) {
  return carrier.periodSweeps > 0 && sweepIndex % quint64(carrier.periodSweeps) < quint64(carrier.onSweeps);
}

QVector<quint16> sceneRawValues(const SceneConfig &config, quint64 sweepIndex, qint64 startHz, qint64 stopHz,
                                int points) {
  QVector<quint16> raws;
  if (points <= 0) return raws;
  raws.reserve(points);
  const quint64 seed = config.seed;
  const QVector<SceneChannel> channels = sceneChannels(seed);
  // Non-const, because the keyed carrier is appended here for the sweeps it is on, after the
  // sorted list.
  QVector<SceneCarrier> carriers = sceneCarriers(seed);
  // The keyed sender joins the others for the sweeps it is on, with their flicker.
  const SceneKeyedCarrier keyed = sceneKeyedCarrier(seed);
  if (keyedCarrierOn(keyed, sweepIndex)) carriers.append(SceneCarrier{keyed.frequencyHz, keyed.levelDbm});
  // A floating-point step here, unlike the truncated integer step that pointFrequencyHz uses for
  // the point positions.
  const double stepHz = double(stopHz - startHz) / points;
  // The resolution filter follows the point spacing, as the analyser's automatic RBW does,
  // so a narrow carrier shows at its level unless the points are sparser than the widest filter.
  const double rbwHz = std::clamp(stepHz, kMinResolutionHz, kMaxResolutionHz);
  // Root-sum-square of half the filter and the carrier's half width. At 1000 points over 450 to
  // 950 MHz, the filter is 500 kHz and the width is sqrt(250² + 40²) ≈ 253.2 kHz.
  const double carrierWidthHz = std::sqrt((rbwHz / 2) * (rbwHz / 2) + kCarrierHalfWidthHz * kCarrierHalfWidthHz);
  // The phase depends only on the seed, so the floor's slow wave stays in place from sweep to
  // sweep.
  const double floorPhase = rnd::uniform(rnd::hash(seed, kSaltFloorPhase), 0.0, 2 * kPi);

  // Flicker is drawn once per sweep and per channel or carrier, so every point of one sweep sees
  // the same offset.
  QVector<double> channelLevels;
  for (int c = 0; c < channels.size(); ++c)
    channelLevels.append(channels[c].levelDbm +
                         rnd::uniform(rnd::hash(seed, kSaltChannelFlicker, sweepIndex, quint64(c)), -kChannelFlickerDb,
                                      kChannelFlickerDb));
  QVector<double> carrierLevels;
  for (int c = 0; c < carriers.size(); ++c)
    carrierLevels.append(carriers[c].levelDbm +
                         rnd::uniform(rnd::hash(seed, kSaltCarrierFlicker, sweepIndex, quint64(c)), -kCarrierFlickerDb,
                                      kCarrierFlickerDb));

  for (int i = 0; i < points; ++i) {
    const qint64 frequencyHz = pointFrequencyHz(startHz, stopHz, points, i);
    const double f = double(frequencyHz);
    // Noise is hashed on the frequency in Hz rather than the point index, so a frequency shared by
    // two ranges gets the same noise in the same sweep.
    const double triangular = rnd::unit(rnd::hash(seed, kSaltNoise, sweepIndex, quint64(frequencyHz))) +
                              rnd::unit(rnd::hash(seed, kSaltNoise2, sweepIndex, quint64(frequencyHz))) - 1.0;
    const double floorDbm = kNoiseFloorDbm +
                            kFloorRippleDb * std::sin(2 * kPi * f / kFloorRipplePeriodHz + floorPhase) +
                            kNoiseSpreadDb * triangular;
    double powerMw = dbmToMw(floorDbm);
    // In generator mode only the floor shows; on the low input, senders show only up to
    // kLowInputMaxHz.
    const bool seesSenders = !config.generatorMode && (!config.lowInput || f <= kLowInputMaxHz);

    for (int c = 0; seesSenders && c < channels.size(); ++c) {
      // The overlap of the filter window with the channel block scales the channel's power, capped
      // at 1. With a 500 kHz filter centred 200 kHz inside the lower edge, the overlap is 450 kHz
      // and 0.9 of the power is added.
      const double overlapHz = std::min(f + rbwHz / 2, channels[c].highHz) - std::max(f - rbwHz / 2, channels[c].lowHz);
      if (overlapHz <= 0) continue;
      const double ripple = kChannelRippleDb * std::sin(2 * kPi * (f - channels[c].lowHz) / kChannelRipplePeriodHz);
      powerMw += std::min(1.0, overlapHz / rbwHz) * dbmToMw(channelLevels[c] + ripple);
    }
    for (int c = 0; seesSenders && c < carriers.size(); ++c) {
      const double distance = (f - carriers[c].frequencyHz) / carrierWidthHz;
      // Quadratic in dB, so a carrier is 3 dB down at one carrierWidthHz and 12 dB down at two.
      const double attenuationDb = 3.0 * distance * distance;
      if (attenuationDb < kNegligibleDb) powerMw += dbmToMw(carrierLevels[c] - attenuationDb);
    }

    quint16 raw = levelToRaw(mwToDbm(powerMw), config.zeroLevelDbm);
    // Raises raw until neither byte matches. A low-byte hit adds 1 (1/32 dB); a high-byte hit adds
    // 0x100, which is 8 dB. The sum wraps modulo 2^16.
    if (config.specialBytes == SpecialBytes::Avoid) {
      while (isFrameByte(quint8(raw & 0xFF)) || isFrameByte(quint8(raw >> 8)))
        raw = quint16(raw + (isFrameByte(quint8(raw & 0xFF)) ? 1 : 0x100));
    }
    raws.append(raw);
  }

  if (config.specialBytes == SpecialBytes::Force) {
    QVector<int> used;
    // Positions come from a hash, with linear probing to the next free point. The points bound
    // stops probing when every point is used, and only the low byte is replaced, so the high byte
    // keeps the level's coarse part.
    for (int b = 0; b < int(sizeof(kForcedBytes)) && used.size() < points; ++b) {
      int position = int(rnd::hash(seed, kSaltForcedPosition, sweepIndex, quint64(b)) % quint64(points));
      while (used.contains(position)) position = (position + 1) % points;
      used.append(position);
      raws[position] = quint16((raws[position] & 0xFF00) | kForcedBytes[b]);
    }
  }
  return raws;
}

// Both variants convert the same raw values, so they match what a sweep sends, including
// special-bytes changes.
QVector<double> sceneLevelsDbm(const SceneConfig &config, quint64 sweepIndex, qint64 startHz, qint64 stopHz,
                               int points) {
  QVector<double> levels;
  for (quint16 raw : sceneRawValues(config, sweepIndex, startHz, stopHz, points))
    levels.append(rawToLevelDbm(raw, config.zeroLevelDbm));
  return levels;
}

QVector<int> sceneWholeLevelsDbm(const SceneConfig &config, quint64 sweepIndex, qint64 startHz, qint64 stopHz,
                                 int points) {
  QVector<int> levels;
  for (quint16 raw : sceneRawValues(config, sweepIndex, startHz, stopHz, points))
    levels.append(rawToWholeDbm(raw, config.zeroLevelDbm));
  return levels;
}

// One "<index> <Hz> <raw> <dBm>" line per point, with the frequency from the integer step and the
// level to five decimals.
QByteArray sceneTable(const SceneConfig &config, quint64 sweepIndex, qint64 startHz, qint64 stopHz, int points) {
  const QVector<quint16> raws = sceneRawValues(config, sweepIndex, startHz, stopHz, points);
  QByteArray text;
  for (int i = 0; i < raws.size(); ++i) {
    text += QByteArray::number(i) + ' ' + QByteArray::number(pointFrequencyHz(startHz, stopHz, points, i)) + ' ' +
            QByteArray::number(raws[i]) + ' ' + QByteArray::number(rawToLevelDbm(raws[i], config.zeroLevelDbm), 'f', 5) + '\n';
  }
  return text;
}

// Returns false and leaves *out untouched for any other text.
bool parseSpecialBytes(const QString &text, SpecialBytes *out) {
  if (text == QLatin1String("natural"))
    *out = SpecialBytes::Natural;
  else if (text == QLatin1String("force"))
    *out = SpecialBytes::Force;
  else if (text == QLatin1String("avoid"))
    *out = SpecialBytes::Avoid;
  else
    return false;
  return true;
}

// The inverse of parseSpecialBytes; a value outside the three enumerators gives an empty string.
QString specialBytesName(SpecialBytes value) {
  switch (value) {
    case SpecialBytes::Natural:
      return QStringLiteral("natural");
    case SpecialBytes::Force:
      return QStringLiteral("force");
    case SpecialBytes::Avoid:
      return QStringLiteral("avoid");
  }
  return QString();
}

}  // namespace tinysasim
