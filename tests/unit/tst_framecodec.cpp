/*
 * Checks the frame codec against a byte stream of brace-delimited frames, where each record is an
 * 'x' followed by a little-endian 16-bit value. cutFrames splits the stream into frames and
 * carries an unfinished frame in a CutState from one chunk to the next. decodeFrame and
 * partialLevels turn records into whole dBm levels, and other helpers read the analyser's
 * zero-level reply and version banner. The cut tests run every stream through cutAll in several
 * chunkings, reuse one state for all its chunks, and then compare frames, drops, skipped bytes and
 * leftover bytes.
 */
#include "device/FrameCodec.h"
#include "tests/support/TestSupport.h"

#include <cmath>

namespace {

using FrameCodec::DecodeStatus;
using FrameCodec::DropReason;

// Writes '{', then for each value 'x', its low byte and its high byte, and closes with '}' unless
// withEnd is false. For example, frameOf({896}) gives "{x\x80\x03}" because 896 is 0x0380. Only
// the low 16 bits of each value are kept.
QByteArray frameOf(const QVector<int> &raws, bool withEnd = true) {
  QByteArray frame("{");
  for (int raw : raws) {
    frame.append('x');
    frame.append(char(raw & 0xFF));
    frame.append(char((raw >> 8) & 0xFF));
  }
  if (withEnd) frame.append('}');
  return frame;
}

// Gives a repeatable ramp that steps by 977 modulo 65536, so the bytes vary across the whole
// 16-bit range: 13, 990, 1967 and so on.
QVector<int> rampOf(int points) {
  QVector<int> raws;
  for (int i = 0; i < points; ++i) raws << (i * 977 + 13) % 65536;
  return raws;
}

// What the cutter reported over a whole stream, in a comparable form.
struct Cut {
  QByteArrayList frames;
  QStringList drops;  // "broken 63 after 5" (offending byte, complete records) or "too long after 3333"
  int skipped = 0;
  QByteArray left;
};

Cut cutAll(const QByteArrayList &chunks) {
  Cut cut;
  FrameCodec::CutState state;
  for (const QByteArray &chunk : chunks) {
    const FrameCodec::CutResult result = FrameCodec::cutFrames(state, chunk);
    cut.frames += result.frames;
    cut.skipped += result.skippedBytes;
    for (const FrameCodec::DroppedFrame &dropped : result.dropped) {
      if (dropped.reason == DropReason::BrokenRecord)
        cut.drops << QStringLiteral("broken %1 after %2").arg(dropped.offendingByte).arg(dropped.completeRecords);
      else
        cut.drops << QStringLiteral("too long after %1").arg(dropped.completeRecords);
      // Checks that each drop holds its opening '{' and exactly completeRecords three-byte
      // records. A mismatch becomes an extra drop entry, so it fails the drops comparison.
      if (!dropped.bytes.startsWith('{') || (dropped.bytes.size() - 1) / 3 != dropped.completeRecords)
        cut.drops << QStringLiteral("inconsistent drop");
    }
  }
  // Anything still buffered after the last chunk. It has to match the expected leftover.
  cut.left = state.partialFrame;
  return cut;
}

// The last chunk may be shorter than chunkBytes. An empty stream gives no chunks.
QByteArrayList chunksOf(const QByteArray &stream, int chunkBytes) {
  QByteArrayList chunks;
  for (int pos = 0; pos < stream.size(); pos += chunkBytes) chunks << stream.mid(pos, chunkBytes);
  return chunks;
}

// Prompt and echo text that surrounds frames in the streams. The cutter must count these bytes as
// skipped and must never treat them as frame bytes.
const QByteArray kPrompt("ch> ");
const QByteArray kEcho("scanraw 450000000 950000000 1000\r\n");

}  // namespace

// Registers the enum so it can serve as a QTest data column in banner_data and be read back with
// QFETCH.
Q_DECLARE_METATYPE(FrameCodec::AnalyserModel)

class TestFrameCodec : public QObject {
  Q_OBJECT

private slots:
  void cut_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QByteArrayList>("frames");
    QTest::addColumn<QStringList>("drops");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<QByteArray>("left");

    // Raw values 896 and 672, which decode to -100 and -107 dBm with the default zero level.
    const QByteArray small = frameOf({896, 672});
    const QByteArray other = frameOf({100, 200, 300});
    // Every value byte one of the delimiters the stream also uses.
    const QByteArray delimiters = frameOf({0x7878, 0x7B7D, 0x7D7B, 0x0A0A, 0x787D, 0x7D78, 0x7B78, 0x0A7D, 0x7D0A});
    // A 1000-point frame of 3002 bytes, which spans many 64-byte chunks.
    const QByteArray full = frameOf(rampOf(1000));

    QTest::newRow("whole frame") << small << QByteArrayList{small} << QStringList{} << 0 << QByteArray();
    // Every byte outside a frame, here the echo and the prompt, adds to the skipped count.
    QTest::newRow("full sweep with echo and prompt") << kEcho + full + kPrompt << QByteArrayList{full} << QStringList{}
                                                     << kEcho.size() + kPrompt.size() << QByteArray();
    QTest::newRow("delimiter bytes inside values")
        << delimiters << QByteArrayList{delimiters} << QStringList{} << 0 << QByteArray();
    QTest::newRow("value bytes { and } only, prompt after")
        << frameOf({0x7B7B, 0x7D7D, 0x7B7D}) + kPrompt << QByteArrayList{frameOf({0x7B7B, 0x7D7D, 0x7B7D})}
        << QStringList{} << kPrompt.size() << QByteArray();
    QTest::newRow("garbage and stray braces before the frame")
        << QByteArray("\x00\xff}}x\r\n", 7) + small << QByteArrayList{small} << QStringList{} << 7 << QByteArray();
    QTest::newRow("two frames in one chunk")
        << small + kPrompt + kEcho + other + kPrompt << QByteArrayList{small, other} << QStringList{}
        << 2 * kPrompt.size() + kEcho.size() << QByteArray();
    QTest::newRow("frames back to back") << small + other << QByteArrayList{small, other} << QStringList{} << 0
                                         << QByteArray();
    QTest::newRow("empty frame") << QByteArray("{}") + kPrompt << QByteArrayList{"{}"} << QStringList{}
                                 << kPrompt.size() << QByteArray();
    // The frame is emitted as soon as its '}' arrives, without waiting for a prompt.
    QTest::newRow("short frame without prompt")
        << kEcho + frameOf({1, 2, 3, 4, 5}) << QByteArrayList{frameOf({1, 2, 3, 4, 5})} << QStringList{} << kEcho.size()
        << QByteArray();
    // After 20 records the cutter expects 'x' or '}' but finds 'c' (99), the first prompt byte. It
    // drops the frame and skips the prompt and echo.
    QTest::newRow("lost frame end, then a good frame")
        << frameOf(rampOf(20), false) + kPrompt + kEcho + other + kPrompt << QByteArrayList{other}
        << QStringList{"broken 99 after 20"} << 2 * kPrompt.size() + kEcho.size() << QByteArray();
    // Here the offending byte is the '{' (123) of the next frame. That byte starts the next frame,
    // so nothing is skipped.
    QTest::newRow("lost frame end, next frame right after")
        << frameOf(rampOf(20), false) + other << QByteArrayList{other} << QStringList{"broken 123 after 20"} << 0
        << QByteArray();
    {
      QByteArray corrupted = frameOf({1, 2, 3, 4, 5});
      // Index 7 is the third marker, so the frame breaks after two whole records on 'y' (121).
      corrupted[1 + 3 * 2] = 'y';  // the third marker
      // The skip runs from the 'y' at index 7 to the frame's '}', which is 10 bytes, then
      // continues through the prompt. The offending byte counts as skipped and not as part of the
      // drop.
      QTest::newRow("corrupted marker drops the frame")
          << corrupted + kPrompt + other << QByteArrayList{other} << QStringList{"broken 121 after 2"}
          << corrupted.size() - 1 - 3 * 2 + kPrompt.size() << QByteArray();
    }
    {
      // After the break, a "{" that was a high byte lines up with the real
      // markers: the rest of the frame comes out as a short frame.
      QByteArray corrupted = frameOf({1, 0x7B00, 3, 4});
      // The frame breaks at once on 'X' (88). The five bytes "X\x01\x00x\x00" are skipped, and
      // then the 0x7B high byte opens a frame that takes in the records for 3 and 4.
      corrupted[1] = 'X';
      QTest::newRow("corruption before a { value byte yields a short frame")
          << corrupted << QByteArrayList{frameOf({3, 4})} << QStringList{"broken 88 after 0"} << 5 << QByteArray();
    }
    // An open frame is kept as the leftover together with its half-written record "x\x05", and
    // nothing is reported for it.
    QTest::newRow("frame still open at the end waits")
        << kEcho + frameOf({1, 2}, false) + "x\x05" << QByteArrayList{} << QStringList{} << kEcho.size()
        << frameOf({1, 2}, false) + "x\x05";
    // The limit leaves room for the largest sweep asked for, 20000 points.
    constexpr int kPointsAtTheLimit = (FrameCodec::kMaxFrameBytes - 1) / 3;
    {
      // The frame is dropped once it holds kPointsAtTheLimit records. The 67 records after that, 3
      // bytes each, are skipped until the next '{'.
      constexpr int kTooManyPoints = kPointsAtTheLimit + 67;
      QTest::newRow("frame without end beyond the size limit")
          << frameOf(QVector<int>(kTooManyPoints, 0x1111), false) + other << QByteArrayList{other}
          << QStringList{QStringLiteral("too long after %1").arg(kPointsAtTheLimit)}
          << 3 * (kTooManyPoints - kPointsAtTheLimit) << QByteArray();
    }
    {
      // With one record fewer than the limit, the frame fits including both braces: 3*(k-1)+2 is
      // at most kMaxFrameBytes-2.
      static_assert(kPointsAtTheLimit - 1 >= FrameCodec::kMaxFramePoints, "a fine sweep fits");
      const QByteArray largest = frameOf(QVector<int>(kPointsAtTheLimit - 1, 0x1111));
      QTest::newRow("largest frame within the limit")
          << largest << QByteArrayList{largest} << QStringList{} << 0 << QByteArray();
    }
  }

  // Each stream is fed whole, cut in two at every byte, in 64-byte chunks and byte by byte.
  void cut() {
    QFETCH(QByteArray, stream);
    QFETCH(QByteArrayList, frames);
    QFETCH(QStringList, drops);
    QFETCH(int, skipped);
    QFETCH(QByteArray, left);

    // Runs one chunking through cutAll and labels each failure with the chunking used.
    const auto check = [&](const QByteArrayList &chunks, const QString &how) {
      const Cut cut = cutAll(chunks);
      QVERIFY2(cut.frames == frames, qPrintable(how + ": frames differ"));
      QVERIFY2(cut.drops == drops, qPrintable(how + ": drops " + cut.drops.join(", ")));
      QVERIFY2(cut.skipped == skipped, qPrintable(how + QStringLiteral(": skipped %1").arg(cut.skipped)));
      QVERIFY2(cut.left == left, qPrintable(how + ": partial frame differs"));
    };
    check({stream}, "whole");
    // Splits at 0 and at the full size also feed an empty chunk. The loop stops after the first
    // failing split so that only one failure is reported.
    for (int at = 0; at <= stream.size() && !QTest::currentTestFailed(); ++at)
      check({stream.left(at), stream.mid(at)}, QStringLiteral("split at %1").arg(at));
    check(chunksOf(stream, 64), "64-byte chunks");
    check(chunksOf(stream, 1), "byte by byte");
  }

  void cut_emptyChunk_changesNothing() {
    FrameCodec::CutState state;
    // Stands in for an unfinished frame from earlier chunks. It must come through untouched.
    state.partialFrame = "{x\x01";
    const FrameCodec::CutResult result = FrameCodec::cutFrames(state, QByteArray());
    QVERIFY(result.frames.isEmpty());
    QVERIFY(result.dropped.isEmpty());
    QCOMPARE(state.partialFrame, QByteArray("{x\x01"));
  }

  void decode_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("expectedPoints");
    QTest::addColumn<int>("status");
    QTest::addColumn<QVector<int>>("levels");

    // Statuses are passed as ints because only AnalyserModel is declared as a metatype here.
    const int ok = int(DecodeStatus::Ok);
    const int mismatch = int(DecodeStatus::PointCountMismatch);
    const int malformed = int(DecodeStatus::Malformed);
    QTest::newRow("two points") << QByteArray("\x7B\x78\x80\x03\x78\xA0\x02\x7D") << 2 << ok
                                << QVector<int>{-100, -107};
    // Signed 16-bit values: the largest and the smallest, and levels below minus the zero level.
    QTest::newRow("extremes") << frameOf({0, 0x7FFF, 0x8000}) << 3 << ok << QVector<int>{-128, 895, -1152};
    // 0xFFFF is -1, and -1/32 rounds down to -1, giving -129. 0xFFDF is -33, which rounds down to
    // -2, giving -130. 0xF380 is -3200, which is -100, giving -228.
    QTest::newRow("negative values are levels below the zero level")
        << frameOf({0xFFFF, 0xFFE0, 0xFFDF, 0xF380}) << 4 << ok << QVector<int>{-129, -129, -130, -228};
    // 880/32 = 27.5 rounds down to 27, giving -101. 4095/32 rounds down to 127, giving -1. 4127/32
    // rounds down to 128, giving 0.
    QTest::newRow("fractions are dropped downwards")
        << frameOf({31, 32, 880, 881, 4095, 4096, 4127}) << 7 << ok << QVector<int>{-128, -127, -101, -101, -1, 0, 0};
    QTest::newRow("delimiter bytes as values")
        << frameOf({0x7878, 0x7B7D, 0x7D7B, 0x0A0A}) << 4 << ok
        << QVector<int>{0x7878 / 32 - 128, 0x7B7D / 32 - 128, 0x7D7B / 32 - 128, 0x0A0A / 32 - 128};
    // A count mismatch still returns the decoded levels.
    QTest::newRow("short frame is reported with its levels")
        << frameOf({896, 672, 0}) << 1000 << mismatch << QVector<int>{-100, -107, -128};
    QTest::newRow("more records than asked") << frameOf({896, 672}) << 1 << mismatch << QVector<int>{-100, -107};
    QTest::newRow("empty frame") << QByteArray("{}") << 1000 << mismatch << QVector<int>{};
    // Any malformed case returns no levels. A byte before '{' or after '}' makes the frame
    // malformed, as the last two rows show.
    QTest::newRow("nothing") << QByteArray() << 0 << malformed << QVector<int>{};
    QTest::newRow("start only") << QByteArray("{") << 0 << malformed << QVector<int>{};
    QTest::newRow("end only") << QByteArray("}") << 0 << malformed << QVector<int>{};
    QTest::newRow("partial record") << QByteArray("{x\x01}") << 1 << malformed << QVector<int>{};
    QTest::newRow("record without its end") << frameOf({1}, false) << 1 << malformed << QVector<int>{};
    QTest::newRow("wrong marker") << QByteArray("{y\x01\x02}") << 1 << malformed << QVector<int>{};
    QTest::newRow("text after the end") << frameOf({1}) + kPrompt << 1 << malformed << QVector<int>{};
    QTest::newRow("text before the start") << kPrompt + frameOf({1}) << 1 << malformed << QVector<int>{};
  }

  void decode() {
    QFETCH(QByteArray, frame);
    QFETCH(int, expectedPoints);
    QFETCH(int, status);
    QFETCH(QVector<int>, levels);
    const FrameCodec::DecodedFrame decoded = FrameCodec::decodeFrame(frame, expectedPoints);
    QCOMPARE(int(decoded.status), status);
    QCOMPARE(decoded.levelsDbm, levels);
    // recordCount follows the number of levels, even when the status is a mismatch.
    QCOMPARE(decoded.recordCount, levels.size());
  }

  // Every raw value (two bytes of a signed number), in 1000-point sweeps cut
  // from 64-byte chunks, against the level written as a real number rounded down.
  void decode_everyRawValue_isTheLevelRoundedDown() {
    constexpr int kPoints = 1000;
    constexpr int kRawValues = 65536;
    FrameCodec::CutState state;
    // Sixty-six sweeps cover all 65536 values. The last sweep wraps through % back to 0 through
    // 463. The shared state also checks that each sweep leaves the cutter ready for the next one.
    for (int first = 0; first < kRawValues; first += kPoints) {
      QVector<int> raws;
      for (int i = 0; i < kPoints; ++i) raws << (first + i) % kRawValues;
      QByteArrayList frames;
      for (const QByteArray &chunk : chunksOf(kEcho + frameOf(raws) + kPrompt, 64))
        frames += FrameCodec::cutFrames(state, chunk).frames;
      QCOMPARE(frames.size(), 1);
      const FrameCodec::DecodedFrame decoded = FrameCodec::decodeFrame(frames.first(), kPoints);
      QCOMPARE(decoded.status, DecodeStatus::Ok);
      for (int i = 0; i < kPoints; ++i) {
        // The reference value reads the two bytes as a signed 16-bit number, divides by 32.0,
        // subtracts 128 and rounds down, for example 0xFFDF gives -130.
        const int expected = int(std::floor(qint16(quint16(raws.at(i))) / 32.0 - 128.0));
        if (decoded.levelsDbm.at(i) != expected)
          QFAIL(qPrintable(QStringLiteral("raw %1: %2 dBm, expected %3")
                               .arg(raws.at(i))
                               .arg(decoded.levelsDbm.at(i))
                               .arg(expected)));
      }
    }
  }

  // The analyser's answer to "zero": "usage: zero {level}\r\n174dBm\r\n".
  void parseZeroLevelLine_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<int>("level");
    QTest::newRow("Ultra's default") << QByteArray("174dBm") << true << 174;
    QTest::newRow("set by the user, with the line end") << QByteArray("150dBm\r") << true << 150;
    QTest::newRow("negative") << QByteArray("-20dBm") << true << -20;
    QTest::newRow("the usage line") << QByteArray("usage: zero {level}") << false << 0;
    QTest::newRow("an older firmware without the command") << QByteArray("zero?") << false << 0;
    QTest::newRow("the echo") << QByteArray("ch> zero") << false << 0;
    QTest::newRow("a level no raw value can carry") << QByteArray("99999dBm") << false << 0;
    QTest::newRow("a level inside other text") << QByteArray("ref 10dBm") << false << 0;
  }

  void parseZeroLevelLine() {
    QFETCH(QByteArray, line);
    QFETCH(bool, parsed);
    QFETCH(int, level);
    int got = 0;
    // got starts at 0 and failed rows expect 0, so these rows pass whether a failed parse leaves
    // the output unchanged or writes zero.
    QCOMPARE(FrameCodec::parseZeroLevelLine(line, &got), parsed);
    QCOMPARE(got, level);
  }

  // A frame still being cut: the whole records, a record split across chunks left for later.
  void partialLevels_ofTheWholeRecords() {
    // The raw values 896, -32 and 3200 give 28-128, -1-128 and 100-128.
    const QByteArray frame = frameOf({32 * 28, 0xFFE0, 32 * 100}, false);
    QCOMPARE(FrameCodec::partialLevels(frame), (QVector<int>{-100, -129, -28}));
    // Without its last byte, the third record is incomplete and is left out. With zero level 174
    // the values become 28-174 and -1-174.
    QCOMPARE(FrameCodec::partialLevels(frame.left(frame.size() - 1), 174), (QVector<int>{-146, -175}));
    QCOMPARE(FrameCodec::partialLevels("{"), QVector<int>());
    // Without a leading '{' no records are read.
    QCOMPARE(FrameCodec::partialLevels("x12"), QVector<int>());
  }

  void toLevelList_holdsInts() {
    const QVariantList list = FrameCodec::toLevelList({-100, -107});
    QCOMPARE(list, (QVariantList{-100, -107}));
    // The list must hold int variants, not some other numeric type.
    QCOMPARE(list.first().userType(), int(QMetaType::Int));
  }

  // A '{', then 1000 records of 3 bytes, then a '}'.
  void frameBytesForPoints_fullSweep() { QCOMPARE(FrameCodec::frameBytesForPoints(1000), 3002); }

  void banner_data() {
    using Model = FrameCodec::AnalyserModel;
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Model>("model");
    QTest::newRow("tinySA") << QByteArray("tinySA_v1.4-105-g090fcb8") << Model::Basic;
    QTest::newRow("tinySA Ultra") << QByteArray("tinySA4_v1.4-143-g864bb27") << Model::Ultra;
    QTest::newRow("inside other text") << QByteArray("ch> version tinySA_v1.4-105-g090fcb8 extra") << Model::Basic;
    QTest::newRow("Ultra inside other text") << QByteArray("ch> tinySA4_v1.4-143-g864bb27 x") << Model::Ultra;
    QTest::newRow("after Latin-1 bytes") << QByteArray("\xff\xfe tinySA_v1.4-105-g090fcb8") << Model::Basic;
    QTest::newRow("zero byte after the banner") << QByteArray("tinySA_v1.4-105-g090fcb8\0junk", 29) << Model::Basic;
    // A zero byte before the name hides the banner, but one after the commit hash does not.
    QTest::newRow("zero byte before the banner") << QByteArray("ch>\0tinySA_v1.4-105-g090fcb8", 28) << Model::Unknown;
    QTest::newRow("without the commit") << QByteArray("tinySA_v1.4-105") << Model::Unknown;
    QTest::newRow("empty commit") << QByteArray("tinySA_v1.4-105-g") << Model::Unknown;
    QTest::newRow("upper-case commit") << QByteArray("tinySA_v1.4-105-gABC") << Model::Unknown;
    QTest::newRow("wrong case of the name") << QByteArray("TinySA_v1.4-105-g090fcb8") << Model::Unknown;
    QTest::newRow("Ultra's hardware line alone") << QByteArray("HW Version:V0.4.5.1.1 ") << Model::Unknown;
    QTest::newRow("another family member") << QByteArray("tinySA5_v1.4-143-g864bb27") << Model::Unknown;
    QTest::newRow("unknown command") << QByteArray("version?") << Model::Unknown;
    QTest::newRow("empty") << QByteArray() << Model::Unknown;
  }

  void banner() {
    QFETCH(QByteArray, line);
    QFETCH(FrameCodec::AnalyserModel, model);
    QCOMPARE(FrameCodec::bannerModel(line), model);
    // matchesBanner must agree with bannerModel on every row.
    QCOMPARE(FrameCodec::matchesBanner(line), model != FrameCodec::AnalyserModel::Unknown);
  }

  void bannerVersion_isTheFirmwaresText() {
    // The prefix and the trailing '\r' are removed, so only the banner token remains.
    QCOMPARE(FrameCodec::bannerVersion("ch> tinySA4_v1.4-143-g864bb27\r"), QStringLiteral("tinySA4_v1.4-143-g864bb27"));
    QCOMPARE(FrameCodec::bannerVersion("version?"), QString());
  }

  // A raw value is the level in 1/32 dB above the model's zero level: 128 on a
  // tinySA, 174 on a tinySA Ultra; fractions go towards minus infinity.
  void decode_withTheModelsZeroLevel_data() {
    QTest::addColumn<int>("zeroLevel");
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("level");
    // 896/32 is 28, and 28-128 gives -100.
    QTest::newRow("tinySA -100 dBm") << FrameCodec::kBasicZeroLevelDbm << (28 * 32) << -100;
    // 880/32 is 27.5, and 27.5-128 is -100.5, which rounds down to -101.
    QTest::newRow("tinySA -100.5 dBm") << FrameCodec::kBasicZeroLevelDbm << (28 * 32 - 16) << -101;
    QTest::newRow("Ultra -100 dBm") << FrameCodec::kUltraZeroLevelDbm << (74 * 32) << -100;
    // 2367/32 is about 73.97, and 73.97-174 is about -100.03, which rounds down to -101.
    QTest::newRow("Ultra -100.03 dBm") << FrameCodec::kUltraZeroLevelDbm << (74 * 32 - 1) << -101;
    // 4639/32 is about 144.97, and 144.97-174 is about -29.03, which rounds down to -30.
    QTest::newRow("Ultra -30 dBm") << FrameCodec::kUltraZeroLevelDbm << (144 * 32 + 31) << -30;
    QTest::newRow("Ultra raw 0") << FrameCodec::kUltraZeroLevelDbm << 0 << -174;
  }

  void decode_withTheModelsZeroLevel() {
    QFETCH(int, zeroLevel);
    QFETCH(int, raw);
    QFETCH(int, level);
    QByteArray frame("{x");
    frame.append(char(raw & 0xFF));
    // All raw values in this table are below 65536 and not negative, so the shift needs no mask.
    frame.append(char(raw >> 8));
    frame.append('}');
    const FrameCodec::DecodedFrame decoded = FrameCodec::decodeFrame(frame, 1, zeroLevel);
    QCOMPARE(decoded.status, FrameCodec::DecodeStatus::Ok);
    QCOMPARE(decoded.levelsDbm, QVector<int>{level});
  }
};

ORVIK_TEST_MAIN(TestFrameCodec)
#include "tst_framecodec.moc"
