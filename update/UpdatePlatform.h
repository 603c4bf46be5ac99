#pragma once

#include <QString>

// Where this platform's update lives on the server, what the installer
// artifact is, and how a per-user installation is laid out: a .tar.gz of the
// runnable tree on Linux, a disk image holding Veltro-Orvik.app on macOS. The
// manifest's "UpdateLists" entry for the installer carries the same file name.
namespace UpdatePlatform {

struct InstallerArtifact {
  QString platformDirectory;  // below the server root, with a leading "/"
  QString fileName;           // the installer's file name, without a "/"
  // Whether the artifact is a .tar.gz that is inspected before unpacking (a
  // disk image is checked by the system's own tools when it is attached).
  bool isTarGz = true;
  // The per-user installation root, relative to the home directory.
  QString installRootBelowHome;
  // What the restart starts, relative to the installation root.
  QString launcherBelowRoot;
};

InstallerArtifact installerArtifact();

}  // namespace UpdatePlatform
