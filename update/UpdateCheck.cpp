/*
 * Fetches the update manifest and reads the version it offers, then decides whether the running
 * version is current. fetchManifestVersion returns an empty string for every failure it detects.
 * isLatestVersion logs and passes on VersionCompare's verdict.
 */
#include "update/UpdateCheck.h"

#include "common/LoggerService.h"
#include "update/UpdateHttp.h"
#include "update/UpdateManifest.h"
#include "update/UpdatePlatform.h"
#include "update/VersionCompare.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariantMap>

namespace UpdateCheck {

namespace {

QString extractVersionFromUpdateInfo(const QVariantMap &updateInfo) {
  if (updateInfo.isEmpty()) {
    LOG_INFO(QStringLiteral("Update info is empty"));
    return QString();
  }
  return updateInfo.value(QStringLiteral("version")).toString();
}

}  // namespace

QString fetchManifestVersion(const QUrl &url, int timeoutMs) {
  // A failed or empty download ends the check with no version.
  const QByteArray body = UpdateHttp::boundedGet(url, timeoutMs, UpdateManifest::kMaxManifestBytes);
  if (body.isEmpty()) return QString();
  const QVariantMap updateInfo = QJsonDocument::fromJson(body).object().toVariantMap();
  // A body that is not a JSON object, or is an empty object, gives an empty map and no version.
  if (updateInfo.isEmpty()) return QString();
  const UpdateManifest::Manifest manifest =
      UpdateManifest::readManifest(body, UpdatePlatform::installerArtifact().fileName);
  // A version flagged as too long yields nothing at all rather than a shortened version.
  if (manifest.versionTooLong) {
    LOG_INFO(QStringLiteral("Version text refused: longer than %1 characters").arg(UpdateManifest::kMaxVersionChars));
    return QString();
  }
  return extractVersionFromUpdateInfo(updateInfo).left(UpdateManifest::kMaxVersionChars);
}

// Returns true when no update is needed and false when one is.
bool isLatestVersion(const QString &current, const QString &latest) {
  LOG_INFO(QStringLiteral("curent Version: ") + current + QStringLiteral(" latest Version: ") + latest);
  if (!VersionCompare::isLatestVersion(current, latest)) {
    LOG_INFO(QStringLiteral("Update needed."));
    return false;
  }
  LOG_INFO(QStringLiteral("No update required; you already have the latest version."));
  return true;
}

}  // namespace UpdateCheck
