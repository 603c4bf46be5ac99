// The IP-location lookup against a real HTTP server on 127.0.0.1: the replies
// of the service, HTTP and connection failures, and a server that never
// answers (the call gives up after 5 s and aborts the request).

#include "common/SystemConfig.h"
#include "results/LocationQuery.h"
#include "results/LocationReply.h"
#include "results/PresetModel.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

using orvik::test::LogRecorder;

namespace {

// Returned by queryLocation for an HTTP error status, a refused connection and a time-out alike.
// The tests compare it character for character, so it has to match the lookup's own text.
const QString kNoNetwork = QStringLiteral("请检查网络是否连接!!!");
const QString kKey = QStringLiteral("ABCDE-FGHIJ-KLMNO-PQRST-UVWXY-Z0123");

// A minimal HTTP/1.1 server: answers every request with one fixed reply, or
// keeps the first `hangCount` connections open without a word.
class HttpServer : public QTcpServer {
public:
  int status = 200;
  QByteArray body;
  // Counts down by one for each connection left silent. With 1, only the first request hangs and
  // later ones are answered normally.
  int hangCount = 0;
  // Without a length the body ends when the connection closes, as HTTP/1.0 servers do.
  bool announceLength = true;
  // Holds the first line of each request, hung or answered, in arrival order. The tests compare it
  // to "GET <path> HTTP/1.1".
  QList<QByteArray> requestLines;
  // Incremented when the client closes a silent connection. This is how an aborted request becomes
  // visible on the server side.
  int disconnectedHanging = 0;

  HttpServer() {
    connect(this, &QTcpServer::newConnection, this, [this]() {
      // One newConnection signal can stand for several queued connections, so the loop drains them
      // until nextPendingConnection returns null.
      while (QTcpSocket *socket = nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer]() {
          buffer->append(socket->readAll());
          // A request may arrive in several reads. Nothing happens until the blank line that ends
          // the headers is in the buffer.
          if (!buffer->contains("\r\n\r\n")) return;
          requestLines.append(buffer->left(buffer->indexOf("\r\n")));
          buffer->clear();
          if (hangCount > 0) {
            --hangCount;
            // Connected only for hung sockets, so disconnectedHanging counts those alone. The
            // server itself never closes them.
            connect(socket, &QTcpSocket::disconnected, this, [this]() { ++disconnectedHanging; });
            return;
          }
          const QByteArray reason = status == 200 ? "OK" : "Error";
          const QByteArray length =
              announceLength ? "\r\nContent-Length: " + QByteArray::number(body.size()) : QByteArray();
          socket->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                        "\r\nContent-Type: application/json; charset=utf-8" + length + "\r\nConnection: close\r\n\r\n" +
                        body);
          // disconnectFromHost closes only after pending bytes are written. Without
          // Content-Length, that close is what ends the body for the client.
          socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }

  QString host() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
};

// The lookup reads host and key back from the configuration file, so the file itself is rewritten.
// An empty key is stored as an empty member, which falls back to the build's key (see
// requestUrl_hostPathAndKey).
void pointLookupAt(const QString &host, const QString &key = kKey) {
  QJsonObject config = SystemConfig::instance()->readConfigInfo();
  config.insert(QStringLiteral("locationHost"), host);
  config.insert(QStringLiteral("locationKey"), key);
  QVERIFY(SystemConfig::instance()->writeConfigToFile(config));
}

// Builds a status-0 answer with fixed nation, province and city. Only the district is substituted,
// so the joined location is the three fixed names followed by it, or the three alone when it is
// empty.
QByteArray reply(const QString &district) {
  return QStringLiteral(R"({"status":0,"message":"query ok","request_id":"abc",
    "result":{"ip":"203.0.113.7","location":{"lat":22.5,"lng":113.9},
    "ad_info":{"nation":"中国","province":"广东省","city":"深圳市","district":"%1","adcode":440305}}})")
      .arg(district)
      .toUtf8();
}

}  // namespace

class TestLocation : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void init();

  void requestUrl_hostPathAndKey();
  void locationInfo_missingLevelsReadEmpty();

  void query_goodReply_joinsTheFourTexts_data();
  void query_goodReply_joinsTheFourTexts();
  void query_nonZeroStatus_returnsItsMessage();
  void query_bodyNotJsonOrWithoutStatus_returnsEmpty_data();
  void query_bodyNotJsonOrWithoutStatus_returnsEmpty();
  void query_httpError_returnsHint();
  void query_connectionRefused_returnsHint();
  void query_silentServer_givesUpAfterFiveSecondsAndAborts();
  void query_withoutKey_asksNothing();
  void query_oversizedReply_isIgnored_data();
  void query_oversizedReply_isIgnored();
  void query_replyAtTheCap_isRead();

private:
  std::unique_ptr<LogRecorder> m_log;
  HttpServer m_server;
};

// The order matters: the configuration is initialised before anything reads it, and the server
// listens before init() builds its URL from the port.
void TestLocation::initTestCase() {
  // The test talks to 127.0.0.1 only; a proxy of the environment must not come between.
  QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
  m_log = std::make_unique<LogRecorder>();
  SystemConfig::instance()->init();
  QVERIFY(m_server.listen(QHostAddress::LocalHost));
}

// Tests change the server's knobs and repoint the lookup, so everything is reset here. The final
// take() discards log lines produced by this setup.
void TestLocation::init() {
  m_server.status = 200;
  m_server.body.clear();
  m_server.hangCount = 0;
  m_server.requestLines.clear();
  m_server.disconnectedHanging = 0;
  m_server.announceLength = true;
  pointLookupAt(m_server.host());
  m_log->take();
}

void TestLocation::requestUrl_hostPathAndKey() {
  QCOMPARE(LocationQuery::requestUrl(QStringLiteral("https://apis.map.qq.com"), kKey),
           QStringLiteral("https://apis.map.qq.com/ws/location/v1/ip?key=") + kKey);
  QCOMPARE(LocationQuery::requestUrl(QStringLiteral("http://127.0.0.1:8080/"), kKey),
           QStringLiteral("http://127.0.0.1:8080/ws/location/v1/ip?key=") + kKey);
  QCOMPARE(LocationQuery::QUERY_CURRENT_LOCATION_URL,
           LocationQuery::requestUrl(QStringLiteral(ORVIK_LOCATION_HOST), QStringLiteral(ORVIK_LOCATION_KEY)));

  // Without the configuration members the build's endpoint and key are used.
  QJsonObject config = SystemConfig::instance()->readConfigInfo();
  config.remove(QStringLiteral("locationHost"));
  config.remove(QStringLiteral("locationKey"));
  QVERIFY(SystemConfig::instance()->writeConfigToFile(config));
  QCOMPARE(LocationQuery::currentRequestUrl(), LocationQuery::QUERY_CURRENT_LOCATION_URL);
  QCOMPARE(LocationQuery::currentKey(), QStringLiteral(ORVIK_LOCATION_KEY));
  // Each member replaces its part alone.
  pointLookupAt(m_server.host(), QString());
  QCOMPARE(LocationQuery::currentRequestUrl(),
           m_server.host() + QStringLiteral("/ws/location/v1/ip?key=") + QStringLiteral(ORVIK_LOCATION_KEY));
  pointLookupAt(m_server.host());
  QCOMPARE(LocationQuery::currentRequestUrl(), m_server.host() + QStringLiteral("/ws/location/v1/ip?key=") + kKey);
  QCOMPARE(LocationQuery::currentKey(), kKey);
}

void TestLocation::locationInfo_missingLevelsReadEmpty() {
  const PresetModel::LocationInfo none(QVariantMap{});
  QVERIFY(none.nation.isEmpty() && none.province.isEmpty() && none.city.isEmpty() && none.district.isEmpty());
  // Only nation and city are present. Those are read, and the missing province stays empty instead
  // of failing the conversion.
  const PresetModel::LocationInfo partial(
      QVariantMap{{"result", QVariantMap{{"ad_info", QVariantMap{{"nation", "中国"}, {"city", "北京市"}}}}}});
  QCOMPARE(partial.nation, QStringLiteral("中国"));
  QVERIFY(partial.province.isEmpty());
  QCOMPARE(partial.city, QStringLiteral("北京市"));
}

void TestLocation::query_goodReply_joinsTheFourTexts_data() {
  QTest::addColumn<QString>("district");
  QTest::addColumn<QString>("location");
  QTest::newRow("with district") << "南山区"
                                 << "中国广东省深圳市南山区";
  // The district is joined without a separator, so an empty one leaves no trace in the result.
  QTest::newRow("empty district") << ""
                                  << "中国广东省深圳市";
}

void TestLocation::query_goodReply_joinsTheFourTexts() {
  QFETCH(QString, district);
  QFETCH(QString, location);
  m_server.body = reply(district);

  QCOMPARE(PresetModel::instance()->queryLocation(), location);

  QCOMPARE(m_server.requestLines.size(), 1);
  QCOMPARE(m_server.requestLines.first(), "GET /ws/location/v1/ip?key=" + kKey.toLatin1() + " HTTP/1.1");
  QCOMPARE(LogRecorder::count(m_log->take(), QStringLiteral("Location: ") + location), 1);
}

void TestLocation::query_nonZeroStatus_returnsItsMessage() {
  // A non-zero status is the service's own error, and its message becomes the result. Unlike an
  // HTTP failure, nothing is counted for queryLocation.
  m_server.body = QStringLiteral(R"({"status":311,"message":"key格式错误"})").toUtf8();
  QCOMPARE(PresetModel::instance()->queryLocation(), QStringLiteral("key格式错误"));
  QCOMPARE(LogRecorder::countFrom(m_log->take(), QStringLiteral("queryLocation")), 0);
}

void TestLocation::query_bodyNotJsonOrWithoutStatus_returnsEmpty_data() {
  QTest::addColumn<QByteArray>("body");
  QTest::newRow("HTML") << QByteArray("<html><body>portal login</body></html>");
  QTest::newRow("empty body") << QByteArray();
  QTest::newRow("JSON array") << QByteArray("[1,2,3]");
  QTest::newRow("no status") << QByteArray(R"({"message":"hello"})");
}

void TestLocation::query_bodyNotJsonOrWithoutStatus_returnsEmpty() {
  QFETCH(QByteArray, body);
  m_server.body = body;
  QCOMPARE(PresetModel::instance()->queryLocation(), QString());
  QCOMPARE(LogRecorder::count(m_log->take(), QStringLiteral("Location: ")), 1);
}

void TestLocation::query_httpError_returnsHint() {
  m_server.status = 500;
  // The body is valid, but the status is 500: the HTTP status decides and the body is never used.
  m_server.body = reply(QStringLiteral("南山区"));
  QCOMPARE(PresetModel::instance()->queryLocation(), kNoNetwork);
  const QStringList lines = m_log->take();
  QCOMPARE(LogRecorder::countFrom(lines, QStringLiteral("queryLocation")), 1);
  QVERIFY(lines.filter(QStringLiteral("] - Error: ")).size() == 1);
}

void TestLocation::query_connectionRefused_returnsHint() {
  // This port had a listener that was closed again, so nothing is expected to accept there.
  QTcpServer closed;
  QVERIFY(closed.listen(QHostAddress::LocalHost));
  const quint16 port = closed.serverPort();
  closed.close();
  pointLookupAt(QStringLiteral("http://127.0.0.1:%1").arg(port));

  QCOMPARE(PresetModel::instance()->queryLocation(), kNoNetwork);
  QCOMPARE(LogRecorder::count(m_log->take(), QStringLiteral("Error: Connection refused")), 1);
}

void TestLocation::query_silentServer_givesUpAfterFiveSecondsAndAborts() {
  // Only the first connection hangs. The nested lookup at 200 ms opens the second connection and
  // gets the reply.
  m_server.hangCount = 1;
  m_server.body = reply(QStringLiteral("南山区"));

  // The wait runs a local event loop: timers keep running, and a second lookup
  // made meanwhile has a manager of its own and completes on its own.
  int ticks = 0;
  QTimer ticker;
  connect(&ticker, &QTimer::timeout, [&ticks]() { ++ticks; });
  // Ticks every 100 ms, so the 5 s wait gives about 50 ticks. Reaching 20 shows the event loop
  // kept running during the blocking call.
  ticker.start(100);
  QString nested;
  // Fires inside the outer queryLocation's wait, which runs an event loop, so nested is set before
  // the outer call returns.
  QTimer::singleShot(200, [&nested]() { nested = PresetModel::instance()->queryLocation(); });

  QElapsedTimer clock;
  clock.start();
  const QString result = PresetModel::instance()->queryLocation();
  const qint64 elapsedMs = clock.elapsed();

  QCOMPARE(result, kNoNetwork);
  // Allows 50 ms below the time-out for timer granularity and up to 2 s above it for a loaded
  // machine.
  QVERIFY2(elapsedMs >= PresetModel::kLocationTimeoutMs - 50, qPrintable(QString::number(elapsedMs)));
  QVERIFY2(elapsedMs < PresetModel::kLocationTimeoutMs + 2000, qPrintable(QString::number(elapsedMs)));
  QVERIFY(ticks >= 20);
  QCOMPARE(nested, QStringLiteral("中国广东省深圳市南山区"));
  QCOMPARE(LogRecorder::count(m_log->take(), QStringLiteral("Error: Operation canceled")), 1);
  // The aborted request closes its connection.
  QTRY_COMPARE(m_server.disconnectedHanging, 1);
}

void TestLocation::query_withoutKey_asksNothing() {
  // With a build key, the empty configured key would fall back to it and a request would go out,
  // so this case cannot be shown.
  if (!QStringLiteral(ORVIK_LOCATION_KEY).isEmpty()) QSKIP("this build carries a location key");
  pointLookupAt(m_server.host(), QString());
  m_server.body = reply(QStringLiteral("南山区"));
  m_log->take();

  QCOMPARE(PresetModel::instance()->queryLocation(), QString());

  // Nothing asked: the server has not even been connected to.
  QCoreApplication::processEvents();
  QCOMPARE(m_server.requestLines.size(), 0);
  QVERIFY(!m_server.hasPendingConnections());
  const QStringList lines = m_log->take();
  QCOMPARE(LogRecorder::countFrom(lines, QStringLiteral("queryLocation")), 1);
  QCOMPARE(LogRecorder::count(lines, QStringLiteral("No location key configured, location left empty.")), 1);
}

void TestLocation::query_oversizedReply_isIgnored_data() {
  QTest::addColumn<bool>("announceLength");
  QTest::addColumn<int>("bytes");
  // When announced, Content-Length alone reveals the size. When unannounced, the size shows only
  // while the body streams in, ended by the close.
  QTest::newRow("announced 8 MB") << true << 8 * 1024 * 1024;
  QTest::newRow("unannounced 8 MB") << false << 8 * 1024 * 1024;
  QTest::newRow("one byte over the cap") << false << int(LocationReply::kMaxBodyBytes) + 1;
}

void TestLocation::query_oversizedReply_isIgnored() {
  QFETCH(bool, announceLength);
  QFETCH(int, bytes);
  // A valid reply padded with blanks: read whole, it would even be a location.
  QByteArray body = reply(QStringLiteral("南山区"));
  // Blanks after a JSON object are still valid JSON, so only the size can get the reply refused.
  // For the cap+1 row, the reply is padded to kMaxBodyBytes + 1 bytes.
  body += QByteArray(bytes - body.size(), ' ');
  m_server.body = body;
  m_server.announceLength = announceLength;

  QCOMPARE(PresetModel::instance()->queryLocation(), QString());

  const QStringList lines = m_log->take();
  QCOMPARE(LogRecorder::count(lines, QStringLiteral("Location reply larger than 65536 bytes, ignored.")), 1);
  QCOMPARE(LogRecorder::countFrom(lines, QStringLiteral("queryLocation")), 1);
  // No log line may carry the body; an 8 MB reply logged whole would fail here.
  for (const QString &line : lines) QVERIFY(line.size() < 1000);
}

void TestLocation::query_replyAtTheCap_isRead() {
  QByteArray body = reply(QStringLiteral("南山区"));
  // A body of exactly kMaxBodyBytes with no announced length is read whole, so the cap is
  // inclusive.
  body += QByteArray(int(LocationReply::kMaxBodyBytes) - body.size(), ' ');
  m_server.body = body;
  m_server.announceLength = false;
  QCOMPARE(PresetModel::instance()->queryLocation(), QStringLiteral("中国广东省深圳市南山区"));
}

ORVIK_TEST_MAIN(TestLocation)
#include "tst_location.moc"
