// The device and scan panels of the main page, driven by clicks, with the real
// models behind them and the analyser simulator on a pseudo-terminal.

#include "app/DeclarativeWindow.h"
#include "common/SystemConfig.h"
#include "device/FrameSeqModel.h"
#include "device/SerialPortModel.h"
#include "scan/FreqScanSetModel.h"
#include "tests/support/QmlPages.h"
#include "tests/support/SimulatorProcess.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <memory>

namespace {

using orvik::test::findVisual;

// The simulator every test of this file talks to.
// A tinySA Ultra: the device box must name it, not show its first entry.
const QStringList kSimulatorArgs = {"--model", "ultra", "--seed", "3", "--sweep-ms", "150", "--name", "panel-sim"};

// Gives the port's position in the model's current list, or a negative value when it is not
// listed, which is what the callers' checks against zero expect.
int indexOfPort(const QString &portName) {
  return orvik::test::indexOfPort(SerialPortModel::instance()->portList(), portName);
}

// The main page these tests load; the image paths below are compared with the lamp and
// continuous-scan icon sources on that page.
const char *const kMainWinUrl = "qrc:/Orvik/MainWin/MainWin.qml";
const QString kLampOn = QStringLiteral("qrc:/res/connected_icon.png");
const QString kLampOff = QStringLiteral("qrc:/res/disconnect_icon.png");
const QString kContinuousPressedIcon = QStringLiteral("qrc:/res/continue_scan_btn_icon_pressed_1.png");
const QString kContinuousNormalIcon = QStringLiteral("qrc:/res/continue_scan_btn_icon_normal_1.png");




// Looks only at the direct children of root and returns the first QQuickAbstractButton among them,
// or nullptr when there is none.
QQuickItem *firstButton(QQuickItem *root) {
  for (QQuickItem *child : root->childItems()) {
    if (child->inherits("QQuickAbstractButton")) return child;
  }
  return nullptr;
}

}  // namespace

// Drives one main page and one simulator across all slots, which QtTest runs in declaration order
// and which depend on each other. The first slot needs no port chosen, the port slot selects the
// simulator, the connect slot connects to it, the scan slots need that connection, and the last
// slot disconnects.
class TestControlPanels : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanup();
  void cleanupTestCase();

  void connectButton_withoutPort_doesNothingAndScanPanelStaysDisabled();
  void deviceCombox_secondEntry_snapsBackAndOpensNotice();
  void portCombox_listsSimulatorAlias_andClickSelectsIt();
  void connectButton_connectsOnce_blocksSelection_andLampBlinks();
  void scanButtons_sendRequest_andShowPressedByStatus_data();
  void scanButtons_sendRequest_andShowPressedByStatus();
  void scanButtons_duringOneClickScan_ignoreClicksAndContinuousFlashes();
  void connectButton_whenConnected_disconnects_andLampGoesDarkAfterDelay();

private:
  QQuickItem *item(const QString &objectName) const;
  QObject *popupOf(const QString &comboName) const;
  void click(QQuickItem *target) const;
  void clickComboEntry(const QString &comboName, int index) const;
  QString statusText() const { return item("connectStatusText")->property("text").toString(); }
  QString lampSource() const { return item("connectLamp")->property("source").toUrl().toString(); }
  // A MouseArea's own "enabled" decides whether it takes the mouse.
  bool blocking(const QString &area) const { return item(area)->property("enabled").toBool(); }
  bool shownPressed(const QString &button) const { return item(button)->property("pressed").toBool(); }

  orvik::test::SimulatorProcess m_sim;
  SerialPortModel *m_model = nullptr;
  FreqScanSetModel *m_scanSettings = nullptr;
  // Owned here; cleanupTestCase destroys it before stopping the simulator.
  std::unique_ptr<DeclarativeWindow> m_page;
};

void TestControlPanels::initTestCase() {
  // The models read the configuration when they are created.
  SystemConfig::instance()->init();
  // The simulator is started before the models are created, and the port list is then polled for
  // up to five seconds until the simulator's link appears in it.
  QVERIFY(m_sim.start(kSimulatorArgs));
  m_model = SerialPortModel::instance();
  m_scanSettings = FreqScanSetModel::instance();
  FrameSeqModel::instance();
  QTRY_VERIFY_WITH_TIMEOUT(indexOfPort(m_sim.link()) >= 0, 5000);

  // Registers the native types and publishes every model, as the application does.
  m_page.reset(orvik::test::loadQmlPage(QString::fromLatin1(kMainWinUrl)));
  // A page that failed to load would make every item lookup abort, so the load status is checked
  // once here.
  QCOMPARE(m_page->getView()->status(), QQuickWidget::Ready);
}

void TestControlPanels::cleanup() {
  // Runs after every test function, so a QML warning fails the test that caused it.
  ORVIK_VERIFY_NO_QML_WARNINGS();
}

void TestControlPanels::cleanupTestCase() {
  // Scanning is stopped and the port closed before the page is destroyed, and the simulator is
  // stopped last.
  emit m_scanSettings->stopScan();
  m_model->closeSerialPort();
  m_page.reset();
  m_sim.stop();
}

QQuickItem *TestControlPanels::item(const QString &objectName) const {
  QQuickItem *found = orvik::test::findItem(m_page->getView(), objectName);
  // A missing name ends the whole run with qFatal instead of returning null, so callers never
  // check the result.
  if (!found) qFatal("no item named %s", qPrintable(objectName));
  return found;
}

QObject *TestControlPanels::popupOf(const QString &comboName) const {
  return item(comboName)->property("popup").value<QObject *>();
}

// Clicks the item's centre in scene coordinates: an item of 100 x 40 at scene position (10, 20) is
// clicked at (60, 40).
void TestControlPanels::click(QQuickItem *target) const {
  const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
  QTest::mouseClick(m_page->getView(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

// Clicks an entry of an open combo box list.
void TestControlPanels::clickComboEntry(const QString &comboName, int index) const {
  auto *list = popupOf(comboName)->property("contentItem").value<QQuickItem *>();
  QVERIFY(list);
  // The list lays out its entries on the next frames after opening.
  const auto entryAt = [list, index]() {
    QQuickItem *entry = nullptr;
    // itemAtIndex is called through the meta-object on the popup's content item; it yields null
    // for an entry that has not been created yet.
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, index));
    return entry;
  };
  // Retried until the entry exists and is visible; the click looks the entry up again rather than
  // keeping an earlier pointer.
  QTRY_VERIFY2(entryAt() && entryAt()->isVisible(),
               qPrintable(QStringLiteral("no entry %1 in %2").arg(index).arg(comboName)));
  click(entryAt());
}

void TestControlPanels::connectButton_withoutPort_doesNothingAndScanPanelStaysDisabled() {
  // A fresh installation remembers no port, and none is chosen yet.
  QCOMPARE(m_model->currentPortName(), QString());
  QCOMPARE(item("portCombox")->property("displayText").toString(), QString());
  QCOMPARE(statusText(), QStringLiteral("未连接"));
  QCOMPARE(lampSource(), kLampOff);

  // The click must cause no status change at all, not just leave the state unchanged.
  QSignalSpy status(m_model, &SerialPortModel::statusChanged);
  click(item("connectButton"));
  QCOMPARE(m_model->connectState(), SerialPortModel::DISCONNECTED);
  QCOMPARE(status.count(), 0);

  QVERIFY(!item("scanControlBox")->isEnabled());
  QSignalSpy single(m_scanSettings, &FreqScanSetModel::singleScan);
  // The scan box is disabled while disconnected, so this click must neither emit singleScan nor
  // change the button's icon.
  click(item("singleScanButton"));
  QCOMPARE(single.count(), 0);
  QCOMPARE(item("singleScanButton")->findChild<QQuickItem *>("icon")->property("source").toUrl().toString(),
           QStringLiteral("qrc:/res/single_scan_btn_icon_normal_1.png"));
}

void TestControlPanels::deviceCombox_secondEntry_snapsBackAndOpensNotice() {
  QObject *dialog = item("deviceSelection")->findChild<QObject *>("deviceNoticeDialog");
  QVERIFY(dialog);
  QCOMPARE(item("deviceCombox")->property("displayText").toString(), QStringLiteral("tinySA"));

  // The combo box opens through its separate select button. Choosing entry 1 then snaps the box
  // back to index 0 and opens the notice dialog instead.
  click(item("deviceSelectButton"));
  QTRY_VERIFY(popupOf("deviceCombox")->property("visible").toBool());
  clickComboEntry("deviceCombox", 1);
  QTRY_VERIFY(dialog->property("visible").toBool());
  QCOMPARE(item("deviceCombox")->property("currentIndex").toInt(), 0);
  QCOMPARE(item("deviceCombox")->property("displayText").toString(), QStringLiteral("tinySA"));

  auto *content = dialog->property("contentItem").value<QQuickItem *>();
  QQuickItem *text = findVisual(content, "deviceNoticeText");
  QVERIFY(text && text->isVisible());
  QCOMPARE(text->property("text").toString(), QStringLiteral("该功能权限不对外开放，敬请期待 !"));
  // The dialog's close button is found as the first button directly under its OK area.
  QQuickItem *closeButton = firstButton(findVisual(content, "deviceNoticeOkArea"));
  QVERIFY(closeButton);
  QCOMPARE(closeButton->property("text").toString(), QStringLiteral("关闭"));
  click(closeButton);
  QTRY_VERIFY(!dialog->property("visible").toBool());
}

void TestControlPanels::portCombox_listsSimulatorAlias_andClickSelectsIt() {
  const int index = indexOfPort(m_sim.link());
  QVERIFY(index >= 0);
  const QString alias = m_model->portList().at(index).toMap().value("aliasName").toString();
  QVERIFY(!alias.isEmpty());

  click(item("portSelectButton"));
  QTRY_VERIFY(popupOf("portCombox")->property("visible").toBool());
  QString shown;
  // textAt is asked for the same index as in the model's port list, so the combo box must show the
  // alias for that port.
  QMetaObject::invokeMethod(item("portCombox"), "textAt", Q_RETURN_ARG(QString, shown), Q_ARG(int, index));
  QCOMPARE(shown, alias);

  QSignalSpy indexChanged(m_model, &SerialPortModel::currentIndexChanged);
  clickComboEntry("portCombox", index);
  // Exactly one index change reaches the model, and the popup closes after the choice.
  QCOMPARE(indexChanged.count(), 1);
  QCOMPARE(m_model->currentIndex(), index);
  QCOMPARE(m_model->currentPortName(), m_sim.link());
  QCOMPARE(item("portCombox")->property("displayText").toString(), alias);
  QTRY_VERIFY(!popupOf("portCombox")->property("visible").toBool());
}

void TestControlPanels::connectButton_connectsOnce_blocksSelection_andLampBlinks() {
  QVERIFY(!m_model->currentPortName().isEmpty());
  click(item("connectButton"));
  // The state changes to CONNECTING synchronously on the click, before the handshake is answered.
  QCOMPARE(m_model->connectState(), SerialPortModel::CONNECTING);
  QCOMPARE(statusText(), QStringLiteral("连接中..."));
  QVERIFY(!item("deviceSelectButton")->isEnabled());
  QVERIFY(!item("portSelectButton")->isEnabled());
  // Only a connection blocks the lists, the handshake does not.
  QVERIFY(!blocking("portComboxBlocker"));
  // During the handshake, the scan box follows the model's connected flag, whichever value it has
  // at this moment.
  QCOMPARE(item("scanControlBox")->isEnabled(), m_model->connected());

  // A second press within the handshake second is ignored.
  click(item("connectButton"));
  QCOMPARE(m_model->connectState(), SerialPortModel::CONNECTING);

  // The handshake must finish within three seconds.
  QTRY_COMPARE_WITH_TIMEOUT(m_model->connectState(), SerialPortModel::CONNECTED, 3000);
  QCOMPARE(statusText(), QStringLiteral("已连接"));
  // The device box names the model that answered the handshake.
  QCOMPARE(m_model->analyserModelName(), QStringLiteral("tinySA Ultra"));
  QCOMPARE(item("deviceCombox")->property("displayText").toString(), QStringLiteral("tinySA Ultra"));
  QVERIFY(item("scanControlBox")->isEnabled());
  QVERIFY(!item("deviceSelectButton")->isEnabled());
  QVERIFY(!item("portSelectButton")->isEnabled());
  QVERIFY(blocking("deviceComboxBlocker"));
  QVERIFY(blocking("portComboxBlocker"));

  // A click on the port list during the connection does not open it.
  click(item("portCombox"));
  QVERIFY(!popupOf("portCombox")->property("visible").toBool());

  // Three waits, for on, off and on, show that the lamp alternates while connected rather than
  // switching on once; each wait gets up to 2.5 seconds.
  QTRY_COMPARE_WITH_TIMEOUT(lampSource(), kLampOn, 2500);
  QTRY_COMPARE_WITH_TIMEOUT(lampSource(), kLampOff, 2500);
  QTRY_COMPARE_WITH_TIMEOUT(lampSource(), kLampOn, 2500);
  QCOMPARE(m_model->connectState(), SerialPortModel::CONNECTED);
}

// Each row names the button to click and the scan status expected after the click. Only the stop
// row starts from a running continuous scan, so that stop has something to end.
void TestControlPanels::scanButtons_sendRequest_andShowPressedByStatus_data() {
  QTest::addColumn<bool>("sweepingBefore");
  QTest::addColumn<QString>("button");
  QTest::addColumn<QString>("statusAfter");
  QTest::newRow("single") << false << "singleScanButton"
                          << "single";
  QTest::newRow("continuous") << false << "continuousScanButton"
                              << "continuous";
  QTest::newRow("stop while sweeping") << true << "stopScanButton"
                                       << "stop";
}

void TestControlPanels::scanButtons_sendRequest_andShowPressedByStatus() {
  QFETCH(bool, sweepingBefore);
  QFETCH(QString, button);
  QFETCH(QString, statusAfter);
  // The previous row may still be finishing, so the status is waited for rather than compared.
  QTRY_COMPARE(m_scanSettings->scanStatus(), QStringLiteral("stop"));
  if (sweepingBefore) {
    emit m_scanSettings->continuousScan();
    QVERIFY(shownPressed("continuousScanButton"));
  }

  QSignalSpy single(m_scanSettings, &FreqScanSetModel::singleScan);
  QSignalSpy continuous(m_scanSettings, &FreqScanSetModel::continuousScan);
  QSignalSpy stop(m_scanSettings, &FreqScanSetModel::stopScan);
  click(item(button));
  // int(bool) makes the expected count 1 for the clicked button's spy and 0 for the other two.
  QCOMPARE(single.count(), int(button == "singleScanButton"));
  QCOMPARE(continuous.count(), int(button == "continuousScanButton"));
  QCOMPARE(stop.count(), int(button == "stopScanButton"));
  QCOMPARE(m_scanSettings->scanStatus(), statusAfter);
  QCOMPARE(shownPressed("singleScanButton"), statusAfter == "single");
  QCOMPARE(shownPressed("stopScanButton"), statusAfter == "stop");
  QCOMPARE(shownPressed("continuousScanButton"), statusAfter == "continuous");
  QCOMPARE(item(button)->findChild<QQuickItem *>("highlight")->isVisible(), true);

  // A single scan ends by itself, after which the stop button is shown pressed. A continuous scan
  // keeps running, with its icon flashing between the pressed and normal images, so it is stopped
  // here and the next row starts from stop.
  if (statusAfter == "single") {
    // The sweep completes and the engine returns to rest.
    QTRY_COMPARE_WITH_TIMEOUT(m_scanSettings->scanStatus(), QStringLiteral("stop"), 5000);
    QVERIFY(shownPressed("stopScanButton"));
  } else if (statusAfter == "continuous") {
    QQuickItem *icon = item(button)->findChild<QQuickItem *>("icon");
    QTRY_COMPARE_WITH_TIMEOUT(icon->property("source").toUrl().toString(), kContinuousPressedIcon, 2500);
    QTRY_COMPARE_WITH_TIMEOUT(icon->property("source").toUrl().toString(), kContinuousNormalIcon, 2500);
    emit m_scanSettings->stopScan();
  }
}

void TestControlPanels::scanButtons_duringOneClickScan_ignoreClicksAndContinuousFlashes() {
  QCOMPARE(m_scanSettings->scanStatus(), QStringLiteral("stop"));
  QObject *flashTimer = item("scanControlBox")->findChild<QObject *>("continuousFlashTimer");
  QVERIFY(flashTimer);
  QVERIFY(!flashTimer->property("running").toBool());

  // Setting auto monitor starts the continuous button's flash timer at once. While auto monitor is
  // set, clicks on all three scan buttons emit no scan signal.
  m_scanSettings->setAutoMonitor(true);
  QVERIFY(flashTimer->property("running").toBool());
  QSignalSpy single(m_scanSettings, &FreqScanSetModel::singleScan);
  QSignalSpy continuous(m_scanSettings, &FreqScanSetModel::continuousScan);
  QSignalSpy stop(m_scanSettings, &FreqScanSetModel::stopScan);
  for (const char *button : {"singleScanButton", "continuousScanButton", "stopScanButton"}) click(item(button));
  m_scanSettings->setAutoMonitor(false);
  QCOMPARE(single.count() + continuous.count() + stop.count(), 0);
  QCOMPARE(m_scanSettings->scanStatus(), QStringLiteral("stop"));
  // Turning auto monitor off stops the timer and leaves flashOn false, so the button does not stay
  // lit.
  QVERIFY(!flashTimer->property("running").toBool());
  QCOMPARE(item("scanControlBox")->property("flashOn").toBool(), false);
}

void TestControlPanels::connectButton_whenConnected_disconnects_andLampGoesDarkAfterDelay() {
  // A continuous scan is started and the lamp is waited for, so that it is lit when the disconnect
  // click comes.
  emit m_scanSettings->continuousScan();
  QTRY_COMPARE_WITH_TIMEOUT(lampSource(), kLampOn, 2500);

  click(item("connectButton"));
  // The disconnect takes effect at once: the state, status text, device name, scan status and
  // enabled controls all reset before the lamp changes.
  QCOMPARE(m_model->connectState(), SerialPortModel::DISCONNECTED);
  QCOMPARE(statusText(), QStringLiteral("未连接"));
  QVERIFY(m_model->analyserModelName().isEmpty());
  QCOMPARE(item("deviceCombox")->property("displayText").toString(), QStringLiteral("tinySA"));
  QCOMPARE(lampSource(), kLampOn);  // goes dark a moment later
  QVERIFY(!item("scanControlBox")->isEnabled());
  QCOMPARE(m_scanSettings->scanStatus(), QStringLiteral("stop"));
  QVERIFY(shownPressed("stopScanButton"));
  QVERIFY(item("deviceSelectButton")->isEnabled());
  QVERIFY(item("portSelectButton")->isEnabled());
  QVERIFY(!blocking("portComboxBlocker"));
  // The lamp then goes dark within 1.5 seconds.
  QTRY_COMPARE_WITH_TIMEOUT(lampSource(), kLampOff, 1500);
}

ORVIK_TEST_MAIN(TestControlPanels)
#include "tst_controlpanels.moc"
