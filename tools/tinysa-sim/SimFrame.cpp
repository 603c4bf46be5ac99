/*
 * Builds the answer to one scanraw command. The scene's raw values for the requested points are
 * encoded as a frame. The sweep faults chosen for this sweep index are then applied. Every random
 * choice is drawn from the scene seed hashed with a per-fault salt and the sweep index, so a run
 * repeats exactly. The finished bytes are split into timed writes: either cmd_scanraw's buffered
 * writes or random chunks.
 */
#include "tools/tinysa-sim/SimFrame.h"

#include "tools/tinysa-sim/SimRandom.h"

#include <algorithm>
#include <cmath>

namespace tinysasim {
namespace {

// Separate salts give each fault its own draw from the same seed and sweep.
enum Salt : quint64 {
  kSaltChunks = 101,
  kSaltShortScan,
  kSaltDropEnd,
  kSaltCorrupt,
};

// Example: 450 points change 1 + 450/250 = 2 bytes.
constexpr int kPointsPerCorruptByte = 250;

// Changes `count` distinct bytes in [first, last] of `bytes`.
void corrupt(QByteArray *bytes, int first, int last, int count, quint64 seed) {
  rnd::Sequence sequence(seed);
  QVector<int> used;
  const int span = last - first + 1;
  // Capped by the span so that the loop below can always find enough distinct positions.
  count = std::min(count, span);
  while (used.size() < count) {
    const int position = int(sequence.between(first, last));
    // Repeated positions are drawn again, so exactly count bytes change.
    if (used.contains(position)) continue;
    used.append(position);
    (*bytes)[position] = char(quint8((*bytes)[position]) ^ quint8(sequence.between(1, 255)));
  }
}

}  // namespace

QByteArray encodeFrame(const QVector<quint16> &raws) {
  QByteArray frame;
  // 3 bytes per record plus the two braces.
  frame.reserve(raws.size() * 3 + 2);
  frame.append('{');
  for (quint16 raw : raws) {
    frame.append('x');
    // Little-endian: the low byte first.
    frame.append(char(raw & 0xFF));
    frame.append(char(raw >> 8));
  }
  frame.append('}');
  return frame;
}

QVector<TimedChunk> scheduleChunks(const QByteArray &bytes, int durationMs, int timeBaseBytes, ChunkSizing sizing,
                                   quint64 randomSeed) {
  QVector<TimedChunk> chunks;
  // Never below the answer's own length, so the last chunk is due no later than durationMs.
  const qint64 timeBase = std::max<qint64>(timeBaseBytes, bytes.size());
  rnd::Sequence sequence(randomSeed);
  int offset = 0;
  while (offset < bytes.size()) {
    const int size = sizing == ChunkSizing::Random ? int(sequence.between(1, kRandomChunkMaxBytes)) : kUsbPacketBytes;
    const int end = std::min<int>(bytes.size(), offset + size);
    TimedChunk chunk;
    // Example: 1000 ms, time base 200 bytes, chunk ending at byte 64 is due at 320 ms.
    chunk.atMs = qint64(durationMs) * end / timeBase;
    chunk.bytes = bytes.mid(offset, end - offset);
    chunks.append(chunk);
    offset = end;
  }
  return chunks;
}

QVector<TimedChunk> scheduleFrameWrites(const QByteArray &frame, bool closed, int durationMs, int points,
                                        bool unbuffered) {
  QVector<TimedChunk> writes;
  const auto dueMs = [&](int measured) {
    // Writes past the point count are due at durationMs; with no points, everything is due at 0.
    return points > 0 ? qint64(durationMs) * std::min(measured, points) / points : qint64(0);
  };
  const int recordsPerWrite = unbuffered ? 1 : kRecordsPerWrite;
  // Without the closing brace, the body runs to the end of the frame.
  const int bodyEnd = closed ? frame.size() - 1 : frame.size();  // the bytes before "}"
  int offset = 0;
  int written = 0;  // records written so far
  // "if ((unbuffered & 1) || idx >= BUFFER_SIZE - 4) streamWrite(...)" after each record.
  for (int end = 1 + 3 * recordsPerWrite; end <= bodyEnd; end += 3 * recordsPerWrite) {
    written += recordsPerWrite;
    writes.append(TimedChunk{dueMs(written), frame.mid(offset, end - offset)});
    offset = end;
  }
  if (offset < frame.size()) {
    // The last records and "}"; a frame ended early measured the point it dropped.
    const int records = std::max(0, (bodyEnd - 1 + 2) / 3);
    // A closed frame shorter than requested is due one point later, when the dropped point was
    // measured.
    const int measured = closed && records < points ? records + 1 : records;
    writes.append(TimedChunk{dueMs(measured), frame.mid(offset)});
  }
  return writes;
}

int sweepDurationMs(int sweepMs, int points) {
  // Example: 1000 ms per 1000 points and 450 points give 450 ms.
  return int(std::llround(double(sweepMs) * points / 1000.0));
}

ScanAnswer buildScanAnswer(const SceneConfig &scene, const QVector<FaultPlan> &faults, int sweepMs,
                           const ScanRequest &request) {
  ScanAnswer answer;
  const quint64 seed = scene.seed;
  const quint64 sweep = request.sweepIndex;
  const FaultSet wanted = sweepFaults(faults, sweep);
  answer.raws = sceneRawValues(scene, sweep, request.startHz, request.stopHz, request.points);
  answer.cleanFrame = encodeFrame(answer.raws);
  answer.durationMs = request.durationMs >= 0 ? request.durationMs : sweepDurationMs(sweepMs, request.points);
  // The full answer's length (sizeof counts the NUL) is the time base for random chunks, so a cut
  // answer keeps the full one's pace.
  const int fullLength = answer.cleanFrame.size() + int(sizeof(kPrompt)) - 1;

  // One way of losing the end at most; the harshest one wins.
  QByteArray frame = answer.cleanFrame;
  int bodyFirst = 1;
  int bodyLast = frame.size() - 2;  // the byte before "}"
  answer.pointsSent = request.points;
  // The branches are exclusive, in this order of precedence; repeat only drops the prompt.
  if (hasFault(wanted, Fault::LostAnswer)) {
    answer.faults |= faultBit(Fault::LostAnswer);
    frame.clear();
    answer.pointsSent = 0;
    answer.prompt = false;
  } else if (hasFault(wanted, Fault::DropFrameEnd)) {
    answer.faults |= faultBit(Fault::DropFrameEnd);
    // Cut point between a quarter and three quarters of the frame; at least 1 byte, so the "{"
    // stays.
    const int cut = int(rnd::between(rnd::hash(seed, kSaltDropEnd, sweep), frame.size() / 4,
                                     std::max(frame.size() / 4, 3 * frame.size() / 4)));
    frame.truncate(std::max(1, cut));
    bodyLast = frame.size() - 1;
    // Whole records only: a 100-byte cut sends (100 - 1) / 3 = 33 points.
    answer.pointsSent = (frame.size() - 1) / 3;
    answer.prompt = false;
  } else if (hasFault(wanted, Fault::ShortScan) && request.points > 0) {
    answer.faults |= faultBit(Fault::ShortScan);
    // Drawn between a quarter and three quarters of the points, then held below the request. With
    // 1 point this gives "{}".
    const int points = int(rnd::between(rnd::hash(seed, kSaltShortScan, sweep), request.points / 4,
                                        std::max(request.points / 4, 3 * request.points / 4)));
    frame = encodeFrame(answer.raws.mid(0, std::min(points, request.points - 1)));
    // For "{}", bodyLast is 0, below bodyFirst, so corruption is skipped.
    bodyLast = frame.size() - 2;
    answer.pointsSent = (frame.size() - 2) / 3;
    // Whether the prompt follows depends on the build, through promptAfterAbort.
    answer.prompt = request.promptAfterAbort;
  } else if (request.repeat) {
    answer.prompt = false;  // the next frame follows at once
  }

  // Only body bytes change, never the braces.
  if (hasFault(wanted, Fault::CorruptBytes) && bodyLast >= bodyFirst && !frame.isEmpty()) {
    answer.faults |= faultBit(Fault::CorruptBytes);
    corrupt(&frame, bodyFirst, bodyLast, 1 + request.points / kPointsPerCorruptByte,
            rnd::hash(seed, kSaltCorrupt, sweep));
  }

  answer.bytes = frame;
  if (answer.prompt) answer.bytes += kPrompt;
  // Random chunks replace cmd_scanraw's writes and carry the prompt inside them.
  if (hasFault(wanted, Fault::RandomChunks) && !answer.bytes.isEmpty()) {
    answer.faults |= faultBit(Fault::RandomChunks);
    answer.chunks = scheduleChunks(answer.bytes, answer.durationMs, fullLength, ChunkSizing::Random,
                                   rnd::hash(seed, kSaltChunks, sweep));
    return answer;
  }
  const bool closed = !hasFault(answer.faults, Fault::DropFrameEnd) && !frame.isEmpty();
  // An empty frame yields no writes; when there is a prompt, it is appended as its own write, due
  // with the last write.
  answer.chunks = scheduleFrameWrites(frame, closed, answer.durationMs, request.points, request.unbuffered);
  // The prompt is a write of its own, once the command has ended.
  if (answer.prompt)
    answer.chunks.append(TimedChunk{answer.chunks.isEmpty() ? qint64(answer.durationMs) : answer.chunks.last().atMs,
                                    QByteArray(kPrompt)});
  return answer;
}

}  // namespace tinysasim
