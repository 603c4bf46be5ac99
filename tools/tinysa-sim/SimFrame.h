#pragma once

// The scanraw answer: the binary frame, its faults and the way it leaves the
// device (cmd_scanraw's writes, each due when its last point is measured).

#include "tools/tinysa-sim/SimFaults.h"
#include "tools/tinysa-sim/SimScene.h"

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

namespace tinysasim {

constexpr int kUsbPacketBytes = 64;
constexpr int kRandomChunkMaxBytes = 256;
constexpr int kDefaultSweepMs = 1000;  // time of a 1000-point sweep
// cmd_scanraw's buffer (BUFFER_SIZE 64) is written once it holds 60 bytes or
// more: "{" and 20 records (61 bytes) first, then 20 records (60 bytes) a write.
constexpr int kRecordsPerWrite = 20;
constexpr char kPrompt[] = "ch> ";

// "{", then per value "x" + low byte + high byte, then "}".
QByteArray encodeFrame(const QVector<quint16> &raws);

struct TimedChunk {
  qint64 atMs = 0;  // relative to the start of the command
  QByteArray bytes;
};

// The writes of cmd_scanraw for `frame` ("{", records and, when `closed`, "}";
// or a frame broken off anywhere): kRecordsPerWrite records a write, or one record a write when
// unbuffered; the "}" goes with the last records (alone when they filled a
// write). A write is due when its last point has been measured, at
// durationMs * (points measured) / points; a frame of fewer records than
// `points` ended early, after measuring the point it dropped.
QVector<TimedChunk> scheduleFrameWrites(const QByteArray &frame, bool closed, int durationMs, int points,
                                        bool unbuffered);

enum class ChunkSizing {
  UsbPackets,  // full 64-byte packets, the last one shorter
  Random,      // sizes drawn from 1...kRandomChunkMaxBytes
};

// Splits `bytes` into chunks. Chunk j is due when its last byte has been measured:
// at durationMs * (end offset of the chunk) / timeBaseBytes, so a cut-off answer
// keeps the pace of the full one (timeBaseBytes = length of the full answer;
// values below bytes.size() count as bytes.size()). `randomSeed` drives Random sizes.
QVector<TimedChunk> scheduleChunks(const QByteArray &bytes, int durationMs, int timeBaseBytes, ChunkSizing sizing,
                                   quint64 randomSeed = 0);

// Time of a sweep of `points` points when 1000 points take `sweepMs`.
int sweepDurationMs(int sweepMs, int points);

struct ScanRequest {
  quint64 sweepIndex = 0;
  qint64 startHz = 0;
  qint64 stopHz = 0;
  int points = 0;
  bool unbuffered = false;        // one write per record (scanraw's option 1)
  bool repeat = false;            // a complete frame is followed by the next, not by the prompt
  bool promptAfterAbort = false;  // the firmware prompts after an interrupted scan (before 166)
  int durationMs = -1;            // the scan's time; -1: sweepMs per 1000 points
};

struct ScanAnswer {
  FaultSet faults = 0;         // the sweep faults that were applied
  QVector<quint16> raws;       // the scene's values of every requested point
  QByteArray cleanFrame;       // the frame a healthy device sends
  QByteArray bytes;            // what follows the echoed command line: the frame as sent, then the prompt if any
  QVector<TimedChunk> chunks;  // `bytes`, split and timed (the prompt a write of its own)
  int durationMs = 0;          // how long the shell is busy with the command
  int pointsSent = 0;          // points whose three bytes all went out
  bool prompt = true;          // "ch> " follows the frame
};

// Everything about the answer to "scanraw" number `request.sweepIndex`.
ScanAnswer buildScanAnswer(const SceneConfig &scene, const QVector<FaultPlan> &faults, int sweepMs,
                           const ScanRequest &request);

}  // namespace tinysasim
