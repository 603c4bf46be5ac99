#pragma once

// The simulator's radio scene: what the analyser "measures" at each point of
// each sweep. Pure and deterministic: the same seed, sweep index and range
// always give the same raw values, so tests can compute exactly what a frame
// carried and compare it with what the application decoded.

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

namespace tinysasim {

// How the scene treats the bytes that mean something in the frame format
// ("x", "{", "}") or in text (line feed).
enum class SpecialBytes {
  Natural,  // raw values as the scene gives them; the bytes turn up now and then, as on a device
  Force,    // every frame carries 0x78, 0x7B, 0x7D and 0x0A as low bytes of some points
  Avoid,    // raw values nudged by 1/32 dB so that no byte is 0x78, 0x7B or 0x7D
};

// The zero levels of the firmware's raw values ("ext_zero_level"): the value
// sent is (level + zero level) * 32.
constexpr int kBasicZeroLevelDbm = 128;
constexpr int kUltraZeroLevelDbm = 174;
// A tinySA's low input measures 0.1-350 MHz; above it sees nothing but noise.
constexpr double kLowInputMaxHz = 350e6;

struct SceneConfig {
  quint64 seed = 1;
  SpecialBytes specialBytes = SpecialBytes::Natural;
  int zeroLevelDbm = kBasicZeroLevelDbm;
  // Measured on a tinySA's low input: only the noise floor above kLowInputMaxHz.
  bool lowInput = false;
  // The analyser is a signal generator (an Ultra restores such a mode at
  // power-on): its receiver sees nothing of the scene, only the noise floor.
  bool generatorMode = false;
};

// One sender of the scene.
struct SceneCarrier {
  double frequencyHz = 0;
  double levelDbm = 0;
};

// The one sender of the scene that keys on and off: a talkback or a
// microphone switched at cues. It is on in sweep k when k mod periodSweeps <
// onSweeps (sweeps 0-2 on, 3-9 off, 10-12 on, ...), so a waterfall shows it as
// a dashed line and its occupancy is onSweeps / periodSweeps.
struct SceneKeyedCarrier {
  double frequencyHz = 0;
  double levelDbm = 0;
  int onSweeps = 0;
  int periodSweeps = 1;
};

struct SceneChannel {
  double lowHz = 0;
  double highHz = 0;
  double levelDbm = 0;
};

constexpr double kNoiseFloorDbm = -100.0;
constexpr double kCarrierMinDbm = -70.0;
constexpr double kCarrierMaxDbm = -30.0;
constexpr double kChannelDbm = -60.0;
constexpr double kChannelWidthHz = 8e6;
constexpr qint64 kMaxFrequencyHz = 4294967295LL;  // the firmware's frequencies are unsigned 32-bit
constexpr int kMaxPoints = 100000;
constexpr double kKeyedCarrierDbm = -45.0;
constexpr int kKeyedOnSweeps = 3;
constexpr int kKeyedPeriodSweeps = 10;

// Level in dBm of a raw value: its two bytes are a signed 16-bit number of
// 1/32 dB above the zero level (cmd_scanraw sends the low and high byte of an int).
constexpr double rawToLevelDbm(quint16 raw, int zeroLevelDbm = kBasicZeroLevelDbm) {
  return static_cast<qint16>(raw) / 32.0 - zeroLevelDbm;
}
// The whole-dBm level, fractions dropped towards minus infinity.
constexpr int rawToWholeDbm(quint16 raw, int zeroLevelDbm = kBasicZeroLevelDbm) {
  const int value = static_cast<qint16>(raw);
  return (value >= 0 ? value / 32 : -((-value + 31) / 32)) - zeroLevelDbm;
}
// Nearest raw value of a level, clamped to what a signed 16-bit number holds,
// as its two bytes.
quint16 levelToRaw(double levelDbm, int zeroLevelDbm = kBasicZeroLevelDbm);

// Frequency of point `index` of a sweep, as the firmware's scanraw steps:
// start + index * floor((stop - start) / points), in whole hertz.
qint64 pointFrequencyHz(qint64 startHz, qint64 stopHz, int points, int index);

// The fixed part of the scene for a seed: wireless-microphone carriers and DTV channels.
QVector<SceneCarrier> sceneCarriers(quint64 seed);
QVector<SceneChannel> sceneChannels(quint64 seed);
// The keyed sender for a seed: on the 25 kHz grid between 470 and 940 MHz, at
// least 1 MHz from the channels and the other carriers.
SceneKeyedCarrier sceneKeyedCarrier(quint64 seed);
// Whether it sends during sweep `sweepIndex`.
bool keyedCarrierOn(const SceneKeyedCarrier &carrier, quint64 sweepIndex);

// The raw values of sweep `sweepIndex` (0 = the first frame the simulator sends).
QVector<quint16> sceneRawValues(const SceneConfig &config, quint64 sweepIndex, qint64 startHz, qint64 stopHz,
                                int points);
// The same as levels in dBm (exact: raw / 32 - zero level) and as whole dBm.
QVector<double> sceneLevelsDbm(const SceneConfig &config, quint64 sweepIndex, qint64 startHz, qint64 stopHz,
                               int points);
QVector<int> sceneWholeLevelsDbm(const SceneConfig &config, quint64 sweepIndex, qint64 startHz, qint64 stopHz,
                                 int points);

// The text of --print-scene: one line per point, "<index> <frequency Hz> <raw> <level dBm>".
QByteArray sceneTable(const SceneConfig &config, quint64 sweepIndex, qint64 startHz, qint64 stopHz, int points);

// Parsing and naming of SpecialBytes for the command line.
bool parseSpecialBytes(const QString &text, SpecialBytes *out);
QString specialBytesName(SpecialBytes value);

}  // namespace tinysasim
