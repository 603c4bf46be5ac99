// The frequency, tracking, plot and monitoring panels of the control column
// and the mark panel above the chart, driven by clicks and typing on the main
// page with the real models behind them. The one-click scan needs a connected
// analyser, which the simulator provides on a pseudo-terminal.

#include "analysis/MarkModel.h"
#include "analysis/MarkPalette.h"
#include "analysis/MonitorModel.h"
#include "app/DeclarativeWindow.h"
#include "app/TintedIconProvider.h"
#include "common/SystemConfig.h"
#include "common/UserNotice.h"
#include "device/FrameSeqModel.h"
#include "device/SerialPortModel.h"
#include "plot/FreqSpectrumView.h"
#include "scan/FreqScanSetModel.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/QmlPages.h"
#include "tests/support/SimulatorProcess.h"
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <memory>

namespace {

using orvik::test::findVisual;

// The simulator every test of this file talks to.
const QStringList kSimulatorArgs = {"--seed", "5", "--sweep-ms", "150", "--name", "setpanels-sim"};

// Searches the SerialPortModel singleton's current port list for the given name. Callers treat a
// result of 0 or more as listed, and poll it until the simulator's link appears.
int indexOfPort(const QString &portName) {
  return orvik::test::indexOfPort(SerialPortModel::instance()->portList(), portName);
}

// The one page every test drives. It is loaded once in initTestCase, and all items are then found
// by objectName under it.
const char *const kMainWinUrl = "qrc:/Orvik/MainWin/MainWin.qml";
// The length of a one-click scan in seconds. 300 s is the "05:00" the countdown starts from.
// plotSetBox.totalTime must return to this value when a scan ends or is stopped.
constexpr int kOneClickScanS = 300;
// 3600 × 1000 = 3 600 000 ms, one hour. It becomes the countdown timer's interval so that no real
// tick arrives during a test, and tickCountdown() fires the handler by hand instead.
constexpr int kCountdownParkedMs = 3600 * 1000;




// Returns the first direct child that inherits QQuickAbstractButton, such as the OK button inside
// a dialog's OK area. Grandchildren are not searched. A null root, or no such child, gives
// nullptr, and click() then fails the test on it.
QQuickItem *firstButton(QQuickItem *root) {
  if (!root) return nullptr;
  for (QQuickItem *child : root->childItems()) {
    if (child->inherits("QQuickAbstractButton")) return child;
  }
  return nullptr;
}

// Reads the "text" property. A null object gives an empty string, so a missing item shows up as a
// failed comparison rather than a crash.
QString textOf(const QObject *object) {
  return object ? object->property("text").toString() : QString();
}

// Six points from 450 to 950 MHz. Four lie near -100 dBm and two near -60 dBm. With three priority
// frequencies asked, the auto list built from it starts at 450.000 MHz / -100 dBm, and it yields
// fewer than ten entries.
QVector<QPointF> quietSweep() {
  // Quiet points at both band edges and in the middle, loud ones between.
  return {{450.0, -100.0}, {520.0, -61.0}, {600.0, -99.6}, {680.0, -58.0}, {760.0, -99.2}, {950.0, -99.8}};
}

}  // namespace

// QtTest runs the private slots in the order they are declared, and later tests depend on state
// left by earlier ones. oneClickStart connects the port that the one-click tests use. oneClickStop
// closes it again, so that the list tests are fed only by hand. Each _data slot supplies rows to
// the test of the same name.
class TestSetPanels : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  // Runs after every test function and after every data row, so a failing test cannot leave a
  // dialog open or the mark switch on for the next one.
  void cleanup();
  void cleanupTestCase();

  void freInput_extractValue_data();
  void freInput_extractValue();
  void freInput_typing_filtersByPattern_writesModel_andShowsModelText_data();
  void freInput_typing_filtersByPattern_writesModel_andShowsModelText();
  void freInput_leavingField_appliesValue_andFollowsModel();
  void freConfirmButton_appliesTypedValue_likeEnter_data();
  void freConfirmButton_appliesTypedValue_likeEnter();
  void freInput_tabFromStart_keepsTypedStart_andEditsStop();
  void sweepPointsButton_cyclesTheChoices_andShowsThemWhole();
  void numberFields_clickWhileFocused_selectsText_data();
  void numberFields_clickWhileFocused_selectsText();
  void toggleSwitch_click_writesMarkSwitch_andThumbFollows();
  void peakButtons_toggleInvertsPeakSwitch_clearEmptiesPeakCurve();
  void monitorModeCombox_writesMonitorStatus_fromShownEntry();
  // Besides checking the notice, this leaves the port connected to the simulator for the one-click
  // tests declared after it.
  void oneClickStart_withoutDevice_doesNothing_withDevice_opensNotice();
  void oneClickCount_formatsTypedCount_data();
  void oneClickCount_formatsTypedCount();
  void oneClickFlow_writesSettingsInOrder_andCountdownEndsScan();
  void oneClickCount_zero_isRefusedWithAWord_data();
  void oneClickCount_zero_isRefusedWithAWord();
  void oneClickUnplug_pausesAndGoesOnWithTheSameAnalyser_data();
  void oneClickUnplug_pausesAndGoesOnWithTheSameAnalyser();
  // Ends by closing the serial port, so no sweep reaches the monitoring lists in the tests
  // declared after it.
  void oneClickStop_endsScan_andCountdownStartsOverFromFullTime();
  void autoList_rowsFromModel_selectAll_selectClick_menuDelete_clear();
  void autoList_fewerFoundThanAsked_isSaidOnScreen();
  void assignButton_dialogSaysWhetherAnythingIsSelected();
  void assignDialog_fitsTheSmallestWindow();
  void manualList_rowsFromModel_menuDelete_clear();
  void markIcons_sendMarkUpdated_withToggledType_data();
  void markIcons_sendMarkUpdated_withToggledType();
  void markFrequency_editMakesFixedMark_andSlotsShowLevelAndColour();
  void markSlots_digitsBorderAndSwitchesStandOutOnEverySlot();
  void tintedIcon_takesTheColourAndKeepsTheShape();

private:
  // Every mouse and key event goes to this widget. The focused QML item receives the keys.
  QQuickWidget *view() const { return m_page->getView(); }
  QQuickItem *item(const QString &objectName) const;
  QObject *child(const QString &parentName, const QString &objectName) const;
  // Popup contents live under the popup's contentItem, so inPopup() searches from there.
  QQuickItem *popupContent(QObject *popup) const { return popup->property("contentItem").value<QQuickItem *>(); }
  QQuickItem *inPopup(QObject *popup, const QString &objectName) const;
  // A popup counts as open while its visible property is true.
  bool isOpen(QObject *popup) const { return popup->property("visible").toBool(); }
  // Clicks the centre of the target. A null target fails the test and returns from this helper
  // without clicking.
  void click(QQuickItem *target, Qt::MouseButton button = Qt::LeftButton) const;
  // A list row away from its check box in the middle.
  void clickRow(QQuickItem *row, Qt::MouseButton button = Qt::LeftButton) const;
  // Needs the field to expose an "inputItem" property for its inner text input.
  void typeInto(QQuickItem *field, const QString &text) const;
  void pressEnter() const { QTest::keyClick(view(), Qt::Key_Return); }
  // Returns nullptr when the row has no delegate.
  QQuickItem *listRow(const QString &listName, int row) const;
  // Part is the objectName of a child of the row, such as "rowFreText".
  QString rowText(const QString &listName, int row, const char *part) const;
  void openSetDialog();
  // Each tick stands for one second of the countdown.
  void tickCountdown(int ticks) const;
  QString countdownText() const { return textOf(item("countdownLabel")); }
  // Slot numbers start at 0 and reach up to MarkModel::kSlotCount - 1.
  QQuickItem *markBox(int slot) const;

  // The simulator behind every connected test. Its link() is the name searched for in the port
  // list. oneClickUnplug stops and restarts it.
  orvik::test::SimulatorProcess m_sim;
  // The three models are singletons fetched once in initTestCase. The test does not own them.
  FreqScanSetModel *m_settings = nullptr;
  MonitorModel *m_monitor = nullptr;
  MarkModel *m_marks = nullptr;
  // Owned by the test. It is reset in cleanupTestCase before the simulator is stopped.
  std::unique_ptr<DeclarativeWindow> m_page;
};

void TestSetPanels::initTestCase() {
  // The configuration is set up before any model singleton is created.
  SystemConfig::instance()->init();
  // A start failure aborts the whole run here, because initTestCase failing skips every test.
  QVERIFY(m_sim.start(kSimulatorArgs));
  m_settings = FreqScanSetModel::instance();
  m_monitor = MonitorModel::instance();
  m_marks = MarkModel::instance();
  // The return value is unused. The call puts the frame sequence singleton in place before the
  // page loads.
  FrameSeqModel::instance();
  // Waits up to 5 s for the simulator's pseudo-terminal to appear in the port list. Later tests
  // select it by that index.
  QTRY_VERIFY_WITH_TIMEOUT(indexOfPort(m_sim.link()) >= 0, 5000);

  // loadQmlPage() hands back a page that the unique_ptr now owns.
  m_page.reset(orvik::test::loadQmlPage(QString::fromLatin1(kMainWinUrl)));
  // Any other status means the QML failed to load, and every later lookup would be fatal.
  QCOMPARE(view()->status(), QQuickWidget::Ready);
  // Typed keys reach the fields through the active window.
  m_page->activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(m_page.get()));

  // The countdown ticks every second; the tests drive its handler instead,
  // so a slow run cannot slip in a real tick.
  QObject *countdown = child("plotSetBox", "countdownTimer");
  // The checks below fail loudly if the QML timer stops being a repeating one-second timer,
  // instead of silently parking a different timer.
  QVERIFY(countdown);
  QCOMPARE(countdown->property("interval").toInt(), 1000);
  QVERIFY(countdown->property("repeat").toBool());
  // Only the interval changes. The timer's running state stays under the page's control, which the
  // tests still read.
  countdown->setProperty("interval", kCountdownParkedMs);
}

void TestSetPanels::cleanup() {
  // Both dialogs hang under plotSetBox. A test that fails midway may leave either of them open.
  for (const QString &name : {QStringLiteral("tipsDialog"), QStringLiteral("setDialog")}) {
    QObject *dialog = child("plotSetBox", name);
    // Calls the Popup's close() method directly, without any click.
    if (dialog && isOpen(dialog)) QMetaObject::invokeMethod(dialog, "close");
  }
  if (QObject *dialog = child("monitorSetBox", "assignDialog"); dialog && isOpen(dialog))
    QMetaObject::invokeMethod(dialog, "close");
  // toggleSwitch relies on the mark switch being off at the start.
  m_settings->setMarkSwitch(false);
  // Any QML warning raised during the test fails it here.
  ORVIK_VERIFY_NO_QML_WARNINGS();
}

void TestSetPanels::cleanupTestCase() {
  // Auto monitoring and the scan are stopped before the port closes, so nothing is still running
  // while the link goes away.
  m_settings->setAutoMonitor(false);
  emit m_settings->stopScan();
  SerialPortModel::instance()->closeSerialPort();
  // The page is destroyed before the simulator it may still talk to is stopped.
  m_page.reset();
  m_sim.stop();
}

// Looks up any item in the page by objectName. A missing name stops the whole run with qFatal,
// instead of just failing one test, so a renamed objectName is seen at once.
QQuickItem *TestSetPanels::item(const QString &objectName) const {
  QQuickItem *found = orvik::test::findItem(view(), objectName);
  if (!found) qFatal("no item named %s", qPrintable(objectName));
  return found;
}

// findChild searches the whole QObject subtree under the named item. That reaches non-visual
// children such as the countdown Timer and the dialogs.
QObject *TestSetPanels::child(const QString &parentName, const QString &objectName) const {
  return item(parentName)->findChild<QObject *>(objectName);
}

// Like item(), but searches the popup's visual content. A missing name is fatal.
QQuickItem *TestSetPanels::inPopup(QObject *popup, const QString &objectName) const {
  QQuickItem *found = findVisual(popupContent(popup), objectName);
  if (!found) qFatal("no item named %s in the popup", qPrintable(objectName));
  return found;
}

void TestSetPanels::click(QQuickItem *target, Qt::MouseButton button) const {
  QVERIFY(target);
  // Scene coordinates are used as widget coordinates for the view.
  const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
  QTest::mouseClick(view(), button, Qt::NoModifier, centre.toPoint());
}

void TestSetPanels::clickRow(QQuickItem *row, Qt::MouseButton button) const {
  QVERIFY(row);
  // 20 % across the row and halfway down: away from the check box in the middle, so the click
  // makes the row current and does not toggle the box.
  const QPointF point = row->mapToScene(QPointF(row->width() * 0.2, row->height() / 2));
  QTest::mouseClick(view(), button, Qt::NoModifier, point.toPoint());
}

// The first click on a field selects its whole text, so typing replaces it.
void TestSetPanels::typeInto(QQuickItem *field, const QString &text) const {
  click(field);
  // The field is a wrapper, and the focus and selection belong to its inner input item.
  auto *input = field->property("inputItem").value<QQuickItem *>();
  QVERIFY(input);
  // Focus may arrive after the click event has been handled, so this waits for it.
  QTRY_VERIFY(input->hasActiveFocus());
  // If the click did not select the whole text, the typed characters would be added to the old
  // text rather than replace it.
  QCOMPARE(input->property("selectedText").toString(), input->property("text").toString());
  // The keys go to the view and land in the focused input.
  QTest::keyClicks(view(), text);
}

QQuickItem *TestSetPanels::listRow(const QString &listName, int row) const {
  QQuickItem *list = item(listName);
  QQuickItem *found = nullptr;
  // ListView.itemAtIndex() returns null for a row without a delegate. found also stays nullptr if
  // the call itself fails.
  QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, found), Q_ARG(int, row));
  return found;
}

QString TestSetPanels::rowText(const QString &listName, int row, const char *part) const {
  QQuickItem *found = listRow(listName, row);
  // "<no row>" stands in for a missing row, so a QTRY_COMPARE on row text keeps retrying and
  // reports a readable mismatch instead of dereferencing null.
  return found ? textOf(found->findChild<QQuickItem *>(QString::fromLatin1(part))) : QStringLiteral("<no row>");
}

// Through the start button and the notice, as the user does.
void TestSetPanels::openSetDialog() {
  QObject *tips = child("plotSetBox", "tipsDialog");
  QObject *setDialog = child("plotSetBox", "setDialog");
  click(item("oneClickStartButton"));
  QTRY_VERIFY(isOpen(tips));
  // The OK button confirms the notice. Closing the notice in turn opens the setup dialog.
  click(firstButton(inPopup(tips, "tipsOkArea")));
  QTRY_VERIFY(!isOpen(tips));
  QTRY_VERIFY(isOpen(setDialog));
}

// Drives the one-second countdown without waiting for it.
void TestSetPanels::tickCountdown(int ticks) const {
  QObject *timer = child("plotSetBox", "countdownTimer");
  QVERIFY(timer);
  // The first failing call stops the loop and returns from the helper.
  for (int i = 0; i < ticks; ++i) QVERIFY(QMetaObject::invokeMethod(timer, "triggered"));
}

QQuickItem *TestSetPanels::markBox(int slot) const {
  QQuickItem *row = listRow("markList", slot);
  // Each delegate names its box after its slot. For example, slot 2 is found as "markSetBox2".
  return row ? row->findChild<QQuickItem *>(QStringLiteral("markSetBox%1").arg(slot)) : nullptr;
}

// ---- frequency panel ---------------------------------------------------------

void TestSetPanels::freInput_extractValue_data() {
  // value is an invalid QVariant when no number is expected. Otherwise it is the text with three
  // decimals, such as ".5" giving "0.500".
  QTest::addColumn<QString>("text");
  QTest::addColumn<QVariant>("value");
  QTest::newRow("decimal") << "612.5" << QVariant("612.500");
  QTest::newRow("leading point") << ".5" << QVariant("0.500");
  QTest::newRow("negative integer") << "-3" << QVariant("-3.000");
  QTest::newRow("plus sign and trailing text") << "+7.25x" << QVariant("7.250");
  // Only the first number counts, rounded half up to three decimals: 12.3456 becomes 12.346, and
  // the trailing 99 is ignored.
  QTest::newRow("first number of several, rounded") << "f 12.3456 MHz 99" << QVariant("12.346");
  QTest::newRow("no number") << "abc" << QVariant();
  QTest::newRow("empty") << "" << QVariant();
}

// Calls the field's QML extractValue() directly with the raw text, without typing.
void TestSetPanels::freInput_extractValue() {
  QFETCH(QString, text);
  QFETCH(QVariant, value);
  QVariant result;
  QVERIFY(QMetaObject::invokeMethod(item("startFreInput"), "extractValue", Q_RETURN_ARG(QVariant, result),
                                    Q_ARG(QVariant, text)));
  // A JS null or undefined result both count as "no number", so either an invalid or a null
  // variant passes.
  if (value.isValid())
    QCOMPARE(result.toString(), value.toString());
  else
    QVERIFY2(!result.isValid() || result.isNull(), qPrintable(result.toString()));
}

void TestSetPanels::freInput_typing_filtersByPattern_writesModel_andShowsModelText_data() {
  // field is the one typed into. The two After columns are the model values, and the field texts,
  // after Enter.
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("startBefore");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("shownWhileTyping");
  QTest::addColumn<QString>("startAfter");
  QTest::addColumn<QString>("stopAfter");
  QTest::newRow("start 612.5") << "startFreInput"
                               << "500.000"
                               << "612.5"
                               << "612.5"
                               << "612.500"
                               << "950.000";
  // The input pattern allows three integer digits, so the "3" is dropped while typing and "612" is
  // applied.
  QTest::newRow("fourth integer digit refused") << "startFreInput"
                                                << "500.000"
                                                << "6123"
                                                << "612"
                                                << "612.000"
                                                << "950.000";
  // The fourth decimal is refused while typing. On Enter the start value is snapped down: 700.123
  // becomes 700.100.
  QTest::newRow("fourth decimal refused, snapped down") << "startFreInput"
                                                        << "500.000"
                                                        << "700.1239"
                                                        << "700.123"
                                                        << "700.100"
                                                        << "950.000";
  // Letters are refused while typing, and the text the click selected stays in place.
  QTest::newRow("letters refused, text kept") << "startFreInput"
                                              << "500.000"
                                              << "abc"
                                              << "500.000"
                                              << "500.000"
                                              << "950.000";
  // -45 and 300 are both below the band, and the applied start becomes 450.000.
  QTest::newRow("negative, band edge") << "startFreInput"
                                       << "500.000"
                                       << "-45"
                                       << "-45"
                                       << "450.000"
                                       << "950.000";
  QTest::newRow("below the band") << "startFreInput"
                                  << "500.000"
                                  << "300"
                                  << "300"
                                  << "450.000"
                                  << "950.000";
  // The model keeps its text and sends nothing; the field shows it anyway.
  QTest::newRow("same value, model text shown") << "startFreInput"
                                                << "450.000"
                                                << "450"
                                                << "450"
                                                << "450.000"
                                                << "950.000";
  // The stop value is snapped up, 600.01 becoming 600.025. Both snapped values in these rows are
  // multiples of 0.025.
  QTest::newRow("stop snapped up") << "stopFreInput"
                                   << "450.000"
                                   << "600.01"
                                   << "600.01"
                                   << "450.000"
                                   << "600.025";
}

void TestSetPanels::freInput_typing_filtersByPattern_writesModel_andShowsModelText() {
  QFETCH(QString, field);
  QFETCH(QString, startBefore);
  QFETCH(QString, typed);
  QFETCH(QString, shownWhileTyping);
  QFETCH(QString, startAfter);
  QFETCH(QString, stopAfter);
  // Each row sets both ends again, so rows do not depend on one another.
  m_settings->setStartFreqStr(startBefore);
  m_settings->setStopFreqStr(QStringLiteral("950.000"));
  QQuickItem *input = item(field);
  // Before typing, the field shows the model's text.
  QCOMPARE(textOf(input), field == "startFreInput" ? startBefore : QStringLiteral("950.000"));

  typeInto(input, typed);
  QCOMPARE(textOf(input), shownWhileTyping);
  // The start value is checked even for the stop row, and it stays unchanged there too.
  QCOMPARE(m_settings->startFreqStr(), startBefore);  // nothing is applied while typing

  pressEnter();
  QCOMPARE(m_settings->startFreqStr(), startAfter);
  QCOMPARE(m_settings->stopFreqStr(), stopAfter);
  QCOMPARE(textOf(item("startFreInput")), startAfter);
  QCOMPARE(textOf(item("stopFreInput")), stopAfter);
  // Enter also takes the focus out of the field.
  QVERIFY(!input->property("inputItem").value<QQuickItem *>()->hasActiveFocus());
}

void TestSetPanels::freInput_leavingField_appliesValue_andFollowsModel() {
  m_settings->setStartFreqStr(QStringLiteral("500.000"));
  m_settings->setStopFreqStr(QStringLiteral("950.000"));
  typeInto(item("startFreInput"), QStringLiteral("612.5"));
  // Clicking the other field takes the focus away from the first one.
  click(item("stopFreInput"));
  QCOMPARE(m_settings->startFreqStr(), QStringLiteral("612.500"));
  QCOMPARE(textOf(item("startFreInput")), QStringLiteral("612.500"));
  // The stop field is now focused with its whole text selected. Enter applies that unchanged
  // 950.000.
  pressEnter();
  QCOMPARE(m_settings->stopFreqStr(), QStringLiteral("950.000"));

  // A change from elsewhere (a zoom of the chart) shows at once.
  m_settings->setStartFreqStr(QStringLiteral("512.3"));
  // 512.3 was set on the model, but the field shows three decimals.
  QCOMPARE(textOf(item("startFreInput")), QStringLiteral("512.300"));
  // Puts the start back at the band's lower edge.
  m_settings->setStartFreqStr(QStringLiteral("450.000"));
}

void TestSetPanels::freConfirmButton_appliesTypedValue_likeEnter_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("startAfter");
  QTest::addColumn<QString>("stopAfter");
  // For each field: what is typed, then the model's start and stop after the check mark is
  // clicked.
  QTest::newRow("start") << "startFreInput"
                         << "612.5"
                         << "612.500"
                         << "950.000";
  QTest::newRow("stop") << "stopFreInput"
                        << "700"
                        << "500.000"
                        << "700.000";
}

// The check mark beside the fields applies what is typed, as Enter does.
void TestSetPanels::freConfirmButton_appliesTypedValue_likeEnter() {
  QFETCH(QString, field);
  QFETCH(QString, typed);
  QFETCH(QString, startAfter);
  QFETCH(QString, stopAfter);
  m_settings->setStartFreqStr(QStringLiteral("500.000"));
  m_settings->setStopFreqStr(QStringLiteral("950.000"));
  QQuickItem *input = item(field);
  // Nothing is applied while typing, so the model still holds 500.000 afterwards.
  typeInto(input, typed);
  QCOMPARE(m_settings->startFreqStr(), QStringLiteral("500.000"));

  click(item("freConfirmButton"));
  QCOMPARE(m_settings->startFreqStr(), startAfter);
  QCOMPARE(m_settings->stopFreqStr(), stopAfter);
  QCOMPARE(textOf(item("startFreInput")), startAfter);
  QCOMPARE(textOf(item("stopFreInput")), stopAfter);
  // Like Enter, the check mark takes the focus out of the field.
  QVERIFY(!input->property("inputItem").value<QQuickItem *>()->hasActiveFocus());

  // With nothing typed, the check mark changes nothing.
  QSignalSpy started(m_settings, &FreqScanSetModel::startFreqStrChanged);
  QSignalSpy stopped(m_settings, &FreqScanSetModel::stopFreqStrChanged);
  click(item("freConfirmButton"));
  QCOMPARE(started.count(), 0);
  QCOMPARE(stopped.count(), 0);
}

// Points per sweep under the range: 1000, 5000, 20000 and round again, each
// shown whole ("20000点" included).
void TestSetPanels::sweepPointsButton_cyclesTheChoices_andShowsThemWhole() {
  // Starts the cycle from a known choice.
  m_settings->setSweepPoints(1000);
  QQuickItem *button = item(QStringLiteral("sweepPointsButton"));
  QCOMPARE(textOf(button), QStringLiteral("1000点"));
  // Three clicks go 5000, then 20000, then back to 1000.
  for (int expected : {5000, 20000, 1000}) {
    click(button);
    QCOMPARE(m_settings->sweepPoints(), expected);
    QCOMPARE(textOf(button), QString::number(expected) + QStringLiteral("点"));
    // truncated is false only while the whole text fits the button. The message names the text
    // that did not fit.
    QVERIFY2(!button->property("truncated").toBool(), qPrintable(textOf(button)));
  }
}

void TestSetPanels::freInput_tabFromStart_keepsTypedStart_andEditsStop() {
  m_settings->setStartFreqStr(QStringLiteral("500.000"));
  m_settings->setStopFreqStr(QStringLiteral("950.000"));
  typeInto(item("startFreInput"), QStringLiteral("612.5"));
  // Tab applies the typed start, just as leaving the field by a click does.
  QTest::keyClick(view(), Qt::Key_Tab);
  QCOMPARE(m_settings->startFreqStr(), QStringLiteral("612.500"));
  QCOMPARE(textOf(item("startFreInput")), QStringLiteral("612.500"));
  auto *stopInput = item("stopFreInput")->property("inputItem").value<QQuickItem *>();
  QTRY_VERIFY(stopInput->hasActiveFocus());
  // The stop field's text is selected, so typing replaces it.
  QCOMPARE(stopInput->property("selectedText").toString(), QStringLiteral("950.000"));
  // The selected text is replaced by the typed keys.
  QTest::keyClicks(view(), QStringLiteral("700"));
  pressEnter();
  // The start applied by Tab survives the stop being applied.
  QCOMPARE(m_settings->stopFreqStr(), QStringLiteral("700.000"));
  QCOMPARE(m_settings->startFreqStr(), QStringLiteral("612.500"));
}

void TestSetPanels::numberFields_clickWhileFocused_selectsText_data() {
  QTest::addColumn<QString>("field");
  // The two ways a field can hold focus with nothing selected.
  QTest::newRow("mark frequency after Enter") << "markFreInput";
  QTest::newRow("stop frequency after Tab") << "stopFreInput";
}

// A field keeps the focus after Enter (a mark) or gets it by Tab; a click into
// it then selects the text, so what is typed next replaces it. A second click
// places the cursor.
void TestSetPanels::numberFields_clickWhileFocused_selectsText() {
  QFETCH(QString, field);
  m_settings->setStartFreqStr(QStringLiteral("500.000"));
  m_settings->setStopFreqStr(QStringLiteral("950.000"));
  QQuickItem *box = nullptr;
  if (field == "markFreInput") {
    // The mark panel shows only while the mark switch is on.
    m_settings->setMarkSwitch(true);
    QTRY_VERIFY(item("markPanel")->isVisible());
    // Slot 1's frequency field.
    box = markBox(1)->findChild<QQuickItem *>("markFreInput");
    typeInto(box, QStringLiteral("600.5"));
    // Unlike the frequency fields, a mark field keeps the focus after Enter.
    pressEnter();
  } else {
    box = item(field);
    click(item("startFreInput"));
    QTest::keyClick(view(), Qt::Key_Tab);
    // Tab selects the stop field's text, and Right then moves the cursor, clearing the selection.
    // That gives the empty selection checked below.
    QTest::keyClick(view(), Qt::Key_Right);
  }
  QVERIFY(box);
  auto *input = box->property("inputItem").value<QQuickItem *>();
  QVERIFY(input);
  QTRY_VERIFY(input->hasActiveFocus());
  QVERIFY(input->property("selectedText").toString().isEmpty());

  // A click into the focused field selects all its text.
  click(box);
  QCOMPARE(input->property("selectedText").toString(), input->property("text").toString());
  // A second click places the cursor, and the selection is empty again.
  click(box);
  QVERIFY(input->property("selectedText").toString().isEmpty());
  // Drops the focus, so keys typed in later tests do not reach this field.
  input->setFocus(false);
}

// ---- tracking switch and peak curve ------------------------------------------------

void TestSetPanels::toggleSwitch_click_writesMarkSwitch_andThumbFollows() {
  // Holds because cleanup() turns the mark switch off after every test.
  QVERIFY(!m_settings->markSwitch());
  QQuickItem *toggle = item("markToggleSwitch");
  QQuickItem *thumb = toggle->findChild<QQuickItem *>("thumb");
  QVERIFY(thumb);
  // The thumb rests at the left edge while the switch is off.
  QCOMPARE(thumb->x(), 0.0);
  QSignalSpy changed(m_settings, &FreqScanSetModel::markSwitchChanged);

  click(toggle);
  QCOMPARE(changed.count(), 1);
  QVERIFY(m_settings->markSwitch());
  QVERIFY(toggle->property("checked").toBool());
  // When on, the thumb sits at the right edge: the track width minus the thumb width. QTRY allows
  // for the thumb reaching it over time.
  QTRY_COMPARE(thumb->x(), toggle->width() - thumb->width());

  click(toggle);
  QCOMPARE(changed.count(), 2);
  QVERIFY(!m_settings->markSwitch());
  QTRY_COMPARE(thumb->x(), 0.0);
}

void TestSetPanels::peakButtons_toggleInvertsPeakSwitch_clearEmptiesPeakCurve() {
  QVERIFY(!m_settings->peakSwitch());
  QQuickItem *toggle = item("peakToggleButton");
  // The combo's label stays this fixed text.
  QCOMPARE(textOf(item("peakCurveCombox")->property("contentItem").value<QQuickItem *>()), QStringLiteral("峰值曲线"));
  // shownPressed follows the model's peakSwitch, flipping on each click.
  QVERIFY(!toggle->property("shownPressed").toBool());
  click(toggle);
  QVERIFY(m_settings->peakSwitch());
  QVERIFY(toggle->property("shownPressed").toBool());
  click(toggle);
  QVERIFY(!m_settings->peakSwitch());
  QVERIFY(!toggle->property("shownPressed").toBool());

  // Peak points are fed directly, so there is a curve for the clear button to empty.
  m_monitor->setPeakPoints(quietSweep());
  QSignalSpy clear(m_settings, &FreqScanSetModel::clearPeakPoints);
  click(item("peakClearButton"));
  QCOMPARE(clear.count(), 1);
  // Clearing empties the peak curve and leaves the peak switch as it was.
  QVERIFY(m_monitor->peakPoints().isEmpty());
  QVERIFY(!m_settings->peakSwitch());
}

// ---- monitoring mode ----------------------------------------------------------

void TestSetPanels::monitorModeCombox_writesMonitorStatus_fromShownEntry() {
  QQuickItem *combo = item("monitorModeCombox");
  auto *popup = combo->property("popup").value<QObject *>();
  // The monitor mode starts as "auto", and the combo shows the matching entry.
  QCOMPARE(m_settings->monitorStatus(), QStringLiteral("auto"));
  QCOMPARE(combo->property("displayText").toString(), QStringLiteral("一键扫描"));
  QVERIFY(item("oneClickStartButton")->isVisible());
  QVERIFY(item("autoMonitorArea")->isVisible());

  // Opens the popup, waits for the entry's delegate, clicks it and waits for the popup to close.
  // In the entries shown, 0 is manual and 1 is auto.
  const auto chooseEntry = [&](int index) {
    click(combo);
    QTRY_VERIFY(isOpen(popup));
    auto *list = popup->property("contentItem").value<QQuickItem *>();
    // The entry is looked up again on every retry, because the delegate may be created only after
    // the popup opens.
    const auto entryAt = [list, index]() {
      QQuickItem *entry = nullptr;
      QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, entry), Q_ARG(int, index));
      return entry;
    };
    QTRY_VERIFY(entryAt() && entryAt()->isVisible());
    click(entryAt());
    QTRY_VERIFY(!isOpen(popup));
  };

  chooseEntry(0);
  QCOMPARE(combo->property("displayText").toString(), QStringLiteral("手动监控"));
  QCOMPARE(m_settings->monitorStatus(), QStringLiteral("manual"));
  // In manual mode the one-click controls, the auto area and the select-all box are hidden, and
  // the manual list is shown.
  QVERIFY(!item("oneClickStartButton")->isVisible());
  QVERIFY(!item("autoMonitorArea")->isVisible());
  QVERIFY(item("manualMonitorList")->isVisible());
  QVERIFY(!item("selectAllCheck")->isVisible());

  // Pressing the box writes the mode it shows, whoever changed the setting.
  m_settings->setMonitorStatus(QStringLiteral("auto"));
  QTest::mousePress(view(), Qt::LeftButton, Qt::NoModifier,
                    combo->mapToScene(QPointF(combo->width() / 2, combo->height() / 2)).toPoint());
  // The press alone writes the entry the combo shows, manual here, over the model's auto.
  QCOMPARE(m_settings->monitorStatus(), QStringLiteral("manual"));
  QTest::mouseRelease(view(), Qt::LeftButton, Qt::NoModifier,
                      combo->mapToScene(QPointF(combo->width() / 2, combo->height() / 2)).toPoint());
  // The release then opens the popup. It is closed directly so the next chooseEntry starts from
  // closed.
  QTRY_VERIFY(isOpen(popup));
  QMetaObject::invokeMethod(popup, "close");
  QTRY_VERIFY(!isOpen(popup));

  // Entry 1 brings auto mode back, and the one-click controls with it.
  chooseEntry(1);
  QCOMPARE(combo->property("displayText").toString(), QStringLiteral("一键扫描"));
  QCOMPARE(m_settings->monitorStatus(), QStringLiteral("auto"));
  QVERIFY(item("oneClickStartButton")->isVisible());
  QVERIFY(item("selectAllCheck")->isVisible());
}

// ---- one-click scan -------------------------------------------------------------

void TestSetPanels::oneClickStart_withoutDevice_doesNothing_withDevice_opensNotice() {
  SerialPortModel *port = SerialPortModel::instance();
  QObject *tips = child("plotSetBox", "tipsDialog");
  QVERIFY(tips);
  // No earlier test has opened the port.
  QVERIFY(!port->connected());
  click(item("oneClickStartButton"));
  // Without a connected analyser, the start button opens nothing.
  QVERIFY(!isOpen(tips));

  // The simulator's port is selected and opened. It stays connected for the one-click tests that
  // follow.
  port->setCurrentIndex(indexOfPort(m_sim.link()));
  port->openSerialPort();
  QTRY_COMPARE_WITH_TIMEOUT(port->connectState(), SerialPortModel::CONNECTED, 3000);
  click(item("oneClickStartButton"));
  QTRY_VERIFY(isOpen(tips));
  QCOMPARE(textOf(inPopup(tips, "tipsText")),
           QStringLiteral("整个扫描过程将持续5分钟，用于统计时间段内信道信号强度！"));
  QCOMPARE(textOf(firstButton(inPopup(tips, "tipsOkArea"))), QStringLiteral("确认"));
  // The backdrop takes a click beside the panel without closing.
  QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, QPoint(20, view()->height() - 20));
  QVERIFY(isOpen(tips));
  // The notice alone starts no monitoring. It is left open here, and cleanup() closes it.
  QVERIFY(!m_settings->autoMonitor());
}

void TestSetPanels::oneClickCount_formatsTypedCount_data() {
  // Typed count text, and what the field shows after Enter.
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("shown");
  // Counts are clamped to 0 to 999 and rounded to the nearest integer. Text with no number shows
  // as 0.
  QTest::newRow("above the maximum") << "1500"
                                     << "999";
  QTest::newRow("the maximum") << "999"
                               << "999";
  QTest::newRow("negative") << "-3"
                            << "0";
  QTest::newRow("negative beyond the maximum") << "-1500"
                                               << "0";
  QTest::newRow("rounded up") << "7.6"
                              << "8";
  QTest::newRow("rounded down") << "7.4"
                                << "7";
  QTest::newRow("no number") << "abc"
                             << "0";
}

void TestSetPanels::oneClickCount_formatsTypedCount() {
  QFETCH(QString, typed);
  QFETCH(QString, shown);
  // Each row reaches the dialog the way a user does.
  openSetDialog();
  QObject *setDialog = child("plotSetBox", "setDialog");
  QQuickItem *count = inPopup(setDialog, "oneClickCountInput");
  typeInto(count, typed);
  pressEnter();
  // Enter formats the field. Only the OK button applies anything.
  QCOMPARE(textOf(count), shown);
  // Closing without OK starts no scan.
  QMetaObject::invokeMethod(setDialog, "close");
  QTRY_VERIFY(!isOpen(setDialog));
  QVERIFY(!m_settings->autoMonitor());
}

// A count of 0 (or no number) would run five minutes to propose nothing: the
// dialog stays open and says why, and no scan starts.
void TestSetPanels::oneClickCount_zero_isRefusedWithAWord_data() {
  QTest::addColumn<QString>("typed");
  QTest::newRow("zero") << "0";
  QTest::newRow("negative") << "-3";
  QTest::newRow("no number") << "abc";
}

// A count that formats to 0 is refused when OK is clicked.
void TestSetPanels::oneClickCount_zero_isRefusedWithAWord() {
  QFETCH(QString, typed);
  openSetDialog();
  QObject *setDialog = child("plotSetBox", "setDialog");
  QQuickItem *hint = inPopup(setDialog, "oneClickCountRefused");
  QVERIFY(!hint->isVisible());
  typeInto(inPopup(setDialog, "oneClickCountInput"), typed);
  // OK with a refused count leaves the dialog open and shows the hint.
  click(firstButton(inPopup(setDialog, "setOkArea")));
  QVERIFY(isOpen(setDialog));
  QVERIFY(hint->isVisible());
  QCOMPARE(textOf(hint), QStringLiteral("优先频率数量须大于 0"));
  QVERIFY(!m_settings->autoMonitor());
  // No scan was started.
  QCOMPARE(m_settings->scanStatus(), QStringLiteral("stop"));
  // A count again: the scan starts.
  typeInto(inPopup(setDialog, "oneClickCountInput"), QStringLiteral("3"));
  click(firstButton(inPopup(setDialog, "setOkArea")));
  QTRY_VERIFY(!isOpen(setDialog));
  QCOMPARE(m_settings->priorityFreqNum(), 3);
  QCOMPARE(m_settings->scanStatus(), QStringLiteral("continuous"));
  // Stops the scan and the monitoring started here, so the next test begins stopped.
  emit m_settings->stopScan();
  m_settings->setAutoMonitor(false);
}

void TestSetPanels::oneClickFlow_writesSettingsInOrder_andCountdownEndsScan() {
  // Every value set here differs from what the dialog will apply. An unchanged value would emit no
  // change signal and drop out of the recorded order.
  m_settings->setStartFreqStr(QStringLiteral("450.000"));
  m_settings->setStopFreqStr(QStringLiteral("950.000"));
  QVERIFY(!m_settings->peakSwitch());
  // A count already at 6 would not emit priorityFreqNumChanged.
  QVERIFY(m_settings->priorityFreqNum() != 6);
  QCOMPARE(m_settings->scanStatus(), QStringLiteral("stop"));

  openSetDialog();
  QObject *setDialog = child("plotSetBox", "setDialog");
  QQuickItem *start = inPopup(setDialog, "oneClickStartInput");
  QQuickItem *stop = inPopup(setDialog, "oneClickStopInput");
  QCOMPARE(textOf(start), QStringLiteral("450.000"));
  QCOMPARE(textOf(stop), QStringLiteral("950.000"));
  typeInto(start, QStringLiteral("600"));
  // Enter in the dialog only formats the field: "600" is shown as "600.000".
  pressEnter();
  QCOMPARE(textOf(start), QStringLiteral("600.000"));
  // The stop field gets no Enter. Its typed 700.5 is still applied by OK, as 700.500.
  typeInto(stop, QStringLiteral("700.5"));
  typeInto(inPopup(setDialog, "oneClickCountInput"), QStringLiteral("6"));
  // Nothing reaches the settings before the confirmation.
  QCOMPARE(m_settings->startFreqStr(), QStringLiteral("450.000"));

  QStringList order;
  QList<QMetaObject::Connection> connections;
  // Appends the name of each signal as it is emitted. order lives on this function's stack, so
  // every connection is removed right after the click; a later emission would otherwise write
  // through a dangling reference.
  const auto record = [&](auto signal, const char *name) {
    connections << connect(m_settings, signal, this, [&order, name]() { order << QString::fromLatin1(name); });
  };
  record(&FreqScanSetModel::autoMonitorChanged, "autoMonitor");
  record(&FreqScanSetModel::continuousScan, "continuousScan");
  record(&FreqScanSetModel::peakSwitchChanged, "peakSwitch");
  record(&FreqScanSetModel::markPriorityFreqChanged, "markPriorityFreq");
  record(&FreqScanSetModel::priorityFreqNumChanged, "priorityFreqNum");
  record(&FreqScanSetModel::startFreqStrChanged, "startFreqStr");
  record(&FreqScanSetModel::stopFreqStrChanged, "stopFreqStr");
  // All of these signals are emitted during the click's handling, through direct connections, so
  // order is complete once the click returns.
  click(firstButton(inPopup(setDialog, "setOkArea")));
  for (const auto &connection : connections) disconnect(connection);

  // The dialog writes auto monitoring first, then the scan start, peak switch, mark priority,
  // count, start and stop.
  QCOMPARE(order, QStringList({"autoMonitor", "continuousScan", "peakSwitch", "markPriorityFreq", "priorityFreqNum",
                               "startFreqStr", "stopFreqStr"}));
  QTRY_VERIFY(!isOpen(setDialog));
  QVERIFY(m_settings->autoMonitor());
  QVERIFY(m_settings->peakSwitch());
  // markPriorityFreq is off while the one-click scan runs, and it comes back on when the scan
  // ends.
  QVERIFY(!m_settings->markPriorityFreq());
  QCOMPARE(m_settings->priorityFreqNum(), 6);
  QCOMPARE(m_settings->startFreqStr(), QStringLiteral("600.000"));
  QCOMPARE(m_settings->stopFreqStr(), QStringLiteral("700.500"));
  QCOMPARE(m_settings->scanStatus(), QStringLiteral("continuous"));

  // While the scan runs, the countdown shows full time and its timer runs, and the stop button
  // replaces the start button.
  QVERIFY(item("countdownLabel")->isVisible());
  QCOMPARE(countdownText(), QStringLiteral("05:00"));
  QVERIFY(child("plotSetBox", "countdownTimer")->property("running").toBool());
  QVERIFY(item("oneClickStopButton")->isVisible());
  QVERIFY(!item("oneClickStartButton")->isVisible());

  tickCountdown(1);
  QCOMPARE(countdownText(), QStringLiteral("04:59"));
  // 1 + 238 = 239 ticks. 300 - 239 = 61 s, shown as 01:01.
  tickCountdown(238);
  QCOMPARE(countdownText(), QStringLiteral("01:01"));
  // Created here, so the spy counts only the end of the countdown.
  QSignalSpy stopped(m_settings, &FreqScanSetModel::stopScan);
  // After 299 ticks one second is left, and nothing has ended yet.
  tickCountdown(60);
  QCOMPARE(countdownText(), QStringLiteral("00:01"));
  QVERIFY(m_settings->autoMonitor());
  QCOMPARE(stopped.count(), 0);
  // The 300th tick ends the scan: stopScan is emitted once, monitoring turns off and mark priority
  // comes back.
  tickCountdown(1);
  QCOMPARE(stopped.count(), 1);
  QVERIFY(!m_settings->autoMonitor());
  QVERIFY(m_settings->markPriorityFreq());
  QCOMPARE(m_settings->scanStatus(), QStringLiteral("stop"));
  QVERIFY(!item("countdownLabel")->isVisible());
  // totalTime is back at the full 300 s for the next scan.
  QCOMPARE(item("plotSetBox")->property("totalTime").toInt(), kOneClickScanS);
  QVERIFY(item("oneClickStartButton")->isVisible());

  // The dialog shows the range the scan used the next time it opens, and the
  // count typed last.
  openSetDialog();
  // The range the scan used, and the count typed last.
  QCOMPARE(textOf(inPopup(setDialog, "oneClickStartInput")), QStringLiteral("600.000"));
  QCOMPARE(textOf(inPopup(setDialog, "oneClickStopInput")), QStringLiteral("700.500"));
  QCOMPARE(textOf(inPopup(setDialog, "oneClickCountInput")), QStringLiteral("6"));
  QMetaObject::invokeMethod(setDialog, "close");
  QTRY_VERIFY(!isOpen(setDialog));

  // Restores the peak switch and the full band for later tests.
  m_settings->setPeakSwitch(false);
  m_settings->setStartFreqStr(QStringLiteral("450.000"));
  m_settings->setStopFreqStr(QStringLiteral("950.000"));
}

// The analyser unplugged during a one-click scan (its simulator killed): the
// countdown and the scan pause, the chart says why; the same analyser back
// (the simulator restarted on the same link) and sweeping goes on from where
// the countdown stood. Another analyser ends the scan instead.
void TestSetPanels::oneClickUnplug_pausesAndGoesOnWithTheSameAnalyser_data() {
  // true restarts the same simulator. false starts another one with a different seed and name.
  QTest::addColumn<bool>("sameAnalyser");
  QTest::newRow("the same analyser again") << true;
  QTest::newRow("another analyser") << false;
}

void TestSetPanels::oneClickUnplug_pausesAndGoesOnWithTheSameAnalyser() {
  QFETCH(bool, sameAnalyser);
  SerialPortModel *port = SerialPortModel::instance();
  // The port is still connected, left so by the earlier one-click tests.
  QTRY_COMPARE_WITH_TIMEOUT(port->connectState(), SerialPortModel::CONNECTED, 3000);
  QObject *timer = child("plotSetBox", "countdownTimer");
  auto *chart = qobject_cast<FreqSpectrumView *>(item("spectrumView"));
  QVERIFY(chart);
  // Counts the analyser's sweeps, to know that the trace on the chart is fresh.
  QSignalSpy measured(FrameSeqModel::instance(), &FrameSeqModel::scanSuccessed);
  // Starts a one-click scan straight through the model, without the dialog.
  m_settings->setAutoMonitor(true);
  emit m_settings->continuousScan();
  m_settings->setMarkPriorityFreq(false);
  QVERIFY(measured.wait(5000));
  QVERIFY(!chart->traceStale());
  // After the previous test, the countdown stands at full time, so ten ticks give 04:50.
  tickCountdown(10);
  QCOMPARE(countdownText(), QStringLiteral("04:50"));
  QVERIFY(timer->property("running").toBool());
  QVERIFY(!chart->property("autoScanPaused").toBool());

  // Killing the simulator is how an unplugged analyser is simulated. The port notices within 5 s.
  m_sim.stop();
  QTRY_COMPARE_WITH_TIMEOUT(port->connectState(), SerialPortModel::DISCONNECTED, 5000);
  // The scan stops but auto monitoring stays on, and the countdown timer stops: this is the paused
  // state.
  QCOMPARE(m_settings->scanStatus(), QStringLiteral("stop"));
  QVERIFY(m_settings->autoMonitor());
  QVERIFY(!timer->property("running").toBool());
  tickCountdown(5);  // a tick already on its way counts nothing
  QCOMPARE(countdownText(), QStringLiteral("04:50"));
  QVERIFY(chart->property("autoScanPaused").toBool());
  // Said on screen, and the trace left on the chart is marked as old.
  QVERIFY2(UserNotice::instance()->lastText().startsWith(QStringLiteral("分析仪已断开")),
           qPrintable(UserNotice::instance()->lastText()));
  QVERIFY(chart->traceStale());
  QCOMPARE(chart->statusText(), QStringLiteral("分析仪已断开，显示的是最后一次扫描"));

  // A local second simulator for the "another analyser" row. back refers to whichever one is
  // started.
  orvik::test::SimulatorProcess other;
  orvik::test::SimulatorProcess &back = sameAnalyser ? m_sim : other;
  // The same analyser comes back with the very same arguments on the same link.
  QVERIFY(back.start(sameAnalyser ? kSimulatorArgs : QStringList{"--seed", "6", "--name", "setpanels-other"}));
  QTRY_VERIFY_WITH_TIMEOUT(indexOfPort(back.link()) >= 0, 5000);
  // Created after the restart, so only sweeps from the reconnected analyser count.
  QSignalSpy sweeps(FrameSeqModel::instance(), &FrameSeqModel::scanSuccessed);
  // Reconnecting is done by hand here, the way a user picks the port again.
  port->setCurrentIndex(indexOfPort(back.link()));
  port->openSerialPort();
  QTRY_COMPARE_WITH_TIMEOUT(port->connectState(), SerialPortModel::CONNECTED, 3000);
  QVERIFY(!chart->property("autoScanPaused").toBool());
  // With the same analyser, the scan and the countdown resume. A fresh sweep clears the old-trace
  // marking, and the next tick goes from 04:50 to 04:49, not back to full time.
  if (sameAnalyser) {
    QCOMPARE(m_settings->scanStatus(), QStringLiteral("continuous"));
    QVERIFY(m_settings->autoMonitor());
    QVERIFY(timer->property("running").toBool());
    QVERIFY(sweeps.wait(5000));
    QVERIFY(!chart->traceStale());
    QCOMPARE(chart->statusText(), QString());
    tickCountdown(1);
    QCOMPARE(countdownText(), QStringLiteral("04:49"));
  } else {
    QVERIFY(!m_settings->autoMonitor());
    QCOMPARE(m_settings->scanStatus(), QStringLiteral("stop"));
    QVERIFY(!item("countdownLabel")->isVisible());
  }
  m_settings->setAutoMonitor(false);
  emit m_settings->stopScan();
  // Closes the other simulator's port and reconnects the panels' own simulator, so both rows leave
  // the same connection behind.
  if (!sameAnalyser) {
    // The panels' analyser again, for the tests after this one.
    port->closeSerialPort();
    QTRY_COMPARE_WITH_TIMEOUT(port->connectState(), SerialPortModel::DISCONNECTED, 3000);
    QVERIFY(m_sim.start(kSimulatorArgs));
    QTRY_VERIFY_WITH_TIMEOUT(indexOfPort(m_sim.link()) >= 0, 5000);
    port->setCurrentIndex(indexOfPort(m_sim.link()));
    port->openSerialPort();
    QTRY_COMPARE_WITH_TIMEOUT(port->connectState(), SerialPortModel::CONNECTED, 3000);
  }
}

void TestSetPanels::oneClickStop_endsScan_andCountdownStartsOverFromFullTime() {
  // Another writer starts the scan; the panel counts it down all the same.
  m_settings->setAutoMonitor(true);
  m_settings->setMarkPriorityFreq(false);
  QCOMPARE(countdownText(), QStringLiteral("05:00"));
  tickCountdown(3);
  QCOMPARE(countdownText(), QStringLiteral("04:57"));

  QSignalSpy stopped(m_settings, &FreqScanSetModel::stopScan);
  // The stop button emits stopScan once, ends monitoring, restores mark priority and resets
  // totalTime.
  click(item("oneClickStopButton"));
  QCOMPARE(stopped.count(), 1);
  QVERIFY(!m_settings->autoMonitor());
  QVERIFY(m_settings->markPriorityFreq());
  QVERIFY(!item("oneClickStopButton")->isVisible());
  QVERIFY(!item("countdownLabel")->isVisible());
  QCOMPARE(item("plotSetBox")->property("totalTime").toInt(), kOneClickScanS);

  // Starting again shows 05:00 and not the 04:57 it stood at: the countdown starts over.
  m_settings->setAutoMonitor(true);
  QCOMPARE(countdownText(), QStringLiteral("05:00"));
  m_settings->setAutoMonitor(false);

  // No more sweeps from here on: the lists below are fed by the tests.
  SerialPortModel::instance()->closeSerialPort();
  // The scan state may settle after the port closes, so this waits for it.
  QTRY_COMPARE(m_settings->scanStatus(), QStringLiteral("stop"));
}

// ---- monitoring lists -------------------------------------------------------------

// When fewer priority frequencies fit than were asked for, the panel says so
// ("找到 M / N"), not only the log; a full result shows nothing extra.
void TestSetPanels::autoList_fewerFoundThanAsked_isSaidOnScreen() {
  QQuickItem *label = item(QStringLiteral("priorityFoundLabel"));
  // With 3 asked, the quiet sweep fills them all and the label stays hidden. With 10 asked, fewer
  // are found and the label shows.
  for (int asked : {3, 10}) {
    // Auto monitoring on, one sweep, monitoring off: the auto list is built from exactly one
    // sweep.
    m_settings->setPriorityFreqNum(asked);
    m_settings->setAutoMonitor(true);
    m_monitor->setLatestPoints(quietSweep());
    m_settings->setAutoMonitor(false);
    // What the list holds is what the model reports as found.
    const int found = m_monitor->autoMonitorPoints()->count();
    QCOMPARE(m_monitor->priorityAsked(), asked);
    QCOMPARE(m_monitor->priorityFound(), found);
    QTRY_COMPARE(label->isVisible(), found < asked);
    if (found < asked) {
      // For example, 4 found out of 10 asked would read "找到 4 / 10".
      QCOMPARE(textOf(label), QStringLiteral("找到 %1 / %2").arg(found).arg(asked));
      QVERIFY(!label->property("truncated").toBool());
    }
  }
  QVERIFY(m_monitor->priorityFound() < 10);  // the quiet sweep has fewer than ten quiet places
}

void TestSetPanels::autoList_rowsFromModel_selectAll_selectClick_menuDelete_clear() {
  // Auto mode is the state the monitor-mode test left behind.
  QCOMPARE(m_settings->monitorStatus(), QStringLiteral("auto"));
  VariantListModel *points = m_monitor->autoMonitorPoints();
  // One sweep of a one-click scan, in one go, so no late sweep can interleave.
  m_settings->setPriorityFreqNum(3);
  m_settings->setAutoMonitor(true);
  m_monitor->setLatestPoints(quietSweep());
  m_settings->setAutoMonitor(false);
  // Three priority frequencies were asked, and the quiet sweep fills all three.
  QCOMPARE(points->count(), 3);

  const QString list = QStringLiteral("autoMonitorList");
  const auto entry = [points](int row) { return points->at(row).toMap(); };
  // Reads the row's check box. A missing row counts as unchecked.
  const auto checkShown = [&](int row) {
    QQuickItem *r = listRow(list, row);
    return r ? r->findChild<QQuickItem *>("rowSelectCheck")->property("checked").toBool() : false;
  };
  QTRY_COMPARE(item(list)->property("count").toInt(), 3);
  for (int row = 0; row < 3; ++row) {
    // Each row shows the model's fre text plus " MHz" and its strength text plus " dBm". QTRY
    // waits for the delegates to appear.
    QTRY_COMPARE(rowText(list, row, "rowFreText"), entry(row).value("fre").toString() + " MHz");
    QCOMPARE(rowText(list, row, "rowStrengthText"), entry(row).value("strength").toString() + " dBm");
    QVERIFY(checkShown(row));
  }
  QCOMPARE(rowText(list, 0, "rowFreText"), QStringLiteral("450.000 MHz"));
  QCOMPARE(rowText(list, 0, "rowStrengthText"), QStringLiteral("-100 dBm"));

  // Select all off and on again.
  QVERIFY(item("selectAllCheck")->property("checked").toBool());
  // Turning select-all off clears the select flag of every entry and every row's box.
  click(item("selectAllCheck"));
  QVERIFY(!m_monitor->selectAll());
  QVERIFY(!item("selectAllCheck")->property("checked").toBool());
  for (int row = 0; row < 3; ++row) {
    QVERIFY(!entry(row).value("select").toBool());
    QVERIFY(!checkShown(row));
  }
  click(item("selectAllCheck"));
  QVERIFY(m_monitor->selectAll());
  for (int row = 0; row < 3; ++row) QVERIFY(checkShown(row));

  // A row's check box asks the model to turn over the state it showed.
  click(listRow(list, 1)->findChild<QQuickItem *>("rowSelectCheck"));
  QVERIFY(!entry(1).value("select").toBool());
  QVERIFY(entry(0).value("select").toBool());
  QVERIFY(!checkShown(1));
  click(listRow(list, 1)->findChild<QQuickItem *>("rowSelectCheck"));
  QVERIFY(entry(1).value("select").toBool());

  // Left and right clicks make a row current; the menu deletes it.
  clickRow(listRow(list, 2));
  QCOMPARE(item(list)->property("currentRow").toInt(), 2);
  QCOMPARE(listRow(list, 2)->property("current").toBool(), true);
  QCOMPARE(QQmlProperty::read(listRow(list, 2), "border.color").value<QColor>(), QColor("deepskyblue"));
  QCOMPARE(QQmlProperty::read(listRow(list, 1), "border.color").value<QColor>(), QColor(Qt::transparent));
  // The texts are kept so the rows can be checked after they shift up.
  const QString secondFre = entry(1).value("fre").toString();
  const QString thirdFre = entry(2).value("fre").toString();
  QObject *menu = child("monitorSetBox", "autoMonitorMenu");
  QVERIFY(menu);
  QSignalSpy removeRequest(m_monitor, &MonitorModel::removeAutoListAtIndex);
  // A right click makes that row current and opens the context menu.
  clickRow(listRow(list, 0), Qt::RightButton);
  QCOMPARE(item(list)->property("currentRow").toInt(), 0);
  QTRY_VERIFY(isOpen(menu));
  QQuickItem *deleteItem = nullptr;
  QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, deleteItem), Q_ARG(int, 0));
  QVERIFY(deleteItem);
  QCOMPARE(textOf(deleteItem), QStringLiteral("删除当前监测点"));
  QQuickItem *blankItem = nullptr;
  // The menu's second entry has no text.
  QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, blankItem), Q_ARG(int, 1));
  QVERIFY(blankItem);
  QCOMPARE(textOf(blankItem), QString());
  // The delete entry must be laid out before its centre is clicked.
  QTRY_VERIFY(deleteItem->isVisible() && deleteItem->height() > 0);
  click(deleteItem);
  // The menu requests removal of the current row, index 0.
  QCOMPARE(removeRequest.count(), 1);
  QCOMPARE(removeRequest.first().first().toInt(), 0);
  QTRY_VERIFY(!isOpen(menu));
  QCOMPARE(points->count(), 2);
  QTRY_COMPARE(item(list)->property("count").toInt(), 2);
  // The remaining rows shift up, and no row stays current.
  QTRY_COMPARE(rowText(list, 0, "rowFreText"), secondFre + " MHz");
  QCOMPARE(rowText(list, 1, "rowFreText"), thirdFre + " MHz");
  QCOMPARE(item(list)->property("currentRow").toInt(), -1);

  // The clear button empties the auto list.
  click(item("monitorClearButton"));
  QCOMPARE(points->count(), 0);
  QTRY_COMPARE(item(list)->property("count").toInt(), 0);
}

void TestSetPanels::assignButton_dialogSaysWhetherAnythingIsSelected() {
  m_settings->setAutoMonitor(true);
  m_monitor->setLatestPoints(quietSweep());
  m_settings->setAutoMonitor(false);
  QVERIFY(m_monitor->autoMonitorPoints()->count() > 0);
  QObject *dialog = child("monitorSetBox", "assignDialog");
  QVERIFY(dialog);

  // One entry still selected is enough.
  m_monitor->setSelectAll(false);
  click(listRow("autoMonitorList", 1)->findChild<QQuickItem *>("rowSelectCheck"));
  QCOMPARE(textOf(item("assignButton")), QStringLiteral("将优先频率分配到接收机"));
  click(item("assignButton"));
  QTRY_VERIFY(isOpen(dialog));
  // With something selected, the dialog asks for the receiver to be connected.
  QCOMPARE(textOf(inPopup(dialog, "assignNoticeText")), QStringLiteral("请连接你的无线话筒接收机 !"));
  click(firstButton(inPopup(dialog, "assignOkArea")));
  QTRY_VERIFY(!isOpen(dialog));

  // Nothing selected gives the other notice.
  m_monitor->setSelectAll(false);
  click(item("assignButton"));
  QTRY_VERIFY(isOpen(dialog));
  QCOMPARE(textOf(inPopup(dialog, "assignNoticeText")), QStringLiteral("未选择任何频点 !"));
  click(firstButton(inPopup(dialog, "assignOkArea")));
  QTRY_VERIFY(!isOpen(dialog));

  // An empty list has nothing selected either.
  m_monitor->setSelectAll(true);
  m_monitor->clearAutoMonitorPoints();
  click(item("assignButton"));
  QTRY_VERIFY(isOpen(dialog));
  QCOMPARE(textOf(inPopup(dialog, "assignNoticeText")), QStringLiteral("未选择任何频点 !"));
}

void TestSetPanels::assignDialog_fitsTheSmallestWindow() {
  // 1024 × 540 is the size the dialog must fit.
  m_page->onResize(QSize(1024, 540));
  QObject *dialog = child("monitorSetBox", "assignDialog");
  click(item("assignButton"));
  QTRY_VERIFY(isOpen(dialog));
  // Rendering one frame settles the popup's geometry before it is measured.
  view()->grabFramebuffer();
  // layoutFaults() lists each layout fault found in the dialog's content within the 1024 × 540
  // window.
  const QStringList faults = orvik::test::layoutFaults(popupContent(dialog), {}, QRectF(0, 0, 1024, 540));
  // The size is restored before the check, because a failing QVERIFY2 returns at once and would
  // leave the window small.
  m_page->onResize(QSize(1280, 750));
  QVERIFY2(faults.isEmpty(), qPrintable("\n" + faults.join("\n")));
}

void TestSetPanels::manualList_rowsFromModel_menuDelete_clear() {
  m_settings->setMonitorStatus(QStringLiteral("manual"));
  const QString list = QStringLiteral("manualMonitorList");
  QVERIFY(item(list)->isVisible());
  VariantListModel *points = m_monitor->manualMonitorPoints();
  // Both the manual points and the latest sweep are emptied, so only the three points below are
  // shown.
  m_monitor->clearManualMonitorPoints();
  m_monitor->setLatestPoints({});
  // Frequencies are shown with three decimals and strengths with one: 600.012 is shown as 600.000
  // and -80.04 as -80.0. Likewise 712.49 becomes 712.500 and -71.26 becomes -71.3.
  m_monitor->appendManualMonitorPoint(600.012, -80.04);
  m_monitor->appendManualMonitorPoint(712.49, -71.26);
  m_monitor->appendManualMonitorPoint(800.0, -90.0);
  QTRY_COMPARE(item(list)->property("count").toInt(), 3);
  QTRY_COMPARE(rowText(list, 0, "rowFreText"), QStringLiteral("600.000 MHz"));
  QCOMPARE(rowText(list, 0, "rowStrengthText"), QStringLiteral("-80.0 dBm"));
  QCOMPARE(rowText(list, 1, "rowFreText"), QStringLiteral("712.500 MHz"));
  QCOMPARE(rowText(list, 1, "rowStrengthText"), QStringLiteral("-71.3 dBm"));
  // A manual point's box always shows checked.
  QVERIFY(listRow(list, 2)->findChild<QQuickItem *>("rowSelectCheck")->property("checked").toBool());

  // The check box of a manual point shows checked and does nothing.
  QSignalSpy changed(m_monitor, &MonitorModel::pointsChanged);
  // Clicking the box changes no points.
  click(listRow(list, 2)->findChild<QQuickItem *>("rowSelectCheck"));
  QCOMPARE(changed.count(), 0);

  // A sweep rewrites the entries; the rows follow and the current row stays.
  clickRow(listRow(list, 1));
  QCOMPARE(item(list)->property("currentRow").toInt(), 1);
  // A sweep at the same frequencies rewrites the strengths. The expected -55.25 is shown as the
  // sweep gives it.
  m_monitor->setLatestPoints({{600.0, -66.5}, {712.5, -55.25}, {800.0, -91.0}});
  QTRY_COMPARE(rowText(list, 1, "rowStrengthText"), QStringLiteral("-55.25 dBm"));
  // Row 1 is still current after the rewrite.
  QVERIFY(listRow(list, 1)->property("current").toBool());

  QObject *menu = child("monitorSetBox", "manualMonitorMenu");
  QSignalSpy removeRequest(m_monitor, &MonitorModel::removeManualListAtIndex);
  clickRow(listRow(list, 1), Qt::RightButton);
  QTRY_VERIFY(isOpen(menu));
  QQuickItem *deleteItem = nullptr;
  QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, deleteItem), Q_ARG(int, 0));
  QVERIFY(deleteItem);
  QCOMPARE(textOf(deleteItem), QStringLiteral("删除当前监测点"));
  QTRY_VERIFY(deleteItem->isVisible() && deleteItem->height() > 0);
  click(deleteItem);
  QCOMPARE(removeRequest.count(), 1);
  // The removal requested is the current row, index 1.
  QCOMPARE(removeRequest.first().first().toInt(), 1);
  QCOMPARE(points->count(), 2);
  QTRY_COMPARE(item(list)->property("count").toInt(), 2);
  // 800.000 moves up into row 1, and row 0 stays 600.000.
  QTRY_COMPARE(rowText(list, 1, "rowFreText"), QStringLiteral("800.000 MHz"));
  QCOMPARE(rowText(list, 0, "rowFreText"), QStringLiteral("600.000 MHz"));

  // The clear button empties the list of the mode shown, and only that one.
  m_settings->setAutoMonitor(true);
  m_monitor->setLatestPoints(quietSweep());
  m_settings->setAutoMonitor(false);
  const int autoCount = m_monitor->autoMonitorPoints()->count();
  QVERIFY(autoCount > 0);
  click(item("monitorClearButton"));
  QCOMPARE(points->count(), 0);
  QTRY_COMPARE(item(list)->property("count").toInt(), 0);
  // Clearing in manual mode leaves the auto list as it was.
  QCOMPARE(m_monitor->autoMonitorPoints()->count(), autoCount);
  // Auto mode again, for the tests that follow.
  m_settings->setMonitorStatus(QStringLiteral("auto"));
}

// ---- mark panel ----------------------------------------------------------------

void TestSetPanels::markIcons_sendMarkUpdated_withToggledType_data() {
  QTest::addColumn<int>("slot");
  QTest::addColumn<QString>("typeBefore");
  QTest::addColumn<QString>("icon");
  QTest::addColumn<QString>("typeSent");
  // Each row uses its own slot. Clicking the icon of the slot's only type turns the slot off ("").
  // On a fixed slot ("both"), or a slot of the other type, the clicked type is sent.
  QTest::newRow("peak on an off slot") << 0 << ""
                                       << "peakIcon"
                                       << "peak";
  QTest::newRow("peak on a peak slot turns it off") << 1 << "peak"
                                                    << "peakIcon"
                                                    << "";
  QTest::newRow("peak on a fixed slot") << 2 << "both"
                                        << "peakIcon"
                                        << "peak";
  QTest::newRow("peak on a valley slot") << 3 << "valley"
                                         << "peakIcon"
                                         << "peak";
  QTest::newRow("valley on an off slot") << 4 << ""
                                         << "valleyIcon"
                                         << "valley";
  QTest::newRow("valley on a valley slot turns it off") << 5 << "valley"
                                                        << "valleyIcon"
                                                        << "";
  QTest::newRow("valley on a fixed slot") << 6 << "both"
                                          << "valleyIcon"
                                          << "valley";
  QTest::newRow("valley on a peak slot") << 7 << "peak"
                                         << "valleyIcon"
                                         << "valley";
}

void TestSetPanels::markIcons_sendMarkUpdated_withToggledType() {
  QFETCH(int, slot);
  QFETCH(QString, typeBefore);
  QFETCH(QString, icon);
  QFETCH(QString, typeSent);
  m_settings->setMarkSwitch(true);
  QTRY_VERIFY(item("markPanel")->isVisible());
  // The slot is set through the model's own signal, which the model stores, as the next check
  // confirms.
  emit m_marks->markUpdated(slot, QStringLiteral("612.000"), QStringLiteral("-70.000"), typeBefore);
  const MarkItem before = m_marks->marks().at(slot);
  QCOMPARE(before.type(), typeBefore);

  QQuickItem *box = markBox(slot);
  QVERIFY(box);
  QQuickItem *peak = box->findChild<QQuickItem *>("peakIcon");
  QQuickItem *valley = box->findChild<QQuickItem *>("valleyIcon");
  // A "both" slot lights both icons.
  const bool peakOn = typeBefore == "peak" || typeBefore == "both";
  const bool valleyOn = typeBefore == "valley" || typeBefore == "both";
  QCOMPARE(peak->property("lit").toBool(), peakOn);
  QCOMPARE(valley->property("lit").toBool(), valleyOn);
  // Each icon's picture follows its lit state, on or off.
  QVERIFY(peak->property("source").toUrl().toString().endsWith(
      peakOn ? QStringLiteral("/res/track_peak_icon_on.png") : QStringLiteral("/res/track_peak_icon_off.png")));
  QVERIFY(valley->property("source").toUrl().toString().endsWith(
      valleyOn ? QStringLiteral("/res/track_valley_icon_on.png") : QStringLiteral("/res/track_valley_icon_off.png")));

  // Created after the setup, so it counts only the click.
  QSignalSpy updated(m_marks, &MarkModel::markUpdated);
  click(box->findChild<QQuickItem *>(icon));
  // One click sends one update. It keeps the slot's frequency and level and changes only the type.
  QCOMPARE(updated.count(), 1);
  const QList<QVariant> args = updated.first();
  QCOMPARE(args.at(0).toInt(), slot);
  QCOMPARE(args.at(1).toString(), before.fre());
  QCOMPARE(args.at(2).toString(), before.dbm());
  QCOMPARE(args.at(3).toString(), typeSent);
  QCOMPARE(m_marks->marks().at(slot).type(), typeSent);
}

void TestSetPanels::markFrequency_editMakesFixedMark_andSlotsShowLevelAndColour() {
  // The expected fill of each slot, from slot 0 to slot 7.
  const QStringList colours = {"#946a00", "#ff0000", "#ff7b00", "#fffb00", "#48ff00", "#00BFFF", "#b700ff", "#818181"};
  m_settings->setMarkSwitch(true);
  QTRY_VERIFY(item("markPanel")->isVisible());
  QCOMPARE(item("markList")->property("count").toInt(), MarkModel::kSlotCount);
  for (int slot = 0; slot < MarkModel::kSlotCount; ++slot) {
    QQuickItem *box = markBox(slot);
    QVERIFY(box);
    QCOMPARE(box->property("color").value<QColor>(), QColor(colours.at(slot)));
    // Each slot shows its level plus " dBm" and its frequency text from the model.
    QCOMPARE(textOf(box->findChild<QQuickItem *>("markDbmLabel")), m_marks->marks().at(slot).dbm() + " dBm");
    QCOMPARE(textOf(box->findChild<QQuickItem *>("markFreInput")), m_marks->marks().at(slot).fre());
  }

  // Slot 2 becomes a peak mark at 450.000 with level "0".
  emit m_marks->markUpdated(2, QStringLiteral("450.000"), QStringLiteral("0"), QStringLiteral("peak"));
  const QString dbmBefore = m_marks->marks().at(2).dbm();
  QQuickItem *field = markBox(2)->findChild<QQuickItem *>("markFreInput");
  QSignalSpy updated(m_marks, &MarkModel::markUpdated);
  typeInto(field, QStringLiteral("600.1"));
  pressEnter();
  // The edit emits at least one update. The first one carries the raw typed "600.1", the old level
  // and type "both".
  QVERIFY(updated.count() >= 1);
  const QList<QVariant> args = updated.first();
  QCOMPARE(args.at(0).toInt(), 2);
  QCOMPARE(args.at(1).toString(), QStringLiteral("600.1"));
  QCOMPARE(args.at(2).toString(), dbmBefore);
  QCOMPARE(args.at(3).toString(), QStringLiteral("both"));
  const MarkItem fixed = m_marks->marks().at(2);
  QCOMPARE(fixed.type(), QStringLiteral("both"));
  // The model stores the frequency with three decimals.
  QCOMPARE(fixed.fre(), QStringLiteral("600.100"));
  QCOMPARE(textOf(field), QStringLiteral("600.100"));
  // A fixed mark lights the peak icon.
  QVERIFY(markBox(2)->findChild<QQuickItem *>("peakIcon")->property("lit").toBool());

  // A sweep moves the levels; the labels follow.
  m_marks->updateMarkListAtCurrentPoints({{"x", QVariant::fromValue(QVector<double>{600.0, 600.1, 600.2})},
                                          {"y", QVariant::fromValue(QVector<double>{-80.0, -42.5, -81.0})}});
  QCOMPARE(m_marks->marks().at(2).dbm(), QStringLiteral("-42.500"));
  QTRY_COMPARE(textOf(markBox(2)->findChild<QQuickItem *>("markDbmLabel")), QStringLiteral("-42.500 dBm"));

  // Hides the panel again.
  m_settings->setMarkSwitch(false);
  QTRY_VERIFY(!item("markPanel")->isVisible());
}

// Every slot keeps its colour; its digits, border and switches (on and off)
// are drawn in colours that stand out on it, as the pictures show.
void TestSetPanels::markSlots_digitsBorderAndSwitchesStandOutOnEverySlot() {
  m_settings->setMarkSwitch(true);
  QTRY_VERIFY(item("markPanel")->isVisible());
  // MarkPalette::contrastRatio() gives the ratio that each check compares with
  // MarkPalette::kReadableContrast.
  const auto contrast = [](const QColor &a, const QColor &b) { return MarkPalette::contrastRatio(a, b); };
  // QQmlProperty can read grouped properties such as "border.color", which QObject::property()
  // cannot.
  const auto colourOf = [](QObject *object, const char *name) {
    return QQmlProperty::read(object, QString::fromLatin1(name)).value<QColor>();
  };
  for (int slot = 0; slot < MarkModel::kSlotCount; ++slot) {
    // Peak on and valley off, then the other way round.
    for (const QString &type : {QStringLiteral("peak"), QStringLiteral("valley")}) {
      // Sets the slot to the type under test. The frequency "612.000" puts the decimal point after
      // three digits.
      emit m_marks->markUpdated(slot, QStringLiteral("612.000"), QStringLiteral("-70.000"), type);
      QQuickItem *box = markBox(slot);
      QVERIFY(box);
      const QColor fill = box->property("color").value<QColor>();
      // The message uses one-based slot numbers, the slot's fill and the type.
      const QString where = QStringLiteral("slot %1 (%2), %3").arg(slot + 1).arg(fill.name(), type);
      QQuickItem *field = box->findChild<QQuickItem *>("markFreInput");
      auto *digits = field->property("inputItem").value<QQuickItem *>();
      // The digits, the level label and the field's border must each stand out on the slot's fill.
      QVERIFY2(contrast(colourOf(digits, "color"), fill) >= MarkPalette::kReadableContrast, qPrintable(where));
      QVERIFY2(contrast(colourOf(box->findChild<QQuickItem *>("markDbmLabel"), "color"), fill) >=
                   MarkPalette::kReadableContrast,
               qPrintable(where));
      QVERIFY2(contrast(colourOf(field, "border.color"), fill) >= MarkPalette::kReadableContrast, qPrintable(where));
      // The decimal point stands out: a square of the digits' ink between "612" and "000".
      auto *dot = digits->findChild<QQuickItem *>(QStringLiteral("decimalDot"));
      // On failure, the message also shows the text and focus, which bear on whether the dot is
      // shown.
      QVERIFY2(dot && dot->isVisible(), qPrintable(where + QStringLiteral(" text '%1' focus %2")
                                                          .arg(digits->property("text").toString())
                                                          .arg(digits->hasActiveFocus())));
      QVERIFY2(dot->width() >= 2 && dot->height() >= 2, qPrintable(where));
      // The dot's rectangle in the field's coordinates must lie wholly inside the field.
      const QRectF dotRect = dot->mapRectToItem(field, QRectF(0, 0, dot->width(), dot->height()));
      QVERIFY2(QRectF(0, 0, field->width(), field->height()).contains(dotRect),
               qPrintable(where + QStringLiteral(" dot %1,%2 %3x%4 in %5x%6")
                                      .arg(dotRect.x())
                                      .arg(dotRect.y())
                                      .arg(dotRect.width())
                                      .arg(dotRect.height())
                                      .arg(field->width())
                                      .arg(field->height())));
      QRectF beforePoint;
      QRectF afterPoint;
      // In "612.000", text position 3 is just before the point and position 4 just after it. The
      // dot's centre must fall between them, with 1 px to spare on each side.
      QMetaObject::invokeMethod(digits, "positionToRectangle", Q_RETURN_ARG(QRectF, beforePoint), Q_ARG(int, 3));
      QMetaObject::invokeMethod(digits, "positionToRectangle", Q_RETURN_ARG(QRectF, afterPoint), Q_ARG(int, 4));
      const double dotCentre = dot->x() + dot->width() / 2;
      QVERIFY2(dotCentre >= beforePoint.x() - 1 && dotCentre <= afterPoint.x() + 1, qPrintable(where));
      // Reads the drawn pixel at the dot's centre, not just the colour that was asked for.
      const QImage drawnField = orvik::test::renderItem(view(), field);
      QVERIFY2(contrast(drawnField.pixelColor(dotRect.center().toPoint()), fill) >= MarkPalette::kReadableContrast,
               qPrintable(where + " decimal point"));
      for (const char *kind : {"peak", "valley"}) {
        QQuickItem *icon = box->findChild<QQuickItem *>(QStringLiteral("%1Icon").arg(QLatin1String(kind)));
        QQuickItem *plate = box->findChild<QQuickItem *>(QStringLiteral("%1Plate").arg(QLatin1String(kind)));
        QVERIFY(icon && plate);
        const bool lit = icon->property("lit").toBool();
        // Exactly the icon of the slot's type is lit.
        QCOMPARE(lit, type == QLatin1String(kind));
        const QColor tint = colourOf(icon, "tint");
        // The icon on what lies beneath it: its plate when on, the slot when off.
        const QColor beneath = lit ? colourOf(plate, "color") : fill;
        QVERIFY2(contrast(tint, beneath) >= MarkPalette::kReadableContrast, qPrintable(where + " " + kind));
        // A lit icon's plate must itself stand out on the slot.
        if (lit) QVERIFY2(contrast(beneath, fill) >= MarkPalette::kReadableContrast, qPrintable(where + " plate"));

        // As drawn: enough of the icon's pixels stand out on what lies beneath.
        QTRY_COMPARE(icon->property("status").toInt(), 1);  // Image.Ready
        const QImage picture = orvik::test::renderItem(view(), icon);
        int standing = 0;
        // Counts the pixels whose contrast with what lies beneath reaches 3.0.
        for (int y = 0; y < picture.height(); ++y)
          for (int x = 0; x < picture.width(); ++x) standing += contrast(picture.pixelColor(x, y), beneath) >= 3.0;
        // At least a twentieth of the icon's pixels must stand out. A 24 × 24 icon, for example,
        // needs 576 / 20 = 28 of them.
        QVERIFY2(standing >= picture.width() * picture.height() / 20,
                 qPrintable(QStringLiteral("%1 %2: %3 pixels stand out").arg(where).arg(kind).arg(standing)));
      }
    }
  }
}

void TestSetPanels::tintedIcon_takesTheColourAndKeepsTheShape() {
  // The untinted picture, in the same pixel format as the tinted one, for a pixel-by-pixel
  // comparison.
  const QImage original = QImage(QStringLiteral(":/res/track_peak_icon_on.png")).convertToFormat(QImage::Format_ARGB32);
  QVERIFY(!original.isNull());
  // The id is six hex digits of colour followed by the resource path. An empty QSize asks for the
  // picture's own size.
  const QImage tinted = TintedIconProvider::tinted(QStringLiteral("1a2b3c/res/track_peak_icon_on.png"), QSize())
                            .convertToFormat(QImage::Format_ARGB32);
  QCOMPARE(tinted.size(), original.size());
  int opaque = 0;
  for (int y = 0; y < tinted.height(); ++y) {
    for (int x = 0; x < tinted.width(); ++x) {
      // Every pixel keeps its alpha, so the shape is unchanged.
      QCOMPARE(qAlpha(tinted.pixel(x, y)), qAlpha(original.pixel(x, y)));
      if (qAlpha(original.pixel(x, y)) == 255) {
        ++opaque;
        // Every fully opaque pixel takes exactly the requested colour.
        QCOMPARE(QColor(tinted.pixel(x, y)), QColor("#1a2b3c"));
      }
    }
  }
  // Without opaque pixels, the colour check above would have tested nothing.
  QVERIFY(opaque > 0);
  // A requested size scales the result to that size.
  QCOMPARE(TintedIconProvider::tinted(QStringLiteral("1a2b3c/res/track_peak_icon_on.png"), QSize(12, 12)).size(),
           QSize(12, 12));
  // Each of these ids gives a null image: an empty id, a colour that is not hex, a missing file, a
  // path with "..", and a five-digit colour.
  for (const char *bad : {"", "zzzzzz/res/track_peak_icon_on.png", "1a2b3c/res/missing.png", "1a2b3c/../x.png",
                          "1a2b3/res/track_peak_icon_on.png"})
    QVERIFY2(TintedIconProvider::tinted(QString::fromLatin1(bad), QSize()).isNull(), bad);
}

ORVIK_TEST_MAIN(TestSetPanels)
#include "tst_setpanels.moc"
