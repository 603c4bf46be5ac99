#pragma once

#include <QByteArray>
#include <QString>

// Reading the update server's manifest ("update.json"): the latest version
// and the installer's entry in "UpdateLists". Everything from the server is
// bounded before it is read: the body by size, the version text by length.
namespace UpdateManifest {

// A manifest is a few hundred bytes; anything larger is not one.
constexpr qint64 kMaxManifestBytes = 64 * 1024;
// "major.minor.patch-tag.number" with room to spare.
constexpr int kMaxVersionChars = 40;

// The installer's entry: its MD5 (hexadecimal text as published) and its
// Ed25519 signature (decoded from base64; empty when absent or unreadable).
struct InstallerEntry {
  bool found = false;
  QString md5;
  QByteArray signature;
};

struct Manifest {
  bool valid = false;  // a JSON object of at most kMaxManifestBytes
  QString version;     // empty when missing, not a string, or too long
  bool versionTooLong = false;
  InstallerEntry installer;
};

// Reads the body; `installerName` selects the "UpdateLists" entry (exact,
// case-sensitive name).
Manifest readManifest(const QByteArray &body, const QString &installerName);

// Whether a body announced as `announcedBytes` long (negative: not announced)
// arrived whole. A connection closed half-way leaves fewer bytes.
bool isComplete(qint64 receivedBytes, qint64 announcedBytes);

// The text cut to `maxChars` characters with a note of the rest, for log lines.
QString shortened(const QString &text, int maxChars);

}  // namespace UpdateManifest
