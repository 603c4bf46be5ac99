// The chart's traces without the chart: the current trace is the latest sweep;
// the max-hold keeps the highest level of each point over the sweeps on its
// frequencies, starts again from a sweep on others, and is emptied on request
// until the next sweep. The minimum and the average do the same with the
// lowest level and the mean; the occupancy counts the sweeps a point was
// above its sweep's threshold.

#include "analysis/InterferencePoints.h"
#include "analysis/SweepOccupancy.h"
#include "analysis/SweepTraces.h"
#include "tests/support/TestSupport.h"

namespace {

using Sweeps = QList<QVector<QPointF>>;

// Levels at first, first + step, ... (MHz).
QVector<QPointF> sweep(double first, double step, const QVector<double> &levels) {
  QVector<QPointF> points;
  for (int i = 0; i < levels.size(); ++i)
    points.append(QPointF(first + i * step, levels[i]));
  return points;
}

}  // namespace

class TestSweepTraces : public QObject {
  Q_OBJECT

private slots:
  void maxHold_data();
  void maxHold();
  void minimumAndAverage_exactOverASeries_data();
  void minimumAndAverage_exactOverASeries();
  void occupancy_shareOfSweepsAboveTheThreshold_data();
  void occupancy_shareOfSweepsAboveTheThreshold();
  void occupancy_busyThresholdIsTheOneClickScans();
};

void TestSweepTraces::maxHold_data() {
  QTest::addColumn<Sweeps>("sweeps");
  QTest::addColumn<int>("clearAfter");  // index of the sweep after which the held traces are cleared; -1: never
  QTest::addColumn<QVector<QPointF>>("expected");

  const QVector<QPointF> a = sweep(600.0, 0.025, {-80, -60, -90, -70});
  const QVector<QPointF> b = sweep(600.0, 0.025, {-70, -65, -95, -70});
  const QVector<QPointF> c = sweep(600.0, 0.025, {-75, -50, -99, -100});
  const QVector<QPointF> otherLast = sweep(600.0, 0.05, {-100, -100, -100, -100});
  const QVector<QPointF> otherFirst = sweep(599.975, 0.025, {-100, -100, -100, -100});
  const QVector<QPointF> fewer = sweep(600.0, 0.0375, {-100, -100, -100});  // same first and last
  const QVector<QPointF> otherLastLater = sweep(600.0, 0.05, {-90, -110, -90, -110});

  QTest::newRow("the first sweep starts it") << Sweeps{a} << -1 << a;
  QTest::newRow("highest level of each point over a series")
      << Sweeps{a, b, c} << -1 << sweep(600.0, 0.025, {-70, -50, -90, -70});
  QTest::newRow("point by point: higher replaces, lower stays")
      << Sweeps{c, a} << -1 << sweep(600.0, 0.025, {-75, -50, -90, -70});
  QTest::newRow("another last frequency restarts it") << Sweeps{a, otherLast} << -1 << otherLast;
  QTest::newRow("another first frequency restarts it") << Sweeps{a, otherFirst} << -1 << otherFirst;
  QTest::newRow("another number of points restarts it") << Sweeps{a, fewer} << -1 << fewer;
  QTest::newRow("held again over the new frequencies")
      << Sweeps{a, otherLast, otherLastLater} << -1 << sweep(600.0, 0.05, {-90, -100, -90, -100});
  QTest::newRow("back on the old frequencies restarts it") << Sweeps{a, otherLast, b} << -1 << b;
  QTest::newRow("an empty sweep empties it") << Sweeps{a, {}} << -1 << QVector<QPointF>();
  QTest::newRow("cleared: empty until the next sweep") << Sweeps{a} << 0 << QVector<QPointF>();
  QTest::newRow("cleared: the next sweep starts it again") << Sweeps{c, a} << 0 << a;
}

void TestSweepTraces::maxHold() {
  QFETCH(Sweeps, sweeps);
  QFETCH(int, clearAfter);
  QFETCH(QVector<QPointF>, expected);

  // Fed as points and as frequencies and levels: the same traces.
  SweepTraces byPoints;
  SweepTraces byLevels;
  for (int i = 0; i < sweeps.size(); ++i) {
    byPoints.take(sweeps[i]);
    QVector<double> xs;
    QVector<double> ys;
    for (const QPointF &point : sweeps[i]) {
      xs.append(point.x());
      ys.append(point.y());
    }
    byLevels.take(xs, ys);
    if (i == clearAfter) {
      byPoints.clearHeld();
      byLevels.clearHeld();
    }
  }

  for (const SweepTraces *traces : {&byPoints, &byLevels}) {
    QCOMPARE(traces->maxHold(), expected);
    QCOMPARE(traces->points(SweepTraces::Trace::MaxHold), expected);
    // The current trace is the last sweep, cleared or not.
    QCOMPARE(traces->current(), sweeps.last());
    QCOMPARE(traces->points(SweepTraces::Trace::Current), sweeps.last());
  }
}

void TestSweepTraces::minimumAndAverage_exactOverASeries_data() {
  QTest::addColumn<Sweeps>("sweeps");
  QTest::addColumn<int>("clearAfter");
  QTest::addColumn<QVector<QPointF>>("minimum");
  QTest::addColumn<QVector<QPointF>>("average");

  const QVector<QPointF> a = sweep(600.0, 0.025, {-80, -60, -90, -70});
  const QVector<QPointF> b = sweep(600.0, 0.025, {-70, -65, -95, -70});
  const QVector<QPointF> c = sweep(600.0, 0.025, {-75, -50, -99, -101});
  const QVector<QPointF> other = sweep(600.0, 0.05, {-100, -90, -80, -70});

  QTest::newRow("one sweep: both are the sweep") << Sweeps{a} << -1 << a << a;
  QTest::newRow("three sweeps")
      << Sweeps{a, b, c} << -1 << sweep(600.0, 0.025, {-80, -65, -99, -101})
      << sweep(600.0, 0.025, {-75, -175.0 / 3, -284.0 / 3, -241.0 / 3});
  QTest::newRow("another grid restarts both") << Sweeps{a, b, other} << -1 << other << other;
  QTest::newRow("cleared: the next sweep starts both") << Sweeps{c, a, b} << 0 << sweep(600.0, 0.025, {-80, -65, -95, -70})
                                                       << sweep(600.0, 0.025, {-75, -62.5, -92.5, -70});
}

void TestSweepTraces::minimumAndAverage_exactOverASeries() {
  QFETCH(Sweeps, sweeps);
  QFETCH(int, clearAfter);
  QFETCH(QVector<QPointF>, minimum);
  QFETCH(QVector<QPointF>, average);

  SweepTraces traces;
  for (int i = 0; i < sweeps.size(); ++i) {
    traces.take(sweeps[i]);
    if (i == clearAfter)
      traces.clearHeld();
  }
  QCOMPARE(traces.minimum(), minimum);
  QCOMPARE(traces.average().size(), average.size());
  for (int i = 0; i < average.size(); ++i) {
    QCOMPARE(traces.average()[i].x(), average[i].x());
    // The mean of whole-dBm levels over a sum: exact to the last bit.
    QCOMPARE(traces.average()[i].y(), average[i].y());
  }
}

void TestSweepTraces::occupancy_shareOfSweepsAboveTheThreshold_data() {
  QTest::addColumn<QVector<int>>("busySweeps");  // of ten, the sweeps in which point 1 is above
  QTest::addColumn<double>("percent");

  QTest::newRow("3 of 10") << QVector<int>{2, 5, 9} << 30.0;
  QTest::newRow("none") << QVector<int>{} << 0.0;
  QTest::newRow("all") << QVector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9} << 100.0;
}

void TestSweepTraces::occupancy_shareOfSweepsAboveTheThreshold() {
  QFETCH(QVector<int>, busySweeps);
  QFETCH(double, percent);
  constexpr double kThresholdDbm = -90.0;

  SweepOccupancy occupancy;
  for (int k = 0; k < 10; ++k) {
    // Point 0 always at the threshold (not above), point 2 always above.
    const double level = busySweeps.contains(k) ? -60.0 : -100.0;
    occupancy.take(sweep(600.0, 0.025, {kThresholdDbm, level, -50.0}), kThresholdDbm);
  }
  QCOMPARE(occupancy.sweeps(), 10);
  QCOMPARE(occupancy.percent(), sweep(600.0, 0.025, {0.0, percent, 100.0}));

  // Another grid starts the count again; so does a clear.
  occupancy.take(sweep(600.0, 0.05, {-50.0, -100.0, -100.0}), kThresholdDbm);
  QCOMPARE(occupancy.percent(), sweep(600.0, 0.05, {100.0, 0.0, 0.0}));
  occupancy.clear();
  QVERIFY(occupancy.percent().isEmpty());
}

void TestSweepTraces::occupancy_busyThresholdIsTheOneClickScans() {
  // The threshold the one-click scan paints its interference bands from.
  const QVector<QPointF> points = sweep(600.0, 0.025, {-100, -100, -100, -60});
  QCOMPARE(InterferencePoints::busyThresholdDbm(points), -90.0 + InterferencePoints::kMarginDb);
  QCOMPARE(InterferencePoints::highInterferencePoints(points), sweep(600.075, 0.025, {-60}));
}

ORVIK_TEST_MAIN(TestSweepTraces)
#include "tst_sweeptraces.moc"
