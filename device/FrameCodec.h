#pragma once

#include <QByteArray>
#include <QList>
#include <QVariantList>
#include <QVector>

// The analyser's answer to "scanraw" is one binary result frame inside its
// text output:
//
//   "{"  then, per point, "x" lo hi  (the raw value, unsigned 16-bit little-endian)  then "}"
//
// Raw values are arbitrary, so the bytes 0x78 "x", 0x7B "{", 0x7D "}" and 0x0A
// turn up inside lo/hi all the time. A frame is therefore cut by its structure,
// never by searching for delimiters:
//
// - Outside a frame every byte up to the next "{" is text (echo, prompt,
//   messages) and is skipped.
// - Inside a frame the bytes come in fixed 3-byte records. Only the first byte
//   of a record (the record position) is examined: "x" starts another record
//   whose two value bytes are taken as they are, whatever they hold; "}" ends
//   the frame. A "}" or "{" in a value byte means nothing.
// - Any other byte in record position means the structure is broken (a lost
//   frame end, a corrupted marker, the device restarting its output). The frame
//   being cut is dropped and reported, and cutting resumes at that very byte,
//   which may itself be the "{" of the next frame.
// - A frame that reaches kMaxFrameBytes without its end is dropped and reported.
// - The cutter keeps its state (the frame cut so far) in a CutState the caller
//   owns, so a frame may arrive split at any byte over any number of chunks.
// - None of these functions logs: dropped frames come back with their reason
//   and the caller decides what to log.
//
// Decoding takes one cut frame and yields one level per record, in sweep order.
// A raw value is the level in 1/32 dB above the firmware's zero level, a
// signed 16-bit number (the firmware's cmd_scanraw sends the low and high byte
// of an int): 128 dBm on a tinySA and 174 dBm on a tinySA Ultra unless the
// user set another with the "zero" command. Level in dBm = raw / 32 - zero
// level, fractions dropped towards minus infinity (-100.5 dBm becomes -101), so
// a level below minus the zero level arrives as a negative raw value and a
// tinySA's levels run from -1152 (raw -32768) to 895 (raw 32767). A frame whose record count differs from the
// points requested is reported as such, with its levels, and the caller
// decides; decoding never reads past the frame and rejects bytes that are not a
// well-formed frame.
namespace FrameCodec {

constexpr char kFrameStart = '{';
constexpr char kPointMarker = 'x';
constexpr char kFrameEnd = '}';
constexpr int kRecordBytes = 3;
// The most points a sweep asks for (a fine sweep: 20000 points over 500 MHz).
constexpr int kMaxFramePoints = 20000;
// A frame ("{" ... "}" inclusive) that reaches this many bytes without its end
// is given up ("{" and 20001 records); a full 1000-point sweep is 3002 bytes, a
// 20000-point one 60002.
constexpr int kMaxFrameBytes = 1 + 3 * (kMaxFramePoints + 1);
constexpr int kRawUnitsPerDb = 32;
constexpr int kBasicZeroLevelDbm = 128;
constexpr int kUltraZeroLevelDbm = 174;
// The analyser's points: point i of "scanraw start stop points" is measured at
// start + i * floor((stop - start) / points) Hz, so the last one lies one step
// below the stop.

// The byte length of a well-formed frame holding `points` records.
constexpr int frameBytesForPoints(int points) {
  return 2 + kRecordBytes * points;
}

// What the cutter keeps between chunks. Empty outside a frame; otherwise the
// frame cut so far, starting with "{".
struct CutState {
  QByteArray partialFrame;
};

enum class DropReason {
  BrokenRecord,  // a byte other than "x" or "}" stood where a record had to start
  TooLong,       // the frame reached kMaxFrameBytes without its end
};

struct DroppedFrame {
  DropReason reason = DropReason::BrokenRecord;
  QByteArray bytes;  // the frame as cut until it was given up, starting with "{"
  int completeRecords = 0;
  int offendingByte = -1;  // 0..255 for BrokenRecord, -1 for TooLong
};

struct CutResult {
  QList<QByteArray> frames;     // complete frames, "{" to "}" inclusive, in stream order
  QList<DroppedFrame> dropped;  // frames given up, in stream order
  int skippedBytes = 0;         // text outside frames that was passed over
};

// Feeds one chunk of the byte stream to the cutter.
CutResult cutFrames(CutState &state, const QByteArray &chunk);

enum class DecodeStatus {
  Ok,                  // well-formed, as many records as expected
  PointCountMismatch,  // well-formed, but a different number of records (levels still decoded)
  Malformed,           // not a frame as cutFrames() produces them; no levels
};

struct DecodedFrame {
  DecodeStatus status = DecodeStatus::Malformed;
  int recordCount = 0;
  QVector<int> levelsDbm;
};

// The level of one raw point value (its two bytes, read as a signed number),
// for an analyser with this zero level.
constexpr int rawToDbm(quint16 raw, int zeroLevelDbm = kBasicZeroLevelDbm) {
  const int value = static_cast<qint16>(raw);
  // Floor division: -1/32 dB is below 0 dB, not at it.
  const int wholeDb = value >= 0 ? value / kRawUnitsPerDb : -((-value + kRawUnitsPerDb - 1) / kRawUnitsPerDb);
  return wholeDb - zeroLevelDbm;
}

// Decodes one frame; `expectedPoints` is the number of points the scan asked for.
DecodedFrame decodeFrame(const QByteArray &frame, int expectedPoints, int zeroLevelDbm = kBasicZeroLevelDbm);

// The levels of the whole records of a frame that is still being cut (a
// CutState's partialFrame: "{" and records whose markers the cutter checked),
// in sweep order; a record split across chunks is left for later.
QVector<int> partialLevels(const QByteArray &partialFrame, int zeroLevelDbm = kBasicZeroLevelDbm);

// The levels as the level list that is published for one sweep (ints in a QVariantList).
QVariantList toLevelList(const QVector<int> &levelsDbm);

// The analysers of the family, told apart by the version banner: a tinySA
// answers "version" with "tinySA_v1.4-105-g090fcb8", a tinySA Ultra (and the
// Ultra Plus models) with "tinySA4_v1.4-143-g864bb27" and a line
// "HW Version:...".
enum class AnalyserModel { Unknown, Basic, Ultra };

// The model whose version banner the line holds anywhere in it, or Unknown.
// The line is read as Latin-1 up to its first zero byte.
AnalyserModel bannerModel(const QByteArray &line);

// True when the line holds a version banner of any model of the family.
bool matchesBanner(const QByteArray &line);

// The version text of the banner in the line ("tinySA4_v1.4-143-g864bb27"), or empty.
QString bannerVersion(const QByteArray &line);

// The level in the analyser's answer to "zero" ("usage: zero {level}\r\n174dBm\r\n"):
// true with the level when the line is that "<N>dBm" line.
bool parseZeroLevelLine(const QByteArray &line, int *levelDbm);

// The zero level of a model's raw values (an unknown model counts as a tinySA).
constexpr int zeroLevelDbm(AnalyserModel model) {
  return model == AnalyserModel::Ultra ? kUltraZeroLevelDbm : kBasicZeroLevelDbm;
}

// The name shown to the user: "tinySA", "tinySA Ultra", or empty.
QString modelName(AnalyserModel model);

}  // namespace FrameCodec
