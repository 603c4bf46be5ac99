// The fast priority-frequency search against the stage-by-stage reference:
// identical points in identical order on structured and random sweeps.

#include "analysis/PrioritySearch.h"
#include "tests/support/TestSupport.h"
#include "tests/unit/PrioritySearchReference.h"
#include "tests/unit/SweepSamples.h"

#include <QElapsedTimer>

#include <cmath>
#include <limits>
#include <random>

// Checks PrioritySearch::filteredPoints against PrioritySearchReference::filteredPoints, which
// steps the spacing down stage by stage. Each case runs both on the same points, count, level step
// and starting spacing, and difference compares the two results entry by entry, bit for bit. Cases
// come from tables with known answers, from structured sweeps including NaN, infinite and
// descending data, and from 1500 random sweeps drawn by randomCase from a seeded generator so a
// failure repeats. skipStages is checked on its own against a loop that subtracts
// kSpacingDecrementMhz until the reach or the floor. The metatype declaration lets
// QVector<QPointF> serve as a test data column.
Q_DECLARE_METATYPE(QVector<QPointF>)

namespace {

// NaN and infinity are fed in as levels, frequencies and spacings to check that both searches end
// and agree on them.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The span the monitoring model starts the search with.
double spanOf(const QVector<QPointF> &points) {
  // Fewer than two points give 0; the span is last minus first, so a descending sweep from 650
  // down to 600 gives -50 and an infinite last frequency gives infinity.
  return points.size() < 2 ? 0.0 : points.last().x() - points.first().x();
}

// Frequencies come from SweepSamples::gridFrequencies and every point gets the same level; 5
// points from 600 to 604 are the 1 MHz grid used below.
QVector<QPointF> evenlySpaced(int n, double startMhz, double stopMhz, double levelDbm) {
  const QVector<double> xs = SweepSamples::gridFrequencies(startMhz, stopMhz, n);
  return SweepSamples::pointsOf(xs, QVector<double>(n, levelDbm));
}

// Identical doubles, NaN equal to NaN: the results must match bit for bit.
bool sameValue(double a, double b) {
  // Plain == would reject two NaN levels even when both searches returned the same point; 0.0 and
  // -0.0 still count as equal.
  return (std::isnan(a) && std::isnan(b)) || a == b;
}

QString describe(const QPointF &p) {
  // 17 significant digits are enough to show doubles that differ only in the last bit.
  return QStringLiteral("(%1, %2)").arg(p.x(), 0, 'g', 17).arg(p.y(), 0, 'g', 17);
}

// Empty when equal; otherwise where the two results part.
QString difference(const QVector<QPointF> &fast, const QVector<QPointF> &reference) {
  // The shared prefix is checked first so the report names the first differing entry; a length
  // difference is reported only when that prefix matches.
  const int common = std::min(fast.size(), reference.size());
  for (int i = 0; i < common; ++i) {
    if (!sameValue(fast[i].x(), reference[i].x()) || !sameValue(fast[i].y(), reference[i].y()))
      return QStringLiteral("entry %1: fast %2, reference %3").arg(i).arg(describe(fast[i]), describe(reference[i]));
  }
  if (fast.size() != reference.size())
    return QStringLiteral("fast took %1 points, reference %2").arg(fast.size()).arg(reference.size());
  return QString();
}

// A random sweep of one of several shapes, sorted or not.
struct RandomCase {
  QVector<QPointF> points;
  // Requested count; may be zero or negative.
  int count;
  // Label of how the sweep was drawn, shown in failure messages.
  QString shape;
};

RandomCase randomCase(std::mt19937 &random) {
  auto uniform = [&random](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  auto integer = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };

  RandomCase c;
  // One case in five draws 0 to 8 points to reach empty, single and tiny sweeps; the rest draw 2
  // to 1000.
  const int n = integer(0, 4) == 0 ? integer(0, 8) : integer(2, 1000);
  // Wide spans mean thousands of stages for the reference; most cases stay narrower.
  const double span = integer(0, 3) == 0 ? uniform(100.0, 500.0) : uniform(0.1, 60.0);
  // Start is drawn so the sweep sits roughly in 450 to 950 MHz; a 60 MHz span starts between 450
  // and 890.
  const double start = uniform(450.0, 950.0 - std::min(span, 499.0));
  const QVector<double> xs = SweepSamples::gridFrequencies(start, start + span, n);
  QVector<double> ys(n);
  switch (integer(0, 5)) {
    case 0:
      c.shape = QStringLiteral("flat");
      // One rounded level for the whole sweep, so every point ties.
      std::fill(ys.begin(), ys.end(), std::round(uniform(-110.0, -50.0)));
      break;
    case 1:
      c.shape = QStringLiteral("noisy");
      for (double &y : ys) y = uniform(-105.0, -95.0);
      break;
    case 2:
      c.shape = QStringLiteral("ties");
      // Whole-dB levels from -100 to -97 give many ties on 1 dB window edges.
      for (double &y : ys) y = -100.0 + integer(0, 3);
      break;
    case 3:
      c.shape = QStringLiteral("half-dB steps");
      // Half-dB steps from -100 to -96 put half the levels between whole-dB edges.
      for (double &y : ys) y = -100.0 + 0.5 * integer(0, 8);
      break;
    case 4:
      c.shape = QStringLiteral("scene");
      // The scene seed is drawn from the same generator, so the whole sequence stays reproducible.
      ys = SweepSamples::sceneLevels(xs, unsigned(random()));
      break;
    default:
      c.shape = QStringLiteral("wide levels");
      for (double &y : ys) y = uniform(-110.0, 0.0);
      break;
  }
  c.points = SweepSamples::pointsOf(xs, ys);
  // About one case in ten keeps about one point in twenty, leaving irregular gaps.
  if (integer(0, 9) == 0) {
    c.shape += QStringLiteral(", sparse");
    QVector<QPointF> sparse;
    for (const QPointF &p : c.points)
      if (integer(0, 19) == 0) sparse.append(p);
    c.points = sparse;
  }
  // About one case in fifteen shuffles the frequency order.
  if (integer(0, 14) == 0) {
    c.shape += QStringLiteral(", shuffled");
    std::shuffle(c.points.begin(), c.points.end(), random);
  }
  const int pick = integer(0, 5);
  // Pick 0 gives -2 to 0, pick 1 gives 100 to 999, pick 2 gives exactly 999, and picks 3 to 5 give
  // 1 to 30, so half the cases ask for a small count.
  c.count = pick == 0 ? integer(-2, 0) : pick == 1 ? integer(100, 999) : pick == 2 ? 999 : integer(1, 30);
  return c;
}

}  // namespace

class TestPrioritySearch : public QObject {
  Q_OBJECT

private slots:
  // One point is taken at 600.0; a distance of 0.5 with spacing 0.5 counts as far enough, so the
  // distance only has to reach the spacing.
  void distanceEqualToSpacingIsFarEnough_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("spacing");
    QTest::addColumn<bool>("farEnough");
    // One point taken at 600.0.
    QTest::newRow("farther") << 600.5 << 0.4 << true;
    QTest::newRow("equal") << 600.5 << 0.5 << true;
    QTest::newRow("closer") << 600.5 << 0.6 << false;
    QTest::newRow("below, equal") << 599.5 << 0.5 << true;
    QTest::newRow("the taken point itself") << 600.0 << 0.05 << false;
    // With zero spacing even the taken frequency passes: distance 0 reaches spacing 0.
    QTest::newRow("no spacing") << 600.0 << 0.0 << true;
  }

  void distanceEqualToSpacingIsFarEnough() {
    QFETCH(double, x);
    QFETCH(double, spacing);
    QFETCH(bool, farEnough);
    const QVector<QPointF> taken = {QPointF(600.0, -100.0)};
    // The fast and the reference versions must each give the row's answer.
    QCOMPARE(PrioritySearch::isPointFarEnough(QPointF(x, -90.0), taken, spacing), farEnough);
    QCOMPARE(PrioritySearchReference::isPointFarEnough(QPointF(x, -90.0), taken, spacing), farEnough);
  }

  void knownResults_data() {
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<int>("count");
    QTest::addColumn<QVector<QPointF>>("expected");
    // The two levels differ by 0.5 dB, within the 1 dB step, and the points are exactly the
    // starting spacing of 500 apart, so both are taken.
    const QVector<QPointF> twoPoints = {{450.0, -100.0}, {950.0, -99.5}};
    QTest::newRow("two points, span apart") << twoPoints << 10 << twoPoints;
    QTest::newRow("lowest frequency within 1 dB first")
        << QVector<QPointF>{{450.0, -99.5}, {600.0, -100.0}, {700.0, -98.5}} << 1 << QVector<QPointF>{{450.0, -99.5}};
    // A wider window is only tried in a stage whose previous pass took a point.
    QTest::newRow("wider window after a take") << QVector<QPointF>{{450.0, -100.0}, {700.0, -90.0}, {950.0, -98.5}} << 2
                                               << QVector<QPointF>{{450.0, -100.0}, {950.0, -98.5}};
    // Nor is a window that would reach above the highest level.
    QTest::newRow("no window above the highest level")
        << QVector<QPointF>{{450.0, -100.0}, {950.0, -98.5}} << 2 << QVector<QPointF>{{450.0, -100.0}};
    QTest::newRow("no wider window once the quietest is used up")
        << QVector<QPointF>{{450.0, -90.0}, {500.0, -100.0}, {950.0, -95.0}} << 2 << QVector<QPointF>{{500.0, -100.0}};
    // Counts of zero or below and empty sweeps all give an empty result.
    QTest::newRow("count 0") << twoPoints << 0 << QVector<QPointF>();
    QTest::newRow("negative count") << twoPoints << -1 << QVector<QPointF>();
    QTest::newRow("no points") << QVector<QPointF>() << 10 << QVector<QPointF>();
    // Five points 1 MHz apart: both ends, then the middle once the spacing is 2, then the rest at 1.
    QTest::newRow("evenly spaced, equal levels")
        << evenlySpaced(5, 600.0, 604.0, -100.0) << 10
        << QVector<QPointF>{{600.0, -100.0}, {604.0, -100.0}, {602.0, -100.0}, {601.0, -100.0}, {603.0, -100.0}};
    // Count 3 gives the first three of the order in the row above, so a smaller count cuts the
    // same order short.
    QTest::newRow("first n kept") << evenlySpaced(5, 600.0, 604.0, -100.0) << 3
                                  << QVector<QPointF>{{600.0, -100.0}, {604.0, -100.0}, {602.0, -100.0}};
    // 0.05 MHz apart: the spacing never comes down to it.
    QTest::newRow("closer than the floor")
        << evenlySpaced(3, 600.0, 600.1, -100.0) << 10 << QVector<QPointF>{{600.0, -100.0}, {600.1, -100.0}};
  }

  void knownResults() {
    QFETCH(QVector<QPointF>, points);
    QFETCH(int, count);
    QFETCH(QVector<QPointF>, expected);
    // The spacing starts at the sweep's span and the level step is 1 dB.
    const QVector<QPointF> result = PrioritySearch::filteredPoints(points, count, 1.0, spanOf(points));
    QVERIFY2(difference(result, expected).isEmpty(), qPrintable(difference(result, expected)));
    const QVector<QPointF> reference = PrioritySearchReference::filteredPoints(points, count, 1.0, spanOf(points));
    QVERIFY2(difference(reference, expected).isEmpty(), qPrintable(difference(reference, expected)));
  }

  void sameAsReferenceOnStructuredSweeps_data() {
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("spacing");
    // One scene sweep with seed 7, and counts from 0 to 999 covering empty, small and near-full
    // results.
    const QVector<QPointF> scene = SweepSamples::sceneSweep(7);
    for (int count : {0, 1, 2, 10, 30, 999})
      QTest::addRow("scene, 1000 points, n=%d", count) << scene << count << spanOf(scene);
    const QVector<QPointF> flat = evenlySpaced(1000, 450.0, 950.0, -100.0);
    for (int count : {10, 100}) QTest::addRow("flat, 1000 points, n=%d", count) << flat << count << spanOf(flat);
    // 1000 points over 24.975 MHz are 0.025 MHz apart, half the 0.05 MHz gap that the spacing
    // never comes down to in the closer-than-the-floor row.
    const QVector<QPointF> flatNarrow = evenlySpaced(1000, 600.0, 624.975, -95.0);
    QTest::newRow("flat, 25 MHz, n=999") << flatNarrow << 999 << spanOf(flatNarrow);
    const QVector<QPointF> dense = SweepSamples::sceneSweep(11, 1000, 600.0, 610.0);
    QTest::newRow("scene, points denser than the grid, n=999") << dense << 999 << spanOf(dense);
    QTest::newRow("two points") << QVector<QPointF>{{450.0, -100.0}, {950.0, -99.5}} << 10 << 500.0;
    QTest::newRow("one point") << QVector<QPointF>{{600.0, -100.0}} << 10 << 0.0;

    QVector<QPointF> sparse;
    // i*i*3.4 spreads points ever farther apart, at 450, 453.4, 463.6 and so on up to 861.4 MHz;
    // (i*7)%5 cycles the levels through -100 to -96.
    for (int i = 0; i < 12; ++i) sparse.append(QPointF(450.0 + i * i * 3.4, -100.0 + (i * 7) % 5));
    QTest::newRow("sparse") << sparse << 10 << spanOf(sparse);

    QVector<QPointF> steps = evenlySpaced(400, 600.0, 640.0, 0.0);
    // (i*13)%7 gives whole-dB levels from -100 to -94 in a repeating order, many of them on
    // whole-dB window edges.
    for (int i = 0; i < steps.size(); ++i) steps[i].setY(-100.0 + (i * 13) % 7);
    QTest::newRow("whole-dB ties on the window edges") << steps << 25 << spanOf(steps);
    // (i*13)%9 times 0.25 gives levels from -100 to -98 in quarter-dB steps.
    for (int i = 0; i < steps.size(); ++i) steps[i].setY(-100.0 + 0.25 * ((i * 13) % 9));
    QTest::newRow("quarter-dB levels") << steps << 40 << spanOf(steps);

    // Degenerate sweeps: what they give is odd, but both must give the same and end.
    const QVector<QPointF> sameFrequency(5, QPointF(600.0, -100.0));
    QTest::newRow("one frequency five times") << sameFrequency << 10 << 0.0;
    QVector<QPointF> descending = evenlySpaced(50, 600.0, 650.0, -100.0);
    std::reverse(descending.begin(), descending.end());
    QTest::newRow("descending frequencies") << descending << 10 << spanOf(descending);
    QVector<QPointF> withNaN = evenlySpaced(50, 600.0, 650.0, -100.0);
    withNaN[3].setY(kNaN);
    withNaN[9].setX(kNaN);
    // The NaN frequency is inside the sweep, so the first and last stay finite and the span stays
    // 50.
    QTest::newRow("NaN level and frequency") << withNaN << 20 << spanOf(withNaN);
    QVector<QPointF> nanFirst = withNaN;
    nanFirst[0].setY(kNaN);
    QTest::newRow("NaN first level") << nanFirst << 20 << spanOf(nanFirst);
    QVector<QPointF> infinite = evenlySpaced(20, 600.0, 620.0, -100.0);
    infinite.last().setX(kInf);
    // The last frequency is infinite, so the starting spacing is infinite too.
    QTest::newRow("infinite span") << infinite << 10 << spanOf(infinite);
    QTest::newRow("NaN spacing") << evenlySpaced(20, 600.0, 620.0, -100.0) << 10 << kNaN;
  }

  void sameAsReferenceOnStructuredSweeps() {
    QFETCH(QVector<QPointF>, points);
    QFETCH(int, count);
    QFETCH(double, spacing);
    const QVector<QPointF> fast = PrioritySearch::filteredPoints(points, count, 1.0, spacing);
    const QVector<QPointF> reference = PrioritySearchReference::filteredPoints(points, count, 1.0, spacing);
    QVERIFY2(difference(fast, reference).isEmpty(), qPrintable(difference(fast, reference)));
    // Apart from matching, the result never exceeds the count, and a negative count is treated as
    // zero.
    QVERIFY(fast.size() <= std::max(count, 0));
  }

  // Skipping the stages that take nothing lands on exactly the spacing that
  // subtracting stage by stage gives, across binade edges and at the floor.
  void skipStages_isTheStageByStageSpacing_data() {
    QTest::addColumn<double>("spacing");
    QTest::addColumn<double>("reach");
    QTest::newRow("whole band to a near point") << 500.0 << 0.5;
    QTest::newRow("across many binades") << 70000.0 << 0.3;
    QTest::newRow("from a binade edge") << 4096.0 << 1000.0;
    QTest::newRow("just above a binade edge") << std::nextafter(2048.0, 4096.0) << 3.0;
    // Reach here is 500 - 0.075 * 4000, that is 200.
    QTest::newRow("reach exactly on a stage") << 500.0 << 500.0 - 0.075 * 4000;
    QTest::newRow("reach between two stages") << 12345.678 << 77.7;
    // A negative reach is never met, so only the floor ends the stepping.
    QTest::newRow("down to the floor") << 3000.0 << -1.0;
    // The spacing is already below the reach, so no stage is stepped.
    QTest::newRow("no skip") << 2.0 << 5.0;
    QTest::newRow("below one MHz") << 0.9 << 0.0;
    // stepped > NaN is false, so the loop steps nothing, goes on and keeps 100; skipStages must do
    // the same.
    QTest::newRow("NaN reach") << 100.0 << kNaN;
  }

  void skipStages_isTheStageByStageSpacing() {
    QFETCH(double, spacing);
    QFETCH(double, reach);
    double stepped = spacing;
    bool steppedGoesOn = true;
    // The stage-by-stage model subtracts the decrement while the spacing is above the reach, and
    // ends the search when the next value is not above the floor or subtracting no longer changes
    // it.
    while (stepped > reach) {
      const double next = stepped - PrioritySearch::kSpacingDecrementMhz;
      // !(next > floor) is true for NaN as well as for values at or below the floor.
      if (!(next > PrioritySearch::kSpacingFloorMhz) || next == stepped) {
        steppedGoesOn = false;
        break;
      }
      stepped = next;
    }
    double skipped = spacing;
    // skipStages must give the same ended-or-not answer and, when it goes on, exactly the same
    // double.
    const bool skippedGoesOn = PrioritySearch::skipStages(skipped, reach);
    QCOMPARE(skippedGoesOn, steppedGoesOn);
    if (steppedGoesOn)
      QVERIFY2(skipped == stepped, qPrintable(QStringLiteral("%1 vs %2").arg(skipped, 0, 'g', 17).arg(stepped, 0, 'g', 17)));
  }

  // A sweep in hertz: the spacing starts at a span of 5e8 and the search ends
  // at once instead of stepping a billion stages; a span the reference can
  // still step gives the same points.
  void wideSpansEndAndAgree() {
    // 1000 points from 450e6 to 950e6 with levels from -100 to -96 by (i*7)%5; no reference is run
    // here, only the count is checked.
    QVector<QPointF> hertz = evenlySpaced(1000, 450e6, 950e6, -100.0);
    for (int i = 0; i < hertz.size(); ++i) hertz[i].setY(-100.0 + (i * 7) % 5);
    const QVector<QPointF> found = PrioritySearch::filteredPoints(hertz, 10, 1.0, spanOf(hertz));
    QCOMPARE(found.size(), 10);

    // 30 points over 30000 MHz, about 1034.5 MHz apart, a span the reference can still step
    // through.
    QVector<QPointF> wide = evenlySpaced(30, 0.0, 30000.0, -100.0);
    for (int i = 0; i < wide.size(); ++i) wide[i].setY(-100.0 + (i * 11) % 6);
    for (int count : {5, 30}) {
      const QVector<QPointF> fast = PrioritySearch::filteredPoints(wide, count, 1.0, spanOf(wide));
      const QVector<QPointF> reference = PrioritySearchReference::filteredPoints(wide, count, 1.0, spanOf(wide));
      QVERIFY2(difference(fast, reference).isEmpty(), qPrintable(difference(fast, reference)));
    }
  }

  void sameAsReferenceOnRandomSweeps() {
    // A fixed seed draws the same cases on every run, so a failing case number can be run again.
    std::mt19937 random(20240611);
    constexpr int kCases = 1500;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kCases; ++i) {
      const RandomCase c = randomCase(random);
      const double spacing = spanOf(c.points);
      const QVector<QPointF> fast = PrioritySearch::filteredPoints(c.points, c.count, 1.0, spacing);
      const QVector<QPointF> reference = PrioritySearchReference::filteredPoints(c.points, c.count, 1.0, spacing);
      const QString diff = difference(fast, reference);
      QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("case %1 (%2, %3 points, n=%4, span %5): %6")
                                              .arg(i)
                                              .arg(c.shape)
                                              .arg(c.points.size())
                                              .arg(c.count)
                                              .arg(spacing)
                                              .arg(diff)));
    }
    // The time is only printed, never asserted.
    qInfo("%d random sweeps in %lld ms", kCases, timer.elapsed());
  }

  void levelStepAndSpacingOtherThanTheModelsAgree_data() {
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("spacing");
    // Level steps other than 1 dB, including zero and negative, and spacings below the floor or
    // wider than the 40 MHz sweep.
    QTest::newRow("step 0.5") << 0.5 << 40.0;
    QTest::newRow("step 3") << 3.0 << 40.0;
    QTest::newRow("step 0") << 0.0 << 40.0;
    QTest::newRow("negative step") << -1.0 << 40.0;
    QTest::newRow("spacing below the floor") << 1.0 << 0.04;
    QTest::newRow("spacing wider than the span") << 1.0 << 900.0;
  }

  void levelStepAndSpacingOtherThanTheModelsAgree() {
    QFETCH(double, step);
    QFETCH(double, spacing);
    // One scene sweep over 600 to 640 MHz is shared by every row.
    const QVector<QPointF> points = SweepSamples::sceneSweep(3, 600, 600.0, 640.0);
    for (int count : {1, 10, 999}) {
      const QVector<QPointF> fast = PrioritySearch::filteredPoints(points, count, step, spacing);
      const QVector<QPointF> reference = PrioritySearchReference::filteredPoints(points, count, step, spacing);
      QVERIFY2(difference(fast, reference).isEmpty(), qPrintable(difference(fast, reference)));
    }
  }
};

ORVIK_TEST_MAIN(TestPrioritySearch)
#include "tst_prioritysearch.moc"
