// libFuzzer harness for the location reply reader (LocationReply::read).
// Input: a reply body.
//
// Invariants: the text is never longer than a preset keeps; a body over the
// cap is not read at all.

#include "results/LocationReply.h"
#include "results/PresetFormat.h"
#include "tests/fuzz/FuzzRequire.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using fuzz::require;


extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray body(reinterpret_cast<const char *>(data), int(size));
  const LocationReply::Result result = LocationReply::read(body);
  require(result.text.size() <= PresetFormat::kMaxLocationChars, "text within the location length");
  if (body.size() > LocationReply::kMaxBodyBytes) require(result.located && result.text.isEmpty(), "not read");
  // Reading is a function of the body alone.
  const LocationReply::Result again = LocationReply::read(body);
  require(again.located == result.located && again.text == result.text, "same body, same result");
  return 0;
}
