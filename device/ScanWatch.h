#pragma once

#include <QtGlobal>

// Whether a scan in flight is still alive. The analyser streams a scan's
// records as it measures them (cmd_scanraw writes a block of 20 points at a
// time), so a scan that keeps sending bytes is alive however long it takes; a
// scan that has been silent for longer than a limit is given up. Nothing is
// written to the analyser while a scan is alive: input during a scan makes
// newer firmware abort it and older firmware run the commands twice.
namespace ScanWatch {

// Records the firmware writes at a time.
constexpr int kBlockPoints = 20;
// A silence this many blocks long (at the pace of the last whole sweep) is too long.
constexpr int kSilentBlocks = 3;

// The longest silence of a living scan: floorMs, or kSilentBlocks blocks at
// the pace of the last whole sweep (lastSweepMs for lastSweepPoints points)
// when that is longer. Without a last sweep, floorMs.
qint64 silenceLimitMs(qint64 floorMs, qint64 lastSweepMs, int lastSweepPoints);

// How much longer the scan may stay silent, counted from the later of its
// command and its last byte; zero or less: it is given up.
qint64 remainingMs(qint64 nowMs, qint64 sentMs, qint64 lastByteMs, qint64 limitMs);

}  // namespace ScanWatch
