/*
 * Fetches a small document synchronously and decides whether a URL may serve updates. boundedGet
 * waits in a local event loop until the reply finishes or a single-shot timer fires. It keeps the
 * body within maxBytes in two ways: an announced Content-Length over the bound aborts at once, and
 * counted bytes are read at most one past the bound. After the wait, the checks run in a fixed
 * order (time limit, size, status, then completeness), and any one of them returns an empty array.
 */
#include "update/UpdateHttp.h"

#include "common/LoggerService.h"
#include "update/UpdateManifest.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace UpdateHttp {

QByteArray boundedGet(const QUrl &url, int timeoutMs, qint64 maxBytes) {
  QNetworkAccessManager manager;
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  timer.setInterval(timeoutMs);
  QNetworkRequest request(url);
  // A redirect is an answer other than 200 and counts as a failure.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  QNetworkReply *reply = manager.get(request);
  // The network layer holds at most one byte past the bound, which is enough to tell a body over
  // the bound from one exactly at it.
  reply->setReadBufferSize(maxBytes + 1);

  QByteArray body;
  bool tooLarge = false;
  const auto take = [&]() {
    if (tooLarge) return;
    // Reads only what the bound allows plus one. With maxBytes 65536 and 65536 bytes held, the
    // next read takes a single byte, the size becomes 65537, and the reply is aborted.
    body += reply->read(maxBytes + 1 - body.size());
    if (body.size() > maxBytes) {
      tooLarge = true;
      reply->abort();
    }
  };
  QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&]() {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > maxBytes && !tooLarge) {
      tooLarge = true;
      reply->abort();
    }
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  // The abort runs directly in the timer's signal, so a request still running when time is up ends
  // rather than finishing later in the background.
  QObject::connect(
      &timer, &QTimer::timeout, reply,
      [reply]() {
        if (reply->isRunning()) {
          reply->abort();
          LOG_INFO(QStringLiteral("Network request timed out"));
        }
      },
      Qt::DirectConnection);
  timer.start();
  if (reply->isRunning()) loop.exec();

  // A single-shot timer is no longer active once it has fired, so an inactive timer here means the
  // time limit ended the wait.
  if (!timer.isActive()) {
    reply->deleteLater();
    return QByteArray();
  }
  timer.stop();
  if (tooLarge) {
    LOG_INFO(QStringLiteral("Network request failed: the answer is larger than %1 bytes").arg(maxBytes));
    reply->deleteLater();
    return QByteArray();
  }
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (status.isValid() && status.toInt() != 200) {
    LOG_INFO(QStringLiteral("HTTP request failed with status code: ") + QString::number(status.toInt()));
    reply->deleteLater();
    return QByteArray();
  }
  // Bytes still buffered when finished arrived are taken now, before the received length is
  // compared with the announced one.
  take();
  // A connection closed half-way is an error even after a status of 200.
  const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
  const bool complete = UpdateManifest::isComplete(body.size(), announced.isValid() ? announced.toLongLong() : -1);
  // A reply with no HTTP status at all passed the status check above, because it only looks at
  // valid statuses, and is refused here.
  if (reply->error() != QNetworkReply::NoError || !status.isValid() || !complete) {
    const QString why =
        reply->error() != QNetworkReply::NoError
            ? reply->errorString()
            : QStringLiteral("the answer ended after %1 of %2 bytes").arg(body.size()).arg(announced.toLongLong());
    LOG_INFO(QStringLiteral("Network request failed: ") + why + QStringLiteral(" Error code: ") +
             QString::number(int(reply->error())));
    reply->deleteLater();
    return QByteArray();
  }
  reply->deleteLater();
  // An empty body on status 200 is returned as it is, which by value looks the same as a failure.
  if (body.isEmpty()) {
    LOG_INFO(QStringLiteral("Received empty response from server"));
    return body;
  }
  LOG_INFO(QStringLiteral("Request successful. Received ") + QString::number(body.size()) + QStringLiteral(" bytes"));
  return body;
}

bool isTrustedServerRoot(const QUrl &url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  if (scheme != QLatin1String("http")) return false;
  const QString host = url.host().toLower();
  if (host == QLatin1String("localhost")) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

}  // namespace UpdateHttp
