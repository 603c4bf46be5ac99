/*
 * Parses version texts with one regular expression into Version fields, then compares them field
 * by field; isLatestVersion parses both texts and negates isOlder.
 */
#include "update/VersionCompare.h"

#include <QRegularExpression>

namespace VersionCompare {

Version parseVersion(const QString &text) {
  static const QRegularExpression pattern(QStringLiteral("(\\d+)\\.(\\d+)\\.(\\d+)(?:-(\\w+)\\.(\\d+))?"));
  Version version;
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch()) return version;
  version.major = match.captured(1).toInt();
  version.minor = match.captured(2).toInt();
  version.patch = match.captured(3).toInt();
  version.preReleaseTag = match.captured(4);
  // Without a suffix, group 5 is empty and toInt gives 0, so "1.2.3" and "1.2.3-rc.0" compare as
  // equal.
  version.preReleaseNumber = match.captured(5).toInt();
  return version;
}

bool isOlder(const Version &current, const Version &latest) {
  if (current.major != latest.major) return current.major < latest.major;
  if (current.minor != latest.minor) return current.minor < latest.minor;
  if (current.patch != latest.patch) return current.patch < latest.patch;
  // Fully equal versions give false here, so isLatestVersion("1.0.8", "1.0.8") is true.
  return current.preReleaseNumber < latest.preReleaseNumber;
}

bool isLatestVersion(const QString &current, const QString &latest) {
  return !isOlder(parseVersion(current), parseVersion(latest));
}

}  // namespace VersionCompare
