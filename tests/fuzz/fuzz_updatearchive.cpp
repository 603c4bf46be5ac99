// libFuzzer harness for what the self-update reads from a server before it
// trusts anything: the tar stream of a downloaded archive (inspected before
// unpacking) and the manifest. Input: arbitrary bytes as both.
//
// Invariants: an accepted archive stays within its limits and every refusal
// says why; a manifest's version is never longer than its bound, and a
// signature is either absent or decoded from base64.

#include "tests/fuzz/FuzzRequire.h"
#include "update/UpdateArchive.h"
#include "update/UpdateManifest.h"

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using fuzz::require;


extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));

  const UpdateArchive::Limits limits{64 * 1024, 64};
  const UpdateArchive::Inspection inspection = UpdateArchive::inspectTar(bytes, limits);
  if (inspection.ok) {
    require(inspection.error.isEmpty(), "an accepted archive has no error");
    require(inspection.unpackedBytes <= limits.maxUnpackedBytes, "accepted within the size limit");
    require(inspection.entries <= limits.maxEntries, "accepted within the entry limit");
  } else {
    require(!inspection.error.isEmpty(), "a refusal says why");
  }

  const UpdateManifest::Manifest manifest =
      UpdateManifest::readManifest(bytes, QStringLiteral("Veltro-Orvik-linux.tar.gz"));
  require(manifest.version.size() <= UpdateManifest::kMaxVersionChars, "version within its bound");
  require(!manifest.versionTooLong || manifest.version.isEmpty(), "a too long version is dropped");
  require(manifest.valid || (manifest.version.isEmpty() && !manifest.installer.found), "invalid means empty");
  return 0;
}
