/*
 * Builds the update's URLs and file paths from build-time defaults, which values in the system
 * configuration can replace. Each function reads the configuration again through configuredText or
 * directly, so a change applies to the next call.
 */
#include "update/UpdateLocations.h"

#include "common/FileReadWrite.h"
#include "common/SystemConfig.h"
#include "update/UpdatePlatform.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QtGlobal>

namespace UpdateLocations {

namespace {

const QString kVersionManifestPath = QStringLiteral("/update.json");
const QString kUpdateDirectoryName = QStringLiteral("update");

// Optional members of the system configuration file that point the update at
// another server, or shorten its stall limit, without a rebuild.
const QString kServerRootKey = QStringLiteral("updateServerRoot");
const QString kDownloadPageKey = QStringLiteral("downloadPage");
const QString kStallTimeoutKey = QStringLiteral("updateStallTimeoutMs");

QString configuredText(const QString &key, const QString &fallback) {
  const QString value = SystemConfig::instance()->readConfigInfo().value(key).toString();
  // A missing member, or one that is not a string, reads as empty and falls back to the default.
  return value.isEmpty() ? fallback : value;
}

}  // namespace

QString rootUrl() {
  const QString serverRoot = configuredText(kServerRootKey, QStringLiteral(ORVIK_UPDATE_SERVER_ROOT));
  QString root = serverRoot;
  while (root.endsWith(QLatin1Char('/'))) root.chop(1);
  return root + UpdatePlatform::installerArtifact().platformDirectory;
}

QString versionManifestUrl() {
  return rootUrl() + kVersionManifestPath;
}

QString installerDownloadUrl() {
  return rootUrl() + QLatin1Char('/') + UpdatePlatform::installerArtifact().fileName;
}

QString installerFilePath() {
  // DEAFULT_DIR_PATH is the "config" directory inside the application data directory.
  const QString dataDir = QFileInfo(FileReadWrite::DEAFULT_DIR_PATH).absolutePath();
  // absolutePath gives the directory that contains the config directory, so ".../data/config"
  // leads to ".../data/update/<installer file>".
  return dataDir + QLatin1Char('/') + kUpdateDirectoryName + QLatin1Char('/') +
         UpdatePlatform::installerArtifact().fileName;
}

QString downloadPageUrl() {
  return configuredText(kDownloadPageKey, QStringLiteral(ORVIK_DOWNLOAD_PAGE));
}

int stallTimeoutMs(int limitMs) {
  const int configuredStall = SystemConfig::instance()->readConfigInfo().value(kStallTimeoutKey).toInt();
  // A missing or non-positive value reads as 0 and leaves the limit. A configured 5000 with a
  // limit of 30000 gives 5000, and a configured 60000 gives 30000.
  return configuredStall > 0 ? qMin(configuredStall, limitMs) : limitMs;
}

}  // namespace UpdateLocations
