// libFuzzer harness for the preset file reader that loading and importing use
// (PresetFormat::read on the bytes FileReadWrite::readFile hands it). Input:
// the bytes of a preset file.
//
// Invariants: an accepted preset has at most the stated number of points,
// every point finite and inside the band, and (for an import) every text
// within its stated length; a refusal always says why; whatever importing
// accepts, loading accepts too, with no more points.

#include "results/PresetFormat.h"
#include "tests/fuzz/FuzzRequire.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using fuzz::require;

namespace {

void checkAccepted(const PresetFormat::Preset &preset) {
  require(preset.points.size() <= PresetFormat::kMaxPoints, "at most the stated number of points");
  for (const QPointF &point : preset.points) {
    require(std::isfinite(point.x()) && std::isfinite(point.y()), "finite point");
    require(point.x() >= PresetFormat::kMinFreqMhz - 1e-6 && point.x() <= PresetFormat::kMaxFreqMhz + 1e-6,
            "frequency inside the band");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > size_t(PresetFormat::kMaxFileBytes)) return 0;  // the file reader refuses these unread
  const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));

  PresetFormat::Preset loaded;
  QString loadReason;
  const PresetFormat::Status loadStatus = PresetFormat::read(bytes, PresetFormat::Use::Load, loaded, loadReason);
  require((loadStatus == PresetFormat::Status::Ok) == loadReason.isEmpty(), "a refusal says why, only a refusal");
  if (loadStatus == PresetFormat::Status::Ok) checkAccepted(loaded);

  PresetFormat::Preset imported;
  QString importReason;
  const PresetFormat::Status importStatus =
      PresetFormat::read(bytes, PresetFormat::Use::Import, imported, importReason);
  require((importStatus == PresetFormat::Status::Ok) == importReason.isEmpty(), "a refusal says why, only a refusal");
  if (importStatus == PresetFormat::Status::Ok) {
    checkAccepted(imported);
    require(imported.name.size() <= PresetFormat::kMaxNameChars, "name length");
    require(imported.remark.size() <= PresetFormat::kMaxRemarkChars, "remark length");
    require(imported.location.size() <= PresetFormat::kMaxLocationChars, "location length");
    for (const QString *text : {&imported.freqStart, &imported.freqStop, &imported.levelMin, &imported.levelMax})
      require(text->size() <= PresetFormat::kMaxRangeTextChars, "range text length");
    require(loadStatus == PresetFormat::Status::Ok, "what importing accepts, loading accepts");
    require(loaded.points.size() <= imported.points.size(), "loading skips, never adds");
  }
  require((loadStatus == PresetFormat::Status::NotJson) == (importStatus == PresetFormat::Status::NotJson),
          "both read the same document");
  return 0;
}
