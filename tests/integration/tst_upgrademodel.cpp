// The update flow against a real HTTP server on 127.0.0.1: the check, the
// download with its digest and signature, the installation into the per-user
// location, the installation scripts and the restart.

#include "common/SystemConfig.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TestSupport.h"
#include "update/UpdateInstallPlan.h"
#include "update/UpdatePlatform.h"
#include "update/UpdateSignature.h"
#include "update/UpgradeModel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QThreadPool>

#include <csignal>
#include <memory>

namespace {

// Bound on one runUpdate, from startUpgrade to COMPLETED or ERROR, covering a download of several
// hundred kilobytes and the installation.
constexpr int kFlowTimeoutMs = 20000;
// Request, stall and installation limit for rows that must end by time-out, so each waits well
// under a second.
constexpr int kShortTimeoutMs = 400;

using orvik::test::HttpServer;
using orvik::test::Route;

// ---- the log, as the model writes it ----------------------------------------

QMutex g_logMutex;
// Every message the handler sees, informational or not; g_logMutex guards it because the handler
// runs on whichever thread logs.
QStringList g_log;
// Saved from qInstallMessageHandler's return value in initTestCase; when null, messages are only
// collected.
QtMessageHandler g_nextHandler = nullptr;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
  {
    QMutexLocker lock(&g_logMutex);
    // The lock covers only the append, so forwarding never runs under the mutex.
    g_log.append(message);
  }
  // Informational lines are only collected; everything else goes on to the
  // QML warning recorder and the test log.
  if (type != QtInfoMsg && g_nextHandler) g_nextHandler(type, context, message);
}

QStringList logLines() {
  // Returns a copy, so callers scan without holding the lock while logging goes on.
  QMutexLocker lock(&g_logMutex);
  return g_log;
}

void clearLog() {
  // Called at the end of init, so each test searches only lines from its own run.
  QMutexLocker lock(&g_logMutex);
  g_log.clear();
}

// Whether the messages appear in the log in this order (each as part of a line).
bool logHasInOrder(const QStringList &messages, QString *missing = nullptr) {
  // A snapshot: lines logged during the scan are not seen.
  const QStringList lines = logLines();
  // The position carries from one message to the next, so each must match a line after the
  // previous match; e.g. listing one text three times needs three separate lines.
  int at = 0;
  for (const QString &message : messages) {
    bool found = false;
    for (; at < lines.size(); ++at) {
      if (lines.at(at).contains(message)) {
        found = true;
        // Steps past the matched line here because break skips the loop's own increment.
        ++at;
        break;
      }
    }
    if (!found) {
      // Only the first message not found is reported.
      if (missing) *missing = message;
      return false;
    }
  }
  return true;
}

// Whether one line of the log holds all the parts.
bool logHasLine(const QStringList &parts) {
  // All parts must sit in the same line, in any order within it; an empty log gives false.
  for (const QString &line : logLines()) {
    bool all = true;
    for (const QString &part : parts) all = all && line.contains(part);
    if (all) return true;
  }
  return false;
}

// The do/while(false) wrapper makes the macro one statement, so it can follow an unbraced if, as
// in install_scriptOutcome.
#define VERIFY_LOG_LINE(...)                                                            \
  do {                                                                                  \
    const QStringList logParts{__VA_ARGS__};                                            \
    QVERIFY2(logHasLine(logParts), qPrintable(logParts.join(QStringLiteral(" ... ")))); \
  } while (false)

// The helper's QVERIFYs end only the helper; this ends the test as well.
#define RUN_UPDATE()                        \
  do {                                      \
    runUpdate();                            \
    if (QTest::currentTestFailed()) return; \
  } while (false)

// Reports only the first expected message not found after its predecessors.
#define VERIFY_LOG_IN_ORDER(...)                                                                \
  do {                                                                                          \
    const QStringList expectedLines{__VA_ARGS__};                                               \
    QString missingLine;                                                                        \
    const bool inOrder = logHasInOrder(expectedLines, &missingLine);                            \
    QVERIFY2(inOrder, qPrintable(QStringLiteral("not in the log (in order): ") + missingLine)); \
  } while (false)

// ---- manifests, archives and scripts ----------------------------------------

QString installerName() {
  // The name the model looks for among the manifest's entries, and the last part of the
  // installer's server path.
  return UpdatePlatform::installerArtifact().fileName;
}
QByteArray platformPath(const QString &file) {
  // Server paths are the platform directory plus a file name, as UTF-8 bytes, the form setRoute
  // and requests() use.
  return (UpdatePlatform::installerArtifact().platformDirectory + QLatin1Char('/') + file).toUtf8();
}
QByteArray manifestPath() {
  return platformPath(QStringLiteral("update.json"));
}
QByteArray installerPath() {
  return platformPath(installerName());
}

QString md5Of(const QByteArray &data) {
  // toHex gives lower-case hex, so toUpper yields a different spelling of the same digest for the
  // upper-case row.
  return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

QJsonObject listEntry(const QString &name, const QString &md5) {
  // One UpdateLists element; a signature member is added separately where a test wants one.
  return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("md5"), md5}};
}

// The publisher's key pair of these tests; the model trusts its public half.
QByteArray g_privateKey;
// A second key the model does not trust; its signatures are well formed but must be refused.
QByteArray g_otherPrivateKey;

// The signed message binds the archive's SHA-256, the file name and the version; defaults match
// serveUpdate's 1.0.8 offer, and changing any one gives a signature that must not verify.
QString signatureOf(const QByteArray &archive, const QByteArray &privateKey = g_privateKey,
                    const QString &version = QStringLiteral("1.0.8"), const QString &name = installerName()) {
  const QByteArray sha256 = QCryptographicHash::hash(archive, QCryptographicHash::Sha256);
  return QString::fromLatin1(
      UpdateSignature::sign(privateKey, UpdateSignature::signedMessage(sha256, name, version)).toBase64());
}

// The installer's entry as the signing tool writes it.
QJsonObject signedEntry(const QByteArray &archive) {
  QJsonObject entry = listEntry(installerName(), md5Of(archive));
  entry.insert(QStringLiteral("signature"), signatureOf(archive));
  return entry;
}

QByteArray manifest(const QString &version, const QJsonArray &lists = QJsonArray()) {
  // The version is plain text, so rows can serve strings such as "release v1.0.8 stable";
  // UpdateLists defaults to empty.
  return QJsonDocument(QJsonObject{{QStringLiteral("version"), version}, {QStringLiteral("UpdateLists"), lists}})
      .toJson();
}

bool writeFile(const QString &path, const QByteArray &content, bool executable = false) {
  // Its result is not checked; a failure shows up as the open below failing.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  // A failed open or a short write both give false.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) return false;
  file.close();
  // Set by name after close; the result of setPermissions is not checked.
  if (executable) file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
  return true;
}

QByteArray readFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A .tar.gz of the directory's content, made by the system's tar.
QByteArray tarGz(const QString &directory) {
  QProcess tar;
  // "-f -" writes the archive to standard output, and "-C directory ." stores the directory's
  // content with relative paths rather than the directory itself.
  tar.start(QStringLiteral("tar"),
            {QStringLiteral("-czf"), QStringLiteral("-"), QStringLiteral("-C"), directory, QStringLiteral(".")});
  // A run longer than 10 seconds or a non-zero exit gives an empty result, which callers check
  // with isEmpty.
  if (!tar.waitForFinished(10000) || tar.exitCode() != 0) return QByteArray();
  return tar.readAllStandardOutput();
}

// Every file below the directory with its content, for comparing trees.
QMap<QString, QByteArray> treeContent(const QString &directory) {
  // Keys are relative paths, so snapshots of the same root taken at different times compare equal;
  // Hidden brings in dot files such as the root marker.
  QMap<QString, QByteArray> content;
  QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    content.insert(QDir(directory).relativeFilePath(path), readFile(path));
  }
  return content;
}

// A .tar.gz of a release tree holding `program` and, if asked, `files` more files.
// The files hold random bytes, so the archive is about as large as they are.
QByteArray releaseArchive(const QString &scratch, const QByteArray &program, int files = 0, int fileBytes = 10) {
  // Removed before and after, so files from an earlier call never enter this archive.
  const QString release = scratch + QStringLiteral("/release");
  QDir(release).removeRecursively();
  // An empty program leaves the program file out, as the no-program row needs.
  if (!program.isEmpty() && !writeFile(release + QStringLiteral("/veltro-orvik"), program, true)) return {};
  if (!writeFile(release + QStringLiteral("/bin/restart.sh"), "#!/bin/sh\nexit 0\n", true)) return {};
  for (int i = 0; i < files; ++i) {
    QByteArray content(fileBytes, '\0');
    // E.g. 3 files of 10000 random bytes unpack to 30000 bytes, over the 20000-byte limit
    // install_failureLeavesTheCurrentVersion sets.
    for (char &byte : content) byte = char(QRandomGenerator::global()->bounded(256));
    if (!writeFile(release + QStringLiteral("/data/file-%1").arg(i), content)) return {};
  }
  // An empty result from a failed tar passes through for callers to catch.
  const QByteArray archive = tarGz(release);
  QDir(release).removeRecursively();
  return archive;
}

}  // namespace

// Drives the UpgradeModel singleton end to end: init gives each test a fresh HttpServer, a scratch
// directory, an unpacked release as the running program and a trusted test key, and cleanup
// restores every setting because the model outlives each test.
class TestUpgradeModel : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void init();
  void cleanup();

  void check_reportsWhetherTheServerHasANewerVersion_data();
  void check_reportsWhetherTheServerHasANewerVersion();
  void check_serverNeverAnswers_timesOutWithoutUpdate();
  void check_serverUnreachable_noUpdate();
  void check_secondQueryWhileResultPending_checksAgain();
  void startUpgrade_afterNoUpdate_resetsToIdleAfterTwoSeconds();

  void update_rightDigest_runsThroughEveryStateToCompleted();
  void update_digestRefused_endsInErrorWithoutInstalling_data();
  void update_digestRefused_endsInErrorWithoutInstalling();
  void update_downloadFails_endsInErrorNotDownloading_data();
  void update_downloadFails_endsInErrorNotDownloading();
  void update_linkPlantedAtDownloadPath_isReplacedNotFollowed();
  void startDownload_whileOneRuns_isRefusedAndLeavesItAlone();

  void install_scriptOutcome_data();
  void install_scriptOutcome();
  void install_realScript_installsAndSwitchesThePerUserVersion();
  void install_failureLeavesTheCurrentVersion_data();
  void install_failureLeavesTheCurrentVersion();
  void update_signatureRefused_endsInErrorWithoutInstalling_data();
  void update_signatureRefused_endsInErrorWithoutInstalling();
  void update_refusedWhereTheProgramMayNotReplaceItself_data();
  void update_refusedWhereTheProgramMayNotReplaceItself();
  void check_boundedAndTrustedManifest_data();
  void check_boundedAndTrustedManifest();
  void download_slowButMoving_runsToItsEnd();
  void download_overTheCap_isRefused_data();
  void download_overTheCap_isRefused();

  void restart_runsTheScriptWithOwnPidAndProgram();
  void restartScript_endsTheProcessAndStartsTheProgram();
  void restartScript_refusesAnInvalidPid();

  void startNextState_errorCode_endsInErrorWithUpgradeFailed();

private:
  void serveUpdate(const QByteArray &archive, const QJsonArray &lists);
  // The usual offer: one entry with the right digest and a valid signature for 1.0.8.
  void serveUpdate(const QByteArray &archive) { serveUpdate(archive, QJsonArray{signedEntry(archive)}); }
  void serveVersion(const QByteArray &archive, const QString &version);
  // An unpacked release the test pretends to run from, with a user's file beside it.
  void makeUnpackedRelease(const QString &directory);
  // The per-user location under the test home; init removes it, so every test starts with no
  // installation.
  QString installRoot() const { return orvik::test::homePath() + QStringLiteral("/.local/lib/veltro-orvik"); }
  // A per-user installation of 1.0.7 as an earlier update would have left it.
  void makeInstalledVersion();
  void writeFakeInstaller(const QByteArray &body);
  // Runs the check, which must offer the update, then the update until it ends.
  void runUpdate();
  // The states seen by m_stateRecorder, consecutive repeats removed.
  QList<int> recordedStates() const;

  // Process-wide; every setter a test calls is undone in cleanup.
  UpgradeModel *m_model = nullptr;
  std::unique_ptr<HttpServer> m_server;
  QString m_scratch;
  QString m_unpacked;
  // Saved before any test changes it, restored in cleanup, and used by the tests of the shipped
  // scripts.
  QString m_defaultScriptDirectory;
  QString m_defaultApplicationDirectory;
  // Raw upgradeStateChanged values in arrival order; cleared in init.
  QList<int> m_states;
  // Kept so cleanup can disconnect the recorder before resetting the model.
  QMetaObject::Connection m_stateRecorder;
  int m_testNumber = 0;
};

void TestUpgradeModel::initTestCase() {
  // Installed before the model is first created, so its construction messages, checked below, are
  // captured.
  g_nextHandler = qInstallMessageHandler(captureMessage);
  SystemConfig::instance()->init();
  m_model = UpgradeModel::instance();
  m_defaultScriptDirectory = m_model->scriptDirectory();
  m_defaultApplicationDirectory = m_model->applicationDirectory();
  // Generated once per run; every manifest is signed with the first, and the second serves as a
  // foreign signer.
  g_privateKey = UpdateSignature::generatePrivateKeyPem();
  g_otherPrivateKey = UpdateSignature::generatePrivateKeyPem();
  QVERIFY(!g_privateKey.isEmpty() && !g_otherPrivateKey.isEmpty());
  // The test program runs from the build tree, which is never replaced.
  QVERIFY(!m_model->selfUpdatePossible());
  QCOMPARE(m_model->upgradeState(), UpgradeModel::IDLE);
  QCOMPARE(m_model->versionStatus(), UpgradeModel::CHECKING_PASSED);
  // Construction names the manifest it will ask for.
  VERIFY_LOG_IN_ORDER(QStringLiteral("UpgradeModel initialized"), QStringLiteral("/update.json"));
}

void TestUpgradeModel::init() {
  m_server = std::make_unique<HttpServer>();
  QVERIFY(m_server->listen());
  // Each test's server has its own port, so the configured update root is rewritten every time.
  QJsonObject config = SystemConfig::instance()->readConfigInfo();
  config.insert(QStringLiteral("updateServerRoot"), m_server->root());
  QVERIFY(SystemConfig::instance()->writeConfigToFile(config));

  m_scratch = orvik::test::homePath() + QStringLiteral("/scratch-%1").arg(++m_testNumber);
  QVERIFY(QDir().mkpath(m_scratch));
  // Removes any per-user installation an earlier test left.
  QDir(installRoot()).removeRecursively();
  m_unpacked = m_scratch + QStringLiteral("/Veltro-Orvik");
  makeUnpackedRelease(m_unpacked);
  // The unpacked release outside the build tree is where the model may replace itself.
  m_model->setApplicationDirectory(m_unpacked);
  // Trusts the public half of the test key, so manifests signed here verify.
  m_model->setTrustedPublicKey(UpdateSignature::publicKeyOfPrivateKey(g_privateKey));
  QVERIFY2(m_model->selfUpdatePossible(), qPrintable(m_model->selfUpdateRefusal()));
  m_states.clear();
  // Connected per test and disconnected in cleanup, so one test's states never land in another's
  // list.
  m_stateRecorder = connect(m_model, &UpgradeModel::upgradeStateChanged, this,
                            [this]() { m_states.append(int(m_model->upgradeState())); });
  // Cleared last, after the setup above has logged.
  clearLog();
}

void TestUpgradeModel::cleanup() {
  disconnect(m_stateRecorder);
  // Let every started step end, and its queued report arrive, before the next test.
  QTRY_VERIFY_WITH_TIMEOUT(!m_model->downloadState()->inProgress, 10000);
  // Installation work in the global thread pool must also finish before settings are restored.
  QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 10000);
  QCoreApplication::processEvents();
  // A second round delivers events posted while the first round ran.
  QCoreApplication::processEvents();
  m_model->setScriptDirectory(m_defaultScriptDirectory);
  m_model->setApplicationDirectory(m_defaultApplicationDirectory);
  m_model->setTrustedPublicKey(UpdateSignature::builtInPublicKey());
  m_model->setRequestTimeoutMs(UpgradeModel::kRequestTimeoutMs);
  m_model->setDownloadStallTimeoutMs(UpgradeModel::kDownloadStallTimeoutMs);
  m_model->setInstallTimeoutMs(UpgradeModel::kInstallTimeoutMs);
  m_model->setMaxInstallerBytes(UpgradeModel::kMaxInstallerBytes);
  // Default limits undo any narrowing a test made.
  m_model->setArchiveLimits(UpdateArchive::Limits());
  // Whatever happened, the release the user runs and the file beside it are untouched.
  if (!m_unpacked.isEmpty()) {
    // A test that changed the running release or the user's file fails here even if its own checks
    // passed.
    QCOMPARE(readFile(m_unpacked + QStringLiteral("/thesis.docx")), QByteArray("my thesis"));
    QCOMPARE(readFile(m_unpacked + QStringLiteral("/veltro-orvik")), QByteArray("#!/bin/sh\necho 1.0.7\n"));
  }
  // Returns the flow to IDLE for the next test.
  m_model->resetStatus();
  m_server.reset();
  if (QTest::currentTestFailed())
    std::fprintf(stderr, "Log of the failed test:\n%s\n", qPrintable(logLines().join(QLatin1Char('\n'))));
}

void TestUpgradeModel::serveUpdate(const QByteArray &archive, const QJsonArray &lists) {
  // 1.0.8 is newer than the 1.0.7 the model reports as current, so the check offers an update.
  m_server->setRoute(manifestPath(), Route{200, manifest(QStringLiteral("1.0.8"), lists), Route::Answer, {}});
  m_server->setRoute(installerPath(), Route{200, archive, Route::Answer, {}});
}

void TestUpgradeModel::makeUnpackedRelease(const QString &directory) {
  // The program prints 1.0.7; cleanup compares it byte for byte to show no update overwrote it.
  QVERIFY(writeFile(directory + QStringLiteral("/veltro-orvik"), "#!/bin/sh\necho 1.0.7\n", true));
  QVERIFY(writeFile(directory + QStringLiteral("/bin/restart.sh"), "#!/bin/sh\nexit 0\n", true));
  QVERIFY(writeFile(directory + QStringLiteral("/thesis.docx"), "my thesis"));
}

void TestUpgradeModel::makeInstalledVersion() {
  const QString root = installRoot();
  // The marker shows the root was made by the installer; without it the root counts as foreign, as
  // the foreign-root row shows.
  QVERIFY(writeFile(root + QLatin1Char('/') + QLatin1String(UpdateInstallPlan::kRootMarker), "ours"));
  QVERIFY(writeFile(root + QStringLiteral("/1.0.7/veltro-orvik"), "#!/bin/sh\necho 1.0.7\n", true));
  QVERIFY(writeFile(root + QStringLiteral("/1.0.7/") + QLatin1String(UpdateInstallPlan::kVersionMarker), ""));
  // A relative target, resolved inside the root, which symLinkTarget turns into the absolute path
  // the checks expect.
  QVERIFY(QFile::link(QStringLiteral("1.0.7"), root + QStringLiteral("/current")));
}

// The script writes its arguments one per line to install-args and copies its first argument to
// installed-archive, so tests can check both the call and the exact bytes installed.
void TestUpgradeModel::writeFakeInstaller(const QByteArray &body) {
  // Records its arguments and the archive it was given, then does what the test asks of it.
  const QByteArray script = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + m_scratch.toUtf8() +
                            "/install-args'\ncp \"$1\" '" + m_scratch.toUtf8() + "/installed-archive'\n" + body;
  QVERIFY(writeFile(m_scratch + QStringLiteral("/bin/installApp.sh"), script, true));
  // The model finds bin/installApp.sh below the script directory, so this selects the fake script.
  m_model->setScriptDirectory(m_scratch);
}

void TestUpgradeModel::runUpdate() {
  QSignalSpy need(m_model, &UpgradeModel::needToUpdate);
  // queryUpdate returns only after the answer or failure is handled, since needToUpdate is counted
  // right after.
  m_model->queryUpdate();
  QCOMPARE(need.count(), 1);
  QCOMPARE(need.first().first().toBool(), true);
  // The upgrade starts from CHECKED after an offered update.
  QCOMPARE(m_model->upgradeState(), UpgradeModel::CHECKED);
  m_model->startUpgrade();
  // Either end state ends the wait; the caller checks which one was reached.
  QTRY_VERIFY_WITH_TIMEOUT(
      m_model->upgradeState() == UpgradeModel::COMPLETED || m_model->upgradeState() == UpgradeModel::ERROR,
      kFlowTimeoutMs);
  // Anything still under way would report later: it must not change the outcome.
  QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 10000);
  QCoreApplication::processEvents();
}

// E.g. raw states {1, 1, 2, 2, 1} become {1, 2, 1}: a return to an earlier state still shows.
QList<int> TestUpgradeModel::recordedStates() const {
  QList<int> states;
  for (int state : m_states)
    if (states.isEmpty() || states.last() != state) states.append(state);
  return states;
}

// ---- the check ----------------------------------------------------------------

void TestUpgradeModel::check_reportsWhetherTheServerHasANewerVersion_data() {
  QTest::addColumn<int>("status");
  QTest::addColumn<QByteArray>("body");
  QTest::addColumn<bool>("update");
  QTest::addColumn<QString>("logLine");
  // Whether the server named a version; without one the check failed (shown
  // as such, never as "the latest version").
  QTest::addColumn<bool>("answered");

  QTest::newRow("1.0.8") << 200 << manifest("1.0.8") << true << "Update needed." << true;
  QTest::newRow("1.0.7") << 200 << manifest("1.0.7") << false
                         << "No update required; you already have the latest version." << true;
  // A pre-release of 1.0.7 counts as newer than the current 1.0.7, while the 1.0.6 pre-release
  // below does not.
  QTest::newRow("1.0.7-rc.2") << 200 << manifest("1.0.7-rc.2") << true
                              << "curent Version: 1.0.7 latest Version: 1.0.7-rc.2" << true;
  QTest::newRow("1.0.6-rc.9") << 200 << manifest("1.0.6-rc.9") << false << "No update required" << true;
  // The version number is picked out from the words around it.
  QTest::newRow("version with words around it")
      << 200 << manifest("release v1.0.8 stable") << true << "Update needed." << true;
  QTest::newRow("404") << 404 << QByteArray("not here") << false << "HTTP request failed with status code: 404"
                       << false;
  QTest::newRow("500") << 500 << QByteArray("broken") << false << "HTTP request failed with status code: 500"
                       << false;
  // The route's Location points at port 1 on loopback; the single-request check shows it was not
  // followed.
  QTest::newRow("redirect") << 302 << QByteArray() << false << "HTTP request failed with status code: 302" << false;
  QTest::newRow("empty body") << 200 << QByteArray() << false << "Received empty response from server" << false;
  // The request succeeded, so the success line is logged though no version comes out of the broken
  // JSON.
  QTest::newRow("invalid JSON") << 200 << QByteArray("{\"version\": ") << false << "Request successful. Received"
                                << false;
  // A top-level array has no version member, so the logged latest version is empty and the check
  // failed.
  QTest::newRow("top-level array") << 200 << QByteArray("[\"1.0.8\"]") << false << "latest Version: " << false;
  QTest::newRow("no version member") << 200 << QByteArray("{\"UpdateLists\": []}") << false
                                     << "curent Version: 1.0.7 latest Version: " << false;
}

void TestUpgradeModel::check_reportsWhetherTheServerHasANewerVersion() {
  QFETCH(int, status);
  QFETCH(QByteArray, body);
  QFETCH(bool, update);
  QFETCH(QString, logLine);
  // The Location is set in every row but matters only for the 302 row.
  m_server->setRoute(manifestPath(), Route{status, body, Route::Answer, "http://127.0.0.1:1/elsewhere"});
  QSignalSpy need(m_model, &UpgradeModel::needToUpdate);
  QSignalSpy versionStatus(m_model, &UpgradeModel::versionStatusChanged);

  m_model->queryUpdate();

  QCOMPARE(need.count(), 1);
  QCOMPARE(need.first().first().toBool(), update);
  // One versionStatusChanged per query, whatever the outcome.
  QCOMPARE(versionStatus.count(), 1);
  QFETCH(bool, answered);
  // No answer gives CHECKING_FAILED; an answer naming a newer version gives VERSION_LASTED,
  // otherwise VERSION_LATEST.
  QCOMPARE(m_model->versionStatus(), !answered ? UpgradeModel::CHECKING_FAILED
                                     : update  ? UpgradeModel::VERSION_LASTED
                                               : UpgradeModel::VERSION_LATEST);
  // CHECKED ends every check, failed ones included.
  QCOMPARE(m_model->upgradeState(), UpgradeModel::CHECKED);
  QCOMPARE(recordedStates(), (QList<int>{UpgradeModel::CHECKING, UpgradeModel::CHECKED}));
  QCOMPARE(m_server->requests(), QList<QByteArray>{manifestPath()});
  // The requested URL is logged before the row's outcome line.
  VERIFY_LOG_IN_ORDER(m_server->root() + QString::fromUtf8(manifestPath()), logLine);
}

void TestUpgradeModel::check_serverNeverAnswers_timesOutWithoutUpdate() {
  m_server->setRoute(manifestPath(), Route{200, QByteArray(), Route::Hang, {}});
  // The model's own request time-out, not the server, must end this check.
  m_model->setRequestTimeoutMs(kShortTimeoutMs);
  QSignalSpy need(m_model, &UpgradeModel::needToUpdate);
  QElapsedTimer elapsed;
  elapsed.start();

  m_model->queryUpdate();

  QCOMPARE(need.count(), 1);
  QCOMPARE(need.first().first().toBool(), false);
  // A check that got no answer failed; it does not say the version is the latest.
  QCOMPARE(m_model->versionStatus(), UpgradeModel::CHECKING_FAILED);
  // About 400 ms is expected; 10 seconds allows for a slow machine.
  QVERIFY2(elapsed.elapsed() < 10000, "the request's own timer ends the wait");
  VERIFY_LOG_IN_ORDER(QStringLiteral("Network request timed out"), QStringLiteral("latest Version: "));
  // A timed-out request must not be logged as a success.
  QVERIFY(!logHasInOrder({QStringLiteral("Request successful")}));
}

void TestUpgradeModel::check_serverUnreachable_noUpdate() {
  // A port that was free a moment ago: the connection is refused.
  quint16 port = 0;
  {
    // Closed when the block ends, leaving a loopback port nothing listens on.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    port = probe.serverPort();
  }
  QJsonObject config = SystemConfig::instance()->readConfigInfo();
  // The root ends in "/", which the log check below shows is not doubled.
  config.insert(QStringLiteral("updateServerRoot"), QStringLiteral("http://127.0.0.1:%1/").arg(port));
  QVERIFY(SystemConfig::instance()->writeConfigToFile(config));
  QSignalSpy need(m_model, &UpgradeModel::needToUpdate);

  m_model->queryUpdate();

  QCOMPARE(need.count(), 1);
  QCOMPARE(need.first().first().toBool(), false);
  QCOMPARE(m_model->versionStatus(), UpgradeModel::CHECKING_FAILED);
  // The trailing "/" of the configured root does not double.
  VERIFY_LOG_IN_ORDER(QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QString::fromUtf8(manifestPath())),
                      QStringLiteral("Network request failed: "));
  VERIFY_LOG_LINE(QStringLiteral("Network request failed: "), QStringLiteral(" Error code: "));
}

void TestUpgradeModel::check_secondQueryWhileResultPending_checksAgain() {
  m_server->setRoute(manifestPath(), Route{200, manifest("1.0.8"), Route::Answer, {}});
  QSignalSpy need(m_model, &UpgradeModel::needToUpdate);
  // The second query sends its own request rather than reusing the first result.
  m_model->queryUpdate();
  m_model->queryUpdate();
  QCOMPARE(need.count(), 2);
  QCOMPARE(m_server->requests().size(), 2);
  QCOMPARE(m_model->upgradeState(), UpgradeModel::CHECKED);
}

void TestUpgradeModel::startUpgrade_afterNoUpdate_resetsToIdleAfterTwoSeconds() {
  m_server->setRoute(manifestPath(), Route{200, manifest("1.0.7"), Route::Answer, {}});
  m_model->queryUpdate();
  QElapsedTimer elapsed;
  elapsed.start();

  m_model->startUpgrade();

  VERIFY_LOG_IN_ORDER(QStringLiteral("Starting upgrade process"),
                      QStringLiteral("No update needed, current version is the latest."));
  // With nothing to install, startUpgrade stays in CHECKED for now.
  QCOMPARE(m_model->upgradeState(), UpgradeModel::CHECKED);
  QTRY_COMPARE_WITH_TIMEOUT(m_model->upgradeState(), UpgradeModel::IDLE, 5000);
  // 1900 rather than 2000 ms allows for timer granularity around the two-second reset.
  QVERIFY2(elapsed.elapsed() >= 1900, qPrintable(QString::number(elapsed.elapsed())));
  // The same version status as at startup.
  QCOMPARE(m_model->versionStatus(), UpgradeModel::CHECKING_PASSED);
  QCOMPARE(m_server->requests(), QList<QByteArray>{manifestPath()});
}

// ---- download and verification ------------------------------------------------

void TestUpgradeModel::update_rightDigest_runsThroughEveryStateToCompleted() {
  // Two files of 300000 random bytes make an archive of about 600000 bytes, so the download takes
  // many reads.
  const QByteArray archive = releaseArchive(m_scratch, "#!/bin/sh\necho new\n", 2, 300000);
  serveUpdate(archive);
  writeFakeInstaller("exit 0\n");

  RUN_UPDATE();

  // Digest, signature and the fake script's exit 0 all succeed here.
  QCOMPARE(m_model->upgradeState(), UpgradeModel::COMPLETED);
  QCOMPARE(recordedStates(),
           (QList<int>{UpgradeModel::CHECKING, UpgradeModel::CHECKED, UpgradeModel::DOWNLOADING,
                       UpgradeModel::MD5_VERIFYING, UpgradeModel::INSTALLING, UpgradeModel::COMPLETED}));
  // The manifest is read twice: for the version, and again for the digest.
  QCOMPARE(m_server->requests(), (QList<QByteArray>{manifestPath(), installerPath(), manifestPath()}));

  // The installer lies in a directory of the user's own, not in the shared temporary directory.
  const QString downloaded = UpgradeModel::installerFilePath();
  // Under the user's documents directory.
  QVERIFY2(downloaded.startsWith(orvik::test::documentsPath() + QStringLiteral("/Veltro-Orvik/")),
           qPrintable(downloaded));
  QCOMPARE(readFile(m_scratch + QStringLiteral("/installed-archive")), archive);
  // Group and others cannot enter the download directory.
  QCOMPARE(
      QFileInfo(QFileInfo(downloaded).absolutePath()).permissions() & (QFileDevice::ExeGroup | QFileDevice::ExeOther),
      QFileDevice::Permissions());
  // The downloaded archive goes once it is installed.
  QVERIFY(!QFile::exists(downloaded));
  // The script was told which archive to install, into which per-user root, as
  // which version, and where to unpack it first (a new directory in that root).
  const QStringList args = QString::fromUtf8(readFile(m_scratch + QStringLiteral("/install-args"))).split('\n');
  // Four arguments, one per line, plus the empty piece after the final newline.
  QCOMPARE(args.size(), 5);
  QCOMPARE(args.at(0), downloaded);
  QCOMPARE(args.at(1), installRoot());
  QCOMPARE(args.at(2), QStringLiteral("1.0.8"));
  // The fourth argument is a fresh staging directory inside the root, named with a ".staging-"
  // prefix.
  QVERIFY2(args.at(3).startsWith(installRoot() + QStringLiteral("/.staging-")), qPrintable(args.at(3)));
  // The root marker exists afterwards although the fake script only recorded and copied.
  QVERIFY(QFileInfo::exists(installRoot() + QLatin1Char('/') + QLatin1String(UpdateInstallPlan::kRootMarker)));
  // The restart starts the per-user launcher.
  QCOMPARE(m_model->restartProgram(), installRoot() + QStringLiteral("/veltro-orvik"));

  const QString md5 = md5Of(archive);
  // The local digest is logged after the download, both digests before the signature; the
  // installation's success line must appear three separate times.
  VERIFY_LOG_IN_ORDER(
      QStringLiteral("Starting upgrade process"), QStringLiteral("Starting download..."),
      QStringLiteral("MD5 verification started..."), QStringLiteral("Md5: ") + md5,
      QStringLiteral("Download finished successfully: ") + downloaded, QStringLiteral("Local Md5: ") + md5,
      QStringLiteral("Remote Md5: ") + md5, QStringLiteral("MD5 verification passed"),
      QStringLiteral("Signature verification passed for version 1.0.8"),
      QStringLiteral("Transitioning to next state: 5"), QStringLiteral("Installation started..."),
      QStringLiteral("Installation completed successfully"), QStringLiteral("Installation completed successfully"),
      QStringLiteral("Transitioning to next state: 6"), QStringLiteral("Installation completed successfully"));
}

void TestUpgradeModel::update_digestRefused_endsInErrorWithoutInstalling_data() {
  // Not a real archive: every row must stop before unpacking or installing.
  const QByteArray archive = QByteArray("installer image ").repeated(1000);
  QTest::addColumn<QByteArray>("archive");
  QTest::addColumn<QJsonArray>("lists");
  QTest::addColumn<QString>("logLine");

  // The digest is compared in its exact spelling, so the upper-case form of the right digest is
  // refused.
  QTest::newRow("upper-case digest") << archive << QJsonArray{listEntry(installerName(), md5Of(archive).toUpper())}
                                     << "MD5 verification failed";
  QTest::newRow("digest of other bytes") << archive << QJsonArray{listEntry(installerName(), md5Of("other"))}
                                         << "MD5 verification failed";
  // An entry for another file does not count, even with a matching digest.
  QTest::newRow("no entry for the installer")
      << archive << QJsonArray{listEntry(QStringLiteral("readme.txt"), md5Of(archive))}
      << "No MD5 published for " + installerName();
  // Entry names are matched with their case.
  QTest::newRow("name differs in case") << archive << QJsonArray{listEntry(installerName().toUpper(), md5Of(archive))}
                                        << "No MD5 published for";
  QTest::newRow("entry without md5") << archive << QJsonArray{QJsonObject{{QStringLiteral("name"), installerName()}}}
                                     << "No MD5 published for";
  // An empty md5 counts as none published.
  QTest::newRow("empty md5") << archive << QJsonArray{listEntry(installerName(), QString())} << "No MD5 published for";
  QTest::newRow("no UpdateLists") << archive << QJsonArray() << "No MD5 published for";
  // An empty download against the full archive's digest fails the comparison instead of being
  // reported as missing.
  QTest::newRow("empty download, no digest to match")
      << QByteArray() << QJsonArray{listEntry(installerName(), md5Of(archive))} << "MD5 verification failed";
}

void TestUpgradeModel::update_digestRefused_endsInErrorWithoutInstalling() {
  QFETCH(QByteArray, archive);
  QFETCH(QJsonArray, lists);
  QFETCH(QString, logLine);
  serveUpdate(archive, lists);
  writeFakeInstaller("exit 0\n");

  RUN_UPDATE();

  QCOMPARE(m_model->upgradeState(), UpgradeModel::ERROR);
  // The flow stops at MD5_VERIFYING and never reaches INSTALLING.
  QCOMPARE(recordedStates(), (QList<int>{UpgradeModel::CHECKING, UpgradeModel::CHECKED, UpgradeModel::DOWNLOADING,
                                         UpgradeModel::MD5_VERIFYING, UpgradeModel::ERROR}));
  // install-args exists only once the fake script has run.
  QVERIFY2(!QFile::exists(m_scratch + QStringLiteral("/install-args")), "the installation script must not run");
  VERIFY_LOG_IN_ORDER(QStringLiteral("MD5 verification started..."), logLine,
                      QStringLiteral("Transitioning to next state: 7"), QStringLiteral("Upgrade failed"));
  // No line claims the digest passed.
  QVERIFY(!logHasInOrder({QStringLiteral("MD5 verification passed")}));
}

void TestUpgradeModel::update_downloadFails_endsInErrorNotDownloading_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("logLine");

  QTest::newRow("connection closed half-way") << int(Route::CutOff) << 200 << "Download failed: ";
  QTest::newRow("installer missing (404)") << int(Route::Answer) << 404 << "Download failed: ";
  QTest::newRow("server error (500)") << int(Route::Answer) << 500 << "Download failed: ";
  QTest::newRow("server stalls half-way") << int(Route::Stall) << 200 << "Download timeout";
  QTest::newRow("server never answers") << int(Route::Hang) << 200 << "Download timeout";
}

void TestUpgradeModel::update_downloadFails_endsInErrorNotDownloading() {
  QFETCH(int, mode);
  QFETCH(int, status);
  QFETCH(QString, logLine);
  // About 1.6 MB, so cut-offs and stalls happen inside the body.
  const QByteArray archive = QByteArray("installer image ").repeated(100000);
  serveUpdate(archive);
  // The manifest from serveUpdate stays; only the installer's route changes.
  m_server->setRoute(installerPath(), Route{status, archive, Route::Mode(mode), {}});
  writeFakeInstaller("exit 0\n");
  // Stall and hang rows then end within a fraction of a second.
  m_model->setDownloadStallTimeoutMs(kShortTimeoutMs);

  RUN_UPDATE();

  QCOMPARE(m_model->upgradeState(), UpgradeModel::ERROR);
  // From DOWNLOADING straight to ERROR, with no MD5_VERIFYING.
  QCOMPARE(recordedStates(),
           (QList<int>{UpgradeModel::CHECKING, UpgradeModel::CHECKED, UpgradeModel::DOWNLOADING, UpgradeModel::ERROR}));
  QVERIFY(!m_model->downloadState()->inProgress);
  // The failure text stays in the download state after it ends.
  QVERIFY(!m_model->downloadState()->error.isEmpty());
  QVERIFY2(!QFile::exists(UpgradeModel::installerFilePath()), "the partial file is deleted");
  QVERIFY(!QFile::exists(m_scratch + QStringLiteral("/install-args")));
  VERIFY_LOG_IN_ORDER(QStringLiteral("Starting download..."), logLine, QStringLiteral("Transitioning to next state: 7"),
                      QStringLiteral("Upgrade failed"));
  // Exactly one failure report, even when a time-out aborts the reply.
  QCOMPARE(logLines().filter(QStringLiteral("Upgrade failed")).size(), 1);
}

void TestUpgradeModel::update_linkPlantedAtDownloadPath_isReplacedNotFollowed() {
  const QString victim = m_scratch + QStringLiteral("/victim");
  QVERIFY(writeFile(victim, "precious"));
  const QString downloadPath = UpgradeModel::installerFilePath();
  // The directory may not exist yet; any leftover file at the path is removed so the link can be
  // made.
  QDir().mkpath(QFileInfo(downloadPath).absolutePath());
  QFile::remove(downloadPath);
  // The download path now points at a file outside the download directory.
  QVERIFY(QFile::link(victim, downloadPath));
  const QByteArray archive = releaseArchive(m_scratch, "#!/bin/sh\necho new\n");
  serveUpdate(archive);
  writeFakeInstaller("exit 0\n");

  RUN_UPDATE();

  QCOMPARE(m_model->upgradeState(), UpgradeModel::COMPLETED);
  // The link's target is unchanged: nothing was written through the link.
  QCOMPARE(readFile(victim), QByteArray("precious"));
  QVERIFY(!QFileInfo(downloadPath).isSymLink());
  // The installer still got the full archive.
  QCOMPARE(readFile(m_scratch + QStringLiteral("/installed-archive")), archive);
}

void TestUpgradeModel::startDownload_whileOneRuns_isRefusedAndLeavesItAlone() {
  // A stalled route outside the update flow keeps the first download in progress.
  m_server->setRoute("/slow", Route{200, QByteArray(100000, 'x'), Route::Stall, {}});
  m_model->setDownloadStallTimeoutMs(kShortTimeoutMs);
  // Read again after each step, without asking the model again.
  const UpgradeModel::DownloadState *state = m_model->downloadState();
  const QString first = m_scratch + QStringLiteral("/first.bin");
  const QString second = m_scratch + QStringLiteral("/second.bin");
  // startDownload is called directly, with no check or upgrade flow before it.
  QVERIFY(m_model->startDownload(QUrl(m_server->root() + QStringLiteral("/slow")), first));
  QNetworkReply *running = m_model->download().reply();

  // The refusal records its reason in the same state the running download uses.
  QVERIFY(!m_model->startDownload(QUrl(m_server->root() + QStringLiteral("/slow")), second));

  QCOMPARE(state->error, QStringLiteral("Download already in progress"));
  QVERIFY(state->inProgress);
  // The running reply is unchanged: the refusal neither replaced nor restarted it.
  QCOMPARE(m_model->download().reply(), running);
  QVERIFY(running->isRunning());
  QVERIFY(QFile::exists(first));
  // The refused download created no file.
  QVERIFY(!QFile::exists(second));
  // The running download still ends by its own time-out, into the error state.
  QTRY_COMPARE_WITH_TIMEOUT(m_model->upgradeState(), UpgradeModel::ERROR, 5000);
  // The running download's time-out replaces the refusal's error text.
  QCOMPARE(state->error, QStringLiteral("Download timeout"));
  // The time-out deletes the first download's partial file.
  QVERIFY(!QFile::exists(first));
}

// ---- installation -------------------------------------------------------------

void TestUpgradeModel::install_scriptOutcome_data() {
  QTest::addColumn<QByteArray>("script");  // empty: no script at all
  QTest::addColumn<bool>("executable");
  QTest::addColumn<int>("timeoutMs");
  QTest::addColumn<int>("finalState");
  QTest::addColumn<QStringList>("logLines");

  // Each row gives the script body, whether it is executable, the time limit, the end state and
  // log messages in order.
  QTest::newRow("exit 0") << QByteArray("exit 0\n") << true << UpgradeModel::kInstallTimeoutMs
                          << int(UpgradeModel::COMPLETED)
                          << QStringList{"Installation completed successfully", "Transitioning to next state: 6"};
  QTest::newRow("exit 3") << QByteArray("exit 3\n") << true << UpgradeModel::kInstallTimeoutMs
                          << int(UpgradeModel::ERROR)
                          << QStringList{"Installation failed with code: 3", "Installation failed",
                                         "Transitioning to next state: 7", "Upgrade failed"};
  // The shell sends SIGSEGV to itself, so it ends by a signal, not an exit code.
  QTest::newRow("crash") << QByteArray("kill -SEGV $$\n") << true << UpgradeModel::kInstallTimeoutMs
                         << int(UpgradeModel::ERROR)
                         << QStringList{"Error Msg: Process did not exit normally: 1", "Installation failed",
                                        "Upgrade failed"};
  QTest::newRow("prints on both channels")
      << QByteArray("echo first line\necho trouble >&2\necho second line\nexit 0\n") << true
      << UpgradeModel::kInstallTimeoutMs << int(UpgradeModel::COMPLETED)
      << QStringList{"Installation started...", "Installation completed successfully"};
  // No script is written, so nothing exists at bin/installApp.sh below the scratch directory.
  QTest::newRow("script missing") << QByteArray() << true << UpgradeModel::kInstallTimeoutMs << int(UpgradeModel::ERROR)
                                  << QStringList{"Error Msg: Installation script not found: ", "Installation failed",
                                                 "Upgrade failed"};
  // The file exists without execute permission, so starting it fails.
  QTest::newRow("script not executable") << QByteArray("exit 0\n") << false << UpgradeModel::kInstallTimeoutMs
                                         << int(UpgradeModel::ERROR)
                                         << QStringList{"Error Msg: Failed to start process: ",
                                                        "Transitioning to next state: 7", "Upgrade failed"};
  // exec replaces the shell with sleep, so termination at the time-out reaches sleep itself.
  QTest::newRow("runs too long: terminated")
      << QByteArray("exec sleep 30\n") << true << kShortTimeoutMs << int(UpgradeModel::ERROR)
      << QStringList{QStringLiteral("Error Msg: Process timed out after %1 ms").arg(kShortTimeoutMs),
                     "Installation failed", "Upgrade failed"};
  // The shell ignores SIGTERM and loops, so termination alone cannot end it; the log matches the
  // row above.
  QTest::newRow("ignores termination: killed")
      << QByteArray("trap '' TERM\nwhile :; do sleep 1; done\n") << true << kShortTimeoutMs << int(UpgradeModel::ERROR)
      << QStringList{QStringLiteral("Error Msg: Process timed out after %1 ms").arg(kShortTimeoutMs),
                     "Installation failed", "Upgrade failed"};
}

void TestUpgradeModel::install_scriptOutcome() {
  QFETCH(QByteArray, script);
  QFETCH(bool, executable);
  QFETCH(int, timeoutMs);
  QFETCH(int, finalState);
  QFETCH(QStringList, logLines);
  // A real archive signed for 1.0.8, so every row reaches installation.
  serveUpdate(releaseArchive(m_scratch, "#!/bin/sh\necho new\n"));
  // Set even in the missing-script row, so the model looks for the script here.
  m_model->setScriptDirectory(m_scratch);
  if (!script.isEmpty())
    QVERIFY(writeFile(m_scratch + QStringLiteral("/bin/installApp.sh"), "#!/bin/sh\n" + script, executable));
  m_model->setInstallTimeoutMs(timeoutMs);

  RUN_UPDATE();

  QCOMPARE(int(m_model->upgradeState()), finalState);
  const QList<int> states = recordedStates();
  QCOMPARE(states.last(), finalState);
  // Every row, the missing script included, passes through INSTALLING before its end state.
  QVERIFY(states.contains(UpgradeModel::INSTALLING));
  VERIFY_LOG_IN_ORDER(QStringLiteral("Installation started..."));
  VERIFY_LOG_IN_ORDER(logLines);
  if (script.isEmpty())
    VERIFY_LOG_LINE(QStringLiteral("Installation script not found: ") + m_scratch +
                    QStringLiteral("/bin/installApp.sh"));
  if (QTest::currentDataTag() == QByteArray("prints on both channels")) {
    // Script output is logged line by line with a channel prefix; prefix and text need only share
    // a line.
    VERIFY_LOG_LINE(QStringLiteral("[STDOUT] "), QStringLiteral("first line"));
    VERIFY_LOG_LINE(QStringLiteral("[STDERR] trouble"));
    VERIFY_LOG_LINE(QStringLiteral("[STDOUT] "), QStringLiteral("second line"));
  }
}

// Gone, or only a zombie waiting for a parent that never reaps it.
bool processGone(qint64 pid) {
  // /proc is Linux's; a missing entry means the process no longer exists.
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return true;
  const QByteArray line = stat.readAll();
  // The command name in parentheses may itself hold ")" or spaces, so the last ")" ends it, and
  // the state letter follows ") ".
  const int close = line.lastIndexOf(')');
  // E.g. "123 (sleep) Z 1" has its last ")" at index 10, so index 12 holds "Z".
  return close > 0 && line.mid(close + 2, 1) == "Z";
}

void TestUpgradeModel::serveVersion(const QByteArray &archive, const QString &version) {
  // Signed for the given version, so the entry verifies only for this manifest's version.
  QJsonObject entry = listEntry(installerName(), md5Of(archive));
  entry.insert(QStringLiteral("signature"), signatureOf(archive, g_privateKey, version));
  m_server->setRoute(manifestPath(), Route{200, manifest(version, QJsonArray{entry}), Route::Answer, {}});
  m_server->setRoute(installerPath(), Route{200, archive, Route::Answer, {}});
}

void TestUpgradeModel::install_realScript_installsAndSwitchesThePerUserVersion() {
  // Needs the shipped installation script in the default script directory.
  QVERIFY(QFile::exists(m_defaultScriptDirectory + QStringLiteral("/bin/installApp.sh")));
  const QString root = installRoot();
  const QString launcher = root + QStringLiteral("/veltro-orvik");
  // Something of the user's inside the root is never removed.
  const auto runVersion = [&](const QString &version) {
    // The served program prints its version, so running the launcher afterwards shows which
    // version is current; runUpdate's failures surface through currentTestFailed after each call.
    serveVersion(releaseArchive(m_scratch, "#!/bin/sh\necho " + version.toUtf8() + "\n"), version);
    runUpdate();
  };

  runVersion(QStringLiteral("1.0.8"));
  if (QTest::currentTestFailed()) return;
  QCOMPARE(m_model->upgradeState(), UpgradeModel::COMPLETED);
  // symLinkTarget gives the absolute path the link resolves to.
  QCOMPARE(QFileInfo(root + QStringLiteral("/current")).symLinkTarget(), root + QStringLiteral("/1.0.8"));
  QVERIFY(QFileInfo::exists(root + QStringLiteral("/1.0.8/") + QLatin1String(UpdateInstallPlan::kVersionMarker)));
  QVERIFY(!QFile::exists(UpgradeModel::installerFilePath()));
  QProcess started;
  started.start(launcher, QStringList());
  QVERIFY(started.waitForFinished(10000));
  // The root's launcher runs the current version.
  QCOMPARE(started.readAllStandardOutput(), QByteArray("1.0.8\n"));
  // A file of the user's inside the root, which later runs must keep.
  QVERIFY(writeFile(root + QStringLiteral("/notes/mine.txt"), "mine"));

  // Each further run needs the flow back at IDLE before runUpdate queries again.
  m_model->resetStatus();
  runVersion(QStringLiteral("1.0.9"));
  if (QTest::currentTestFailed()) return;
  m_model->resetStatus();
  runVersion(QStringLiteral("1.0.10"));
  if (QTest::currentTestFailed()) return;
  QCOMPARE(m_model->upgradeState(), UpgradeModel::COMPLETED);
  // The newest is current, the one before it stays (it may be running), older ones the installer made go.
  QCOMPARE(QFileInfo(root + QStringLiteral("/current")).symLinkTarget(), root + QStringLiteral("/1.0.10"));
  // Sorted by name, "1.0.10" precedes "1.0.9"; 1.0.8 is gone while the marker, launcher, link and
  // user's notes remain.
  QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
           (QStringList{QStringLiteral(".veltro-orvik-install-root"), QStringLiteral("1.0.10"), QStringLiteral("1.0.9"),
                        QStringLiteral("current"), QStringLiteral("notes"), QStringLiteral("veltro-orvik")}));
  QCOMPARE(readFile(root + QStringLiteral("/notes/mine.txt")), QByteArray("mine"));
  started.start(launcher, QStringList());
  QVERIFY(started.waitForFinished(10000));
  QCOMPARE(started.readAllStandardOutput(), QByteArray("1.0.10\n"));
  // The script reports the removal on its standard output, which the model logs.
  VERIFY_LOG_LINE(QStringLiteral("[STDOUT] "), QStringLiteral("Removing the old version 1.0.8"));

  // Running from 1.0.9 still (never restarted into 1.0.10): an update to 1.0.11 keeps it.
  m_model->setApplicationDirectory(root + QStringLiteral("/1.0.9"));
  m_model->resetStatus();
  runVersion(QStringLiteral("1.0.11"));
  if (QTest::currentTestFailed()) return;
  QCOMPARE(m_model->upgradeState(), UpgradeModel::COMPLETED);
  QCOMPARE(QFileInfo(root + QStringLiteral("/current")).symLinkTarget(), root + QStringLiteral("/1.0.11"));
  // 1.0.9 stays because the model runs from it, 1.0.10 as the version before the new one.
  for (const char *kept : {"/1.0.9", "/1.0.10", "/1.0.11"}) QVERIFY2(QFileInfo::exists(root + kept), kept);
  // Back to the unpacked release, whose files cleanup checks.
  m_model->setApplicationDirectory(m_unpacked);
}

void TestUpgradeModel::install_failureLeavesTheCurrentVersion_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<int>("errorCode");
  QTest::addColumn<QString>("logLine");
  // Bytes that are not gzip fail at unpacking, an extraction error.
  QTest::newRow("not an archive") << "garbage" << int(UpgradeModel::EXTRACTION_ERROR)
                                  << "Archive refused: not a gzip stream";
  // The archive unpacks but lacks the program, an installation error.
  QTest::newRow("archive without the program")
      << "no-program" << int(UpgradeModel::INSTALLATION_ERROR) << "does not hold veltro-orvik";
  // Three random files of 10000 bytes pass the 20000-byte limit set in the test.
  QTest::newRow("unpacks to too much") << "too-large" << int(UpgradeModel::EXTRACTION_ERROR)
                                       << "Archive refused: it unpacks to more than 20000 bytes";
  // 60 data files pass the 50-entry limit.
  QTest::newRow("too many files") << "too-many" << int(UpgradeModel::EXTRACTION_ERROR)
                                  << "Archive refused: more than 50 entries";
  // A root holding a file but no installer marker is left as it is.
  QTest::newRow("root holds files not ours")
      << "foreign-root" << int(UpgradeModel::INSTALLATION_ERROR) << "holds files the installer did not make";
  // Only this row uses a custom script; the others keep the default script directory.
  QTest::newRow("installation runs out of time")
      << "timeout" << int(UpgradeModel::INSTALLATION_ERROR) << "Process timed out after 400 ms";
}

void TestUpgradeModel::install_failureLeavesTheCurrentVersion() {
  QFETCH(QString, kind);
  QFETCH(int, errorCode);
  QFETCH(QString, logLine);
  const QString root = installRoot();
  // The foreign root gets only someone else's file; every other row starts with an installed
  // 1.0.7.
  if (kind == QLatin1String("foreign-root"))
    QVERIFY(writeFile(root + QStringLiteral("/notes.txt"), "someone else's"));
  else
    makeInstalledVersion();
  // Every file in the root, compared after the failed run.
  const QMap<QString, QByteArray> before = treeContent(root);
  // Narrow limits: 20000 unpacked bytes and 50 entries.
  m_model->setArchiveLimits(UpdateArchive::Limits{20000, 50});

  QByteArray archive = releaseArchive(m_scratch, "#!/bin/sh\necho new\n");
  if (kind == QLatin1String("garbage")) archive = "this is not a gzip stream";
  if (kind == QLatin1String("no-program")) archive = releaseArchive(m_scratch, QByteArray());
  if (kind == QLatin1String("too-large")) archive = releaseArchive(m_scratch, "#!/bin/sh\n", 3, 10000);
  if (kind == QLatin1String("too-many")) archive = releaseArchive(m_scratch, "#!/bin/sh\n", 60);
  // A failed tar in releaseArchive would leave this empty.
  QVERIFY(!archive.isEmpty());
  const QString pidFile = m_scratch + QStringLiteral("/child-pid");
  if (kind == QLatin1String("timeout")) {
    // Unpacks part of the way, leaves a child running, then hangs.
    QVERIFY(writeFile(m_scratch + QStringLiteral("/bin/installApp.sh"),
                      "#!/bin/sh\nmkdir \"$4\" && echo partial > \"$4/partial\"\nmkdir \"$2/$3\"\n"
                      "sleep 300 &\necho $! > '" +
                          pidFile.toUtf8() + "'\nwait\n",
                      true));
    m_model->setScriptDirectory(m_scratch);
    // The model must end the hanging script after 400 ms.
    m_model->setInstallTimeoutMs(kShortTimeoutMs);
  }
  serveUpdate(archive);
  QSignalSpy next(m_model, &UpgradeModel::startNextState);

  RUN_UPDATE();

  QCOMPARE(m_model->upgradeState(), UpgradeModel::ERROR);
  // The second argument of the last startNextState carries the error code, compared as int like
  // the data column.
  QCOMPARE(int(next.last().at(1).value<UpgradeModel::ErrorCode>()), errorCode);
  VERIFY_LOG_LINE(logLine);
  // The installed version, its link and everything else in the root are as they were.
  QCOMPARE(treeContent(root), before);
  if (kind != QLatin1String("foreign-root"))
    QCOMPARE(QFileInfo(root + QStringLiteral("/current")).symLinkTarget(), root + QStringLiteral("/1.0.7"));
  // The downloaded archive is removed after a failure too.
  QVERIFY(!QFile::exists(UpgradeModel::installerFilePath()));
  if (kind == QLatin1String("timeout")) {
    const qint64 child = readFile(pidFile).trimmed().toLongLong();
    QVERIFY(child > 1);
    // The background sleep outlives the script unless the model ends it.
    QTRY_VERIFY2(processGone(child), "the step's child process ends with it");
    // The script left this directory empty, so only this check, not the tree comparison, shows it
    // was removed.
    QVERIFY(!QFile::exists(root + QStringLiteral("/1.0.8")));
  }
}

void TestUpgradeModel::update_signatureRefused_endsInErrorWithoutInstalling_data() {
  const QByteArray archive = QByteArray("installer image ").repeated(1000);
  QTest::addColumn<QByteArray>("archive");
  QTest::addColumn<QString>("signature");
  QTest::addColumn<bool>("keyBuiltIn");
  QTest::addColumn<QString>("logLine");

  // The entry has no signature member.
  QTest::newRow("unsigned") << archive << QString() << true << "Signature verification failed: no signature published";
  // Well formed, but from the untrusted key.
  QTest::newRow("signed by another key") << archive << signatureOf(archive, g_otherPrivateKey) << true
                                         << "Signature verification failed: the signature does not match";
  QTest::newRow("signature of another archive")
      << archive << signatureOf("other bytes") << true << "Signature verification failed: the signature does not match";
  QTest::newRow("signed for another version") << archive << signatureOf(archive, g_privateKey, "1.0.9") << true
                                              << "Signature verification failed: the signature does not match";
  QTest::newRow("signed for another file name")
      << archive << signatureOf(archive, g_privateKey, "1.0.8", QStringLiteral("other.tar.gz")) << true
      << "Signature verification failed: the signature does not match";
  // Text that does not decode as base64 is treated like a missing signature.
  QTest::newRow("not base64") << archive << QStringLiteral("%%%not base64%%%") << true
                              << "Signature verification failed: no signature published";
  // With no trusted key, self-update is refused outright, an installation error rather than an
  // integrity error.
  QTest::newRow("build without a key") << archive << signatureOf(archive) << false
                                       << "Self-update refused: this build has no update signing key";
}

void TestUpgradeModel::update_signatureRefused_endsInErrorWithoutInstalling() {
  QFETCH(QByteArray, archive);
  QFETCH(QString, signature);
  QFETCH(bool, keyBuiltIn);
  QFETCH(QString, logLine);
  QJsonObject entry = listEntry(installerName(), md5Of(archive));
  // An empty signature column leaves the member out.
  if (!signature.isEmpty()) entry.insert(QStringLiteral("signature"), signature);
  serveUpdate(archive, QJsonArray{entry});
  writeFakeInstaller("exit 0\n");
  if (!keyBuiltIn) m_model->setTrustedPublicKey(QByteArray());
  QSignalSpy next(m_model, &UpgradeModel::startNextState);

  RUN_UPDATE();

  QCOMPARE(m_model->upgradeState(), UpgradeModel::ERROR);
  QVERIFY(!next.isEmpty());
  QCOMPARE(next.last().at(1).value<UpgradeModel::ErrorCode>(),
           keyBuiltIn ? UpgradeModel::FILE_INTEGRITY_ERROR : UpgradeModel::INSTALLATION_ERROR);
  QVERIFY2(!QFile::exists(m_scratch + QStringLiteral("/install-args")), "the installation script must not run");
  // The refused download is deleted.
  QVERIFY2(!QFile::exists(UpgradeModel::installerFilePath()), "a refused download is removed");
  // No install root was created.
  QVERIFY(!QFileInfo::exists(installRoot()));
  VERIFY_LOG_IN_ORDER(logLine, QStringLiteral("Upgrade failed"));
  // With a key, the signature is judged only after both digests are logged.
  if (keyBuiltIn) VERIFY_LOG_IN_ORDER(QStringLiteral("Local Md5: "), QStringLiteral("Remote Md5: "), logLine);
}

void TestUpgradeModel::update_refusedWhereTheProgramMayNotReplaceItself_data() {
  QTest::addColumn<QString>("applicationDir");
  QTest::addColumn<QString>("reason");
  // A system directory counts as installed by the package manager.
  QTest::newRow("installed by the package manager") << "/usr/lib/veltro-orvik"
                                                    << "system's package manager";
  // The build tree named by the ORVIK_BINARY_DIR environment variable.
  QTest::newRow("build tree") << QString::fromLocal8Bit(qgetenv("ORVIK_BINARY_DIR")) << "runs from a build tree";
}

void TestUpgradeModel::update_refusedWhereTheProgramMayNotReplaceItself() {
  QFETCH(QString, applicationDir);
  QFETCH(QString, reason);
  m_model->setApplicationDirectory(applicationDir);
  // Refusal is decided from the directory alone, before any request.
  QVERIFY(!m_model->selfUpdatePossible());
  QVERIFY2(m_model->selfUpdateRefusal().contains(reason), qPrintable(m_model->selfUpdateRefusal()));
  serveUpdate("installer image");
  writeFakeInstaller("exit 0\n");

  RUN_UPDATE();

  QCOMPARE(m_model->upgradeState(), UpgradeModel::ERROR);
  VERIFY_LOG_LINE(QStringLiteral("Self-update refused: "), reason);
  // Nothing was even downloaded.
  QCOMPARE(m_server->requests(), QList<QByteArray>{manifestPath()});
  // The install root is never created.
  QVERIFY(!QFileInfo::exists(installRoot()));
}

void TestUpgradeModel::check_boundedAndTrustedManifest_data() {
  QTest::addColumn<QString>("root");  // empty: the test server
  QTest::addColumn<int>("mode");
  QTest::addColumn<QByteArray>("body");
  QTest::addColumn<QString>("logLine");
  // Four manifests back to back give a body long enough for the connection to close part-way.
  QTest::newRow("manifest cut short") << QString() << int(Route::CutOff) << manifest("1.0.8").repeated(4)
                                      << "Network request failed: ";
  // A 70000-character entry name pushes the manifest past the 65536-byte bound.
  QTest::newRow("manifest over 64 KiB") << QString() << int(Route::Answer)
                                        << manifest("1.0.8",
                                                    QJsonArray{listEntry(QString(70000, QLatin1Char('a')), QString())})
                                        << "Network request failed: the answer is larger than 65536 bytes";
  // Without an announced length the bound is enforced on the bytes counted.
  QTest::newRow("manifest over 64 KiB, length not announced")
      << QString() << int(Route::NoLength)
      << manifest("1.0.8", QJsonArray{listEntry(QString(70000, QLatin1Char('a')), QString())})
      << "Network request failed: the answer is larger than 65536 bytes";
  // 45 characters, over the 40-character bound.
  QTest::newRow("version text too long") << QString() << int(Route::Answer)
                                         << manifest(QStringLiteral("1.0.8") + QString(40, QLatin1Char('x')))
                                         << "Version text refused: longer than 40 characters";
  // A plain-http root that is not loopback is refused.
  QTest::newRow("plain http to another host")
      << "http://update.example.test" << int(Route::Answer) << manifest("1.0.8") << "Update server refused: not https";
}

void TestUpgradeModel::check_boundedAndTrustedManifest() {
  QFETCH(QString, root);
  QFETCH(int, mode);
  QFETCH(QByteArray, body);
  QFETCH(QString, logLine);
  // The row's mode and body replace the manifest route; no installer is served.
  m_server->setRoute(manifestPath(), Route{200, body, Route::Mode(mode), {}});
  if (!root.isEmpty()) {
    QJsonObject config = SystemConfig::instance()->readConfigInfo();
    config.insert(QStringLiteral("updateServerRoot"), root);
    QVERIFY(SystemConfig::instance()->writeConfigToFile(config));
  }
  QSignalSpy need(m_model, &UpgradeModel::needToUpdate);

  m_model->queryUpdate();

  QCOMPARE(need.count(), 1);
  // No row offers the update.
  QCOMPARE(need.first().first().toBool(), false);
  // No usable version from the server: the check failed.
  QCOMPARE(m_model->versionStatus(), UpgradeModel::CHECKING_FAILED);
  VERIFY_LOG_LINE(logLine);
  QVERIFY(!logHasInOrder({QStringLiteral("Update needed.")}));
  // The whole text of a long version never reaches the log.
  for (const QString &line : logLines()) QVERIFY(line.size() < 1000);
}

void TestUpgradeModel::download_slowButMoving_runsToItsEnd() {
  // 40 pieces, one every 50 ms: two seconds in all, five times the stall limit.
  const QByteArray archive = releaseArchive(m_scratch, "#!/bin/sh\necho new\n", 1, 3500);
  // More than 35 pieces, so the trickle lasts far past the 400 ms stall limit.
  QVERIFY(archive.size() > 35 * Route::kTricklePieceBytes);
  serveUpdate(archive);
  // Trickle replaces serveUpdate's installer route; the manifest still signs the same bytes.
  m_server->setRoute(installerPath(), Route{200, archive, Route::Trickle, {}});
  writeFakeInstaller("exit 0\n");
  // Each gap between pieces stays under this limit though the whole download exceeds it.
  m_model->setDownloadStallTimeoutMs(kShortTimeoutMs);

  RUN_UPDATE();

  QCOMPARE(m_model->upgradeState(), UpgradeModel::COMPLETED);
  // The whole archive arrived despite the slow delivery.
  QCOMPARE(readFile(m_scratch + QStringLiteral("/installed-archive")), archive);
}

void TestUpgradeModel::download_overTheCap_isRefused_data() {
  QTest::addColumn<int>("mode");
  QTest::addColumn<QString>("logLine");
  QTest::newRow("announced") << int(Route::Answer) << "Download refused: 5000 bytes announced, at most 1000 accepted";
  QTest::newRow("not announced") << int(Route::NoLength) << "Download refused: larger than 1000 bytes";
}

void TestUpgradeModel::download_overTheCap_isRefused() {
  QFETCH(int, mode);
  QFETCH(QString, logLine);
  // 5000 bytes against the 1000-byte cap set below.
  const QByteArray archive(5000, 'x');
  serveUpdate(archive);
  m_server->setRoute(installerPath(), Route{200, archive, Route::Mode(mode), {}});
  writeFakeInstaller("exit 0\n");
  m_model->setMaxInstallerBytes(1000);

  RUN_UPDATE();

  QCOMPARE(m_model->upgradeState(), UpgradeModel::ERROR);
  VERIFY_LOG_IN_ORDER(logLine, QStringLiteral("Upgrade failed"));
  // Nothing is left at the download path.
  QVERIFY(!QFile::exists(UpgradeModel::installerFilePath()));
  QVERIFY(!QFile::exists(m_scratch + QStringLiteral("/install-args")));
}

// ---- restart --------------------------------------------------------------------

void TestUpgradeModel::restart_runsTheScriptWithOwnPidAndProgram() {
  const QString recorded = m_scratch + QStringLiteral("/restart-args");
  // The fake restart script writes its arguments one per line and exits.
  QVERIFY(writeFile(m_scratch + QStringLiteral("/bin/restart.sh"),
                    "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + recorded.toUtf8() + "'\n", true));
  // The model looks for bin/restart.sh below the scratch directory.
  m_model->setScriptDirectory(m_scratch);

  m_model->restartSoftware();

  // This program, or the per-user launcher once an update has been installed.
  QStringList expected{QString::number(QCoreApplication::applicationPid()), m_model->restartProgram()};
  // The test program's arguments after its name are passed on to the restarted program.
  expected += QCoreApplication::arguments().mid(1);
  QCOMPARE(QString::fromUtf8(readFile(recorded)), expected.join(QLatin1Char('\n')) + QLatin1Char('\n'));
  // The log names the script that was run.
  VERIFY_LOG_IN_ORDER(QStringLiteral("Starting software restart"),
                      QStringLiteral("Restart command: ") + m_scratch + QStringLiteral("/bin/restart.sh"));
}

void TestUpgradeModel::restartScript_endsTheProcessAndStartsTheProgram() {
  const QString script = m_defaultScriptDirectory + QStringLiteral("/bin/restart.sh");
  QVERIFY(QFileInfo(script).isExecutable());
  QProcess running;
  // The process the script is told to end.
  running.start(QStringLiteral("sleep"), {QStringLiteral("60")});
  QVERIFY(running.waitForStarted(5000));
  // QSignalSpy needs the ExitStatus argument type registered.
  qRegisterMetaType<QProcess::ExitStatus>("QProcess::ExitStatus");
  QSignalSpy ended(&running, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
  const QString marker = m_scratch + QStringLiteral("/started");
  const QString program = m_scratch + QStringLiteral("/installed/veltro-orvik");
  // The fake program writes its working directory and arguments to the marker.
  QVERIFY(writeFile(program, "#!/bin/sh\nprintf '%s %s' \"$(pwd)\" \"$*\" > '" + marker.toUtf8() + "'\n", true));

  QProcess restart;
  // The pid to end, the program to start, and one argument passed on to it.
  restart.start(script, {QString::number(running.processId()), program, QStringLiteral("-f")});
  QVERIFY(restart.waitForStarted(5000));

  // The process may end before wait starts, leaving the spy already filled.
  QVERIFY(ended.wait(10000) || !ended.isEmpty());
  // QProcess reports CrashExit for a process ended by a signal.
  QCOMPARE(running.exitStatus(), QProcess::CrashExit);  // ended by its signal
  QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker) && !readFile(marker).isEmpty(), 10000);
  // Started in its own directory with the argument "-f".
  QCOMPARE(QString::fromUtf8(readFile(marker)), m_scratch + QStringLiteral("/installed -f"));
  QTRY_COMPARE_WITH_TIMEOUT(restart.state(), QProcess::NotRunning, 10000);
  QCOMPARE(restart.exitStatus(), QProcess::NormalExit);
  QCOMPARE(restart.exitCode(), 0);
}

void TestUpgradeModel::restartScript_refusesAnInvalidPid() {
  const QString script = m_defaultScriptDirectory + QStringLiteral("/bin/restart.sh");
  // A negative pid, pid 1, a pid with letters and an empty one.
  for (const QString &pid : {QStringLiteral("-1"), QStringLiteral("1"), QStringLiteral("12abc"), QString()}) {
    QProcess restart;
    restart.start(script, {pid, QStringLiteral("/bin/true")});
    QVERIFY(restart.waitForFinished(5000));
    // Each is rejected with exit code 1 and a message on standard error.
    QCOMPARE(restart.exitCode(), 1);
    QVERIFY(restart.readAllStandardError().contains("not a process id"));
  }
}

// ---- the state flow -------------------------------------------------------------

void TestUpgradeModel::startNextState_errorCode_endsInErrorWithUpgradeFailed() {
  // Emitted by the test directly, with no check or download behind it.
  emit m_model->startNextState(UpgradeModel::ERROR, UpgradeModel::FILE_INTEGRITY_ERROR);
  // Queued: nothing happens before the event loop runs.
  QCOMPARE(m_model->upgradeState(), UpgradeModel::IDLE);
  // QTRY_COMPARE's default timeout leaves ample time for one queued delivery.
  QTRY_COMPARE(m_model->upgradeState(), UpgradeModel::ERROR);
  VERIFY_LOG_IN_ORDER(QStringLiteral("Transitioning to next state: 7"), QStringLiteral("Upgrade failed"));
  // The flow stays in ERROR until it is reset.
  QCoreApplication::processEvents();
  QCOMPARE(m_model->upgradeState(), UpgradeModel::ERROR);
  // resetStatus is the way out of ERROR.
  m_model->resetStatus();
  QCOMPARE(m_model->upgradeState(), UpgradeModel::IDLE);
  QCOMPARE(m_model->versionStatus(), UpgradeModel::CHECKING_PASSED);
}

ORVIK_TEST_MAIN(TestUpgradeModel)
#include "tst_upgrademodel.moc"
