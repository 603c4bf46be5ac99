#pragma once

#include <QString>
#include <QUrl>

// The version check: which version the server's manifest names, and whether
// the running one is already the latest. A check that fails in any way names
// no version, and an empty version never counts as newer: a failed check means
// "no update". Every failure and the verdict are logged.
namespace UpdateCheck {

// The version in the manifest at `url` (a trusted server root), or empty: no
// answer within `timeoutMs`, a status other than 200, a body cut short or over
// UpdateManifest::kMaxManifestBytes, not a JSON object, a version text longer
// than UpdateManifest::kMaxVersionChars.
QString fetchManifestVersion(const QUrl &url, int timeoutMs);

// Whether `current` is already the latest next to `latest` (VersionCompare),
// with both versions and the verdict logged.
bool isLatestVersion(const QString &current, const QString &latest);

}  // namespace UpdateCheck
