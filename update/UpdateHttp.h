#pragma once

#include <QByteArray>
#include <QUrl>

// The update's plain GET of a small document (the manifest): a local event
// loop with a time limit, no redirects, and a bound on the size of the body.
// A body larger than the bound, or shorter than the server announced (a
// connection closed half-way), is a failure, never a partial answer.
namespace UpdateHttp {

// The body on status 200, empty on any failure (each logged in one line).
QByteArray boundedGet(const QUrl &url, int timeoutMs, qint64 maxBytes);

// Whether the URL may serve updates: https, or http to a loopback address
// (a local test server). Anything else could be changed on its way.
bool isTrustedServerRoot(const QUrl &url);

}  // namespace UpdateHttp
