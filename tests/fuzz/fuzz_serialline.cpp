// libFuzzer harness for the serial line path: the bytes a device sends, cut
// into arbitrary chunks, through the line splitter (as the receiver's worker
// runs it, with its bounded line buffer) and the banner check of every line.
// Input: the first byte seeds the chunk sizes, the rest is the stream.
//
// Invariants: no line holds a line feed or is empty; the unfinished line never
// exceeds its cap; the banner check, the model and the version text agree;
// and after a reset (a new connection) a clean banner line is recognised
// whatever came before it.

#include "device/FrameCodec.h"
#include "device/LineSplitter.h"
#include "tests/fuzz/FuzzRequire.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using fuzz::require;

namespace {

constexpr int kMaxChunkBytes = 300;

void checkLine(const QByteArray &line) {
  require(!line.isEmpty(), "an empty line was reported");
  require(!line.contains('\n'), "a line holds a line feed");
  const FrameCodec::AnalyserModel model = FrameCodec::bannerModel(line);
  const bool matches = FrameCodec::matchesBanner(line);
  const QString version = FrameCodec::bannerVersion(line);
  require(matches == (model != FrameCodec::AnalyserModel::Unknown), "banner check and model disagree");
  require(matches == !version.isEmpty(), "banner check and version text disagree");
  if (matches) {
    require(version.startsWith(QStringLiteral("tinySA")), "version text is not a build name");
    require((model == FrameCodec::AnalyserModel::Ultra) == version.startsWith(QStringLiteral("tinySA4_")),
            "model and version text disagree");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  unsigned seed = data[0];
  const QByteArray stream(reinterpret_cast<const char *>(data + 1), int(size - 1));

  QByteArray lineBuffer;
  int pos = 0;
  while (pos < stream.size()) {
    seed = seed * 1103515245u + 12345u;
    const int length = std::min<int>(1 + int((seed >> 8) % kMaxChunkBytes), stream.size() - pos);
    int dropped = 0;
    for (const QByteArray &line : LineSplitter::splitLines(lineBuffer, stream.mid(pos, length), &dropped))
      checkLine(line);
    require(dropped >= 0, "negative drop count");
    require(lineBuffer.size() <= LineSplitter::kMaxLineBufferBytes, "line buffer over its cap");
    pos += length;
  }

  // A new connection starts with an empty buffer: the banner arrives whole.
  lineBuffer.clear();
  const QList<QByteArray> lines =
      LineSplitter::splitLines(lineBuffer, QByteArrayLiteral("tinySA4_v1.4-143-g864bb27\r\nHW Version:V0.4.5.1.1 \r\n"));
  require(lines.size() == 2, "the banner lines did not arrive");
  require(FrameCodec::bannerModel(lines.first()) == FrameCodec::AnalyserModel::Ultra, "the banner was not recognised");
  return 0;
}
