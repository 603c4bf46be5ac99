#pragma once

#include <QString>

// Where the update looks. The server root and the download page come from the
// build (ORVIK_UPDATE_SERVER_ROOT, ORVIK_DOWNLOAD_PAGE); optional members of
// the system configuration file override them at run time: "updateServerRoot"
// (https, or http to a loopback address), "downloadPage", and
// "updateStallTimeoutMs", which can only shorten the download's stall limit.
// Every call reads the configuration file afresh.
namespace UpdateLocations {

// The server root with this platform's directory (UpdatePlatform), no slash at the end.
QString rootUrl();
// The manifest ("update.json") and the installer below the root.
QString versionManifestUrl();
QString installerDownloadUrl();
// Where the installer is downloaded to: a directory of the application data
// that only the user can enter, never a shared, predictable temporary path.
QString installerFilePath();
// The maker's download page.
QString downloadPageUrl();
// The download's stall limit: `limitMs`, or the configured one when it is shorter.
int stallTimeoutMs(int limitMs);

}  // namespace UpdateLocations
