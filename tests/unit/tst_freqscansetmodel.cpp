/*
 * Checks how the scan settings model turns stored and typed values into the frequency and level
 * texts it shows, and what each setter signals and writes back to the configuration. The FreqRange
 * normalisation helpers are tested first through data tables. The later slots drive the shared
 * FreqScanSetModel singleton, whose state carries over from one slot to the next, and read the
 * stored JSON back through SystemConfig. Slots run in declaration order, so the
 * empty-configuration check has to come before any setter touches the model.
 */
#include "common/FileReadWrite.h"
#include "common/SystemConfig.h"
#include "scan/FreqRange.h"
#include "scan/FreqScanSetModel.h"
#include "tests/support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

class TestFreqScanSetModel : public QObject {
  Q_OBJECT

  static QJsonObject config() { return SystemConfig::instance()->readConfigInfo(); }

private slots:
  void initTestCase() {
    // A fresh installation: the configuration file exists and is empty.
    SystemConfig::instance()->init();
  }

  // Each row gives a stored start and stop pair and the texts expected after normalisation and the
  // start-up snapping. Together the rows show a span of at least 0.3 MHz, both ends inside 450 to
  // 950 MHz, and a 0.025 MHz grid.
  void storedRangesAreNormalised_data() {
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("stop");
    QTest::addColumn<QString>("startText");
    QTest::addColumn<QString>("stopText");
    QTest::newRow("defaults") << 450.0 << 950.0 << "450.000" << "950.000";
    // 960 to 970 lies wholly above 950, so the pair is pulled down to end at 950.000 with the 0.3
    // MHz minimum span, which gives 949.700.
    QTest::newRow("above the band") << 960.0 << 970.0 << "949.700" << "950.000";
    // The stop is below the start, so the start is kept and the stop is placed 0.3 MHz above it:
    // 600.000 to 600.300.
    QTest::newRow("inverted") << 600.0 << 500.0 << "600.000" << "600.300";
    // 300 rises to 450.000, which leaves the stop of 400 below it, so the stop becomes 450.300.
    QTest::newRow("below the band") << 300.0 << 400.0 << "450.000" << "450.300";
    // The start snaps down to the grid (500.01 to 500.000) while the stop snaps up (600.01 to
    // 600.025).
    QTest::newRow("off grid") << 500.01 << 600.01 << "500.000" << "600.025";
    // A zero span is widened to 0.3 MHz and, with no room above 950, placed to end at 950.000.
    QTest::newRow("zero span at top") << 949.9 << 949.9 << "949.700" << "950.000";
  }

  void storedRangesAreNormalised() {
    QFETCH(double, start);
    QFETCH(double, stop);
    QFETCH(QString, startText);
    QFETCH(QString, stopText);
    // The helpers work on float while the columns are doubles, so the values are narrowed before
    // the call.
    const FreqRange::FreqPair range = FreqRange::normaliseStoredRange(float(start), float(stop));
    // At start-up both values then pass through the setters' snapping.
    const QString startOut = FreqRange::formatFreq(FreqRange::snapStart(range.startMhz));
    // The stop is snapped against the start as reparsed from its formatted text, so the two are
    // related exactly as they will be shown and stored.
    const QString stopOut = FreqRange::formatFreq(FreqRange::snapStop(FreqRange::toFloat(startOut), range.stopMhz));
    QCOMPARE(startOut, startText);
    QCOMPARE(stopOut, stopText);
  }

  void storedLevelsAreNormalised_data() {
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<QString>("lowerText");
    QTest::addColumn<QString>("upperText");
    QTest::newRow("defaults") << -110.0 << 0.0 << "-110" << "0";
    // -120 and 10 are clamped to the limits -110 and 0.
    QTest::newRow("beyond the limits") << -120.0 << 10.0 << "-110" << "0";
    // Inverted pair: upper becomes lower + 1 = 0.5, is capped at 0, and lower is then set 1 dB
    // below it, which gives -1.
    QTest::newRow("inverted near the top") << -0.5 << -2.0 << "-1" << "0";
    // Inverted away from the limits: the lower level is kept and the upper is set 1 dB above it,
    // -85.5 to -84.5. A decimal is shown only where the value has one, as -110 beside -85.5 shows.
    QTest::newRow("inverted") << -85.5 << -90.0 << "-85.5" << "-84.5";
  }

  void storedLevelsAreNormalised() {
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(QString, lowerText);
    QFETCH(QString, upperText);
    const FreqRange::DbmPair range = FreqRange::normaliseDbmRange(float(lower), float(upper));
    QCOMPARE(FreqRange::formatDbm(range.lower), lowerText);
    QCOMPARE(FreqRange::formatDbm(range.upper), upperText);
  }

  // The first call to instance() in the run happens here, so the singleton is built from the
  // configuration that initTestCase left empty. The last check proves the defaults are not written
  // back.
  void emptyConfigurationGivesDefaultsAndWritesNothing() {
    FreqScanSetModel *model = FreqScanSetModel::instance();
    QCOMPARE(model->startFreqStr(), QStringLiteral("450.000"));
    QCOMPARE(model->stopFreqStr(), QStringLiteral("950.000"));
    QCOMPARE(model->lowerDbmStr(), QStringLiteral("-110"));
    QCOMPARE(model->upperDbmStr(), QStringLiteral("0"));
    QVERIFY(!model->peakSwitch());
    QVERIFY(!model->markSwitch());
    QVERIFY(!model->intermodSwitch());
    QVERIFY(!model->autoMonitor());
    QVERIFY(!model->markPriorityFreq());
    QCOMPARE(model->priorityFreqNum(), 10);
    QCOMPARE(model->sweepPoints(), 1000);
    QCOMPARE(model->monitorStatus(), QStringLiteral("auto"));
    QCOMPARE(model->scanStatus(), QStringLiteral("stop"));
    QVERIFY(config().isEmpty());
  }

  void startSetter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::newRow("below the band") << "300" << "450.000";
    // The start setter has no upper bound: 960 is stored as typed, formatted to three decimals.
    QTest::newRow("above the band, no upper bound") << "960" << "960.000";
    QTest::newRow("snapped down") << "500.01" << "500.000";
    // Text that does not parse falls back to the lowest start, 450.000.
    QTest::newRow("not a number") << "abc" << "450.000";
    QTest::newRow("on grid") << "470.025" << "470.025";
  }

  void startSetter() {
    QFETCH(QString, text);
    QFETCH(QString, stored);
    FreqScanSetModel *model = FreqScanSetModel::instance();
    // Moves the start to a value no row stores, so the setter below always changes the text and
    // the spy sees exactly one signal.
    model->setStartFreqStr(QStringLiteral("451.000"));
    QSignalSpy changed(model, &FreqScanSetModel::startFreqStrChanged);
    model->setStartFreqStr(text);
    QCOMPARE(model->startFreqStr(), stored);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(config().value("startFreq").toString(), stored);
  }

  void startSetterSignalsEvenWhenTheValueStays() {
    FreqScanSetModel *model = FreqScanSetModel::instance();
    model->setStartFreqStr(QStringLiteral("450.000"));
    QSignalSpy changed(model, &FreqScanSetModel::startFreqStrChanged);
    model->setStartFreqStr(QStringLiteral("450.000"));
    QCOMPARE(changed.count(), 0);  // the same text: nothing
    // "450" differs from the current text but stores the same value. The comparison is on the
    // text, so one signal fires.
    model->setStartFreqStr(QStringLiteral("450"));
    QCOMPARE(model->startFreqStr(), QStringLiteral("450.000"));
    QCOMPARE(changed.count(), 1);
  }

  void stopSetter_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::newRow("snapped up") << "450.000" << "600.01" << "600.025";
    // A stop typed below the start becomes the start plus the 0.3 MHz span, 700.300.
    QTest::newRow("below start") << "700.000" << "650" << "700.300";
    // With the start at 950.000 the stop cannot go past the band top, so it equals the start.
    QTest::newRow("start at the top") << "950.000" << "650" << "950.000";
    QTest::newRow("above the band") << "450.000" << "999" << "950.000";
  }

  void stopSetter() {
    QFETCH(QString, start);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    FreqScanSetModel *model = FreqScanSetModel::instance();
    model->setStartFreqStr(start);
    // Sets a stop below every start first, so the previous row's stop never equals the text under
    // test. The start must stay as set through both calls.
    model->setStopFreqStr(QStringLiteral("1"));
    model->setStopFreqStr(text);
    QCOMPARE(model->stopFreqStr(), stored);
    QCOMPARE(model->startFreqStr(), start);
    QCOMPARE(config().value("stopFreq").toString(), stored);
  }

  void switchesAndTextsPersist() {
    FreqScanSetModel *model = FreqScanSetModel::instance();
    QSignalSpy mark(model, &FreqScanSetModel::markSwitchChanged);
    model->setMarkSwitch(false);  // unchanged, still signals and writes
    QCOMPARE(mark.count(), 1);
    QCOMPARE(config().value("markSwitch"), QJsonValue(false));
    model->setPeakSwitch(true);
    model->setIntermodSwitch(true);
    model->setPriorityFreqNum(24);
    model->setSweepPoints(99999);  // kept within the analyser's fine sweep
    model->setMonitorStatus(QStringLiteral("manual"));
    model->setLowerDbmStr(QStringLiteral("-95"));
    const QJsonObject stored = config();
    QCOMPARE(stored.value("peakSwitch"), QJsonValue(true));
    QCOMPARE(stored.value("intermodSwitch"), QJsonValue(true));
    QCOMPARE(stored.value("priorityFreqNum"), QJsonValue(24));
    // 99999 points are stored as 20000, the highest value the setter keeps.
    QCOMPARE(stored.value("sweepPoints"), QJsonValue(20000));
    QCOMPARE(stored.value("monitorStatus"), QJsonValue("manual"));
    QCOMPARE(stored.value("lowerDbmStr"), QJsonValue("-95"));

    QSignalSpy peak(model, &FreqScanSetModel::peakSwitchChanged);
    // Unlike markSwitch above, setting peakSwitch to its current value emits nothing.
    model->setPeakSwitch(true);
    QCOMPARE(peak.count(), 0);
    QSignalSpy priority(model, &FreqScanSetModel::markPriorityFreqChanged);
    // markPriorityFreq emits its signal but never appears in the stored configuration.
    model->setMarkPriorityFreq(false);
    QCOMPARE(priority.count(), 1);
    QVERIFY(!config().contains("markPriorityFreq"));
  }

  void updateScanStatusAlwaysWrites() {
    FreqScanSetModel *model = FreqScanSetModel::instance();
    QSignalSpy status(model, &FreqScanSetModel::statusChanged);
    // updateScanStatus writes the status even when it is unchanged, but does not emit
    // statusChanged. setScanStatus below does the opposite.
    model->updateScanStatus(QStringLiteral("stop"));
    QCOMPARE(status.count(), 0);
    QCOMPARE(config().value("scanStatus"), QJsonValue("stop"));
    model->setScanStatus(QStringLiteral("single"));
    QCOMPARE(status.count(), 1);
    QVERIFY(config().value("scanStatus") == QJsonValue("stop"));  // setScanStatus does not persist
  }
};

ORVIK_TEST_MAIN(TestFreqScanSetModel)
#include "tst_freqscansetmodel.moc"
