// The exact search on crowded windows of one group: on small windows its
// count is the exhaustive maximum, for every rule set (the bitset search and
// the general Russian-doll search alike); on windows of 110-200 quiet
// candidates it proves the maximum well within a work budget and never
// returns fewer channels than the local search; a search cut short by its
// budget returns the best set found and says it is not proved; among sets of
// the maximum size the tie-break still prefers quality. Budgets are counted
// in work, so nothing here depends on the machine's speed.

#include "coordination/Plan.h"
#include "coordination/PlanSolver.h"
#include "coordination/PlanVerifier.h"
#include "tests/support/TestSupport.h"
#include "tests/unit/CrowdedWindows.h"
#include "tests/unit/ExhaustivePlan.h"

using namespace Coordination;

Q_DECLARE_METATYPE(Coordination::GroupRules)

namespace {

// Far more than any of these windows holds, so the exact search always runs.
constexpr int kAskedChannels = 60;
// What the crowded windows need is under 3 million; a tenth of the budget tells a regression early.
constexpr std::int64_t kCrowdedExactBudget = 30000000;
// A smaller local search than the command line's keeps the tests quick; the exact search does not depend on it.
constexpr std::int64_t kTestSearchBudget = 2000000;

const GroupRules kHandheld{350, 100, 50, 0};
const GroupRules kInEar{400, 200, 150, 0};
const GroupRules kFifth{350, 100, 50, 50};
// An a + b - c guard above twice the spacing: outside the bitset search's tables, the general search takes it.
const GroupRules kWideProducts{100, 150, 250, 0};

Plan planOf(const CrowdedWindows::Window &window, const GroupRules &rules, int count = kAskedChannels) {
  Group group;
  group.name = QStringLiteral("window");
  group.count = count;
  group.startKhz = toKhz(window.startMhz);
  group.stopKhz = toKhz(window.stopMhz);
  group.stepKhz = kGridKhz;
  group.rules = rules;
  Plan plan;
  plan.groups = {group};
  return plan;
}

SolveOptions optionsWith(std::int64_t exactBudget) {
  SolveOptions options;
  options.searchBudget = kTestSearchBudget;
  options.exactBudget = exactBudget;
  return options;
}

QVector<QPointF> flatScan(double startMhz, double stopMhz, double levelDbm) {
  QVector<QPointF> scan;
  for (int khz = toKhz(startMhz); khz <= toKhz(stopMhz); khz += kGridKhz) scan.append(QPointF(khz / 1000.0, levelDbm));
  return scan;
}

void verify(const Plan &plan, const QVector<QPointF> &scan, const PlanResult &result) {
  const Verdict verdict = checkPlanResult(plan, scan, result);
  QVERIFY2(verdict.ok, qPrintable(verdict.reason));
}

}  // namespace

class TestCoordinationExact : public QObject {
  Q_OBJECT

private slots:
  void smallWindowsMatchExhaustiveSearch_data();
  void smallWindowsMatchExhaustiveSearch();
  void crowdedWindowsAreProved_data();
  void crowdedWindowsAreProved();
  void budgetCutsTheSearchShortAndSaysSo();
  void tieBreakAmongMaximumSets();
};

void TestCoordinationExact::smallWindowsMatchExhaustiveSearch_data() {
  QTest::addColumn<unsigned>("seed");
  QTest::addColumn<GroupRules>("rules");
  QTest::addColumn<bool>("fixed");
  const struct {
    const char *name;
    GroupRules rules;
  } sets[] = {{"handheld", kHandheld}, {"in-ear", kInEar}, {"fifth order", kFifth}, {"wide products", kWideProducts}};
  for (const auto &set : sets) {
    for (unsigned seed = 1; seed <= 4; ++seed)
      QTest::addRow("%s, seed %u%s", set.name, seed, seed == 4 ? ", fixed" : "") << seed << set.rules << (seed == 4);
  }
}

// Windows of 25-40 quiet candidates (2.5 MHz, loud spots), now and then a
// fixed frequency inside: the count is the exhaustive maximum, and proved.
void TestCoordinationExact::smallWindowsMatchExhaustiveSearch() {
  QFETCH(unsigned, seed);
  QFETCH(GroupRules, rules);
  QFETCH(bool, fixed);
  const CrowdedWindows::Window window = CrowdedWindows::make(seed, 2.5, 25, 40);
  Plan plan = planOf(window, rules);
  if (fixed) plan.fixedKhz = {toKhz(window.startMhz + 1.2)};
  const PlanResult result = solvePlan(plan, window.scan, optionsWith(kCrowdedExactBudget));
  verify(plan, window.scan, result);
  QVERIFY(result.exactSearchRan);
  QVERIFY(result.maximumProven);
  QVERIFY(!result.stoppedEarly);
  QCOMPARE(result.channelCount(), ExhaustivePlan::maximum(plan, window.scan));
}

void TestCoordinationExact::crowdedWindowsAreProved_data() {
  QTest::addColumn<unsigned>("seed");
  QTest::addColumn<double>("widthMhz");
  QTest::addColumn<GroupRules>("rules");
  QTest::newRow("8 MHz, seed 1") << 1u << 8.0 << kHandheld;
  QTest::newRow("8 MHz, seed 5") << 5u << 8.0 << kHandheld;
  QTest::newRow("10 MHz, seed 2") << 2u << 10.0 << kHandheld;
  QTest::newRow("12 MHz, seed 6") << 6u << 12.0 << kHandheld;
  QTest::newRow("8 MHz in-ear, seed 3") << 3u << 8.0 << kInEar;
}

// Windows of 110-200 quiet candidates: the maximum is proved within a tenth
// of the budget, and it is never below the local search's count.
void TestCoordinationExact::crowdedWindowsAreProved() {
  QFETCH(unsigned, seed);
  QFETCH(double, widthMhz);
  QFETCH(GroupRules, rules);
  const CrowdedWindows::Window window = CrowdedWindows::make(seed, widthMhz, 110, 200);
  const Plan plan = planOf(window, rules);
  const PlanResult local = solvePlan(plan, window.scan, optionsWith(0));
  const PlanResult result = solvePlan(plan, window.scan, optionsWith(kCrowdedExactBudget));
  verify(plan, window.scan, result);
  QVERIFY(result.maximumProven);
  QVERIFY2(result.exactWork < kCrowdedExactBudget / 10, qPrintable(QString::number(result.exactWork)));
  QVERIFY(result.channelCount() >= local.channelCount());
  QVERIFY(result.channelCount() >= result.firstFitCount);
  qInfo("%d quiet candidates: %d channels (local search %d, first-fit %d), %lld work", window.quiet,
        result.channelCount(), local.channelCount(), result.firstFitCount, static_cast<long long>(result.exactWork));
}

// A flat 8 MHz window (321 candidates) with a budget far too small to
// finish: the best set found, at least the local search's, not proved; the
// single-band request says the same.
void TestCoordinationExact::budgetCutsTheSearchShortAndSaysSo() {
  const QVector<QPointF> scan = flatScan(599.0, 609.0, -100.0);
  CrowdedWindows::Window window;
  window.scan = scan;
  window.startMhz = 600.0;
  window.stopMhz = 608.0;
  const Plan plan = planOf(window, kHandheld);
  constexpr std::int64_t kSmallBudget = 200000;
  const PlanResult local = solvePlan(plan, scan, optionsWith(0));
  const PlanResult result = solvePlan(plan, scan, optionsWith(kSmallBudget));
  verify(plan, scan, result);
  QVERIFY(result.exactSearchRan);
  QVERIFY(!result.maximumProven);
  QVERIFY(!result.stoppedEarly);
  QVERIFY(result.exactWork >= kSmallBudget);
  QVERIFY(result.channelCount() >= local.channelCount());

  Request request;
  request.scan = scan;
  request.startMhz = 600.0;
  request.stopMhz = 608.0;
  request.count = kAskedChannels;
  request.searchBudget = kTestSearchBudget;
  request.exactBudget = kSmallBudget;
  const Result single = coordinate(request);
  QVERIFY(!single.maximumProven);
  QCOMPARE(single.channelsKhz.size(), result.channelCount());
}

// A narrow quiet window with a strong carrier just inside its low edge:
// first-fit already reaches the maximum but packs its channels against the
// carrier; the solver proves the same count and picks a set of better quality.
void TestCoordinationExact::tieBreakAmongMaximumSets() {
  QVector<QPointF> scan = flatScan(469.0, 474.0, -100.0);
  for (QPointF &p : scan) {
    if (p.x() >= 470.15 && p.x() <= 470.2) p.setY(-45.0);
  }
  CrowdedWindows::Window window;
  window.scan = scan;
  window.startMhz = 470.0;
  window.stopMhz = 472.5;
  const Plan plan = planOf(window, kHandheld);
  const PlanResult result = solvePlan(plan, scan, optionsWith(kCrowdedExactBudget));
  const PlanResult packed = firstFitPlan(plan, scan);
  verify(plan, scan, result);
  QVERIFY(result.maximumProven);
  QCOMPARE(result.channelCount(), ExhaustivePlan::maximum(plan, scan));
  QCOMPARE(packed.channelCount(), result.channelCount());
  QVERIFY2(planQuality(plan, scan, result) > planQuality(plan, scan, packed),
           qPrintable(QStringLiteral("%1 against first-fit's %2")
                          .arg(planQuality(plan, scan, result))
                          .arg(planQuality(plan, scan, packed))));
}

QTEST_GUILESS_MAIN(TestCoordinationExact)
#include "tst_coordinationexact.moc"
