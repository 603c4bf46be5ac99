// The one-click scan's "互调兼容" switch and the "频率列表" export, on the real
// main page with the real models and the simulator on a pseudo-terminal: the
// switch is off by default and remembered; on, the automatic list after a
// shortened one-click scan is a compatible set, quiet in the scan's max-hold
// and no smaller than first-fit; off, every sweep's list is the plain
// priority-frequency search, as before; the export writes the selected
// entries through the save-as menu and Qt's save dialog.

#include "analysis/MonitorModel.h"
#include "analysis/MonitorPointRules.h"
#include "app/DeclarativeWindow.h"
#include "common/SystemConfig.h"
#include "coordination/Coordination.h"
#include "device/FrameSeqModel.h"
#include "device/SerialPortModel.h"
#include "scan/FreqScanSetModel.h"
#include "tests/support/FileDialogAnswer.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/QmlPages.h"
#include "tests/support/SimulatorProcess.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <functional>
#include <memory>

using orvik::test::FileDialogAnswer;
using orvik::test::findVisual;
using orvik::test::LogRecorder;

namespace {

// The page under test; the simulator runs with a fixed seed and 100 ms sweeps.
const char *const kMainWinUrl = "qrc:/Orvik/MainWin/MainWin.qml";
const QStringList kSimulatorArgs = {"--seed", "3", "--sweep-ms", "100", "--name", "intermod-sim"};
// One hour is far longer than any test runs, so the countdown never ends a scan.
constexpr int kCountdownParkedMs = 3600 * 1000;
// A scan runs until at least this many sweeps have been seen, within kScanTimeoutMs;
// kPriorityCount is the number of channels typed into the dialog.
constexpr int kSweepsPerScan = 4;
constexpr int kScanTimeoutMs = 30000;
constexpr int kPriorityCount = 12;

// A null root gives null, which the QVERIFY in click then reports; only direct children are
// searched.
QQuickItem *firstButton(QQuickItem *root) {
  if (!root) return nullptr;
  for (QQuickItem *child : root->childItems()) {
    if (child->inherits("QQuickAbstractButton")) return child;
  }
  return nullptr;
}

// The automatic list as (fre, strength) texts.
QStringList listOf(const VariantListModel *points) {
  QStringList entries;
  for (int i = 0; i < points->count(); ++i) {
    const QVariantMap entry = points->at(i).toMap();
    // The strength goes through QString::number, so a fre text of "600.125" with a strength of
    // -92.5 gives the entry "600.125 -92.5".
    entries << entry.value(QStringLiteral("fre")).toString() + QLatin1Char(' ') +
                   QString::number(entry.value(QStringLiteral("strength")).toDouble());
  }
  return entries;
}

// Searches depth-first over the visual children and matches the whole text property exactly. An
// item without a text property reads as an empty string, so it matches only an empty text.
bool showsText(QQuickItem *root, const QString &text) {
  if (root->property("text").toString() == text) return true;
  for (QQuickItem *child : root->childItems()) {
    if (showsText(child, text)) return true;
  }
  return false;
}

// Each entry's fre text is read as a double and converted with Coordination::toKhz, keeping the
// list order, which the sort check relies on.
QVector<int> channelsOf(const VariantListModel *points) {
  QVector<int> channels;
  for (int i = 0; i < points->count(); ++i)
    channels << Coordination::toKhz(points->at(i).toMap().value(QStringLiteral("fre")).toString().toDouble());
  return channels;
}

}  // namespace

// The slots share one page, one simulator connection and the singletons, and QtTest runs them in
// declaration order. The switch slot leaves the switch off, each scan slot sets the switch itself,
// and the slot with no selection restores select-all at its end.
class TestIntermodSwitch : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanup();
  void cleanupTestCase();

  void switch_offByDefault_rememberedInTheSystemConfiguration();
  void switchOn_autoListAfterShortScan_isCompatibleQuietAndNoSmallerThanFirstFit();
  void switchOff_autoListOfEverySweep_isThePlainSearch();
  void frequencyList_writesSelectedEntries_throughTheSaveAsMenu();
  void frequencyList_nothingSelected_opensNoDialog();

private:
  QQuickWidget *view() const { return m_page->getView(); }
  QQuickItem *item(const QString &objectName) const;
  QObject *child(const QString &parentName, const QString &objectName) const;
  QObject *popup(const QString &objectName) const;
  QQuickItem *popupContent(QObject *popup) const { return popup->property("contentItem").value<QQuickItem *>(); }
  QQuickItem *inPopup(QObject *popup, const QString &objectName) const;
  bool isOpen(QObject *popup) const { return popup->property("visible").toBool(); }
  void click(QQuickItem *target) const;
  void typeInto(QQuickItem *field, const QString &text) const;
  void openSetDialog();
  // Starts a one-click scan over the band through the dialog, with the switch
  // set as asked (by a click when it differs), and lets it run for a few sweeps.
  void runShortScan(bool intermod, const std::function<void()> &afterEachSweep);
  void clickSaveAsEntry(const QString &text);

  orvik::test::SimulatorProcess m_sim;
  FreqScanSetModel *m_settings = nullptr;
  MonitorModel *m_monitor = nullptr;
  std::unique_ptr<LogRecorder> m_log;
  std::unique_ptr<DeclarativeWindow> m_page;
  QTemporaryDir m_dir;
};

void TestIntermodSwitch::initTestCase() {
  // Registered by name so that the sweep vector can travel through queued signal connections.
  qRegisterMetaType<QVector<QPointF>>("QVector<QPointF>");
  // The recorder is created first, so messages are captured from model creation onward.
  m_log = std::make_unique<LogRecorder>();
  SystemConfig::instance()->init();
  // The page asks for the location while it is built: a closed local port answers.
  QJsonObject config = SystemConfig::instance()->readConfigInfo();
  config.insert(QStringLiteral("locationHost"), QStringLiteral("http://127.0.0.1:9"));
  QVERIFY(SystemConfig::instance()->writeConfigToFile(config));
  QVERIFY(m_sim.start(kSimulatorArgs));
  m_settings = FreqScanSetModel::instance();
  m_monitor = MonitorModel::instance();
  FrameSeqModel::instance();
  QTRY_VERIFY_WITH_TIMEOUT(orvik::test::indexOfPort(SerialPortModel::instance()->portList(), m_sim.link()) >= 0, 5000);

  m_page.reset(orvik::test::loadQmlPage(QString::fromLatin1(kMainWinUrl)));
  QCOMPARE(view()->status(), QQuickWidget::Ready);
  // The window must be active for QTest::keyClicks in typeInto to reach the focused field.
  m_page->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
  // The scan is ended by its stop button, never by the five-minute countdown.
  child("plotSetBox", "countdownTimer")->setProperty("interval", kCountdownParkedMs);

  SerialPortModel *port = SerialPortModel::instance();
  // The connection is made through the model directly, not through the panel, and must complete
  // within three seconds.
  port->setCurrentIndex(orvik::test::indexOfPort(port->portList(), m_sim.link()));
  port->openSerialPort();
  QTRY_COMPARE_WITH_TIMEOUT(port->connectState(), SerialPortModel::CONNECTED, 3000);
  QVERIFY(m_dir.isValid());
}

void TestIntermodSwitch::cleanup() {
  // Dialogs and the save-as menu left open by a failed test are closed, so the next test starts
  // from a page with nothing open.
  for (const char *name : {"tipsDialog", "setDialog"}) {
    QObject *dialog = child("plotSetBox", QString::fromLatin1(name));
    if (dialog && isOpen(dialog)) QMetaObject::invokeMethod(dialog, "close");
  }
  QMetaObject::invokeMethod(popup(QStringLiteral("saveAsMenu")), "close");
  ORVIK_VERIFY_NO_QML_WARNINGS();
}

void TestIntermodSwitch::cleanupTestCase() {
  // Auto monitor is cleared before the scan is stopped; then the port is closed and the page
  // destroyed before the simulator stops.
  m_settings->setAutoMonitor(false);
  emit m_settings->stopScan();
  SerialPortModel::instance()->closeSerialPort();
  m_page.reset();
  m_sim.stop();
}

QQuickItem *TestIntermodSwitch::item(const QString &objectName) const {
  QQuickItem *found = orvik::test::findItem(view(), objectName);
  if (!found) qFatal("no item named %s", qPrintable(objectName));
  return found;
}

QObject *TestIntermodSwitch::child(const QString &parentName, const QString &objectName) const {
  return item(parentName)->findChild<QObject *>(objectName);
}

QObject *TestIntermodSwitch::popup(const QString &objectName) const {
  QObject *found = view()->rootObject()->findChild<QObject *>(objectName);
  if (!found) qFatal("no popup named %s", qPrintable(objectName));
  return found;
}

QQuickItem *TestIntermodSwitch::inPopup(QObject *popup, const QString &objectName) const {
  QQuickItem *found = findVisual(popupContent(popup), objectName);
  if (!found) qFatal("no item named %s in the popup", qPrintable(objectName));
  return found;
}

void TestIntermodSwitch::click(QQuickItem *target) const {
  QVERIFY(target);
  // A popup that has just opened is laid out when the next frame is drawn: draw it now.
  view()->grabFramebuffer();
  const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
  QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

// The first click on a field selects its whole text, so typing replaces it.
void TestIntermodSwitch::typeInto(QQuickItem *field, const QString &text) const {
  click(field);
  // Typing goes to the field's inner input item, which must hold active focus before the keys are
  // sent.
  auto *input = field->property("inputItem").value<QQuickItem *>();
  QVERIFY(input);
  QTRY_VERIFY(input->hasActiveFocus());
  QTest::keyClicks(view(), text);
}

void TestIntermodSwitch::openSetDialog() {
  QObject *tips = child("plotSetBox", "tipsDialog");
  QObject *setDialog = child("plotSetBox", "setDialog");
  // The start button first shows the tips dialog; only the tips dialog's OK button opens the set
  // dialog.
  click(item("oneClickStartButton"));
  QTRY_VERIFY(isOpen(tips));
  click(firstButton(inPopup(tips, "tipsOkArea")));
  QTRY_VERIFY(!isOpen(tips));
  QTRY_VERIFY(isOpen(setDialog));
}

void TestIntermodSwitch::runShortScan(bool intermod, const std::function<void()> &afterEachSweep) {
  // Puts the monitor in automatic mode and drops earlier log lines, so the log checks after the
  // scan see only this scan's messages.
  m_settings->setMonitorStatus(QStringLiteral("auto"));
  m_log->take();
  // A narrow band, so that fewer channels fit than asked and the search has work to do.
  m_settings->setStartFreqStr(QStringLiteral("600.000"));
  m_settings->setStopFreqStr(QStringLiteral("606.000"));
  openSetDialog();
  QObject *setDialog = child("plotSetBox", "setDialog");
  QQuickItem *toggle = inPopup(setDialog, "oneClickIntermodSwitch");
  // The toggle is clicked only when its state differs, because every click flips it.
  if (toggle->property("checked").toBool() != intermod) click(toggle);
  QTRY_COMPARE(toggle->property("checked").toBool(), intermod);
  QCOMPARE(m_settings->intermodSwitch(), intermod);

  // Connected after the model's own handler, so it sees each sweep's list.
  int sweeps = 0;
  // The lambda captures sweeps by reference, so it is disconnected before this function returns;
  // updates that arrive while auto monitor is off are not counted.
  const QMetaObject::Connection connection = connect(m_monitor, &MonitorModel::latestPointsChanged, this, [&]() {
    if (!m_settings->autoMonitor()) return;
    ++sweeps;
    afterEachSweep();
  });
  typeInto(inPopup(setDialog, "oneClickCountInput"), QString::number(kPriorityCount));
  // OK starts the scan: auto monitor must be on once the dialog closes, with the typed count in
  // the model.
  click(firstButton(inPopup(setDialog, "setOkArea")));
  QTRY_VERIFY(!isOpen(setDialog));
  QVERIFY(m_settings->autoMonitor());
  QCOMPARE(m_settings->priorityFreqNum(), kPriorityCount);
  // Waits up to 30 seconds for four sweeps, then stops the scan with its stop button.
  QTRY_VERIFY_WITH_TIMEOUT(sweeps >= kSweepsPerScan, kScanTimeoutMs);
  click(item("oneClickStopButton"));
  disconnect(connection);
  // After the stop, auto monitor is off and the priority frequencies are marked.
  QVERIFY(!m_settings->autoMonitor());
  QVERIFY(m_settings->markPriorityFreq());
}

void TestIntermodSwitch::clickSaveAsEntry(const QString &text) {
  click(item("saveAsButton"));
  QObject *menu = popup(QStringLiteral("saveAsMenu"));
  QTRY_VERIFY(isOpen(menu));
  QQuickItem *content = findVisual(popupContent(menu), QStringLiteral("saveAsMenuContent"));
  QVERIFY(content);
  // The click waits until the menu content has reached its full height, so the entry is at its
  // final place.
  QTRY_COMPARE(content->height(), content->property("fullHeight").toReal());
  // Entries are named mediaMenuEntry_ followed by their text.
  click(findVisual(content, QStringLiteral("mediaMenuEntry_") + text));
}

void TestIntermodSwitch::switch_offByDefault_rememberedInTheSystemConfiguration() {
  // A fresh configuration has no intermodSwitch key, and the model reports the switch off.
  QVERIFY(!m_settings->intermodSwitch());
  QVERIFY(!SystemConfig::instance()->readConfigInfo().contains(QStringLiteral("intermodSwitch")));
  openSetDialog();
  QObject *setDialog = child("plotSetBox", "setDialog");
  QQuickItem *toggle = inPopup(setDialog, "oneClickIntermodSwitch");
  QVERIFY(showsText(inPopup(setDialog, "oneClickIntermodRow"), QStringLiteral("互调兼容")));
  QVERIFY(!toggle->property("checked").toBool());

  // Each click writes the new state into the configuration at once: true after the first click and
  // false after the second.
  click(toggle);
  QTRY_VERIFY(m_settings->intermodSwitch());
  QVERIFY(toggle->property("checked").toBool());
  QCOMPARE(SystemConfig::instance()->readConfigInfo().value(QStringLiteral("intermodSwitch")).toBool(), true);
  click(toggle);
  QTRY_VERIFY(!m_settings->intermodSwitch());
  QCOMPARE(SystemConfig::instance()->readConfigInfo().value(QStringLiteral("intermodSwitch")).toBool(), false);
  // Switching alone starts nothing.
  QVERIFY(!m_settings->autoMonitor());
  QMetaObject::invokeMethod(setDialog, "close");
  QTRY_VERIFY(!isOpen(setDialog));
}

void TestIntermodSwitch::switchOn_autoListAfterShortScan_isCompatibleQuietAndNoSmallerThanFirstFit() {
  QVector<QVector<QPointF>> sweeps;
  QStringList lastList;
  runShortScan(true, [&]() {
    sweeps << m_monitor->latestPoints();
    lastList = listOf(m_monitor->autoMonitorPoints());
  });

  // The list stays as the last sweep of the scan left it.
  const VariantListModel *points = m_monitor->autoMonitorPoints();
  // The list seen after the last counted sweep must be unchanged once the scan has stopped.
  QCOMPARE(listOf(points), lastList);
  const QVector<int> channels = channelsOf(points);
  QVERIFY(!channels.isEmpty());
  QVERIFY(channels.size() <= kPriorityCount);
  QVERIFY(std::is_sorted(channels.begin(), channels.end()));
  // The set must pass Coordination::checkSet under the default rules; on failure, its reason is
  // printed.
  const Coordination::Verdict verdict = Coordination::checkSet(channels, Coordination::Rules());
  QVERIFY2(verdict.ok, qPrintable(verdict.reason));

  // The hold is the max-hold of exactly the scan's sweeps.
  QVector<QPointF> hold;
  // The hold is rebuilt from the sweeps the callback recorded and must equal the monitor's hold
  // exactly, so no sweep from before or after the scan can be in it.
  for (const QVector<QPointF> &sweep : sweeps) Coordination::mergeMaxHold(hold, sweep);
  QCOMPARE(m_monitor->scanHold(), hold);
  for (int khz : channels)
    QVERIFY2(Coordination::isQuiet(hold, khz, Coordination::kDefaultThresholdDbm),
             qPrintable(Coordination::formatMhz(khz)));
  Coordination::Request request;
  request.scan = hold;
  // The first-fit baseline searches the hold's own frequency span with the same count, and the
  // chosen set must have at least as many channels.
  request.startMhz = hold.first().x();
  request.stopMhz = hold.last().x();
  request.count = kPriorityCount;
  QVERIFY(channels.size() >= Coordination::firstFit(request).size());
  // The log names both counts, for example "12 asked, 9 fit" when nine channels were chosen.
  QVERIFY(m_log->take().join('\n').contains(
      QStringLiteral("Intermodulation-compatible set: %1 asked, %2 fit").arg(kPriorityCount).arg(channels.size())));
}

void TestIntermodSwitch::switchOff_autoListOfEverySweep_isThePlainSearch() {
  int compared = 0;
  runShortScan(false, [&]() {
    // What the priority-frequency search makes of this very sweep, entry for entry.
    QStringList expected;
    // Each point is formatted the way listOf formats the model, with the frequency through
    // MonitorPointRules::formatFre, so the lists compare entry for entry.
    for (const QPointF &point : m_monitor->getLowInterferencePoints(m_monitor->latestPoints()))
      expected << MonitorPointRules::formatFre(point.x()) + QLatin1Char(' ') + QString::number(point.y());
    QCOMPARE(listOf(m_monitor->autoMonitorPoints()), expected);
    ++compared;
  });
  QVERIFY(compared >= kSweepsPerScan);
  // With the switch off, the compatible-set search never runs, so its log line never appears.
  QVERIFY(!m_log->take().join('\n').contains(QStringLiteral("Intermodulation-compatible set")));
}

void TestIntermodSwitch::frequencyList_writesSelectedEntries_throughTheSaveAsMenu() {
  runShortScan(true, [] {});
  VariantListModel *points = m_monitor->autoMonitorPoints();
  // At least three entries are needed, so that unticking index 1 leaves entries on both sides of
  // it.
  QVERIFY(points->count() >= 3);
  // The user unticks the second entry.
  m_monitor->updateAutoMonitorPointSelect(1, true);
  QByteArray expected;
  // The expected file holds the fre text of every entry but index 1, one per line, each ending in
  // a line feed; with three entries, these are indexes 0 and 2.
  for (int i = 0; i < points->count(); ++i) {
    if (i != 1) expected += points->at(i).toMap().value(QStringLiteral("fre")).toString().toLatin1() + '\n';
  }

  const QString path = m_dir.filePath(QStringLiteral("channels.csv"));
  // FileDialogAnswer answers the save dialog with this path and records the name the dialog
  // proposed.
  FileDialogAnswer answer(path);
  clickSaveAsEntry(QStringLiteral("频率列表"));
  QTRY_VERIFY(answer.answered());
  QVERIFY(answer.usedQtDialog());
  QVERIFY2(answer.proposedName().startsWith(QStringLiteral("Veltro_")) &&
               answer.proposedName().endsWith(QStringLiteral("_freq.csv")),
           qPrintable(answer.proposedName()));
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(file.readAll(), expected);
  // Nothing but the target is left in the directory (the temporary file is gone).
  QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("channels.csv")});
}

void TestIntermodSwitch::frequencyList_nothingSelected_opensNoDialog() {
  // With nothing selected, the menu entry closes the menu, opens no dialog, writes no file and
  // logs its message exactly once.
  m_monitor->setSelectAll(false);
  m_log->take();
  FileDialogAnswer answer(m_dir.filePath(QStringLiteral("never.csv")));
  clickSaveAsEntry(QStringLiteral("频率列表"));
  QTRY_VERIFY(!isOpen(popup(QStringLiteral("saveAsMenu"))));
  QCoreApplication::processEvents();
  QVERIFY(!answer.answered());
  QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("never.csv"))));
  QCOMPARE(LogRecorder::count(m_log->take(), QStringLiteral("No selected priority frequency to save.")), 1);
  // The selection is restored for any later test.
  m_monitor->setSelectAll(true);
}

ORVIK_TEST_MAIN(TestIntermodSwitch)
#include "tst_intermodswitch.moc"
