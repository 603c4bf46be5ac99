/*
 * Arithmetic for how long a scan may stay silent before it is given up.
 */
#include "device/ScanWatch.h"

#include <algorithm>

namespace ScanWatch {

qint64 silenceLimitMs(qint64 floorMs, qint64 lastSweepMs, int lastSweepPoints) {
  if (lastSweepMs <= 0 || lastSweepPoints <= 0) return floorMs;
  // The block time is rounded up: 3000 ms for 1000 points gives 60 ms, and three blocks make 180
  // ms.
  const qint64 blockMs = (lastSweepMs * kBlockPoints + lastSweepPoints - 1) / lastSweepPoints;
  return std::max(floorMs, blockMs * kSilentBlocks);
}

qint64 remainingMs(qint64 nowMs, qint64 sentMs, qint64 lastByteMs, qint64 limitMs) {
  return std::max(sentMs, lastByteMs) + limitMs - nowMs;
}

}  // namespace ScanWatch
