#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for the update's tests: each path
// answers as its route says (a whole answer, a hang, a cut-off, a stall, a
// trickle, a body without a length); any other path gets 404.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace orvik::test {

struct Route {
  enum Mode {
    Answer,    // status line, headers and the whole body, then close
    Hang,      // read the request and never answer
    CutOff,    // announce the whole body, send half of it, then close
    Stall,     // announce the whole body, send half of it, then wait forever
    Trickle,   // the whole body in small pieces, one every kTrickleIntervalMs
    NoLength,  // the whole body without announcing its length, then close
  };
  static constexpr int kTrickleIntervalMs = 50;
  static constexpr int kTricklePieceBytes = 100;

  int status = 200;
  QByteArray body;
  Mode mode = Answer;
  QByteArray location;  // for redirects
};

class HttpServer : public QObject {
public:
  bool listen() {
    connect(&m_server, &QTcpServer::newConnection, this, &HttpServer::onNewConnection);
    return m_server.listen(QHostAddress::LocalHost, 0);
  }
  QString root() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
  void setRoute(const QByteArray &path, const Route &route) { m_routes.insert(path, route); }
  QList<QByteArray> requests() const { return m_requests; }

private:
  void onNewConnection() {
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
      socket->setParent(this);
      connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onReadyRead(socket); });
    }
  }

  void onReadyRead(QTcpSocket *socket) {
    QByteArray buffer = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", buffer);
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0 || socket->property("answered").toBool()) return;
    socket->setProperty("answered", true);
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    const QByteArray path = requestLine.value(1);
    m_requests.append(path);
    const Route route = m_routes.value(path, Route{404, "not found", Route::Answer, {}});
    if (route.mode == Route::Hang) return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + " Status\r\n" +
                      "Content-Type: application/octet-stream\r\n" + "Connection: close\r\n";
    if (route.mode != Route::NoLength) head += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
    if (!route.location.isEmpty()) head += "Location: " + route.location + "\r\n";
    head += "\r\n";
    socket->write(head);
    if (route.mode == Route::Answer || route.mode == Route::NoLength) {
      socket->write(route.body);
      socket->disconnectFromHost();
      return;
    }
    if (route.mode == Route::Trickle) {
      // Keeps sending, a little at a time: a slow line that never stops.
      auto *timer = new QTimer(socket);
      auto sent = std::make_shared<int>(0);
      connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = route.body]() {
        socket->write(body.mid(*sent, Route::kTricklePieceBytes));
        *sent += Route::kTricklePieceBytes;
        if (*sent >= body.size()) {
          timer->stop();
          socket->disconnectFromHost();
        }
      });
      timer->start(Route::kTrickleIntervalMs);
      return;
    }
    socket->write(route.body.left(route.body.size() / 2));
    socket->flush();
    if (route.mode == Route::CutOff) socket->disconnectFromHost();
  }

  QTcpServer m_server;
  QHash<QByteArray, Route> m_routes;
  QList<QByteArray> m_requests;
};

}  // namespace orvik::test
