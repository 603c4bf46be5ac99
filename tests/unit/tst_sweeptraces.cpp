// The chart's traces without the chart: the current trace is the latest sweep;
// the max-hold keeps the highest level of each point over the sweeps on its
// frequencies, starts again from a sweep on others, and is emptied on request
// until the next sweep.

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

ORVIK_TEST_MAIN(TestSweepTraces)
#include "tst_sweeptraces.moc"
