/*
 * Decides from the program's location whether it may update itself, and builds the paths below the
 * per-user installation root. planInstallation refuses in a fixed order: system directories first,
 * then a build tree, then a missing home. Only after those checks does it set the root and allow
 * the self-update. factsFor gathers the facts from the file system, and the path helpers join text
 * without checking it.
 */
#include "update/UpdateInstallPlan.h"

#include "update/UpdateManifest.h"
#include "update/UpdatePlatform.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace UpdateInstallPlan {

namespace {

// Directories that belong to the operating system or its package manager. An
// application dragged into /Applications on macOS is not among them: like an
// unpacked release on Linux, it updates into the per-user root.
const char *const kSystemPrefixes[] = {"/usr/", "/bin/",  "/sbin/",   "/lib/",    "/lib64/",
                                       "/opt/", "/snap/", "/System/", "/Library/"};

}  // namespace

Plan planInstallation(const Facts &facts) {
  Plan plan;
  // Cleaning and then appending a slash makes a prefix match only whole directory names. For
  // example, "/opt/app/bin" becomes "/opt/app/bin/" and is refused, and "/usr" alone becomes
  // "/usr/", which also matches.
  const QString dir = QDir::cleanPath(facts.applicationDir) + QLatin1Char('/');
  for (const char *prefix : kSystemPrefixes) {
    if (dir.startsWith(QLatin1String(prefix))) {
      plan.reason = QStringLiteral("the program was installed by the system's package manager (") +
                    facts.applicationDir +
                    QStringLiteral("); update it with the package manager or from the download page");
      return plan;
    }
  }
  // Checked after the system prefixes, so a build tree below /opt reports the package-manager
  // reason.
  if (facts.applicationDirIsBuildTree) {
    plan.reason = QStringLiteral("the program runs from a build tree (") + facts.applicationDir +
                  QStringLiteral("); a build is not replaced by a download");
    return plan;
  }
  if (facts.homeDir.isEmpty() || !QDir::isAbsolutePath(facts.homeDir)) {
    plan.reason = QStringLiteral("no home directory to install into");
    return plan;
  }
  // For example, a home of "/home/u/" becomes "/home/u/.local/lib/veltro-orvik" on Linux.
  plan.installRoot =
      QDir::cleanPath(facts.homeDir) + QLatin1Char('/') + UpdatePlatform::installerArtifact().installRootBelowHome;
  plan.selfUpdate = true;
  return plan;
}

Facts factsFor(const QString &applicationDir, const QString &homeDir) {
  Facts facts;
  facts.applicationDir = applicationDir;
  facts.homeDir = homeDir;
  const QDir dir(applicationDir);
  facts.applicationDirIsBuildTree = QFileInfo::exists(dir.filePath(QStringLiteral("CMakeCache.txt"))) ||
                                    QFileInfo::exists(dir.filePath(QStringLiteral("../CMakeCache.txt")));
  return facts;
}

bool isUsableVersionDirectory(const QString &version) {
  // The first character must be a letter or digit, so "." and ".." fail, and "/" is not in the
  // class. For example, "1.2.3-rc.1" passes and "../x" does not.
  static const QRegularExpression pattern(QStringLiteral("^[0-9A-Za-z][0-9A-Za-z._+-]*$"));
  return version.size() <= UpdateManifest::kMaxVersionChars && pattern.match(version).hasMatch();
}

// Does no checking of its own; the version text is joined as it stands.
QString versionDirectory(const QString &installRoot, const QString &version) {
  return installRoot + QLatin1Char('/') + version;
}

QString currentLink(const QString &installRoot) {
  return installRoot + QStringLiteral("/current");
}

QString launcher(const QString &installRoot) {
  return installRoot + QLatin1Char('/') + UpdatePlatform::installerArtifact().launcherBelowRoot;
}

}  // namespace UpdateInstallPlan
