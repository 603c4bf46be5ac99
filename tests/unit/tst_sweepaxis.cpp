// The frequencies of a sweep: where the analyser measured each point (start +
// i * floor(span / points) Hz, as its firmware steps), on the 25 kHz grid,
// strictly ascending, never below the start or above the stop; dense sweeps
// share grid frequencies and keep the strongest level of the points at each.

#include "scan/SweepAxis.h"
#include "tests/support/TestSupport.h"

#include <cmath>

namespace {

// Far below one Hz (1e-6 MHz), so it only absorbs floating-point error when frequencies are
// compared with the start and the stop.
constexpr double kToleranceMhz = 1e-9;

// Rounds MHz to the nearest whole kHz, so 949.5 gives 949500 and 899.57499999 gives 899575.
long long toKhz(double mhz) { return std::llround(mhz * 1000.0); }

// A frequency is on the 25 kHz grid when its whole kHz divides by 25, as with 450.025 MHz, which
// is 450025 kHz.
bool onGrid(double mhz) { return toKhz(mhz) % 25 == 0; }

// True when the value lies within 1e-6 kHz of a whole kHz, that is, when three decimals of MHz
// show it fully.
bool hasThreeDecimals(double mhz) { return std::abs(mhz * 1000.0 - double(toKhz(mhz))) < 1e-6; }

}  // namespace

class TestSweepAxis : public QObject {
  Q_OBJECT

private slots:
  void grid_data();
  void grid();
  void grid_eachPointSitsAtItsNearestGridFrequency_data();
  void grid_eachPointSitsAtItsNearestGridFrequency();
  void grid_pointOnTheGridIsShownWhereItWasMeasured_data();
  void grid_pointOnTheGridIsShownWhereItWasMeasured();
  void mergeLevels_keepsTheStrongestPointOfEachFrequency();
  void mergeLevels_withoutMerging_isTheLevels();
  void theoreticalStep_isTheAnalysersStep();
  void levelsInProgress_data();
  void levelsInProgress();
  void pointsForRange_data();
  void pointsForRange();
};

void TestSweepAxis::grid_data() {
  QTest::addColumn<double>("start");
  QTest::addColumn<double>("stop");
  QTest::addColumn<int>("points");
  QTest::addColumn<int>("count");
  QTest::addColumn<double>("first");
  QTest::addColumn<double>("last");

  // The last point lies one step below the stop: 450 + 999 * 0.5.
  QTest::newRow("whole band, 1000 points") << 450.0 << 950.0 << 1000 << 1000 << 450.0 << 949.5;
  QTest::newRow("start off the grid, nearest line below") << 433.91 << 533.91 << 1000 << 1000 << 433.91 << 533.8;
  // At 450.02 the nearer line, 450.025, lies above the start, so the first frequency moves to it;
  // the last point, 549.92, goes to 549.925.
  QTest::newRow("start off the grid, nearest line above") << 450.02 << 550.02 << 1000 << 1000 << 450.025 << 549.925;
  // Step 450.02 kHz: the last point is measured at 899.56998 MHz.
  QTest::newRow("stop off the grid") << 450.0 << 900.02 << 1000 << 1000 << 450.0 << 899.575;
  // 25 MHz / 1000 points gives a step of exactly 25 kHz: one point per grid line, the last at 600
  // + 999 * 0.025 = 624.975.
  QTest::newRow("grid exactly full: 25 MHz") << 600.0 << 625.0 << 1000 << 1000 << 600.0 << 624.975;
  // Step 24.975 kHz: points 500 and 501 (612.4875 and 612.512475 MHz) share 612.500.
  QTest::newRow("just denser than the grid: 24.975 MHz") << 600.0 << 624.975 << 1000 << 999 << 600.0 << 624.95;
  // 10 MHz holds 400 grid steps, so the 1000 points share 401 frequencies, counting both ends; the
  // last point, 609.99, goes to 610.000.
  QTest::newRow("dense: 10 MHz") << 600.0 << 610.0 << 1000 << 401 << 600.0 << 610.0;
  // 0.3 MHz / 25 kHz = 12 steps, so 13 shared frequencies.
  QTest::newRow("dense: minimum span 0.3 MHz") << 600.0 << 600.3 << 1000 << 13 << 600.0 << 600.3;
  // Step floor(500e6 / 11) = 45454545 Hz: the last point at 904.54545 MHz.
  QTest::newRow("11 points over the band") << 450.0 << 950.0 << 11 << 11 << 450.0 << 904.55;
  QTest::newRow("one point") << 600.0 << 700.0 << 1 << 1 << 600.0 << 600.0;
  QTest::newRow("no points") << 600.0 << 700.0 << 0 << 0 << 0.0 << 0.0;
  // When the stop is below the start, all 1000 points fall on the single frequency at the start,
  // and the check against the stop is skipped for this case.
  QTest::newRow("stop below start") << 700.0 << 600.0 << 1000 << 1 << 700.0 << 700.0;
}

void TestSweepAxis::grid() {
  QFETCH(double, start);
  QFETCH(double, stop);
  QFETCH(int, points);
  QFETCH(int, count);
  QFETCH(double, first);
  QFETCH(double, last);

  // slotOfPoint maps each measured point to its index in frequencies, so its size is the point
  // count, while frequencies may be shorter when points share a line.
  const SweepAxis::Grid grid = SweepAxis::sweepGrid(start, stop, points);
  const QVector<double> &x = grid.frequencies;
  QCOMPARE(x.size(), count);
  QCOMPARE(grid.slotOfPoint.size(), points);
  QCOMPARE(SweepAxis::xValues(start, stop, points), x);
  if (count == 0)
    return;
  QCOMPARE(toKhz(x.first()), toKhz(first));
  QCOMPARE(toKhz(x.last()), toKhz(last));
  // The first frequency may lie off the grid (433.91 above), so onGrid and the ascending check
  // start from the second one.
  QVERIFY(x.first() >= start - kToleranceMhz);
  for (int i = 0; i < x.size(); ++i) {
    QVERIFY2(hasThreeDecimals(x[i]), qPrintable(QString::number(x[i], 'g', 17)));
    if (i > 0) {
      QVERIFY2(onGrid(x[i]), qPrintable(QStringLiteral("x[%1] = %2").arg(i).arg(x[i], 0, 'f', 6)));
      QVERIFY2(x[i] > x[i - 1], qPrintable(QStringLiteral("x[%1] not ascending").arg(i)));
    }
    if (stop > start)
      QVERIFY(x[i] <= stop + kToleranceMhz);
  }
  // Every point has a frequency, and the points keep their order.
  QCOMPARE(grid.slotOfPoint.first(), 0);
  QCOMPARE(grid.slotOfPoint.last(), count - 1);
  for (int i = 1; i < points; ++i)
    QVERIFY(grid.slotOfPoint[i] == grid.slotOfPoint[i - 1] || grid.slotOfPoint[i] == grid.slotOfPoint[i - 1] + 1);
}

void TestSweepAxis::grid_eachPointSitsAtItsNearestGridFrequency_data() {
  QTest::addColumn<double>("start");
  QTest::addColumn<double>("stop");
  QTest::addColumn<int>("points");
  QTest::newRow("whole band") << 450.0 << 950.0 << 1000;
  QTest::newRow("100 MHz") << 500.0 << 600.0 << 1000;
  QTest::newRow("dense 5 MHz") << 700.0 << 705.0 << 1000;
}

void TestSweepAxis::grid_eachPointSitsAtItsNearestGridFrequency() {
  QFETCH(double, start);
  QFETCH(double, stop);
  QFETCH(int, points);
  // Start and stop on the grid: no point is pinned, each lies within half a
  // grid step of where the analyser measured it.
  const SweepAxis::Grid grid = SweepAxis::sweepGrid(start, stop, points);
  const long long startHz = std::llround(start * 1e6);
  // The measured positions are rebuilt in whole Hz, the way the analyser steps: 450-950 MHz with
  // 1000 points gives 500000 Hz per step.
  const long long stepHz = (std::llround(stop * 1e6) - startHz) / points;
  for (int i = 0; i < points; ++i) {
    const double measured = double(startHz + i * stepHz) / 1e6;
    const double shown = grid.frequencies[grid.slotOfPoint[i]];
    // A point with no pinning is shown within half a grid step, 12.5 kHz, of where it was
    // measured.
    QVERIFY2(std::abs(shown - measured) <= SweepAxis::kGridStepMhz / 2 + kToleranceMhz,
             qPrintable(QStringLiteral("point %1 measured %2 shown %3").arg(i).arg(measured).arg(shown)));
  }
}

void TestSweepAxis::grid_pointOnTheGridIsShownWhereItWasMeasured_data() {
  QTest::addColumn<double>("start");
  QTest::addColumn<double>("stop");
  QTest::addColumn<int>("point");
  QTest::addColumn<long long>("shownKhz");
  QTest::newRow("first point") << 450.0 << 950.0 << 0 << 450000LL;
  QTest::newRow("second point") << 450.0 << 950.0 << 1 << 450500LL;
  // Point 833 is measured at 450 + 833 * 0.5 = 866.5 MHz, already on the grid, so it is shown
  // exactly there.
  QTest::newRow("a carrier at 866.500 MHz") << 450.0 << 950.0 << 833 << 866500LL;
  QTest::newRow("last point") << 450.0 << 950.0 << 999 << 949500LL;
  // 470 + 500 * 0.1 = 520 MHz, a grid line, so it is shown unchanged.
  QTest::newRow("100 MHz span, point 500") << 470.0 << 570.0 << 500 << 520000LL;
}

void TestSweepAxis::grid_pointOnTheGridIsShownWhereItWasMeasured() {
  QFETCH(double, start);
  QFETCH(double, stop);
  QFETCH(int, point);
  QFETCH(long long, shownKhz);
  const SweepAxis::Grid grid = SweepAxis::sweepGrid(start, stop, 1000);
  QCOMPARE(toKhz(grid.frequencies[grid.slotOfPoint[point]]), shownKhz);
}

void TestSweepAxis::mergeLevels_keepsTheStrongestPointOfEachFrequency() {
  // 1000 points over 0.3 MHz: about 77 points per grid frequency.
  const SweepAxis::Grid grid = SweepAxis::sweepGrid(600.0, 600.3, 1000);
  QVector<double> levels(1000, -100.0);
  levels[500] = -40.0;
  levels[501] = -120.0;
  const QVector<double> merged = SweepAxis::mergeLevels(grid, levels);
  QCOMPARE(merged.size(), grid.frequencies.size());
  const int carrier = grid.slotOfPoint[500];
  QCOMPARE(toKhz(grid.frequencies[carrier]), 600150LL);
  for (int slot = 0; slot < merged.size(); ++slot)
    QCOMPARE(merged[slot], slot == carrier ? -40.0 : -100.0);
}

void TestSweepAxis::mergeLevels_withoutMerging_isTheLevels() {
  const SweepAxis::Grid grid = SweepAxis::sweepGrid(450.0, 950.0, 1000);
  QVector<double> levels(1000);
  for (int i = 0; i < levels.size(); ++i)
    levels[i] = -100.0 + (i % 37);
  QCOMPARE(SweepAxis::mergeLevels(grid, levels), levels);
}

void TestSweepAxis::levelsInProgress_data() {
  QTest::addColumn<double>("stop");
  QTest::addColumn<int>("arrived");
  QTest::addColumn<bool>("withPrevious");
  QTest::addColumn<int>("expectedSize");
  QTest::addColumn<int>("expectedReached");
  // 450-950 MHz: one grid frequency per point; 600-600.3 MHz: 13 grid frequencies, about 77 points each.
  QTest::newRow("a quarter over the last sweep") << 950.0 << 250 << true << 1000 << 250;
  QTest::newRow("a quarter, no last sweep") << 950.0 << 250 << false << 250 << 250;
  QTest::newRow("nothing yet") << 950.0 << 0 << true << 1000 << 0;
  QTest::newRow("all of it") << 950.0 << 1000 << true << 1000 << 1000;
  // Levels beyond the sweep's 1000 points are dropped and reached stops at 1000, so the last
  // level, -20 at index 1199, appears nowhere.
  QTest::newRow("more points than the sweep") << 950.0 << 1200 << false << 1000 << 1000;
  // Point 499 is measured at 600.1497 MHz, which goes to 600.150, slot 6, so 7 slots have been
  // reached.
  QTest::newRow("merged points, half") << 600.3 << 500 << true << 13 << 7;
}

void TestSweepAxis::levelsInProgress() {
  QFETCH(double, stop);
  QFETCH(int, arrived);
  QFETCH(bool, withPrevious);
  QFETCH(int, expectedSize);
  QFETCH(int, expectedReached);
  const double start = stop > 900.0 ? 450.0 : 600.0;
  const SweepAxis::Grid grid = SweepAxis::sweepGrid(start, stop, 1000);
  // Every level that has arrived is -60 except the newest, which is -20, so merging can be seen to
  // favour the stronger level.
  QVector<double> soFar(arrived, -60.0);
  if (arrived > 0)
    soFar[arrived - 1] = -20.0;
  // With a previous sweep, slots not yet reached keep its -100 and the result has full size;
  // without one, the result ends at the last slot reached.
  const QVector<double> previous = withPrevious ? QVector<double>(grid.frequencies.size(), -100.0) : QVector<double>();
  int reached = -1;
  const QVector<double> levels = SweepAxis::levelsInProgress(grid, soFar, previous, &reached);
  QCOMPARE(levels.size(), expectedSize);
  QCOMPARE(reached, expectedReached);
  const int lastArrived = std::min(arrived, 1000) - 1;
  for (int slot = 0; slot < levels.size(); ++slot) {
    double expected = -100.0;
    if (slot < reached)
      expected = (lastArrived >= 0 && arrived <= 1000 && slot == grid.slotOfPoint[lastArrived]) ? -20.0 : -60.0;
    QCOMPARE(levels[slot], expected);
  }
}

void TestSweepAxis::theoreticalStep_isTheAnalysersStep() {
  QCOMPARE(SweepAxis::theoreticalStep(450.0, 950.0, 1000), 0.5);
  // The step is floor(500e6 / 11) = 45454545 Hz, which is 45.454545 MHz; with one point or none,
  // the step is 0.
  QCOMPARE(SweepAxis::theoreticalStep(450.0, 950.0, 11), 45.454545);
  QCOMPARE(SweepAxis::theoreticalStep(450.0, 950.0, 1), 0.0);
  QCOMPARE(SweepAxis::theoreticalStep(450.0, 950.0, 0), 0.0);
}

// The points a sweep asks for: the setting up to 1000 points as always; a
// fine sweep never more than one point per 25 kHz of the range.
void TestSweepAxis::pointsForRange_data() {
  QTest::addColumn<int>("setting");
  QTest::addColumn<double>("startMhz");
  QTest::addColumn<double>("stopMhz");
  QTest::addColumn<int>("points");
  // The setting is clamped to 100 to 20000; above 1000 it is capped at one point per 25 kHz but
  // never below 1000: 100 MHz gives 4000, 10 MHz stays at 1000, and 2900 MHz is capped at 20000.
  QTest::newRow("default over a wide band") << 1000 << 450.0 << 950.0 << 1000;
  QTest::newRow("default over 10 MHz, denser than the grid as before") << 1000 << 600.0 << 610.0 << 1000;
  QTest::newRow("20000 over 500 MHz: exactly the grid") << 20000 << 450.0 << 950.0 << 20000;
  QTest::newRow("20000 over 100 MHz: one point per 25 kHz") << 20000 << 600.0 << 700.0 << 4000;
  QTest::newRow("5000 over 10 MHz: never below the default") << 5000 << 600.0 << 610.0 << 1000;
  QTest::newRow("above the limit") << 50000 << 100.0 << 3000.0 << 20000;
  QTest::newRow("below the smallest") << 10 << 450.0 << 950.0 << 100;
}

void TestSweepAxis::pointsForRange() {
  QFETCH(int, setting);
  QFETCH(double, startMhz);
  QFETCH(double, stopMhz);
  QFETCH(int, points);
  // pointsForRange takes the range in Hz, so both ends go through mhzToHz first.
  QCOMPARE(SweepAxis::pointsForRange(setting, SweepAxis::mhzToHz(startMhz), SweepAxis::mhzToHz(stopMhz)), points);
}

ORVIK_TEST_MAIN(TestSweepAxis)
#include "tst_sweepaxis.moc"
