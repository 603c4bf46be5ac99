/*
 * Builds the IP-location request URL from build-time host and key values. Non-blank string members
 * of the system configuration can override either of them independently.
 */
#include "results/LocationQuery.h"

#include "common/SystemConfig.h"

#include <QJsonObject>
#include <QJsonValue>

namespace LocationQuery {
namespace {

const QString kBuildHost = QStringLiteral(ORVIK_LOCATION_HOST);
const QString kBuildKey = QStringLiteral(ORVIK_LOCATION_KEY);
const QString kHostMember = QStringLiteral("locationHost");
const QString kKeyMember = QStringLiteral("locationKey");

QString configuredText(const QJsonObject &config, const QString &member) {
  const QJsonValue value = config.value(member);
  // A missing or non-string member counts as absent, and a blank one trims to empty, which also
  // counts as absent.
  return value.isString() ? value.toString().trimmed() : QString();
}

}  // namespace

QString requestUrl(const QString &host, const QString &key) {
  QString base = host;
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base + QStringLiteral("/ws/location/v1/ip?key=") + key;
}

// Built once during static initialisation from the build values alone.
const QString QUERY_CURRENT_LOCATION_URL = requestUrl(kBuildHost, kBuildKey);

QString currentKey() {
  const QString key = configuredText(SystemConfig::instance()->readConfigInfo(), kKeyMember);
  return key.isEmpty() ? kBuildKey : key;
}

QString currentRequestUrl() {
  const QJsonObject config = SystemConfig::instance()->readConfigInfo();
  const QString host = configuredText(config, kHostMember);
  const QString key = configuredText(config, kKeyMember);
  if (host.isEmpty() && key.isEmpty()) return QUERY_CURRENT_LOCATION_URL;
  // Each missing part falls back separately, so a configured key alone still goes to the build's
  // host.
  return requestUrl(host.isEmpty() ? kBuildHost : host, key.isEmpty() ? kBuildKey : key);
}

}  // namespace LocationQuery
