// Frequency coordination: the verifier against hand-made sets (each rule at
// its exact boundary), quietness, degenerate bands, and the searches: every
// result passes the verifier, is quiet and is at least as large as
// first-fit, and first-fit itself matches a plain walk that asks the verifier
// for every candidate.

#include "coordination/Coordination.h"
#include "tests/support/TestSupport.h"
#include "tests/unit/SweepSamples.h"

#include <cmath>
#include <random>

using Coordination::Request;
using Coordination::Rules;

Q_DECLARE_METATYPE(QVector<int>)
Q_DECLARE_METATYPE(Coordination::Rules)

namespace {

QVector<int> khzOf(std::initializer_list<double> mhz) {
  QVector<int> result;
  for (double value : mhz) result.append(Coordination::toKhz(value));
  return result;
}

Rules fifthOn() {
  Rules rules;
  rules.fifthOrder = true;
  return rules;
}

// A flat scan at the given level, points every `stepMhz` over start..stop.
QVector<QPointF> flatScan(double startMhz, double stopMhz, double stepMhz, double levelDbm) {
  QVector<QPointF> scan;
  const int n = int(std::llround((stopMhz - startMhz) / stepMhz)) + 1;
  for (int i = 0; i < n; ++i) scan.append(QPointF(startMhz + i * stepMhz, levelDbm));
  return scan;
}

Request requestOf(const QVector<QPointF> &scan, double startMhz, double stopMhz, int count, Rules rules = Rules()) {
  Request request;
  request.scan = scan;
  request.startMhz = startMhz;
  request.stopMhz = stopMhz;
  request.count = count;
  request.rules = rules;
  return request;
}

// First-fit the slow way: every quiet candidate, ascending, asking the verifier.
QVector<int> referenceFirstFit(const Request &request) {
  QVector<int> taken;
  const QVector<int> candidates = Coordination::gridCandidatesKhz(request.startMhz, request.stopMhz);
  for (int khz : candidates) {
    if (taken.size() >= request.count) break;
    if (!Coordination::isQuiet(request.scan, khz, request.rules.thresholdDbm)) continue;
    QVector<int> trial = taken;
    trial.append(khz);
    if (Coordination::isCompatible(trial, request.rules)) taken = trial;
  }
  return taken;
}

// The independent checks every returned set must pass.
void verifyResult(const Request &request, const QVector<int> &channels, int firstFitCount) {
  const Coordination::Verdict verdict = Coordination::checkSet(channels, request.rules);
  QVERIFY2(verdict.ok, qPrintable(verdict.reason));
  QVERIFY(channels.size() <= std::max(request.count, 0));
  QVERIFY(channels.size() >= firstFitCount);
  QVERIFY(std::is_sorted(channels.begin(), channels.end()));
  const QVector<int> grid = Coordination::gridCandidatesKhz(request.startMhz, request.stopMhz);
  for (int khz : channels) {
    QVERIFY2(grid.contains(khz), qPrintable(Coordination::formatMhz(khz)));
    QVERIFY2(Coordination::isQuiet(request.scan, khz, request.rules.thresholdDbm),
             qPrintable(Coordination::formatMhz(khz)));
  }
}

// A scan of the scene the tests and benchmarks share: noise, carriers, DTV channels.
QVector<QPointF> sceneScan(unsigned seed, double startMhz, double stopMhz, int points) {
  const QVector<double> xs = SweepSamples::gridFrequencies(startMhz, stopMhz, points);
  return SweepSamples::pointsOf(xs, SweepSamples::sceneLevels(xs, seed));
}

}  // namespace

class TestCoordination : public QObject {
  Q_OBJECT

private slots:
  void checkSet_data();
  void checkSet();
  void quiet_data();
  void quiet();
  void quietWindow();
  void windowLevels();
  void degenerateBands_data();
  void degenerateBands();
  void firstFitMatchesReference_data();
  void firstFitMatchesReference();
  void coordinateKeepsGuarantees_data();
  void coordinateKeepsGuarantees();
  void crowdedWindowFindsMoreThanFirstFit();
  void coordinateIsDeterministic();
  void formatMhz_data();
  void formatMhz();
  void mergeMaxHold();
};

void TestCoordination::checkSet_data() {
  QTest::addColumn<QVector<int>>("channels");
  QTest::addColumn<Rules>("rules");
  QTest::addColumn<bool>("compatible");

  QTest::newRow("empty") << QVector<int>{} << Rules() << true;
  QTest::newRow("one channel") << khzOf({600.0}) << Rules() << true;
  QTest::newRow("same channel twice") << khzOf({600.0, 600.0}) << Rules() << false;
  // Spacing: exactly 0.350 MHz apart is allowed, 0.325 is not.
  QTest::newRow("spacing at the limit") << khzOf({600.0, 600.35}) << Rules() << true;
  QTest::newRow("spacing under the limit") << khzOf({600.0, 600.325}) << Rules() << false;
  QTest::newRow("spacing one kHz under") << QVector<int>{600000, 600349} << Rules() << false;
  // 2a - b: 2 x 500 - 501 = 499, a channel 0.100 MHz from it is allowed.
  QTest::newRow("2a-b at the limit") << khzOf({498.9, 500.0, 501.0}) << Rules() << true;
  QTest::newRow("2a-b under the limit") << khzOf({498.925, 500.0, 501.0}) << Rules() << false;
  QTest::newRow("2a-b one kHz under") << QVector<int>{498901, 500000, 501000} << Rules() << false;
  QTest::newRow("2a-b on a channel") << khzOf({499.0, 500.0, 501.0}) << Rules() << false;
  // a + b - c: 500 + 510 - 503.7 = 506.3, a channel 0.050 MHz from it is allowed.
  QTest::newRow("a+b-c at the limit") << khzOf({500.0, 503.7, 506.35, 510.0}) << Rules() << true;
  QTest::newRow("a+b-c under the limit") << khzOf({500.0, 503.7, 506.325, 510.0}) << Rules() << false;
  QTest::newRow("a+b-c one kHz under") << QVector<int>{500000, 503700, 506349, 510000} << Rules() << false;
  // 3a - 2b: 3 x 500 - 2 x 503 = 494; only with the fifth order switched on.
  QTest::newRow("3a-2b ignored by default") << khzOf({494.025, 500.0, 503.0}) << Rules() << true;
  QTest::newRow("3a-2b at the limit") << khzOf({494.05, 500.0, 503.0}) << fifthOn() << true;
  QTest::newRow("3a-2b under the limit") << khzOf({494.025, 500.0, 503.0}) << fifthOn() << false;
  // Known sets: widely and unevenly spaced channels, and an evenly spaced row (2a - b falls on the next one).
  QTest::newRow("uneven set") << khzOf({470.0, 471.0, 473.5, 478.0}) << Rules() << true;
  QTest::newRow("evenly spaced row") << khzOf({470.0, 471.0, 472.0}) << Rules() << false;
  Rules wide;
  wide.spacingKhz = 2000;
  QTest::newRow("spacing option") << khzOf({470.0, 471.0, 473.5, 478.0}) << wide << false;
  Rules loose;
  loose.thirdOrderTwoKhz = 0;
  loose.thirdOrderThreeKhz = 0;
  QTest::newRow("product limits of zero") << khzOf({470.0, 471.0, 472.0}) << loose << true;
}

void TestCoordination::checkSet() {
  QFETCH(QVector<int>, channels);
  QFETCH(Rules, rules);
  QFETCH(bool, compatible);
  const Coordination::Verdict verdict = Coordination::checkSet(channels, rules);
  QCOMPARE(verdict.ok, compatible);
  QCOMPARE(verdict.reason.isEmpty(), compatible);
  QCOMPARE(Coordination::isCompatible(channels, rules), compatible);
  // The order of the channels does not matter.
  QVector<int> reversed(channels.rbegin(), channels.rend());
  QCOMPARE(Coordination::isCompatible(reversed, rules), compatible);
}

void TestCoordination::quiet_data() {
  QTest::addColumn<QVector<QPointF>>("scan");
  QTest::addColumn<double>("mhz");
  QTest::addColumn<bool>("quiet");

  // Points every 0.010 MHz: the window is 0.100 MHz either side.
  QVector<QPointF> fine = flatScan(599.0, 601.0, 0.01, -100.0);
  QVector<QPointF> loudAt = fine;
  for (QPointF &p : loudAt) {
    if (std::abs(p.x() - 600.2) < 1e-9) p.setY(-60.0);
  }
  QTest::newRow("all below") << fine << 600.0 << true;
  QTest::newRow("loud point 0.200 away") << loudAt << 600.0 << true;
  QTest::newRow("loud point 0.100 away") << loudAt << 600.1 << false;
  QTest::newRow("loud point 0.125 away") << loudAt << 600.075 << true;
  QTest::newRow("loud point on it") << loudAt << 600.2 << false;
  QTest::newRow("exactly at the threshold") << flatScan(599.0, 601.0, 0.01, -90.0) << 600.0 << true;
  QTest::newRow("just above the threshold") << flatScan(599.0, 601.0, 0.01, -89.9) << 600.0 << false;
  QTest::newRow("outside the scan") << fine << 601.2 << false;
  QTest::newRow("empty scan") << QVector<QPointF>{} << 600.0 << false;
}

void TestCoordination::quiet() {
  QFETCH(QVector<QPointF>, scan);
  QFETCH(double, mhz);
  QFETCH(bool, quiet);
  QCOMPARE(Coordination::isQuiet(scan, Coordination::toKhz(mhz), Coordination::kDefaultThresholdDbm), quiet);
}

void TestCoordination::quietWindow() {
  QCOMPARE(Coordination::quietWindowHz(flatScan(599.0, 601.0, 0.01, -100.0)), qint64(100000));
  // 1000 points over 450..950 MHz: half of about 0.5 MHz.
  const QVector<QPointF> coarse = sceneScan(1, 450.0, 950.0, 1000);
  QVERIFY(std::abs(Coordination::quietWindowHz(coarse) - 250250) <= 1);
  // A loud point 0.250 MHz away (and no other in reach) makes a candidate busy.
  QVector<QPointF> twoPoints{{600.0, -100.0}, {600.5, -50.0}};
  QVERIFY(!Coordination::isQuiet(twoPoints, 600250, -90.0));
  QVERIFY(Coordination::isQuiet(twoPoints, 600000, -90.0));
}

void TestCoordination::windowLevels() {
  // Points every 0.010 MHz: each frequency sees 0.100 MHz either side.
  QVector<QPointF> scan = flatScan(599.0, 601.0, 0.01, -100.0);
  for (QPointF &p : scan) {
    if (std::abs(p.x() - 600.1) < 1e-9) p.setY(-70.0);
  }
  const QVector<double> levels = Coordination::windowLevelsDbm(scan, {600000, 600200, 600225, 700000});
  QCOMPARE(levels.size(), 4);
  QCOMPARE(levels[0], -70.0);
  QCOMPARE(levels[1], -70.0);
  QCOMPARE(levels[2], -100.0);
  QVERIFY(std::isnan(levels[3]));
}

void TestCoordination::degenerateBands_data() {
  QTest::addColumn<QVector<QPointF>>("scan");
  QTest::addColumn<double>("start");
  QTest::addColumn<double>("stop");
  QTest::addColumn<int>("count");
  QTest::addColumn<int>("expected");

  const QVector<QPointF> quietScan = flatScan(590.0, 610.0, 0.025, -100.0);
  QTest::newRow("start above stop") << quietScan << 600.0 << 599.0 << 5 << 0;
  QTest::newRow("no grid point inside") << quietScan << 600.001 << 600.024 << 5 << 0;
  QTest::newRow("a single grid point") << quietScan << 600.0 << 600.0 << 5 << 1;
  QTest::newRow("narrower than one spacing") << quietScan << 600.0 << 600.325 << 5 << 1;
  QTest::newRow("exactly one spacing") << quietScan << 600.0 << 600.35 << 5 << 2;
  QTest::newRow("all busy") << flatScan(590.0, 610.0, 0.025, -50.0) << 595.0 << 605.0 << 5 << 0;
  QTest::newRow("empty scan") << QVector<QPointF>{} << 595.0 << 605.0 << 5 << 0;
  QTest::newRow("count zero") << quietScan << 595.0 << 605.0 << 0 << 0;
  QTest::newRow("negative count") << quietScan << 595.0 << 605.0 << -3 << 0;
  QTest::newRow("band beside the scan") << quietScan << 700.0 << 710.0 << 5 << 0;
}

void TestCoordination::degenerateBands() {
  QFETCH(QVector<QPointF>, scan);
  QFETCH(double, start);
  QFETCH(double, stop);
  QFETCH(int, count);
  QFETCH(int, expected);
  const Request request = requestOf(scan, start, stop, count);
  const QVector<int> baseline = Coordination::firstFit(request);
  const Coordination::Result result = Coordination::coordinate(request);
  QCOMPARE(baseline.size(), expected);
  QCOMPARE(result.channelsKhz.size(), expected);
  QCOMPARE(result.firstFitCount, expected);
  verifyResult(request, result.channelsKhz, baseline.size());
}

void TestCoordination::firstFitMatchesReference_data() {
  QTest::addColumn<QVector<QPointF>>("scan");
  QTest::addColumn<double>("start");
  QTest::addColumn<double>("stop");
  QTest::addColumn<int>("count");
  QTest::addColumn<Rules>("rules");

  QTest::newRow("quiet 8 MHz") << flatScan(600.0, 608.0, 0.025, -100.0) << 600.0 << 608.0 << 40 << Rules();
  QTest::newRow("quiet 8 MHz, fifth order")
      << flatScan(600.0, 608.0, 0.025, -100.0) << 600.0 << 608.0 << 40 << fifthOn();
  QTest::newRow("scene 20 MHz") << sceneScan(3, 450.0, 950.0, 1000) << 470.0 << 490.0 << 40 << Rules();
  Rules tight;
  tight.spacingKhz = 75;
  tight.thirdOrderTwoKhz = 25;
  tight.thirdOrderThreeKhz = 10;
  QTest::newRow("tight rules") << flatScan(600.0, 604.0, 0.025, -100.0) << 600.0 << 604.0 << 60 << tight;
  // Limits wider than the spacing: a product can land on the channels that make it.
  Rules odd;
  odd.spacingKhz = 50;
  odd.thirdOrderTwoKhz = 130;
  odd.thirdOrderThreeKhz = 120;
  odd.fifthOrder = true;
  odd.fifthOrderKhz = 160;
  QTest::newRow("limits above the spacing") << flatScan(600.0, 606.0, 0.025, -100.0) << 600.0 << 606.0 << 60 << odd;
  QTest::newRow("count reached") << flatScan(600.0, 608.0, 0.025, -100.0) << 600.0 << 608.0 << 3 << Rules();
}

void TestCoordination::firstFitMatchesReference() {
  QFETCH(QVector<QPointF>, scan);
  QFETCH(double, start);
  QFETCH(double, stop);
  QFETCH(int, count);
  QFETCH(Rules, rules);
  const Request request = requestOf(scan, start, stop, count, rules);
  const QVector<int> fast = Coordination::firstFit(request);
  QCOMPARE(fast, referenceFirstFit(request));
  verifyResult(request, fast, fast.size());
}

void TestCoordination::coordinateKeepsGuarantees_data() {
  QTest::addColumn<int>("seed");
  for (int seed = 1; seed <= 24; ++seed) QTest::addRow("random %d", seed) << seed;
}

// Random bands, scans and rules: the result passes the verifier, is quiet,
// lies on the grid inside the band and is never smaller than first-fit.
void TestCoordination::coordinateKeepsGuarantees() {
  QFETCH(int, seed);
  std::mt19937 random(unsigned(seed) * 7919u);
  const double start = 450.0 + std::uniform_int_distribution<int>(0, 400)(random);
  const double width = std::uniform_int_distribution<int>(1, 20)(random);
  QVector<QPointF> scan =
      sceneScan(unsigned(seed), start - 1.0, start + width + 1.0, std::uniform_int_distribution<int>(50, 800)(random));
  Rules rules;
  rules.fifthOrder = seed % 3 == 0;
  if (seed % 4 == 1) {
    rules.spacingKhz = std::uniform_int_distribution<int>(1, 20)(random) * 25;
    rules.thirdOrderTwoKhz = std::uniform_int_distribution<int>(0, 200)(random);
    rules.thirdOrderThreeKhz = std::uniform_int_distribution<int>(0, 150)(random);
    rules.fifthOrderKhz = std::uniform_int_distribution<int>(0, 100)(random);
  }
  const int count = std::uniform_int_distribution<int>(1, 60)(random);
  Request request = requestOf(scan, start, start + width, count, rules);
  request.searchBudget = 3000000;
  request.exactBudget = 3000000;  // windows of up to 400 candidates may get the exact search: keep each row short
  const QVector<int> baseline = Coordination::firstFit(request);
  const Coordination::Result result = Coordination::coordinate(request);
  QCOMPARE(result.firstFitCount, baseline.size());
  verifyResult(request, result.channelsKhz, baseline.size());
}

// An 8 MHz window of a quiet band asked for more than fit: the local search
// takes more channels than first-fit.
void TestCoordination::crowdedWindowFindsMoreThanFirstFit() {
  Request request = requestOf(flatScan(600.0, 608.0, 0.025, -100.0), 600.0, 608.0, 40);
  // Proving this window's maximum takes 40 million units (docs/COORDINATION.md); the local search is the point here.
  request.exactBudget = 3000000;
  const QVector<int> baseline = Coordination::firstFit(request);
  const Coordination::Result result = Coordination::coordinate(request);
  verifyResult(request, result.channelsKhz, baseline.size());
  QVERIFY2(result.channelsKhz.size() > baseline.size(),
           qPrintable(QStringLiteral("first-fit %1, search %2").arg(baseline.size()).arg(result.channelsKhz.size())));
}

void TestCoordination::coordinateIsDeterministic() {
  const Request request = requestOf(sceneScan(5, 450.0, 950.0, 1000), 470.0, 520.0, 100);
  const Coordination::Result first = Coordination::coordinate(request);
  const Coordination::Result second = Coordination::coordinate(request);
  QCOMPARE(first.channelsKhz, second.channelsKhz);
  QCOMPARE(first.firstFitCount, second.firstFitCount);
  verifyResult(request, first.channelsKhz, first.firstFitCount);
}

void TestCoordination::formatMhz_data() {
  QTest::addColumn<int>("khz");
  QTest::addColumn<QString>("text");
  QTest::newRow("whole") << 600000 << "600.000";
  QTest::newRow("grid") << 470025 << "470.025";
  QTest::newRow("kHz") << 470001 << "470.001";
  QTest::newRow("zero") << 0 << "0.000";
}

void TestCoordination::formatMhz() {
  QFETCH(int, khz);
  QFETCH(QString, text);
  QCOMPARE(Coordination::formatMhz(khz), text);
  QCOMPARE(Coordination::toKhz(text.toDouble()), khz);
}

void TestCoordination::mergeMaxHold() {
  QVector<QPointF> hold;
  Coordination::mergeMaxHold(hold, {{600.0, -100.0}, {600.5, -80.0}});
  QCOMPARE(hold, (QVector<QPointF>{{600.0, -100.0}, {600.5, -80.0}}));
  Coordination::mergeMaxHold(hold, {{600.0, -70.0}, {600.5, -95.0}});
  QCOMPARE(hold, (QVector<QPointF>{{600.0, -70.0}, {600.5, -80.0}}));
  // Other frequencies (the band changed): the hold starts again.
  Coordination::mergeMaxHold(hold, {{700.0, -99.0}});
  QCOMPARE(hold, (QVector<QPointF>{{700.0, -99.0}}));
}

QTEST_GUILESS_MAIN(TestCoordination)
#include "tst_coordination.moc"
