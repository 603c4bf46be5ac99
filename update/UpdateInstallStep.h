#pragma once

#include "update/UpdateArchive.h"

#include <QString>

// The installation step of an update, run on a worker thread: the archive is
// inspected before anything of it is unpacked, then the installation script
// runs as its own process group with a time limit. A step that fails, crashes
// or runs out of time leaves nothing behind: its processes end, its staging
// tree and the version directory it made are removed.
namespace UpdateInstallStep {

constexpr int kTerminateGraceMs = 3000;

struct Job {
  QString script;   // bin/installApp.sh
  QString archive;  // the verified download
  QString root;     // the per-user installation root
  QString version;  // the version directory to create
  QString staging;  // a new directory below root for unpacking
  QString running;  // the version directory the program runs from, if it lies in root (kept)
  int timeoutMs = 30000;
  bool inspectArchive = true;  // a .tar.gz; a macOS disk image is checked when attached
  UpdateArchive::Limits limits;
};

enum Result { Installed, Failed, NotStarted, ArchiveRefused };

// Logs each failure in one line ("Error Msg: ..." or "Installation failed with code: ...").
Result run(const Job &job);

// Makes the installation root with its marker, or checks that an existing one
// is ours (marked, or empty). False, with the reason, otherwise.
bool prepareInstallRoot(const QString &root, QString *error);

}  // namespace UpdateInstallStep
