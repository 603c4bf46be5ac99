#pragma once

#include <QString>

// Where the IP-location lookup sends its request. Host and key are values of the
// build (ORVIK_LOCATION_HOST, ORVIK_LOCATION_KEY); the members "locationHost" and
// "locationKey" of the system configuration, absent normally, replace them (a
// user's own key, a test server, a proxy). Without a key nothing is asked.
namespace LocationQuery {

// The complete request URL of the build: host + "/ws/location/v1/ip?key=" + key.
extern const QString QUERY_CURRENT_LOCATION_URL;

// The request URL for a host such as "https://apis.map.qq.com"; the key is sent verbatim.
QString requestUrl(const QString &host, const QString &key);

// QUERY_CURRENT_LOCATION_URL, or the same request to the configured host and key.
QString currentRequestUrl();

// The key in use: the configured one, else the build's; empty when there is none.
QString currentKey();

}  // namespace LocationQuery
