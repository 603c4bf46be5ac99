// The system panel with the real update model behind it and a small update
// server on 127.0.0.1: its status texts, the about box, the download page,
// and how it leads the user through an update and its end.

#include "app/DeclarativeWindow.h"
#include "common/SystemConfig.h"
#include "device/SerialPortModel.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/QmlPages.h"
#include "tests/support/SimulatorProcess.h"
#include "tests/support/TestSupport.h"
#include "update/UpdatePlatform.h"
#include "update/UpdateSignature.h"
#include "update/UpgradeModel.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThreadPool>
#include <functional>
#include <memory>

namespace {

// Drives the system panel through its update flow against the real update model and a throwaway
// local HTTP server. Each test loads a generated host window holding the panel, points the
// configuration at the fresh server and the model at a scratch application directory with a newly
// generated trusted key, then clicks through the panel and watches model states, popup visibility
// and item properties. The model is a process-wide instance shared by every test, so cleanup waits
// for background work to end and puts its directories, key and status back. The helpers find items
// and popups by objectName or visible text, and click them at their scene centre after a frame is
// rendered.
constexpr int kBarHeightPx = 30;
// Must match anchors.rightMargin in the generated host QML; the load test expects the panel's
// right edge at 1280 - 10 = 1270.
constexpr int kRightMarginPx = 10;
// An https URL, so it reaches the recorder registered for the https scheme in initTestCase rather
// than a real browser.
const char *const kDownloadPage = "https://downloads.example.test/veltro-orvik";

// Answers the manifest with a fixed version; the installer either never
// answers (the update stays in DOWNLOADING) or is missing (404).
class UpdateServer : public QObject {
public:
  // The advertised version; tests that set it to the build's own version expect no update, while
  // this default is expected to be offered as an update.
  QString version = QStringLiteral("1.0.8");
  // Read for each request, so a test can change it after listen() and before the download starts;
  // it defaults to false, giving a 404 for the installer.
  bool installerHangs = false;

  // Port 0 lets the system choose a free port, which root() reads back afterwards; returns false
  // if binding fails.
  bool listen() {
    connect(&m_server, &QTcpServer::newConnection, this, [this]() {
      while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Parenting each socket to the server object ties its lifetime to it, so sockets left open
        // by a hanging installer are destroyed when the test resets m_server.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { answer(socket); });
      }
    });
    // Binds only the loopback interface, so nothing outside this machine can reach the server.
    return m_server.listen(QHostAddress::LocalHost, 0);
  }
  // Only meaningful after a successful listen(); before that serverPort() is 0.
  QString root() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

private:
  // Answers on each readyRead and assumes the whole request line has arrived in one read.
  void answer(QTcpSocket *socket) {
    const QByteArray request = socket->readAll();
    // For a request line such as "GET /a/update.json HTTP/1.1", the text before the first CRLF
    // splits on spaces into three parts, and part 1 is "/a/update.json"; value() yields an empty
    // array if the line has no space.
    const QByteArray path = request.left(request.indexOf("\r\n")).split(' ').value(1);
    if (path.endsWith("/update.json")) {
      const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("version"), version}}).toJson();
      socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                    "\r\nConnection: close\r\n\r\n" + body);
      socket->disconnectFromHost();
    } else if (!installerHangs) {
      socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      socket->disconnectFromHost();
    }
  }

  QTcpServer m_server;
};

// The item's own rectangle in scene coordinates, which lets sizes and edges be compared across
// parents.
QRectF sceneRect(const QQuickItem *item) {
  return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// The first visual descendant (depth first) for which the predicate holds.
QQuickItem *findDescendant(QQuickItem *root, const std::function<bool(QQuickItem *)> &predicate) {
  // The root itself is never tested; only its descendants are, parents before their children.
  if (!root) return nullptr;
  for (QQuickItem *child : root->childItems()) {
    if (predicate(child)) return child;
    if (QQuickItem *found = findDescendant(child, predicate)) return found;
  }
  return nullptr;
}

// Hidden items are skipped, so a button whose text also appears on a hidden item is still found.
QQuickItem *findByText(QQuickItem *root, const QString &text) {
  return findDescendant(
      root, [&text](QQuickItem *item) { return item->isVisible() && item->property("text").toString() == text; });
}

QQuickItem *findByName(QQuickItem *root, const QString &name) {
  return findDescendant(root, [&name](QQuickItem *item) { return item->objectName() == name; });
}

// Receives what Qt.openUrlExternally hands to the desktop services.
class UrlRecorder : public QObject {
  Q_OBJECT
public:
  // Filled in the order the panel opens URLs; init clears it before each test.
  QList<QUrl> urls;
public slots:
  // Found by name through QDesktopServices::setUrlHandler, so the slot's name and QUrl signature
  // must stay as they are.
  void open(const QUrl &url) { urls.append(url); }
};

}  // namespace

class TestSystemManagerBox : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void init();
  void cleanup();

  void load_showsTheButtonsAtTheRightOfTheStrip();
  void check_noUpdate_showsLatestForThreeSecondsThenTheButton();
  void check_serverUnreachable_saysSoInsteadOfLatest();
  void about_showsTheBuildAndClosesByItsIcon();
  void about_showsTheConnectedAnalyserWhole_data();
  void about_showsTheConnectedAnalyserWhole();
  void downloadCenter_opensTheConfiguredPage();
  void update_confirmLater_resetsTheModel();
  void update_confirmNow_showsProgressThatHoldsAt95_thenCompletesAndRestarts();
  void update_failure_showsTheMessageAndResets();
  void progressTitle_followsTheState_data();
  void progressTitle_followsTheState();
  void updateDialogs_closeOnlyThroughTheirButtons_data();
  void updateDialogs_closeOnlyThroughTheirButtons();
  void update_programCannotReplaceItself_offersTheDownloadPage();

private:
  QQuickItem *item(const QString &name) const;
  QObject *popup(const QString &name) const;
  QQuickItem *popupContent(const QString &name) const;
  bool isOpen(const QString &popupName) const;
  void click(QQuickItem *target);
  void clickText(const QString &popupName, const QString &text);
  void checkForUpdate();
  QString statusText() const { return item(QStringLiteral("upgradeStatusLabel"))->property("text").toString(); }

  // The shared singleton taken once in initTestCase; it is not owned here and outlives every test.
  UpgradeModel *m_model = nullptr;
  // Created anew in init, so version and installerHangs start at their defaults in each test.
  std::unique_ptr<UpdateServer> m_server;
  // Reset first in cleanup so late model signals find no panel to update.
  std::unique_ptr<DeclarativeWindow> m_page;
  QString m_hostUrl;
  // Scratch folder under the test home, emptied and recreated in init.
  QString m_scratch;
  // Registered once as the https handler; it must outlive every test because the registration
  // holds its address.
  UrlRecorder m_urls;
};

// Runs once: writes the host QML, registers the URL recorder and takes the model instance.
void TestSystemManagerBox::initTestCase() {
  // The box as the menu strip holds it: at the right end, one strip high.
  const QString host = orvik::test::homePath() + QStringLiteral("/host/SystemManagerBoxHost.qml");
  // The host directory may not exist yet; mkpath creates any missing parents.
  QDir().mkpath(QFileInfo(host).absolutePath());
  QFile file(host);
  QVERIFY(file.open(QIODevice::WriteOnly));
  // The margin and height written here must stay equal to kRightMarginPx and kBarHeightPx, which
  // the layout test measures against.
  file.write(
      "import QtQuick 2.15\n"
      "import Corlakit.Common 1.0\n"
      "import Orvik.MainWin.Components 1.0\n"
      "Window {\n"
      "    objectName: \"host\"\n"
      "    width: _window.screenWidth\n"
      "    height: _window.screenHeight\n"
      "    color: \"#333333\"\n"
      "    SystemManagerBox {\n"
      "        objectName: \"systemManagerBox\"\n"
      "        anchors.right: parent.right\n"
      "        anchors.rightMargin: 10\n"
      "        y: 50\n"
      "        height: 30\n"
      "    }\n"
      "}\n");
  file.close();
  m_hostUrl = QUrl::fromLocalFile(host).toString();
  // Qt.openUrlExternally on an https URL now calls m_urls.open instead of launching a browser.
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_urls, "open");
  m_model = UpgradeModel::instance();
}

// Order matters: the server must be listening before its root URL goes into the configuration, and
// the scratch application directory must exist before the model is pointed at it.
void TestSystemManagerBox::init() {
  m_server = std::make_unique<UpdateServer>();
  // A failed bind ends the test here, before any URL with port 0 reaches the configuration.
  QVERIFY(m_server->listen());
  m_page.reset(orvik::test::loadQmlPage(m_hostUrl));
  QCOMPARE(m_page->getView()->status(), QQuickWidget::Ready);
  QJsonObject config = SystemConfig::instance()->readConfigInfo();
  // Every update request in this test now goes to the local server.
  config.insert(QStringLiteral("updateServerRoot"), m_server->root());
  config.insert(QStringLiteral("downloadPage"), QString::fromLatin1(kDownloadPage));
  QVERIFY(SystemConfig::instance()->writeConfigToFile(config));
  m_scratch = orvik::test::homePath() + QStringLiteral("/scratch");
  // Removes what an earlier test left behind, such as the restart marker, so file checks start
  // clean.
  QDir(m_scratch).removeRecursively();
  QVERIFY(QDir().mkpath(m_scratch));
  m_urls.urls.clear();
  // As if running from an unpacked release, in a build that trusts a key.
  QVERIFY(QDir().mkpath(m_scratch + QStringLiteral("/Veltro-Orvik")));
  // A writable directory of the test's own, so selfUpdatePossible below can hold; the last test
  // swaps in a system path to get the opposite.
  m_model->setApplicationDirectory(m_scratch + QStringLiteral("/Veltro-Orvik"));
  // A key pair made on the spot: the model trusts its public half, and the private half is
  // discarded at once.
  m_model->setTrustedPublicKey(UpdateSignature::publicKeyOfPrivateKey(UpdateSignature::generatePrivateKeyPem()));
  // Every update test relies on self update being allowed; if it is not, the model's refusal
  // reason becomes the failure message.
  QVERIFY2(m_model->selfUpdatePossible(), qPrintable(m_model->selfUpdateRefusal()));
}

void TestSystemManagerBox::cleanup() {
  // The page goes first, so that the end of anything still running meets no panel.
  m_page.reset();
  m_server.reset();
  // Waits up to 10 s for an interrupted download, such as one against a hanging installer, to
  // report that it has stopped.
  QTRY_VERIFY_WITH_TIMEOUT(!m_model->downloadState()->inProgress, 10000);
  // Waits for background workers of the global pool to finish before the model is reset under
  // them.
  QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 10000);
  // Delivers results that the finished workers queued, so they arrive before the reset below
  // rather than after it.
  QCoreApplication::processEvents();
  // Restores the settings that init and the tests changed on the shared model, using the
  // application's own directory and built-in key.
  m_model->setScriptDirectory(QCoreApplication::applicationDirPath());
  m_model->setApplicationDirectory(QCoreApplication::applicationDirPath());
  m_model->setTrustedPublicKey(UpdateSignature::builtInPublicKey());
  m_model->resetStatus();
  // Fails the test if the page logged QML warnings while it ran.
  ORVIK_VERIFY_NO_QML_WARNINGS();
}

// Logs a warning and returns null when the name is missing; callers either check the result or
// fail on it.
QQuickItem *TestSystemManagerBox::item(const QString &name) const {
  QQuickItem *found = orvik::test::findItem(m_page->getView(), name);
  if (!found) qWarning("no item named %s", qPrintable(name));
  return found;
}

QObject *TestSystemManagerBox::popup(const QString &name) const {
  // Popups are searched through the QObject tree of the root object rather than as visual children
  // of the panel.
  QObject *found = m_page->getView()->rootObject()->findChild<QObject *>(name);
  if (!found) qWarning("no popup named %s", qPrintable(name));
  return found;
}

QQuickItem *TestSystemManagerBox::popupContent(const QString &name) const {
  QObject *dialog = popup(name);
  // The popup's contentItem, which the text and name searches run over.
  return dialog ? dialog->property("contentItem").value<QQuickItem *>() : nullptr;
}

// Goes by "visible", which stays true while a popup fades out, so callers wait for it with QTRY.
bool TestSystemManagerBox::isOpen(const QString &popupName) const {
  QObject *dialog = popup(popupName);
  return dialog && dialog->property("visible").toBool();
}

void TestSystemManagerBox::click(QQuickItem *target) {
  // A failed check here ends this helper only; the test is still marked failed.
  QVERIFY(target);
  QVERIFY(target->isVisible());
  // Positioners lay out their children when a frame is prepared: a popup that
  // has just opened has its final geometry only after one has been drawn.
  orvik::test::renderView(m_page->getView());
  // Clicks the middle of the target, converted to scene coordinates, which are the view's
  // coordinates here.
  const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
  QTest::mouseClick(m_page->getView(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

void TestSystemManagerBox::clickText(const QString &popupName, const QString &text) {
  // Matches the button by its exact visible text inside that popup only, so the same text
  // elsewhere on the page is ignored.
  QQuickItem *button = findByText(popupContent(popupName), text);
  QVERIFY2(button, qPrintable(text));
  click(button);
}

// Presses "升级" and returns when the check is done (it runs inside the click).
void TestSystemManagerBox::checkForUpdate() {
  // The spy must exist before the click, because the check may finish inside the click and emit at
  // once.
  QSignalSpy need(m_model, &UpgradeModel::needToUpdate);
  click(item(QStringLiteral("upgradeButton")));
  // Exactly one emission is expected; waits the default QTRY timeout in case the reply comes
  // later.
  QTRY_COMPARE(need.count(), 1);
}

// Expected geometry: the panel is 8.5 × 30 = 255 px wide with its right edge at 1270, and each
// button is 3 × 30 = 90 px by 30.
void TestSystemManagerBox::load_showsTheButtonsAtTheRightOfTheStrip() {
  QQuickItem *box = item(QStringLiteral("systemManagerBox"));
  QVERIFY(box);
  QCOMPARE(box->implicitWidth(), 8.5 * kBarHeightPx);
  QCOMPARE(sceneRect(box).right(), 1280.0 - kRightMarginPx);

  const struct {
    const char *name;
    const char *text;
  } buttons[] = {{"upgradeButton", "升级"}, {"downloadCenterButton", "下载中心"}, {"aboutButton", "关于"}};
  // Starts below any real coordinate, so the first button passes and each following one must lie
  // further right.
  qreal left = -1;
  for (const auto &button : buttons) {
    QQuickItem *found = item(QString::fromLatin1(button.name));
    QVERIFY(found);
    QVERIFY(found->isVisible());
    QCOMPARE(found->property("text").toString(), QString::fromUtf8(button.text));
    QCOMPARE(sceneRect(found).size(), QSizeF(3 * kBarHeightPx, kBarHeightPx));
    QVERIFY(sceneRect(found).left() > left);
    left = sceneRect(found).left();
  }
  // Half a pixel of slack for fractional layout positions.
  QVERIFY(sceneRect(item(QStringLiteral("aboutButton"))).right() <= sceneRect(box).right() + 0.5);
  // At rest the button shows and the status label stays hidden.
  QVERIFY(!item(QStringLiteral("upgradeStatusLabel"))->isVisible());
  for (const char *dialog : {"updateConfirmDialog", "upgradeProgressDialog", "upgradeMessageDialog", "aboutDialog"})
    QVERIFY2(!isOpen(QString::fromLatin1(dialog)), dialog);
}

void TestSystemManagerBox::check_noUpdate_showsLatestForThreeSecondsThenTheButton() {
  // Matches the build's own version, so the check finds nothing newer.
  m_server->version = QStringLiteral("1.0.7");
  QQuickItem *button = item(QStringLiteral("upgradeButton"));
  QQuickItem *label = item(QStringLiteral("upgradeStatusLabel"));
  // What the panel shows at each state change during the check.
  QStringList shown;
  // Records what is visible each time the state becomes CHECKING: the label's text, or "(button)"
  // if the button still shows.
  const QMetaObject::Connection watch = connect(m_model, &UpgradeModel::upgradeStateChanged, this, [&]() {
    if (m_model->upgradeState() == UpgradeModel::CHECKING)
      shown << (label->isVisible() && !button->isVisible() ? statusText() : QStringLiteral("(button)"));
  });

  checkForUpdate();
  // The lambda holds references to locals of this function, so the connection is cut before they
  // go out of scope.
  disconnect(watch);
  QElapsedTimer elapsed;
  elapsed.start();

  QVERIFY(!shown.isEmpty());
  // Only the first entry is compared, since CHECKING may be entered more than once.
  QCOMPARE(shown.first(), QStringLiteral("正在检查更新..."));
  QCOMPARE(m_model->upgradeState(), UpgradeModel::CHECKED);
  QVERIFY(label->isVisible());
  QVERIFY(!button->isVisible());
  QCOMPARE(statusText(), QStringLiteral("当前版本是最新的"));
  QVERIFY(!isOpen(QStringLiteral("updateConfirmDialog")));
  QCOMPARE(m_page->getView()
               ->rootObject()
               ->findChild<QObject *>(QStringLiteral("latestTimer"))
               ->property("interval")
               .toInt(),
           3000);

  // Allows twice the 3000 ms interval before the button is required to return.
  QTRY_VERIFY_WITH_TIMEOUT(button->isVisible(), 6000);
  // Timing starts only once checkForUpdate has returned, after the timer may already have started,
  // so it can measure less than 3000 ms; 2800 leaves 200 ms of margin.
  QVERIFY2(elapsed.elapsed() >= 2800, qPrintable(QString::number(elapsed.elapsed())));
  QVERIFY(!label->isVisible());
  QCOMPARE(m_model->upgradeState(), UpgradeModel::IDLE);
}

// A check that cannot reach the server says so; it never claims the version is the latest.
void TestSystemManagerBox::check_serverUnreachable_saysSoInsteadOfLatest() {
  // Binds a free loopback port and closes it at the end of the block, so the configuration then
  // names a port that is very likely to refuse connections.
  quint16 port = 0;
  {
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    port = probe.serverPort();
  }
  QJsonObject config = SystemConfig::instance()->readConfigInfo();
  config.insert(QStringLiteral("updateServerRoot"), QStringLiteral("http://127.0.0.1:%1").arg(port));
  QVERIFY(SystemConfig::instance()->writeConfigToFile(config));
  checkForUpdate();
  // The failure is held apart from a result that found no newer version.
  QCOMPARE(m_model->versionStatus(), UpgradeModel::CHECKING_FAILED);
  QVERIFY(item(QStringLiteral("upgradeStatusLabel"))->isVisible());
  QCOMPARE(statusText(), QStringLiteral("无法检查更新，请检查网络连接"));
  QVERIFY(!isOpen(QStringLiteral("updateConfirmDialog")));
  // The button still returns after a failed check.
  QTRY_VERIFY_WITH_TIMEOUT(item(QStringLiteral("upgradeButton"))->isVisible(), 6000);
}

void TestSystemManagerBox::about_showsTheBuildAndClosesByItsIcon() {
  click(item(QStringLiteral("aboutButton")));
  QTRY_VERIFY(isOpen(QStringLiteral("aboutDialog")));
  QQuickItem *content = popupContent(QStringLiteral("aboutDialog"));
  // These expected values are built into the application under test.
  QCOMPARE(findByName(content, QStringLiteral("aboutDateText"))->property("text").toString(),
           QStringLiteral("日期: 2510281502"));
  QCOMPARE(findByName(content, QStringLiteral("aboutVersionText"))->property("text").toString(),
           QStringLiteral("版本: 1.0.7"));
  QCOMPARE(findByName(content, QStringLiteral("aboutCommitText"))->property("text").toString(),
           QStringLiteral("提交: 6685a19"));
  // The box is a quarter of the window wide.
  QCOMPARE(findByName(content, QStringLiteral("aboutDateText"))->parentItem()->parentItem()->width(), 1280 * 0.25);

  // The close control is found by its image source, since it has no text.
  QQuickItem *closeIcon = findDescendant(content, [](QQuickItem *candidate) {
    return candidate->isVisible() &&
           candidate->property("source").toUrl() == QUrl(QStringLiteral("qrc:/res/close.png"));
  });
  click(closeIcon);
  QTRY_VERIFY(!isOpen(QStringLiteral("aboutDialog")));
}

// The analyser connected: its model and its whole firmware text, each on a
// line of its own, nothing cut or covered, in the smallest window too.
void TestSystemManagerBox::about_showsTheConnectedAnalyserWhole_data() {
  // Each row starts a simulator of that model and expects the device name in the next column.
  QTest::addColumn<QString>("model");
  QTest::addColumn<QString>("name");
  QTest::newRow("tinySA Ultra") << "ultra" << "tinySA Ultra";
  QTest::newRow("tinySA") << "basic" << "tinySA";
}

void TestSystemManagerBox::about_showsTheConnectedAnalyserWhole() {
  QFETCH(QString, model);
  QFETCH(QString, name);
  orvik::test::SimulatorProcess sim;
  // A per-model simulator name, so the two rows do not share a link.
  QVERIFY(sim.start({QStringLiteral("--model"), model, QStringLiteral("--name"), QStringLiteral("about-") + model}));
  SerialPortModel *port = SerialPortModel::instance();
  // The simulator's port may appear in the list with a delay, so its index is polled for up to 5
  // s.
  QTRY_VERIFY_WITH_TIMEOUT(orvik::test::indexOfPort(port->portList(), sim.link()) >= 0, 5000);
  port->setCurrentIndex(orvik::test::indexOfPort(port->portList(), sim.link()));
  port->openSerialPort();
  QTRY_COMPARE_WITH_TIMEOUT(port->connectState(), SerialPortModel::CONNECTED, 3000);

  click(item(QStringLiteral("aboutButton")));
  QTRY_VERIFY(isOpen(QStringLiteral("aboutDialog")));
  QQuickItem *content = popupContent(QStringLiteral("aboutDialog"));
  // Measuring while the dialog is still fading in would judge a half-drawn layout.
  QTRY_COMPARE(popup(QStringLiteral("aboutDialog"))->property("opacity").toReal(), 1.0);  // faded in
  QCOMPARE(findByName(content, QStringLiteral("aboutAnalyserText"))->property("text").toString(),
           QStringLiteral("设备: ") + name);
  // The firmware text comes from the device, so its prefix is checked against the simulated model
  // before it is compared with the label.
  QVERIFY(port->firmwareVersion().startsWith(model == QLatin1String("ultra") ? "tinySA4_v" : "tinySA_v"));
  QCOMPARE(findByName(content, QStringLiteral("aboutFirmwareText"))->property("text").toString(),
           QStringLiteral("固件: ") + port->firmwareVersion());
  const QRectF window(QPointF(0, 0), m_page->getView()->size());
  // Checks that the dialog content is neither cut off, covered nor outside the window.
  const QStringList faults = orvik::test::layoutFaults(content, {}, window);
  QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

  // Closed directly, since this test is about content; the close icon has its own test.
  QMetaObject::invokeMethod(popup(QStringLiteral("aboutDialog")), "close");
  QTRY_VERIFY(!isOpen(QStringLiteral("aboutDialog")));
  // Disconnects so the next row or test starts without a device.
  port->closeSerialPort();
  QTRY_COMPARE_WITH_TIMEOUT(port->connectState(), SerialPortModel::DISCONNECTED, 3000);
}

void TestSystemManagerBox::downloadCenter_opensTheConfiguredPage() {
  click(item(QStringLiteral("downloadCenterButton")));
  // Exactly one URL, so the page is opened once per press.
  QTRY_COMPARE(m_urls.urls.size(), 1);
  QCOMPARE(m_urls.urls.first(), QUrl(QString::fromLatin1(kDownloadPage)));
}

void TestSystemManagerBox::update_confirmLater_resetsTheModel() {
  // The server's default version is newer, so the confirmation dialog opens.
  checkForUpdate();
  QTRY_VERIFY(isOpen(QStringLiteral("updateConfirmDialog")));
  QCOMPARE(statusText(), QStringLiteral("有新版本可用"));
  QVERIFY(findByText(popupContent(QStringLiteral("updateConfirmDialog")), QStringLiteral("有新版本可升级 !")));
  // Only its answers close it.
  QTest::keyClick(m_page->getView(), Qt::Key_Escape);
  // Lets the key event take effect before checking that the dialog stayed open.
  QCoreApplication::processEvents();
  QVERIFY(isOpen(QStringLiteral("updateConfirmDialog")));

  clickText(QStringLiteral("updateConfirmDialog"), QStringLiteral("稍后升级"));

  QTRY_VERIFY(!isOpen(QStringLiteral("updateConfirmDialog")));
  // Choosing to update later puts the flow back at rest but keeps the result of the check.
  QCOMPARE(m_model->upgradeState(), UpgradeModel::IDLE);
  QCOMPARE(m_model->versionStatus(), UpgradeModel::CHECKING_PASSED);
  QVERIFY(item(QStringLiteral("upgradeButton"))->isVisible());
  QVERIFY(!isOpen(QStringLiteral("upgradeProgressDialog")));
}

void TestSystemManagerBox::update_confirmNow_showsProgressThatHoldsAt95_thenCompletesAndRestarts() {
  // The download then stays in DOWNLOADING, and completion is signalled by the test itself below.
  m_server->installerHangs = true;
  QQuickItem *box = item(QStringLiteral("systemManagerBox"));
  QObject *progressTimer = m_page->getView()->rootObject()->findChild<QObject *>(QStringLiteral("progressTimer"));
  // The default step, read before progressStepMs is shortened.
  QCOMPARE(progressTimer->property("interval").toInt(), 800);
  // Faster steps, so that the hold at 95 is reached within the test.
  box->setProperty("progressStepMs", 5);
  const QString restarted = m_scratch + QStringLiteral("/restarted");
  {
    QDir().mkpath(m_scratch + QStringLiteral("/bin"));
    QFile script(m_scratch + QStringLiteral("/bin/restart.sh"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The script writes its first argument into the marker file; the test later expects that
    // argument to be this process's ID.
    script.write("#!/bin/sh\necho \"$1\" > '" + restarted.toUtf8() + "'\n");
    script.close();
    // Without the owner's execute bit the script cannot be run.
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
  }
  // The model looks here for the script, which sits at bin/restart.sh inside it.
  m_model->setScriptDirectory(m_scratch);
  checkForUpdate();
  QTRY_VERIFY(isOpen(QStringLiteral("updateConfirmDialog")));

  clickText(QStringLiteral("updateConfirmDialog"), QStringLiteral("立即升级"));

  QTRY_VERIFY(isOpen(QStringLiteral("upgradeProgressDialog")));
  QVERIFY(!isOpen(QStringLiteral("updateConfirmDialog")));
  QCOMPARE(m_model->upgradeState(), UpgradeModel::DOWNLOADING);
  QQuickItem *progressContent = popupContent(QStringLiteral("upgradeProgressDialog"));
  QCOMPARE(findByName(progressContent, QStringLiteral("upgradeProgressTitle"))->property("text").toString(),
           QStringLiteral("正在下载软件......"));
  QQuickItem *progressBar = findByName(progressContent, QStringLiteral("upgradeProgressBar"));
  QVERIFY(progressBar);
  QVERIFY(progressBar->property("successFlag").toBool());
  // The progress colour while the flow is going well.
  QCOMPARE(box->property("progressColor").value<QColor>(), QColor(QStringLiteral("#46fa32")));

  // Time-based progress: it climbs to 95 and holds there while the state lasts.
  QTRY_COMPARE_WITH_TIMEOUT(progressBar->property("progress").toReal(), 95.0, 10000);
  // Connects to the timer's triggered signal by its string name.
  QSignalSpy ticks(progressTimer, SIGNAL(triggered()));
  // At least ten more timer ticks with the value still at 95 show that it holds rather than simply
  // having stopped.
  QTRY_VERIFY(ticks.count() >= 10);
  QCOMPARE(progressBar->property("progress").toReal(), 95.0);
  QCOMPARE(m_model->upgradeState(), UpgradeModel::DOWNLOADING);

  // The installation ends well: 100 at once, and two seconds later the restart prompt.
  QObject *promptTimer = m_page->getView()->rootObject()->findChild<QObject *>(QStringLiteral("restartPromptTimer"));
  QCOMPARE(promptTimer->property("interval").toInt(), 2000);
  // Emitted directly in place of a finished installation, since the server never delivers the
  // installer.
  emit m_model->startNextState(UpgradeModel::COMPLETED, UpgradeModel::NO_ERROR);
  QTRY_COMPARE(m_model->upgradeState(), UpgradeModel::COMPLETED);
  QElapsedTimer elapsed;
  elapsed.start();
  QCOMPARE(progressBar->property("progress").toReal(), 100.0);
  QVERIFY(progressBar->property("successFlag").toBool());
  QCOMPARE(findByName(progressContent, QStringLiteral("upgradeProgressTitle"))->property("text").toString(),
           QStringLiteral("软件升级完成!"));
  QVERIFY(isOpen(QStringLiteral("upgradeProgressDialog")));
  QTRY_VERIFY_WITH_TIMEOUT(isOpen(QStringLiteral("upgradeMessageDialog")), 5000);
  // Expects the prompt about 2000 ms after completion; timing starts only after the state change
  // is seen, so 1900 leaves 100 ms of margin.
  QVERIFY2(elapsed.elapsed() >= 1900, qPrintable(QString::number(elapsed.elapsed())));
  QTRY_VERIFY(!isOpen(QStringLiteral("upgradeProgressDialog")));
  QCOMPARE(findByName(popupContent(QStringLiteral("upgradeMessageDialog")), QStringLiteral("upgradeMessageText"))
               ->property("text")
               .toString(),
           QStringLiteral("点击确认后将开始重启软件 !"));

  clickText(QStringLiteral("upgradeMessageDialog"), QStringLiteral("确认"));

  // The marker's appearance shows that confirming the prompt ran the script.
  QTRY_VERIFY(QFile::exists(restarted));
  QFile marker(restarted);
  QVERIFY(marker.open(QIODevice::ReadOnly));
  QCOMPARE(marker.readAll().trimmed(), QByteArray::number(QCoreApplication::applicationPid()));
  QTRY_VERIFY(!isOpen(QStringLiteral("upgradeMessageDialog")));
}

void TestSystemManagerBox::update_failure_showsTheMessageAndResets() {
  // The installer is missing on the server: the download fails.
  checkForUpdate();
  QTRY_VERIFY(isOpen(QStringLiteral("updateConfirmDialog")));

  clickText(QStringLiteral("updateConfirmDialog"), QStringLiteral("立即升级"));

  // Download failure is given up to 10 s to reach ERROR.
  QTRY_COMPARE_WITH_TIMEOUT(m_model->upgradeState(), UpgradeModel::ERROR, 10000);
  QTRY_VERIFY(isOpen(QStringLiteral("upgradeMessageDialog")));
  QTRY_VERIFY(!isOpen(QStringLiteral("upgradeProgressDialog")));
  QQuickItem *box = item(QStringLiteral("systemManagerBox"));
  // A failure fills the bar to 100 with the success flag false and the colour red.
  QCOMPARE(box->property("progress").toReal(), 100.0);
  QCOMPARE(box->property("progressSuccess").toBool(), false);
  QCOMPARE(box->property("progressColor").value<QColor>(), QColor(QStringLiteral("#ff0000")));
  QCOMPARE(findByName(popupContent(QStringLiteral("upgradeMessageDialog")), QStringLiteral("upgradeMessageText"))
               ->property("text")
               .toString(),
           QStringLiteral("软件升级失败，请重新点击升级功能 !"));
  // The message waits for its confirmation.
  QTest::keyClick(m_page->getView(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  QVERIFY(isOpen(QStringLiteral("upgradeMessageDialog")));

  clickText(QStringLiteral("upgradeMessageDialog"), QStringLiteral("确认"));

  // Confirming the failure message sets the flow back to IDLE, so the button shows again.
  QTRY_COMPARE(m_model->upgradeState(), UpgradeModel::IDLE);
  QTRY_VERIFY(!isOpen(QStringLiteral("upgradeMessageDialog")));
  QVERIFY(item(QStringLiteral("upgradeButton"))->isVisible());
}

void TestSystemManagerBox::progressTitle_followsTheState_data() {
  QTest::addColumn<int>("state");
  QTest::addColumn<QString>("title");
  QTest::newRow("DOWNLOADING") << int(UpgradeModel::DOWNLOADING) << "正在下载软件......";
  QTest::newRow("MD5_VERIFYING") << int(UpgradeModel::MD5_VERIFYING) << "正在校验软件......";
  QTest::newRow("INSTALLING") << int(UpgradeModel::INSTALLING) << "正在安装软件......";
  QTest::newRow("COMPLETED") << int(UpgradeModel::COMPLETED) << "软件升级完成!";
  QTest::newRow("ERROR") << int(UpgradeModel::ERROR) << "软件升级失败!";
  // A state outside the update steps gives an empty title.
  QTest::newRow("CHECKED") << int(UpgradeModel::CHECKED) << "";
}

void TestSystemManagerBox::progressTitle_followsTheState() {
  QFETCH(int, state);
  QFETCH(QString, title);
  QQuickItem *box = item(QStringLiteral("systemManagerBox"));
  // A non-zero starting value, so a reset to 0 can be seen.
  box->setProperty("progress", 40);
  // With the flow at rest no step is registered for these states, so only the state changes.
  emit m_model->startNextState(UpgradeModel::UpgradeState(state), UpgradeModel::NO_ERROR);
  // Compares as an int because the state column holds ints.
  QTRY_COMPARE(int(m_model->upgradeState()), state);
  // The title is read without opening the dialog; its content exists while it is hidden.
  QCOMPARE(findByName(popupContent(QStringLiteral("upgradeProgressDialog")), QStringLiteral("upgradeProgressTitle"))
               ->property("text")
               .toString(),
           title);
  // Entering a working state starts the progress again from zero.
  const bool working =
      state == UpgradeModel::DOWNLOADING || state == UpgradeModel::MD5_VERIFYING || state == UpgradeModel::INSTALLING;
  // Finished, failed and resting states keep the value as it was.
  if (working) QCOMPARE(box->property("progress").toReal(), 0.0);
}

void TestSystemManagerBox::updateDialogs_closeOnlyThroughTheirButtons_data() {
  QTest::addColumn<QString>("dialog");
  QTest::newRow("confirmation") << "updateConfirmDialog";
  QTest::newRow("progress") << "upgradeProgressDialog";
  QTest::newRow("restart prompt") << "upgradeMessageDialog";
}

void TestSystemManagerBox::updateDialogs_closeOnlyThroughTheirButtons() {
  QFETCH(QString, dialog);
  // Keeps the flow in DOWNLOADING so the progress dialog stays up while it is tested.
  m_server->installerHangs = true;
  checkForUpdate();
  QTRY_VERIFY(isOpen(QStringLiteral("updateConfirmDialog")));
  // The progress and restart-prompt rows need the update started first.
  if (dialog != QLatin1String("updateConfirmDialog")) {
    clickText(QStringLiteral("updateConfirmDialog"), QStringLiteral("立即升级"));
    QTRY_VERIFY(isOpen(QStringLiteral("upgradeProgressDialog")));
  }
  if (dialog == QLatin1String("upgradeMessageDialog")) {
    // A finished update: the restart prompt must survive a stray click.
    item(QStringLiteral("systemManagerBox"))->setProperty("restartPromptDelayMs", 10);
    emit m_model->startNextState(UpgradeModel::COMPLETED, UpgradeModel::NO_ERROR);
    QTRY_VERIFY(isOpen(QStringLiteral("upgradeMessageDialog")));
    QTRY_VERIFY(!isOpen(QStringLiteral("upgradeProgressDialog")));
  }
  // Only the progress row ends with its dialog still open; cleanup then waits for the hanging
  // download to stop.
  QVERIFY(isOpen(dialog));
  orvik::test::renderView(m_page->getView());

  // A press beside the dialog's box, in the window's top-left corner and at its bottom-right.
  const QSize size = m_page->getView()->size();
  // "opened" turns false as soon as the dialog starts to close (its fade-out included).
  const auto opened = [&]() { return popup(dialog)->property("opened").toBool(); };
  QTRY_VERIFY(opened());  // after its fade-in
  // Points 5 px inside opposite corners of the window, both outside the dialog box.
  for (const QPoint &beside : {QPoint(5, 5), QPoint(size.width() - 5, size.height() - 5)}) {
    QTest::mouseClick(m_page->getView(), Qt::LeftButton, Qt::NoModifier, beside);
    QCoreApplication::processEvents();
    QVERIFY2(opened(), "a click beside the dialog closed it");
  }
  QTest::keyClick(m_page->getView(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  QVERIFY2(opened(), "Escape closed the dialog");

  // Its own button still closes it.
  if (dialog == QLatin1String("updateConfirmDialog")) {
    clickText(dialog, QStringLiteral("稍后升级"));
    QTRY_VERIFY(!isOpen(dialog));
  } else if (dialog == QLatin1String("upgradeMessageDialog")) {
    // m_scratch has no bin/restart.sh in this test, so confirming runs nothing.
    m_model->setScriptDirectory(m_scratch);  // no restart script there: nothing is restarted
    clickText(dialog, QStringLiteral("确认"));
    QTRY_VERIFY(!isOpen(dialog));
  }
}

void TestSystemManagerBox::update_programCannotReplaceItself_offersTheDownloadPage() {
  // A system path in place of the writable scratch directory, so the model does not allow self
  // update.
  m_model->setApplicationDirectory(QStringLiteral("/usr/lib/veltro-orvik"));
  checkForUpdate();
  QTRY_VERIFY(isOpen(QStringLiteral("updateConfirmDialog")));
  QQuickItem *content = popupContent(QStringLiteral("updateConfirmDialog"));
  QVERIFY(findByText(content, QStringLiteral("当前安装方式不能自动升级，请从下载中心获取新版本")));
  // The dialog offers no update button when self update is not allowed.
  QVERIFY(!findByText(content, QStringLiteral("立即升级")));

  clickText(QStringLiteral("updateConfirmDialog"), QStringLiteral("下载中心"));

  QTRY_VERIFY(!isOpen(QStringLiteral("updateConfirmDialog")));
  // Exactly the configured page, opened once.
  QCOMPARE(m_urls.urls, QList<QUrl>{QUrl(QString::fromLatin1(kDownloadPage))});
  // Choosing the download page leaves the model at rest with no update started.
  QCOMPARE(m_model->upgradeState(), UpgradeModel::IDLE);
  QVERIFY(!isOpen(QStringLiteral("upgradeProgressDialog")));
  QVERIFY(item(QStringLiteral("upgradeButton"))->isVisible());
}

ORVIK_TEST_MAIN(TestSystemManagerBox)
#include "tst_systemmanagerbox.moc"
