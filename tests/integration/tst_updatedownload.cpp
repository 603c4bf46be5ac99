// The installer's download against a real HTTP server on 127.0.0.1: the file
// it writes, its size limit, its stall limit, answers that end early or never
// come, and targets that cannot be created.

#include "tests/support/HttpServer.h"
#include "tests/support/TestSupport.h"
#include "update/UpdateDownload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>

#include <memory>

using orvik::test::HttpServer;
using orvik::test::Route;

namespace {

// Stall limit for rows that must end by time-out, and for the trickle row that must not, so
// time-out rows end well within a second.
constexpr int kStallTimeoutMs = 400;
// For the answers that must not meet the stall limit on a busy machine.
constexpr int kPatientTimeoutMs = 20000;
// Shorter than kPatientTimeoutMs, so a patient row that stalled fails this wait instead of passing
// as a time-out.
constexpr int kEndTimeoutMs = 15000;

// A missing or unreadable file gives an empty array, which never equals a non-empty expected body.
QByteArray readFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Cycles a to z so a truncated, shifted or doubled body no longer matches; e.g. 28 bytes give the
// alphabet followed by "ab".
QByteArray patterned(int bytes) {
  QByteArray body(bytes, '\0');
  for (int i = 0; i < bytes; ++i) body[i] = char('a' + i % 26);
  return body;
}

}  // namespace

// Each data row gets a fresh HttpServer and scratch directory from init, drives one
// UpdateDownload, and checks its signals, its state, the server's requests and what is left on
// disk.
class TestUpdateDownload : public QObject {
  Q_OBJECT

private slots:
  void init();
  void cleanup();

  void download_endsAsTheAnswerDecides_data();
  void download_endsAsTheAnswerDecides();
  void start_refused_startsNothingAndReportsNothing_data();
  void start_refused_startsNothingAndReportsNothing();
  void destroyed_whileRunning_removesThePartialFileWithoutAReport();

private:
  QString url() const { return m_server->root() + QStringLiteral("/installer.tar.gz"); }

  std::unique_ptr<HttpServer> m_server;
  QString m_directory;  // the download's directory, not there before the test
  // Lies in m_directory, which init names but never creates, so each successful start also shows
  // UpdateDownload making the directory.
  QString m_target;
  // Incremented in init, which QtTest runs before every data row, so each row writes into its own
  // scratch-N directory.
  int m_testNumber = 0;
};

void TestUpdateDownload::init() {
  m_server = std::make_unique<HttpServer>();
  QVERIFY(m_server->listen());
  const QString scratch = orvik::test::homePath() + QStringLiteral("/scratch-%1").arg(++m_testNumber);
  QVERIFY(QDir().mkpath(scratch));
  m_directory = scratch + QStringLiteral("/update");
  m_target = m_directory + QStringLiteral("/installer.tar.gz");
}

void TestUpdateDownload::cleanup() {
  // Closes the listening socket and drops routes and recorded requests before the next row.
  m_server.reset();
}

void TestUpdateDownload::download_endsAsTheAnswerDecides_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<int>("status");
  QTest::addColumn<int>("bodyBytes");
  QTest::addColumn<qint64>("maxBytes");
  QTest::addColumn<int>("stallTimeoutMs");
  QTest::addColumn<QString>("failure");  // empty: the whole body arrives

  QTest::newRow("whole body") << int(Route::Answer) << 200 << 300000 << qint64(1000000) << kPatientTimeoutMs
                              << QString();
  QTest::newRow("whole body, length not announced")
      << int(Route::NoLength) << 200 << 5000 << qint64(10000) << kPatientTimeoutMs << QString();
  // A body of exactly maxBytes is accepted: the cap is inclusive.
  QTest::newRow("exactly the limit") << int(Route::Answer) << 200 << 5000 << qint64(5000) << kPatientTimeoutMs
                                     << QString();
  // 30 pieces, one every 50 ms: about four times the stall limit in all.
  QTest::newRow("slow but moving") << int(Route::Trickle) << 200 << 30 * Route::kTricklePieceBytes << qint64(10000)
                                   << kStallTimeoutMs << QString();
  // The announced length alone triggers the refusal, and the message names both numbers.
  QTest::newRow("announced over the limit")
      << int(Route::Answer) << 200 << 5000 << qint64(1000) << kPatientTimeoutMs
      << "Download refused: 5000 bytes announced, at most 1000 accepted";
  // With no length announced, the refusal can only come from counting received bytes past 1000.
  QTest::newRow("counted over the limit") << int(Route::NoLength) << 200 << 5000 << qint64(1000) << kPatientTimeoutMs
                                          << "Download refused: larger than 1000 bytes";
  QTest::newRow("closed half-way") << int(Route::CutOff) << 200 << 100000 << qint64(1000000) << kPatientTimeoutMs
                                   << "Download failed: ";
  QTest::newRow("404") << int(Route::Answer) << 404 << 100 << qint64(10000) << kPatientTimeoutMs
                       << "Download failed: ";
  // The 302 carries a Location to /elsewhere, which would serve the same body; the single-request
  // check shows it was reported, not followed.
  QTest::newRow("redirect, not followed")
      << int(Route::Answer) << 302 << 0 << qint64(10000) << kPatientTimeoutMs << "Download failed: status code 302";
  QTest::newRow("stalls half-way") << int(Route::Stall) << 200 << 100000 << qint64(1000000) << kStallTimeoutMs
                                   << "Download timeout";
  // The server sends nothing at all, so the stall timer also covers the wait for the first byte.
  QTest::newRow("never answers") << int(Route::Hang) << 200 << 100 << qint64(10000) << kStallTimeoutMs
                                 << "Download timeout";
}

void TestUpdateDownload::download_endsAsTheAnswerDecides() {
  QFETCH(int, mode);
  QFETCH(int, status);
  QFETCH(int, bodyBytes);
  QFETCH(qint64, maxBytes);
  QFETCH(int, stallTimeoutMs);
  QFETCH(QString, failure);
  const QByteArray body = patterned(bodyBytes);
  // Only 3xx rows get a Location, built from this server's root so a followed redirect would
  // appear in requests().
  const QByteArray location = status / 100 == 3 ? m_server->root().toUtf8() + "/elsewhere" : QByteArray();
  m_server->setRoute("/installer.tar.gz", Route{status, body, Route::Mode(mode), location});
  m_server->setRoute("/elsewhere", Route{200, body, Route::Answer, {}});
  UpdateDownload download;
  QSignalSpy progress(&download, &UpdateDownload::progress);
  QSignalSpy finished(&download, &UpdateDownload::finished);
  QSignalSpy failed(&download, &UpdateDownload::failed);

  QVERIFY(download.start(QUrl(url()), m_target, UpdateDownload::Limits{maxBytes, stallTimeoutMs}));
  QVERIFY(download.state().inProgress);
  QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty() || !failed.isEmpty(), kEndTimeoutMs);
  // A second, late report would be queued behind the first; one more loop pass lets it land before
  // the count.
  QCoreApplication::processEvents();

  // One report, and the download is over either way.
  QCOMPARE(finished.count() + failed.count(), 1);
  QVERIFY(!download.state().inProgress);
  // Exactly one request: no redirect followed, no retry.
  QCOMPARE(m_server->requests(), QList<QByteArray>{"/installer.tar.gz"});
  if (failure.isEmpty()) {
    QVERIFY2(failed.isEmpty(), qPrintable(download.state().error));
    QCOMPARE(finished.first().first().toString(), m_target);
    QCOMPARE(readFile(m_target), body);
    QVERIFY(download.state().error.isEmpty());
    QCOMPARE(download.state().receivedBytes, qint64(bodyBytes));
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().at(0).toLongLong(), qint64(bodyBytes));
    // The second progress argument is the announced total, -1 when the answer carried none.
    QCOMPARE(progress.last().at(1).toLongLong(), mode == Route::NoLength ? qint64(-1) : qint64(bodyBytes));
    // The file and its directory are the user's alone.
    QCOMPARE(QFileInfo(m_target).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
             QFileDevice::Permissions());
    // Execute bits let others enter a directory; group and others have none here.
    QCOMPARE(QFileInfo(m_directory).permissions() & (QFileDevice::ExeGroup | QFileDevice::ExeOther),
             QFileDevice::Permissions());
  } else {
    QVERIFY(finished.isEmpty());
    // The failure text must both start with the row's expectation and equal the state's error
    // exactly.
    const QString reason = failed.first().first().toString();
    QVERIFY2(reason.startsWith(failure), qPrintable(reason));
    QCOMPARE(download.state().error, reason);
    QVERIFY2(!QFile::exists(m_target), "the partial file is removed");
  }
}

void TestUpdateDownload::start_refused_startsNothingAndReportsNothing_data() {
  QTest::addColumn<QString>("server");  // empty: the test server
  QTest::addColumn<QString>("blocker");  // what stands in the way, relative to the download's directory
  QTest::addColumn<bool>("blockerIsDirectory");
  QTest::addColumn<QString>("target");  // relative to the download's directory
  QTest::addColumn<QString>("error");   // <dir>: the download's directory

  // Scheme and host are checked before any connection, so the host need not exist.
  QTest::newRow("server neither https nor loopback")
      << "http://update.example.test" << QString() << false << "installer.tar.gz"
      << "Refusing to download from http://update.example.test/installer.tar.gz: not https and not a loopback "
         "address";
  QTest::newRow("a file where the directory belongs")
      << QString() << "in-the-way" << false << "in-the-way/installer.tar.gz"
      << "Failed to create directory: <dir>/in-the-way";
  // A non-empty directory occupies the target path, so opening it as a file fails.
  QTest::newRow("a directory at the file's path") << QString() << "installer.tar.gz/kept" << true << "installer.tar.gz"
                                                  << "Failed to open file for writing: <dir>/installer.tar.gz";
}

void TestUpdateDownload::start_refused_startsNothingAndReportsNothing() {
  QFETCH(QString, server);
  QFETCH(QString, blocker);
  QFETCH(bool, blockerIsDirectory);
  QFETCH(QString, target);
  QFETCH(QString, error);
  const QString blockerPath = m_directory + QLatin1Char('/') + blocker;
  if (!blocker.isEmpty()) {
    // A file blocker needs only the download directory; a directory blocker is created with its
    // whole path.
    QVERIFY(QDir().mkpath(blockerIsDirectory ? blockerPath : m_directory));
    QFile file(blockerIsDirectory ? blockerPath + QStringLiteral("/file") : blockerPath);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("kept") == 4);
  }
  const QString targetPath = m_directory + QLatin1Char('/') + target;
  UpdateDownload download;
  QSignalSpy progress(&download, &UpdateDownload::progress);
  QSignalSpy finished(&download, &UpdateDownload::finished);
  QSignalSpy failed(&download, &UpdateDownload::failed);

  const QString root = server.isEmpty() ? m_server->root() : server;
  QVERIFY(!download.start(QUrl(root + QStringLiteral("/installer.tar.gz")), targetPath,
                          UpdateDownload::Limits{10000, kStallTimeoutMs}));

  // replace edits the fetched copy in place, turning <dir> into this row's directory before
  // comparing.
  QCOMPARE(download.state().error, error.replace(QStringLiteral("<dir>"), m_directory));
  QVERIFY(!download.state().inProgress);
  // No reply object means no network request was made.
  QVERIFY(!download.reply());
  QCoreApplication::processEvents();
  QVERIFY(progress.isEmpty() && finished.isEmpty() && failed.isEmpty());
  QVERIFY(m_server->requests().isEmpty());
  // isFile rather than exists, because in the last row the path is still the blocker directory.
  QVERIFY(!QFileInfo(targetPath).isFile());
  if (!blocker.isEmpty())
    QCOMPARE(readFile(blockerIsDirectory ? blockerPath + QStringLiteral("/file") : blockerPath), QByteArray("kept"));
}

void TestUpdateDownload::destroyed_whileRunning_removesThePartialFileWithoutAReport() {
  // Stall leaves the answer open part-way, so the download is surely mid-body when destroyed.
  m_server->setRoute("/installer.tar.gz", Route{200, patterned(100000), Route::Stall, {}});
  auto download = std::make_unique<UpdateDownload>();
  QSignalSpy progress(download.get(), &UpdateDownload::progress);
  QSignalSpy finished(download.get(), &UpdateDownload::finished);
  QSignalSpy failed(download.get(), &UpdateDownload::failed);
  QVERIFY(download->start(QUrl(url()), m_target, UpdateDownload::Limits{1000000, kPatientTimeoutMs}));
  // A progress signal means bytes have arrived, so the target file exists by now.
  QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), kEndTimeoutMs);
  QVERIFY(QFile::exists(m_target));

  // Destruction with the reply still open must remove the file without emitting finished or
  // failed.
  download.reset();
  QCoreApplication::processEvents();

  QVERIFY(!QFile::exists(m_target));
  QVERIFY(finished.isEmpty() && failed.isEmpty());
}

ORVIK_TEST_MAIN(TestUpdateDownload)
#include "tst_updatedownload.moc"
