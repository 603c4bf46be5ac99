/*
 * Parses the manifest body, bounded by size before parsing and by version length after, and offers
 * two helpers for the download and the log.
 */
#include "update/UpdateManifest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace UpdateManifest {

Manifest readManifest(const QByteArray &body, const QString &installerName) {
  Manifest manifest;
  // Too large or not a JSON object leaves valid false and every field at its default.
  if (body.size() > kMaxManifestBytes) return manifest;
  const QJsonDocument document = QJsonDocument::fromJson(body);
  if (!document.isObject()) return manifest;
  manifest.valid = true;
  const QJsonObject root = document.object();
  const QString version = root.value(QStringLiteral("version")).toString();
  if (version.size() > kMaxVersionChars)
    manifest.versionTooLong = true;
  else
    manifest.version = version;

  const QJsonArray lists = root.value(QStringLiteral("UpdateLists")).toArray();
  // The first entry with the exact name wins. A signature that is not valid base64 leaves the
  // signature empty.
  for (const QJsonValue &value : lists) {
    const QJsonObject entry = value.toObject();
    if (entry.value(QStringLiteral("name")).toString() != installerName) continue;
    manifest.installer.found = true;
    manifest.installer.md5 = entry.value(QStringLiteral("md5")).toString();
    const QByteArray signature = entry.value(QStringLiteral("signature")).toString().toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(signature, QByteArray::AbortOnBase64DecodingErrors);
    if (decoded) manifest.installer.signature = *decoded;
    break;
  }
  return manifest;
}

// With 100 bytes announced, 60 or 120 received is incomplete, while nothing announced accepts any
// count.
bool isComplete(qint64 receivedBytes, qint64 announcedBytes) {
  return announcedBytes < 0 || receivedBytes == announcedBytes;
}

QString shortened(const QString &text, int maxChars) {
  if (text.size() <= maxChars) return text;
  // For example, 50 characters with a maximum of 40 give the first 40 and then "... (50
  // characters)".
  return text.left(maxChars) + QStringLiteral("... (%1 characters)").arg(text.size());
}

}  // namespace UpdateManifest
