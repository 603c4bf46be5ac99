// A coordination plan in the one-click scan's "互调兼容" mode, on the real main
// page with the real models: the plan is opened through its dialog (from the
// one-click dialog's plan row), a one-click scan fed with known sweeps lists
// each group's channels and backups by name, the result passes the plan
// verifier on the scan's max-hold; the plan dialog's edits go through the plan
// reader; the save-as menu writes the coordinators' files, which the
// coordination library reads back; with nothing to write no dialog opens.

#include "analysis/MonitorModel.h"
#include "analysis/PlanModel.h"
#include "app/DeclarativeWindow.h"
#include "common/SystemConfig.h"
#include "common/UserNotice.h"
#include "common/VariantListModel.h"
#include "coordination/Coordination.h"
#include "coordination/PlanVerifier.h"
#include "coordination/ScanCsv.h"
#include "coordination/ScanFormats.h"
#include "scan/FreqScanSetModel.h"
#include "tests/support/FileDialogAnswer.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/QmlPages.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

using orvik::test::FileDialogAnswer;
using orvik::test::findVisual;
using orvik::test::LogRecorder;

namespace {

// The main page is loaded once in initTestCase and shared by every test function, so each test
// starts from the models and page state the earlier ones left behind.
const char *const kMainWinUrl = "qrc:/Orvik/MainWin/MainWin.qml";

// The documented example: in-ear monitors and handhelds, two frequencies on
// air, a TV channel kept clear.
const QByteArray kPlan = R"({
  "thresholdDbm": -90,
  "exclude": [{"start": 600.0, "stop": 608.0}],
  "fixed": [612.350, 614.100],
  "groups": [
    {"name": "IEM", "count": 8, "start": 470.0, "stop": 516.0, "stepKhz": 25,
     "spacing": 0.4, "im2": 0.2, "im3": 0.15, "fifth": 0.0, "backups": 2},
    {"name": "HH", "count": 6, "start": 606.0, "stop": 630.0, "stepKhz": 125,
     "profile": "generic-analog-handheld", "backups": 2}
  ]
})";

// A sweep over 460-640 MHz every 100 kHz: noise at -100 dBm, and strong
// carriers at the given frequencies (MHz) with 300 kHz of skirt.
QVector<QPointF> sweep(const QVector<double> &carriersMhz) {
  // Builds 1801 points, i from 0 to 1800, so the sweep runs from 460.0 to 640.0 MHz in 0.1 MHz
  // steps.
  QVector<QPointF> points;
  for (int i = 0; i <= 1800; ++i) {
    const double mhz = 460.0 + i * 0.1;
    // The noise floor ripples in 0.5 dB steps over a cycle of seven points, from -100.0 up to
    // -97.0 dBm. For example, i = 9 gives 9 % 7 = 2 and a level of -99.0 dBm at 460.9 MHz.
    double level = -100.0 + (i % 7) * 0.5;
    // Any point within 0.3 MHz of any carrier is raised to -55.0 dBm, which covers up to seven
    // points per carrier. Overlapping carriers simply give the same flat level.
    for (double carrier : carriersMhz)
      if (std::abs(mhz - carrier) <= 0.3) level = -55.0;
    points.append(QPointF(mhz, level));
  }
  return points;
}

// Asks the QML list view for a row's delegate by calling its itemAtIndex method. The result stays
// nullptr when the row has not been instantiated or the call fails, so callers wait for it with
// QTRY_VERIFY.
QQuickItem *listRow(QQuickItem *list, int row) {
  QQuickItem *found = nullptr;
  QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, found), Q_ARG(int, row));
  return found;
}

// Looks only at the direct children of root and returns the first one that is a Quick Controls
// button. A null root or a root with no button child gives nullptr, which click() then rejects.
QQuickItem *firstButton(QQuickItem *root) {
  if (!root) return nullptr;
  for (QQuickItem *child : root->childItems()) {
    if (child->inherits("QQuickAbstractButton")) return child;
  }
  return nullptr;
}

// The automatic list as the plan's result: channels and backups per group, by name.
Coordination::PlanResult resultOfList(const Coordination::Plan &plan, const VariantListModel *list) {
  Coordination::PlanResult result;
  result.groups.resize(plan.groups.size());
  for (int i = 0; i < list->count(); ++i) {
    const QVariantMap entry = list->at(i).toMap();
    for (int g = 0; g < plan.groups.size(); ++g) {
      if (plan.groups[g].name != entry.value(QStringLiteral("group")).toString()) continue;
      const int khz = Coordination::toKhz(entry.value(QStringLiteral("fre")).toString().toDouble());
      (entry.value(QStringLiteral("backup")).toBool() ? result.groups[g].backupsKhz : result.groups[g].channelsKhz)
          .append(khz);
    }
  }
  return result;
}

}  // namespace

// The test functions run in declaration order and depend on one another. The first one loads
// show.json, the scan test needs that plan, and the dialog tests edit the plan and then restore
// it. The save-as tests run a scan only when the list is empty, and the last test clears the plan
// and the lists.
class TestPlanMode : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void cleanup();
  void cleanupTestCase();

  void planDialog_opensAPlanFile_fromTheOneClickDialog();
  void oneClickScan_withPlan_listsGroupsAndBackups_andPassesTheVerifier();
  void planDialog_edits_checkedByThePlanReader();
  void planDialog_fitsTheSmallestWindow();
  void saveAs_coordinatorsFiles_readBack_data();
  void saveAs_coordinatorsFiles_readBack();
  void saveAs_nothingToWrite_warnsWithoutDialog_data();
  void saveAs_nothingToWrite_warnsWithoutDialog();

private:
  // Valid only between initTestCase and cleanupTestCase, while m_page holds the loaded page.
  QQuickWidget *view() const { return m_page->getView(); }
  // A missing item aborts the whole run with qFatal instead of failing a single check, because
  // callers dereference the result straight away.
  QQuickItem *item(const QString &objectName) const;
  // Looks the object up among the QObject descendants of the named item, which is how the dialogs
  // and menus are reached. The result is nullptr when no such object exists.
  QObject *child(const QString &parentName, const QString &objectName) const;
  // Searches only the visual items under the popup's contentItem, and aborts the run if nothing by
  // that name is found.
  QQuickItem *inPopup(QObject *popup, const QString &objectName) const;
  bool isOpen(QObject *popup) const { return popup->property("visible").toBool(); }
  void click(QQuickItem *target) const;
  QObject *planDialog() const { return child(QStringLiteral("plotSetBox"), QStringLiteral("planDialog")); }
  void openPlanDialog();
  // The OK area's first direct button child is taken to be the apply button.
  void applyPlanDialog() { click(firstButton(inPopup(planDialog(), QStringLiteral("planOkArea")))); }
  void clickSaveAsEntry(const QString &text);
  // A one-click compatible scan of the sweeps, waited for until its plan is solved.
  void runScan(const QVector<QVector<QPointF>> &sweeps);

  // These three point to the singletons the page itself uses, so anything the test changes through
  // them is what the page shows.
  FreqScanSetModel *m_settings = nullptr;
  MonitorModel *m_monitor = nullptr;
  PlanModel *m_plan = nullptr;
  std::unique_ptr<LogRecorder> m_log;
  std::unique_ptr<DeclarativeWindow> m_page;
  // Holds show.json, bad.json and the exported files for the whole test case. It is removed when
  // the test object is destroyed.
  QTemporaryDir m_dir;
};

void TestPlanMode::initTestCase() {
  // Registers the type so that point vectors can be carried in variants and in queued signals.
  qRegisterMetaType<QVector<QPointF>>("QVector<QPointF>");
  m_log = std::make_unique<LogRecorder>();
  SystemConfig::instance()->init();
  QJsonObject config = SystemConfig::instance()->readConfigInfo();
  // Points locationHost at the local machine before the page loads, so any lookup made through it
  // stays on this host.
  config.insert(QStringLiteral("locationHost"), QStringLiteral("http://127.0.0.1:9"));
  QVERIFY(SystemConfig::instance()->writeConfigToFile(config));
  m_settings = FreqScanSetModel::instance();
  m_monitor = MonitorModel::instance();
  m_plan = PlanModel::instance();
  m_page.reset(orvik::test::loadQmlPage(QString::fromLatin1(kMainWinUrl)));
  QCOMPARE(view()->status(), QQuickWidget::Ready);
  // Keyboard and mouse events from QTest need the window to be active, so the test waits for
  // activation before any test function runs.
  m_page->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
  QVERIFY(m_dir.isValid());
  QFile plan(m_dir.filePath(QStringLiteral("show.json")));
  QVERIFY(plan.open(QIODevice::WriteOnly));
  // Writes the plan in full; a short write would leave the open test with a truncated file.
  QVERIFY(plan.write(kPlan) == kPlan.size());
}

// Closes any dialog or menu left open by the test that just ran, whether it passed or failed, so
// the next test finds its popups closed. Only then does it check that no QML warnings were logged.
void TestPlanMode::cleanup() {
  for (const char *name : {"setDialog", "planDialog"}) {
    QObject *dialog = child(QStringLiteral("plotSetBox"), QString::fromLatin1(name));
    if (dialog && isOpen(dialog)) QMetaObject::invokeMethod(dialog, "close");
  }
  QMetaObject::invokeMethod(view()->rootObject()->findChild<QObject *>(QStringLiteral("saveAsMenu")), "close");
  ORVIK_VERIFY_NO_QML_WARNINGS();
}

void TestPlanMode::cleanupTestCase() {
  // Waits for the plan solver to go idle before the page is destroyed, so no solve is still
  // running during teardown.
  m_plan->waitForIdle();
  m_page.reset();
}

QQuickItem *TestPlanMode::item(const QString &objectName) const {
  QQuickItem *found = orvik::test::findItem(view(), objectName);
  if (!found) qFatal("no item named %s", qPrintable(objectName));
  return found;
}

QObject *TestPlanMode::child(const QString &parentName, const QString &objectName) const {
  return item(parentName)->findChild<QObject *>(objectName);
}

QQuickItem *TestPlanMode::inPopup(QObject *popup, const QString &objectName) const {
  QQuickItem *found = findVisual(popup->property("contentItem").value<QQuickItem *>(), objectName);
  if (!found) qFatal("no item named %s in the popup", qPrintable(objectName));
  return found;
}

void TestPlanMode::click(QQuickItem *target) const {
  QVERIFY(target);
  // Grabbing a frame makes the scene lay itself out first, so the target's scene position is
  // current before it is mapped. The click lands at the target's centre, taken in scene
  // coordinates, which are the widget's own coordinates here.
  view()->grabFramebuffer();
  const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
  QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

// Through the one-click dialog's plan row, as the user does.
void TestPlanMode::openPlanDialog() {
  // Opens the one-click dialog directly and waits for it to show. The plan dialog is then reached
  // by clicking its plan row button, as the user would.
  QObject *setDialog = child(QStringLiteral("plotSetBox"), QStringLiteral("setDialog"));
  QMetaObject::invokeMethod(setDialog, "open");
  QTRY_VERIFY(isOpen(setDialog));
  click(inPopup(setDialog, QStringLiteral("oneClickPlanButton")));
  QTRY_VERIFY(isOpen(planDialog()));
}

void TestPlanMode::clickSaveAsEntry(const QString &text) {
  // Clicking saveAsButton is what opens the menu.
  click(item(QStringLiteral("saveAsButton")));
  QObject *menu = view()->rootObject()->findChild<QObject *>(QStringLiteral("saveAsMenu"));
  QTRY_VERIFY(isOpen(menu));
  QQuickItem *content =
      findVisual(menu->property("contentItem").value<QQuickItem *>(), QStringLiteral("saveAsMenuContent"));
  QVERIFY(content);
  // The entry is clicked only once the content's height has reached its fullHeight property, so
  // the click lands at the entry's final position.
  QTRY_COMPARE(content->height(), content->property("fullHeight").toReal());
  // Each menu entry's objectName is "mediaMenuEntry_" followed by its visible text.
  click(findVisual(content, QStringLiteral("mediaMenuEntry_") + text));
}

void TestPlanMode::runScan(const QVector<QVector<QPointF>> &sweeps) {
  // The mode and the intermodulation switch are set before autoMonitor is turned on, so the
  // one-click scan starts in the compatible mode. Every sweep is fed while the scan is running,
  // and switching autoMonitor off ends the scan. The helper then waits until the solver reports
  // that it is no longer solving.
  m_settings->setMonitorStatus(QStringLiteral("auto"));
  m_settings->setIntermodSwitch(true);
  m_settings->setAutoMonitor(true);
  for (const QVector<QPointF> &points : sweeps) m_monitor->setLatestPoints(points);
  m_settings->setAutoMonitor(false);
  QTRY_VERIFY(!m_plan->solving());
}

void TestPlanMode::planDialog_opensAPlanFile_fromTheOneClickDialog() {
  // This holds only because this test runs first, before any plan has been loaded.
  QVERIFY(!m_plan->hasPlan());
  QObject *setDialog = child(QStringLiteral("plotSetBox"), QStringLiteral("setDialog"));
  openPlanDialog();
  QCOMPARE(inPopup(setDialog, QStringLiteral("oneClickPlanSummary"))->property("text").toString(),
           QStringLiteral("未载入（单一频段）"));

  // The answer object fills in the next file dialog that opens with show.json. The test then
  // checks that the dialog was an open dialog.
  FileDialogAnswer answer(m_dir.filePath(QStringLiteral("show.json")));
  click(inPopup(planDialog(), QStringLiteral("planOpenButton")));
  QTRY_VERIFY(answer.answered());
  QCOMPARE(answer.acceptMode(), QFileDialog::AcceptOpen);
  QTRY_VERIFY(m_plan->hasPlan());
  QCOMPARE(m_plan->planName(), QStringLiteral("show"));
  QCOMPARE(m_plan->plan().groups.size(), 2);
  // The fixed frequencies are stored in kHz, so 612.350 MHz becomes 612350.
  QCOMPARE(m_plan->plan().fixedKhz, (QVector<int>{612350, 614100}));
  // The dialog shows the plan's groups, the one-click dialog its summary.
  QTRY_COMPARE(inPopup(planDialog(), QStringLiteral("planGroupList"))->property("count").toInt(), 2);
  QCOMPARE(inPopup(planDialog(), QStringLiteral("planExcludeField"))->property("text").toString(),
           QStringLiteral("600.000-608.000"));
  QCOMPARE(inPopup(setDialog, QStringLiteral("oneClickPlanSummary"))->property("text").toString(),
           QStringLiteral("IEM 8 · HH 6"));

  // A file that is no plan keeps the plan and says why, naming the member.
  QFile bad(m_dir.filePath(QStringLiteral("bad.json")));
  QVERIFY(bad.open(QIODevice::WriteOnly));
  // A group with a spacing of 0 is expected to be refused by the plan reader, and the notice must
  // name that member as groups[0].spacing.
  bad.write(R"({"groups": [{"name": "A", "count": 2, "start": 470, "stop": 480, "spacing": 0}]})");
  bad.close();
  QSignalSpy notices(UserNotice::instance(), &UserNotice::noticed);
  m_page->activateWindow();
  FileDialogAnswer refused(bad.fileName());
  click(inPopup(planDialog(), QStringLiteral("planOpenButton")));
  QTRY_VERIFY(refused.answered());
  QTRY_COMPARE(notices.count(), 1);
  QVERIFY2(notices.first().first().toString().contains(QStringLiteral("groups[0].spacing")),
           qPrintable(notices.first().first().toString()));
  // The refused file leaves the loaded plan in place, and its name is still the one taken from
  // show.json.
  QCOMPARE(m_plan->planName(), QStringLiteral("show"));
  m_page->activateWindow();
}

void TestPlanMode::oneClickScan_withPlan_listsGroupsAndBackups_andPassesTheVerifier() {
  // Relies on the plan loaded by the previous test.
  QVERIFY(m_plan->hasPlan());
  // Carriers that move between sweeps: the max-hold keeps all of them.
  const QVector<QVector<QPointF>> sweeps = {sweep({480.0, 620.0}), sweep({490.0, 610.0}), sweep({500.0, 625.0})};
  runScan(sweeps);

  const VariantListModel *list = m_monitor->autoMonitorPoints();
  QVector<QPointF> hold;
  // The max-hold is rebuilt independently from the same sweeps, then compared with the monitor's
  // own hold and with the hold the solver ran on.
  for (const QVector<QPointF> &points : sweeps) Coordination::mergeMaxHold(hold, points);
  QCOMPARE(m_monitor->scanHold(), hold);
  const Coordination::Plan &plan = m_plan->plan();
  const Coordination::PlanResult shown = resultOfList(plan, list);
  // The 8 and 6 here are the channel counts requested by the IEM and HH groups in kPlan.
  QCOMPARE(shown.groups[0].channelsKhz.size(), 8);
  QCOMPARE(shown.groups[1].channelsKhz.size(), 6);
  // The list is the solver's result on this hold, entry for entry.
  QCOMPARE(m_plan->resultScan(), hold);
  for (int g = 0; g < 2; ++g) {
    QCOMPARE(shown.groups[g].channelsKhz, m_plan->result().groups[g].channelsKhz);
    QCOMPARE(shown.groups[g].backupsKhz, m_plan->result().groups[g].backupsKhz);
    QVERIFY(!shown.groups[g].backupsKhz.isEmpty());
    // Each group asks for 2 backups. The solver must find at least one, and it may find fewer than
    // two.
    QVERIFY(shown.groups[g].backupsKhz.size() <= 2);
  }
  const int iemBackups = shown.groups[0].backupsKhz.size();
  const int hhBackups = shown.groups[1].backupsKhz.size();
  // Every list entry belongs to a group as either a channel or a backup, so the total is the 14
  // channels plus the backups found.
  QCOMPARE(list->count(), 8 + 6 + iemBackups + hhBackups);
  const Coordination::Verdict verdict = Coordination::checkPlanResult(plan, hold, shown);
  QVERIFY2(verdict.ok, qPrintable(verdict.reason));
  // The solves ran on the worker and said so.
  const QStringList solves = m_log->take().filter(QStringLiteral("Coordination plan solved in"));
  QVERIFY(!solves.isEmpty());
  // 14 is the plan's channel total, 8 plus 6, and every one of them must be found.
  QCOMPARE(m_monitor->priorityAsked(), 14);
  QCOMPARE(m_monitor->priorityFound(), 14);

  // The rows name the group, backups say so.
  const QString listName = QStringLiteral("autoMonitorList");
  QTRY_COMPARE(item(listName)->property("count").toInt(), list->count());
  QStringList rows;
  for (int row = 0; row < list->count(); ++row) {
    QQuickItem *shownRow = nullptr;
    // Rows below the panel's end are made when scrolled to.
    QMetaObject::invokeMethod(item(listName), "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 4 /* Contain */));
    // Delegates are created lazily, so each row is first scrolled into view and then waited for
    // until itemAtIndex returns it.
    QTRY_VERIFY((shownRow = listRow(item(listName), row)) != nullptr);
    rows << shownRow->findChild<QQuickItem *>(QStringLiteral("rowFreText"))->property("text").toString();
  }
  const QVariantMap first = list->at(0).toMap();
  QCOMPARE(rows.first(), QStringLiteral("IEM ") + first.value(QStringLiteral("fre")).toString() + " MHz");
  QCOMPARE(rows.filter(QStringLiteral("IEM 备用 ")).size(), iemBackups);
  QCOMPARE(rows.filter(QStringLiteral("HH 备用 ")).size(), hhBackups);
  // Only channel rows have a digit straight after the group name; backup rows have the backup word
  // there instead. This therefore counts exactly the HH channels.
  QCOMPARE(rows.filter(QRegularExpression(QStringLiteral("^HH \\d"))).size(), 6);
}

void TestPlanMode::planDialog_edits_checkedByThePlanReader() {
  // Continues from the two-group plan loaded from the file.
  openPlanDialog();
  QQuickItem *groupList = inPopup(planDialog(), QStringLiteral("planGroupList"));
  QTRY_COMPARE(groupList->property("count").toInt(), 2);
  click(inPopup(planDialog(), QStringLiteral("planAddGroupButton")));
  QTRY_COMPARE(groupList->property("count").toInt(), 3);
  applyPlanDialog();
  QTRY_VERIFY(!isOpen(planDialog()));
  QCOMPARE(m_plan->plan().groups.size(), 3);
  QCOMPARE(m_plan->plan().groups[2].name, QStringLiteral("组3"));
  // A newly added group is given the default name and spacing shown here, and applying it marks
  // the plan as unsaved.
  QCOMPARE(m_plan->plan().groups[2].rules.spacingKhz, 350);  // the handheld profile
  QCOMPARE(m_plan->planName(), QStringLiteral("未保存的方案"));

  // A group asking for no channel is refused in the dialog, naming the member.
  openPlanDialog();
  QTRY_COMPARE(groupList->property("count").toInt(), 3);
  // The rows of the reloaded list are laid out with the next frame.
  view()->grabFramebuffer();
  QQuickItem *count = findVisual(listRow(groupList, 2), QStringLiteral("planGroup_count"));
  QVERIFY(count);
  click(count);
  // The count field's text input must have focus before the "0" and Return are typed, or the keys
  // would go elsewhere.
  QTRY_VERIFY(count->property("inputItem").value<QQuickItem *>()->hasActiveFocus());
  QTest::keyClicks(view(), QStringLiteral("0"));
  QTest::keyClick(view(), Qt::Key_Return);
  applyPlanDialog();
  QTRY_VERIFY(inPopup(planDialog(), QStringLiteral("planErrorLabel"))->isVisible());
  QVERIFY(isOpen(planDialog()));
  const QString error = inPopup(planDialog(), QStringLiteral("planErrorLabel"))->property("text").toString();
  QVERIFY2(error.contains(QStringLiteral("groups[2].count")), qPrintable(error));
  // The refused apply leaves the model untouched, so the added group keeps the count it was
  // created with.
  QCOMPARE(m_plan->plan().groups[2].count, 4);

  // Removing the group again and applying gives back the file's groups.
  click(findVisual(listRow(groupList, 2), QStringLiteral("planGroupRemove")));
  QTRY_COMPARE(groupList->property("count").toInt(), 2);
  applyPlanDialog();
  QTRY_VERIFY(!isOpen(planDialog()));
  QCOMPARE(m_plan->plan().groups.size(), 2);
  // Removing the added group brings the plan back to the file's two groups and their 8 plus 6
  // channels.
  QCOMPARE(m_plan->plan().totalCount(), 14);
}

void TestPlanMode::planDialog_fitsTheSmallestWindow() {
  // 1024 x 540 is the smallest window size that the main page test also checks.
  m_page->onResize(QSize(1024, 540));
  openPlanDialog();
  QTRY_COMPARE(inPopup(planDialog(), QStringLiteral("planGroupList"))->property("count").toInt(), 2);
  view()->grabFramebuffer();
  const QStringList faults = orvik::test::layoutFaults(planDialog()->property("contentItem").value<QQuickItem *>(), {},
                                                       QRectF(0, 0, 1024, 540));
  // The size is restored before the faults are verified, so a failure here cannot leave later
  // tests with a small page.
  m_page->onResize(QSize(1280, 750));
  QVERIFY2(faults.isEmpty(), qPrintable("\n" + faults.join("\n")));
}

// The file name decides how the export is read back. A "scan" prefix is read through ScanCsv,
// ".html" is treated as the report, and anything else is read as a frequency list. "wsm" in the
// name selects the WSM layout checks.
void TestPlanMode::saveAs_coordinatorsFiles_readBack_data() {
  QTest::addColumn<QString>("entry");
  QTest::addColumn<QString>("file");
  QTest::newRow("Workbench scan") << "Workbench 扫描"
                                  << "scan_wb.csv";
  QTest::newRow("WSM scan") << "WSM 扫描"
                            << "scan_wsm.csv";
  QTest::newRow("Workbench inclusion list") << "Workbench 频率表"
                                            << "inclusion.txt";
  QTest::newRow("WSM frequency list") << "WSM 频率表"
                                      << "list_wsm.csv";
  QTest::newRow("coordination report") << "协调报告"
                                       << "report.html";
}

void TestPlanMode::saveAs_coordinatorsFiles_readBack() {
  QFETCH(QString, entry);
  QFETCH(QString, file);
  // Scans only when the list is empty, which happens when this row runs first or after the last
  // test has cleared the list.
  if (m_monitor->autoMonitorPoints()->count() == 0) runScan({sweep({480.0, 620.0})});
  QVERIFY(m_plan->hasResult());
  const QVector<QPointF> points = sweep({480.0});
  // The scan exports are expected to hold exactly this single sweep, point for point.
  m_monitor->setLatestPoints(points);
  // The user unticks the first entry: the lists leave it out.
  m_monitor->setSelectAll(true);
  // After these two calls the lists are expected to contain every automatic entry except the
  // first, as the read-back below checks.
  m_monitor->updateAutoMonitorPointSelect(0, true);
  const VariantListModel *list = m_monitor->autoMonitorPoints();

  const QString path = m_dir.filePath(file);
  m_page->activateWindow();
  FileDialogAnswer answer(path);
  clickSaveAsEntry(entry);
  QTRY_VERIFY(answer.answered());
  // The export must go through the Qt file dialog that the answer object fills in.
  QVERIFY(answer.usedQtDialog());
  QFile written(path);
  QVERIFY(written.open(QIODevice::ReadOnly));
  const QByteArray content = written.readAll();

  if (file.startsWith(QStringLiteral("scan"))) {
    const ScanCsv::ReadResult read = ScanCsv::read(content);
    QVERIFY2(read.ok(), qPrintable(read.summary()));
    QCOMPARE(read.layout, file.contains(QStringLiteral("wsm")) ? ScanCsv::Layout::Wsm : ScanCsv::Layout::Columns);
    QCOMPARE(read.points.size(), points.size());
    for (int i = 0; i < points.size(); ++i) {
      // Frequencies must match exactly in kHz, while levels may differ by up to 0.05 dB, which
      // allows for rounding in the written text.
      QCOMPARE(Coordination::toKhz(read.points[i].x()), Coordination::toKhz(points[i].x()));
      QVERIFY(std::abs(read.points[i].y() - points[i].y()) <= 0.05);
    }
  } else if (file.endsWith(QStringLiteral(".html"))) {
    QVERIFY(content.contains("<svg"));
    for (const Coordination::Group &group : m_plan->plan().groups) QVERIFY(content.contains(group.name.toUtf8()));
    const QVariantMap first = list->at(0).toMap();
    // The report still names the first entry's frequency, even though that entry is left out of
    // the frequency lists.
    QVERIFY(content.contains(first.value(QStringLiteral("fre")).toString().toUtf8()));
  } else {
    const ScanFormats::ListRead read = ScanFormats::readFrequencyList(content);
    QVERIFY2(read.ok(), qPrintable(read.error));
    // Entry i - 1 of the file corresponds to list row i, because list row 0 was left out.
    QCOMPARE(read.entries.size(), list->count() - 1);
    for (int i = 1; i < list->count(); ++i) {
      const QVariantMap shown = list->at(i).toMap();
      QCOMPARE(read.entries[i - 1].khz, Coordination::toKhz(shown.value(QStringLiteral("fre")).toString().toDouble()));
      if (file.contains(QStringLiteral("wsm")))
        QVERIFY2(read.entries[i - 1].name.startsWith(shown.value(QStringLiteral("group")).toString()),
                 qPrintable(read.entries[i - 1].name));
    }
    // In the WSM list the last entry is expected to be the last HH backup, named with the count of
    // HH backups found.
    if (file.contains(QStringLiteral("wsm")))
      QCOMPARE(read.entries.last().name,
               QStringLiteral("HH 备用 %1").arg(m_plan->result().groups[1].backupsKhz.size()));
  }
  // Restores the full selection so that the next data row starts from the same state.
  m_monitor->setSelectAll(true);
}

void TestPlanMode::saveAs_nothingToWrite_warnsWithoutDialog_data() {
  QTest::addColumn<QString>("entry");
  QTest::addColumn<QString>("notice");
  QTest::newRow("Workbench scan") << "Workbench 扫描"
                                  << "没有频谱图数据可供保存";
  QTest::newRow("WSM scan") << "WSM 扫描"
                            << "没有频谱图数据可供保存";
  QTest::newRow("Workbench inclusion list") << "Workbench 频率表"
                                            << "频率列表为空：请先在自动列表中选择要保存的频率";
  QTest::newRow("WSM frequency list") << "WSM 频率表"
                                      << "频率列表为空：请先在自动列表中选择要保存的频率";
  QTest::newRow("coordination report") << "协调报告"
                                       << "没有协调结果可供保存：请先进行一键扫描";
}

void TestPlanMode::saveAs_nothingToWrite_warnsWithoutDialog() {
  QFETCH(QString, entry);
  QFETCH(QString, notice);
  // Clears the plan, the latest sweep and the automatic list, so every save-as entry has nothing
  // to write.
  m_plan->clearPlan();
  m_monitor->setLatestPoints({});
  m_monitor->clearAutoMonitorPoints();
  QSignalSpy notices(UserNotice::instance(), &UserNotice::noticed);
  // The answer is armed so that any file dialog that did open would be caught. The test then
  // requires that none was answered and that no file named "never" exists.
  FileDialogAnswer answer(m_dir.filePath(QStringLiteral("never")));
  m_page->activateWindow();
  clickSaveAsEntry(entry);
  QTRY_VERIFY(!isOpen(view()->rootObject()->findChild<QObject *>(QStringLiteral("saveAsMenu"))));
  // Runs pending events after the menu closes, so any dialog or notice that was going to follow
  // would appear before the checks.
  QCoreApplication::processEvents();
  QVERIFY(!answer.answered());
  QCOMPARE(notices.count(), 1);
  QCOMPARE(notices.first().first().toString(), notice);
  // Exactly one notice is expected, carrying the entry's text at Warning level.
  QCOMPARE(notices.first().at(1).toInt(), int(UserNotice::Warning));
  QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("never"))));
}

ORVIK_TEST_MAIN(TestPlanMode)
#include "tst_planmode.moc"
