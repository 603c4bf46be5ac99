#pragma once

#include <QString>

// Where an update may be installed, decided from where the program runs. The
// self-update only ever writes below a per-user location that belongs to the
// program (~/.local/lib/veltro-orvik: one directory per version, a `current`
// link switched atomically, a launcher that follows it). A program that the
// system's package manager installed, or that runs from a build tree, is not
// replaced: the user is sent to the download page instead.
namespace UpdateInstallPlan {

// The marker that makes a directory ours: the installation root holds one,
// and so does every version directory the installer made.
inline const char *const kRootMarker = ".veltro-orvik-install-root";
inline const char *const kVersionMarker = ".veltro-orvik-version";

struct Facts {
  QString applicationDir;                  // where the running executable lies
  bool applicationDirIsBuildTree = false;  // a CMakeCache.txt there or one level up
  QString homeDir;
};

struct Plan {
  bool selfUpdate = false;
  QString reason;       // why not (for the log), empty when allowed
  QString installRoot;  // <home>/ + the platform's root below it
};

Plan planInstallation(const Facts &facts);

// The facts of this process (reads the file system for the build-tree check).
Facts factsFor(const QString &applicationDir, const QString &homeDir);

// Whether the version text may name a directory: letters, digits, ".", "-",
// "+" and "_", not starting with "." and at most a few dozen characters.
bool isUsableVersionDirectory(const QString &version);

// The paths below an installation root.
QString versionDirectory(const QString &installRoot, const QString &version);
QString currentLink(const QString &installRoot);
QString launcher(const QString &installRoot);

}  // namespace UpdateInstallPlan
