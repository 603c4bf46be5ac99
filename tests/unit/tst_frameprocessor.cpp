#include "common/SystemConfig.h"
#include "device/FrameProcessor.h"
#include "device/FrameSeqModel.h"
#include "device/ScanWatch.h"
#include "device/SerialPortModel.h"
#include "scan/FreqScanSetModel.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>
#include <algorithm>

// The engine's pacing without a device: the port stays closed, so nothing is
// written, but the queue, the busy flag, the timers and the scan status behave
// as they do with one.
class TestFrameProcessor : public QObject {
  Q_OBJECT

  FrameProcessor *m_engine = nullptr;
  FreqScanSetModel *m_settings = nullptr;
  SerialPortModel *m_serial = nullptr;

private slots:
  void initTestCase() {
    SystemConfig::instance()->init();
    FrameSeqModel::instance();
    m_engine = FrameProcessor::instance();
    m_settings = FreqScanSetModel::instance();
    m_serial = SerialPortModel::instance();
    QTRY_VERIFY(m_engine->isRunning());
  }

  void init() {
    // Each test starts with no scan in flight and the real pacing.
    m_engine->busyWatchdog()->stop();
    m_serial->setBusy(false);
    m_engine->setSilenceLimitsMs(FrameProcessor::kBusyTimeoutMs, FrameProcessor::kSingleScanTimeoutMs);
    m_engine->scanTimer()->start();
    m_engine->dropBacklog();
    emit m_settings->stopScan();
    m_settings->setStartFreqStr("450.000");
    m_settings->setStopFreqStr("950.000");
  }

  void commandGroup_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("stop");
    QTest::addColumn<QStringList>("group");
    QTest::newRow("band") << "450.000" << "950.000"
                          << QStringList{"sweep start 450000000\r\n", "sweep stop 950000000\r\n",
                                         "scanraw 450000000 950000000 1000\r\n"};
    QTest::newRow("fractional") << "470.025" << "470.325"
                                << QStringList{"sweep start 470025000\r\n", "sweep stop 470325000\r\n",
                                               "scanraw 470025000 470325000 1000\r\n"};
    QTest::newRow("2200 MHz does not fit in 32 bits") << "450" << "2200" << QStringList{};
    QTest::newRow("inverted") << "600" << "500" << QStringList{};
    QTest::newRow("equal") << "600" << "600" << QStringList{};
    QTest::newRow("not a number") << "abc" << "600" << QStringList{};
    QTest::newRow("negative") << "-5" << "600" << QStringList{};
  }

  void commandGroup() {
    QFETCH(QString, start);
    QFETCH(QString, stop);
    QFETCH(QStringList, group);
    QCOMPARE(FrameProcessor::buildScanCommands(start, stop), group);
  }

  void commandTable() {
    QCOMPARE(m_engine->getCommandBytes(FrameProcessor::VBAT), QByteArray("vbat\r\n"));
    QCOMPARE(m_engine->getCommandBytes(FrameProcessor::SWEEP), QByteArray("sweep\r\n"));
    QCOMPARE(FrameSeqModel::instance()->getHeartFrame(), QByteArray("version\r\n"));
    QCOMPARE(m_engine->getCommandBytes(FrameProcessor::Command(7)), QByteArray());
  }

  void onlyTheNewestGroupIsSentAndBusyQueuesNothing() {
    m_serial->setBusy(false);
    emit m_settings->singleScan();
    emit m_settings->singleScan();  // within one sending tick
    QCOMPARE(m_engine->pendingGroups(), 1);  // the request clears the queue before it adds
    QCOMPARE(m_settings->scanStatus(), QStringLiteral("single"));
    QVERIFY(m_engine->singleScanTimer()->isActive());
    m_engine->onScanTimeout();
    QVERIFY(m_serial->busy());
    QCOMPARE(m_engine->pendingGroups(), 0);
    m_engine->appendScanCommands();  // awaiting the answer: nothing is queued
    QCOMPARE(m_engine->pendingGroups(), 0);
  }

  // The single sweep's deadline counts from the last byte: a sweep that is
  // still streaming is waited for, a silent one is asked again.
  void singleDeadlineRetries() {
    m_engine->scanTimer()->stop();  // this test sends by hand
    emit m_settings->singleScan();
    m_engine->onScanTimeout();
    QVERIFY(m_serial->busy());
    m_engine->handleSerialData("{x\x80\x03");
    QMetaObject::invokeMethod(m_engine->singleScanTimer(), "timeout", Qt::DirectConnection);
    QVERIFY(m_serial->busy());
    QVERIFY(m_engine->singleScanTimer()->isActive());
    QCOMPARE(m_engine->pendingGroups(), 0);
    // Silent for the whole deadline (shortened here): cleared and asked again.
    m_engine->setSilenceLimitsMs(FrameProcessor::kBusyTimeoutMs, 100);
    QMetaObject::invokeMethod(m_engine->singleScanTimer(), "timeout", Qt::DirectConnection);
    QTRY_VERIFY(!m_serial->busy());
    QCOMPARE(m_engine->pendingGroups(), 1);
    QVERIFY(m_engine->singleScanTimer()->isActive());
    emit m_settings->stopScan();
    QCOMPARE(m_settings->scanStatus(), QStringLiteral("stop"));
    QCOMPARE(m_engine->pendingGroups(), 0);
    QVERIFY(!m_engine->singleScanTimer()->isActive());
  }

  // Nothing is written to the analyser while a scan is in flight: the busy
  // watchdog keeps a scan that is still streaming and gives up a silent one.
  void watchdogKeepsAStreamingScanAndGivesUpASilentOne() {
    m_engine->scanTimer()->stop();  // this test sends by hand
    m_settings->setMarkPriorityFreq(true);
    m_settings->setAutoMonitor(true);
    emit m_settings->continuousScan();
    QVERIFY(m_settings->markPriorityFreq());  // kept during a one-click scan
    QVERIFY(m_engine->continuousTimer()->isActive());
    m_engine->continuousTimer()->stop();  // ticked by hand from here
    m_engine->onScanTimeout();
    QVERIFY(m_serial->busy());
    QVERIFY(m_engine->busyWatchdog()->isActive());
    QCOMPARE(m_engine->busyWatchdog()->interval(), 5000);
    // Still streaming: alive, and the continuous tick queues nothing behind it.
    m_engine->handleSerialData("{x\x80\x03");
    QMetaObject::invokeMethod(m_engine->busyWatchdog(), "timeout", Qt::DirectConnection);
    QVERIFY(m_serial->busy());
    QVERIFY(m_engine->busyWatchdog()->isActive());
    QMetaObject::invokeMethod(m_engine->continuousTimer(), "timeout", Qt::DirectConnection);
    QCOMPARE(m_engine->pendingGroups(), 0);
    // Silent (for a shortened limit): given up, and the next sweep is queued.
    m_engine->setSilenceLimitsMs(100, FrameProcessor::kSingleScanTimeoutMs);
    QMetaObject::invokeMethod(m_engine->busyWatchdog(), "timeout", Qt::DirectConnection);
    QTRY_VERIFY(!m_serial->busy());
    QMetaObject::invokeMethod(m_engine->continuousTimer(), "timeout", Qt::DirectConnection);
    QCOMPARE(m_engine->pendingGroups(), 1);
    m_settings->setAutoMonitor(false);
    emit m_settings->continuousScan();
    QVERIFY(!m_settings->markPriorityFreq());
  }

  void stopKeepsAScanInFlightBusy() {
    emit m_settings->singleScan();
    m_engine->onScanTimeout();
    emit m_settings->stopScan();
    QCOMPARE(m_settings->scanStatus(), QStringLiteral("stop"));
    QVERIFY(m_serial->busy());  // until its frame ends or it falls silent
    m_engine->handleSerialData(frameOf(1000, 896) + "ch> ");
    QTRY_VERIFY(!m_serial->busy());
    QVERIFY(!m_engine->busyWatchdog()->isActive());
  }

  // How long a scan may stay silent: the floor, or three 20-point blocks at
  // the pace of the last whole sweep; counted from its command or last byte.
  void scanWatch_data() {
    QTest::addColumn<qint64>("lastSweepMs");
    QTest::addColumn<int>("points");
    QTest::addColumn<qint64>("limitMs");
    QTest::newRow("no sweep yet") << qint64(0) << 1000 << qint64(5000);
    QTest::newRow("a 1 s sweep") << qint64(1000) << 1000 << qint64(5000);
    QTest::newRow("a 120 s sweep of 1000 points: 2.4 s a block") << qint64(120000) << 1000 << qint64(7200);
    QTest::newRow("a 300 s sweep of 20000 points") << qint64(300000) << 20000 << qint64(5000);
  }

  void scanWatch() {
    QFETCH(qint64, lastSweepMs);
    QFETCH(int, points);
    QFETCH(qint64, limitMs);
    QCOMPARE(ScanWatch::silenceLimitMs(5000, lastSweepMs, points), limitMs);
    // Sent at 1000, last byte at 4000: the silence counts from 4000.
    QCOMPARE(ScanWatch::remainingMs(6000, 1000, 4000, limitMs), limitMs - 2000);
    QCOMPARE(ScanWatch::remainingMs(4000 + limitMs, 1000, 4000, limitMs), qint64(0));
    QCOMPARE(ScanWatch::remainingMs(3000, 1000, 0, limitMs), limitMs - 2000);
  }

  static QByteArray frameOf(int points, quint16 raw) {
    QByteArray frame = "{";
    for (int i = 0; i < points; ++i)
      frame += QByteArray("x") + char(raw & 0xFF) + char(raw >> 8);
    return frame + "}";
  }

  // A sweep is shown in progress once it has run a second, then five times a
  // second at most and only when points were added.
  void progressPacer() {
    ProgressPacer pacer;
    QVERIFY(!pacer.due(5000, 100));  // no frame open
    pacer.frameStarted(1000);
    QVERIFY(!pacer.due(1999, 100));
    QVERIFY(pacer.due(2000, 100));
    QVERIFY(!pacer.due(2100, 140));
    QVERIFY(!pacer.due(2300, 100));
    QVERIFY(pacer.due(2300, 140));
    QVERIFY(pacer.frameEnded());
    QVERIFY(!pacer.due(9000, 500));
    pacer.frameStarted(9000);
    QVERIFY(!pacer.frameEnded());  // ended before it was shown
  }

  void framesAreDecodedOnTheWorkersAndCompleteTheSweep() {
    emit m_settings->singleScan();
    m_engine->onScanTimeout();
    QSignalSpy sweeps(FrameSeqModel::instance(), &FrameSeqModel::scanSuccessed);
    const QByteArray frame = "scanraw 450000000 950000000 1000\r\n" + frameOf(1000, 896) + "ch> ";  // -100 dBm
    m_engine->handleSerialData(frame.left(7));
    m_engine->handleSerialData(frame.mid(7));
    QVERIFY(sweeps.wait(2000));
    const QVariantList levels = sweeps.first().first().toList();
    QCOMPARE(levels.size(), 1000);
    QVERIFY(std::all_of(levels.begin(), levels.end(), [](const QVariant &level) { return level.toInt() == -100; }));
    QTRY_COMPARE(m_settings->scanStatus(), QStringLiteral("stop"));
    QVERIFY(!m_serial->busy());
  }

  // The analyser ends a scan early when it is touched: "}" after the first k
  // points of the grid, and no prompt. Such a frame is never published (its
  // points would be spread over the whole range); the sweep is asked for again
  // at once, in single and in continuous mode.
  void interruptedScan_isDroppedAndAskedAgain_data() {
    QTest::addColumn<bool>("continuous");
    QTest::addColumn<int>("points");
    QTest::newRow("single, 600 of 1000") << false << 600;
    QTest::newRow("single, no point") << false << 0;
    QTest::newRow("continuous, 999 of 1000") << true << 999;
    QTest::newRow("continuous, more than asked") << true << 1001;
  }

  void interruptedScan_isDroppedAndAskedAgain() {
    QFETCH(bool, continuous);
    QFETCH(int, points);
    if (continuous)
      emit m_settings->continuousScan();
    else
      emit m_settings->singleScan();
    m_engine->onScanTimeout();
    QVERIFY(m_serial->busy());
    QCOMPARE(m_engine->pendingGroups(), 0);
    QSignalSpy sweeps(FrameSeqModel::instance(), &FrameSeqModel::scanSuccessed);
    // Emitted on the decoder thread: taken on this one.
    QList<int> interrupted;
    QObject receiver;
    connect(m_engine, &FrameProcessor::scanInterrupted, &receiver, [&](int k) { interrupted.append(k); },
            Qt::QueuedConnection);
    const int asked = m_engine->reasks();
    m_engine->handleSerialData(frameOf(points, 896));
    QTRY_COMPARE(interrupted, QList<int>{points});
    // Asked again (within a second), and sent on the scan tick.
    QTRY_COMPARE(m_engine->reasks(), asked + 1);
    QCOMPARE(m_settings->scanStatus(), continuous ? QStringLiteral("continuous") : QStringLiteral("single"));

    // The sweep asked again arrives whole and is the one published.
    m_engine->onScanTimeout();
    m_engine->handleSerialData(frameOf(1000, 897));
    QVERIFY(sweeps.wait(2000));
    QCOMPARE(sweeps.count(), 1);
    QCOMPARE(sweeps.first().first().toList().size(), 1000);
    emit m_settings->stopScan();
  }

  // Whatever a device floods, the backlog between the port and the decoder stays bounded.
  void garbageFlood_keepsTheBacklogBounded() {
    const QByteArray flood(64 * 1024, '{');
    for (int i = 0; i < 64; ++i)
      m_engine->handleSerialData(flood);
    QVERIFY(m_engine->backlogBytes() <= FrameProcessor::kMaxRawQueueBytes + flood.size());
    m_engine->dropBacklog();
    QCOMPARE(m_engine->backlogBytes(), 0);
  }

  void aWaitingGroupFollowsARangeChange() {
    m_serial->setBusy(false);
    emit m_settings->continuousScan();
    m_settings->setStartFreqStr("600");
    m_settings->setStopFreqStr("700.5");
    QCOMPARE(m_engine->pendingGroups(), 1);
    QCOMPARE(m_engine->pendingGroup().last(), QStringLiteral("scanraw 600000000 700500000 1000\r\n"));
    m_engine->onScanTimeout();
    m_settings->setStartFreqStr("650");  // already sent: nothing is queued behind the sweep in flight
    QCOMPARE(m_engine->pendingGroups(), 0);
  }

  void disconnectStopsSweeping() {
    emit m_settings->continuousScan();
    emit m_serial->closeConnect();
    QCOMPARE(m_settings->scanStatus(), QStringLiteral("stop"));
    QVERIFY(!m_engine->continuousTimer()->isActive());
  }
};

ORVIK_TEST_MAIN(TestFrameProcessor)
#include "tst_frameprocessor.moc"
