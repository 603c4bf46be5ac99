#pragma once

#include <QByteArray>
#include <QString>

// Looks inside a downloaded .tar.gz before anything of it is written to disk:
// how much it would unpack to, how many entries it holds, and whether every
// entry stays inside the directory it is unpacked into. The stream is read in
// pieces and the reading stops at the first limit passed, so an archive that
// would unpack to gigabytes costs no more than the limit to refuse.
namespace UpdateArchive {

struct Limits {
  qint64 maxUnpackedBytes = 1024LL * 1024 * 1024;  // 1 GiB of file content
  qint64 maxEntries = 20000;                       // files, directories and links
};

struct Inspection {
  bool ok = false;
  qint64 unpackedBytes = 0;
  qint64 entries = 0;
  QString error;  // why the archive is refused (for the log)
};

// Inspects the gzip-compressed tar stream in the file.
Inspection inspectTarGz(const QString &path, const Limits &limits);

// Inspects an uncompressed tar stream held in memory (the tests' entry point
// and the core of the above).
Inspection inspectTar(const QByteArray &tar, const Limits &limits);

// Whether an entry's name is a relative path that stays below the directory
// it is unpacked into (no leading "/", no ".." component).
bool isSafeEntryName(const QString &name);

}  // namespace UpdateArchive
