/*
 * Picks the installer artifact at build time: a disk image on macOS, otherwise a Linux tar.gz,
 * each with its server directory, install root and launcher path.
 */
#include "update/UpdatePlatform.h"

#include <QtGlobal>

namespace UpdatePlatform {

InstallerArtifact installerArtifact() {
#if defined(Q_OS_MACOS)
  return {QStringLiteral("/macos"), QStringLiteral("Veltro-Orvik.dmg"), false,
          QStringLiteral("Applications/Veltro-Orvik"),
          QStringLiteral("current/Veltro-Orvik.app/Contents/MacOS/veltro-orvik")};
#else
  return {QStringLiteral("/linux"), QStringLiteral("Veltro-Orvik-linux.tar.gz"), true,
          QStringLiteral(".local/lib/veltro-orvik"), QStringLiteral("veltro-orvik")};
#endif
}

}  // namespace UpdatePlatform
