// Coordination plans: reading them (every member checked, the profiles), and
// solving them. Every result passes the plan verifier; on small generated
// plans the count equals that of an exhaustive search; among sets of the same
// size the choice keeps away from strong signals and spreads over the band.

#include "coordination/Plan.h"
#include "coordination/PlanSolver.h"
#include "coordination/PlanVerifier.h"
#include "tests/support/TestSupport.h"
#include "tests/unit/ExhaustivePlan.h"
#include "tests/unit/SweepSamples.h"

#include <cmath>
#include <random>

using namespace Coordination;

namespace {

// Builds an evenly spaced scan from start to stop inclusive at one level. The count is rounded
// with llround so floating error in the division cannot drop the last point: 499 to 506 MHz at
// 0.025 gives 7 / 0.025 = 280 steps, so 281 points.
QVector<QPointF> flatScan(double startMhz, double stopMhz, double stepMhz, double levelDbm) {
  QVector<QPointF> scan;
  const int n = int(std::llround((stopMhz - startMhz) / stepMhz)) + 1;
  for (int i = 0; i < n; ++i) scan.append(QPointF(startMhz + i * stepMhz, levelDbm));
  return scan;
}

// 1000 grid frequencies across 450 to 950 MHz, with levels that SweepSamples::sceneLevels derives
// from the seed, paired into points.
QVector<QPointF> sceneScan(unsigned seed) {
  const QVector<double> xs = SweepSamples::gridFrequencies(450.0, 950.0, 1000);
  return SweepSamples::pointsOf(xs, SweepSamples::sceneLevels(xs, seed));
}

// Fills a Group with bounds given in MHz and converted by toKhz. The step is already in kHz and is
// stored as given. Backups default to none.
Group groupOf(const QString &name, int count, double startMhz, double stopMhz, int stepKhz, GroupRules rules,
              int backups = 0) {
  Group g;
  g.name = name;
  g.count = count;
  g.startKhz = toKhz(startMhz);
  g.stopKhz = toKhz(stopMhz);
  g.stepKhz = stepKhz;
  g.rules = rules;
  g.backups = backups;
  return g;
}

// The file writes frequencies in MHz and rule distances in MHz too: spacing 0.4 is read as 400
// kHz. The HH range 606 to 630 MHz overlaps both the exclusion and the two fixed frequencies.
const char *const kExamplePlan = R"({
  "thresholdDbm": -90,
  "exclude": [{"start": 600.0, "stop": 608.0}],
  "fixed": [612.350, 614.100],
  "groups": [
    {"name": "IEM", "count": 8, "start": 470.0, "stop": 516.0, "stepKhz": 25,
     "spacing": 0.4, "im2": 0.2, "im3": 0.15, "fifth": 0.0, "backups": 2},
    {"name": "HH", "count": 12, "start": 606.0, "stop": 630.0, "stepKhz": 125,
     "spacing": 0.35, "im2": 0.1, "im3": 0.05, "fifth": 0.0, "backups": 2}
  ]
})";

}  // namespace

// Each slot ending in _data fills the rows for the slot of the same name without it, and Qt Test
// runs that slot once per row.
class TestCoordinationPlan : public QObject {
  Q_OBJECT

private slots:
  void parseExample();
  void parseErrors_data();
  void parseErrors();
  void profiles();
  void solvesTheExamplePlan_data();
  void solvesTheExamplePlan();
  void verifierRules_data();
  void verifierRules();
  void exactSearchFindsTheMaximum_data();
  void exactSearchFindsTheMaximum();
  void tieBreakKeepsAwayFromStrongSignalsAndSpreads();
  void hugeGridIsRefused();
};

void TestCoordinationPlan::parseExample() {
  // Parsing turns MHz into whole kHz, so 612.350 becomes 612350 and the IEM spacing 0.4 becomes
  // 400.
  const PlanParse parsed = parsePlan(kExamplePlan);
  QVERIFY2(parsed.ok(), qPrintable(parsed.error));
  const Plan &plan = parsed.plan;
  QCOMPARE(plan.groups.size(), 2);
  QCOMPARE(plan.fixedKhz, (QVector<int>{612350, 614100}));
  QCOMPARE(plan.exclude.size(), 1);
  QCOMPARE(plan.exclude[0].startKhz, 600000);
  QCOMPARE(plan.groups[0].rules.spacingKhz, 400);
  QCOMPARE(plan.groups[0].rules.im3Khz, 150);
  QCOMPARE(plan.groups[1].stepKhz, 125);
  QCOMPARE(plan.groups[1].backups, 2);
  // Written and read again, the plan is the same.
  const PlanParse again = parsePlan(planToJson(plan));
  QVERIFY2(again.ok(), qPrintable(again.error));
  // The JSON text of both plans is compared, so any member lost or altered in the round trip shows
  // up as a difference.
  QCOMPARE(planToJson(again.plan), planToJson(plan));
}

void TestCoordinationPlan::parseErrors_data() {
  QTest::addColumn<QByteArray>("json");
  QTest::addColumn<QString>("message");
  // A minimal valid group body is spliced into most rows, so only the member under test makes the
  // plan wrong.
  const QByteArray group = R"("name": "A", "count": 2, "start": 470, "stop": 480)";
  // The missing bracket only shows on the third line, so the message must carry that line number.
  QTest::newRow("syntax") << QByteArray("{\n\"groups\": [\n}") << "line 3";
  QTest::newRow("no groups") << QByteArray("{}") << "groups: needs a list";
  QTest::newRow("unknown member") << QByteArray("{\"groups\": [{" + group + R"(, "spcing": 1}]})")
                                  << "groups[0].spcing: unknown member";
  QTest::newRow("spacing zero") << QByteArray("{\"groups\": [{" + group + R"(, "spacing": 0}]})")
                                << "groups[0].spacing: needs a distance above 0";
  // Messages are matched as substrings, so some rows pin down only the path of the faulty member.
  QTest::newRow("threshold above 0") << QByteArray("{\"thresholdDbm\": 5, \"groups\": [{" + group + "}]}")
                                     << "thresholdDbm";
  QTest::newRow("count missing") << QByteArray(R"({"groups": [{"name": "A", "start": 470, "stop": 480}]})")
                                 << "groups[0].count: missing";
  QTest::newRow("start above stop") << QByteArray(
                                           R"({"groups": [{"name": "A", "count": 1, "start": 490, "stop": 480}]})")
                                    << "groups[0].start: lies above stop";
  QTest::newRow("unknown profile") << QByteArray("{\"groups\": [{" + group + R"(, "profile": "magic"}]})")
                                   << "groups[0].profile: no profile named \"magic\"";
  QTest::newRow("fixed not a number") << QByteArray("{\"fixed\": [\"x\"], \"groups\": [{" + group + "}]}")
                                      << "fixed[0]";
  QTest::newRow("exclusion reversed") << QByteArray("{\"exclude\": [{\"start\": 5, \"stop\": 4}], \"groups\": [{" +
                                                    group + "}]}")
                                      << "exclude[0].start";
  // Two identical groups: the first is accepted and the second is rejected by its name.
  QTest::newRow("same name twice") << QByteArray("{\"groups\": [{" + group + "}, {" + group + "}]}")
                                   << "groups[1].name";
}

void TestCoordinationPlan::parseErrors() {
  QFETCH(QByteArray, json);
  QFETCH(QString, message);
  const PlanParse parsed = parsePlan(json);
  QVERIFY(!parsed.ok());
  QVERIFY2(parsed.error.contains(message), qPrintable(parsed.error));
  // Every error must fit on one line, even for the syntax row.
  QVERIFY(!parsed.error.contains('\n'));
}

void TestCoordinationPlan::profiles() {
  // Exactly three profiles in this order, each with a spacing above zero.
  const QVector<Profile> profiles = equipmentProfiles();
  QStringList names;
  for (const Profile &p : profiles) {
    names << p.name;
    QVERIFY(p.rules.spacingKhz > 0);
  }
  QCOMPARE(names, (QStringList{"generic-analog-handheld", "generic-in-ear", "generic-digital"}));
  // The profile supplies spacing and im2, and the explicit im3 replaces the profile's value.
  const PlanParse parsed = parsePlan(R"({"groups": [{"name": "A", "count": 2, "start": 470, "stop": 480,
                                         "profile": "generic-in-ear", "im3": 0.1}]})");
  QVERIFY2(parsed.ok(), qPrintable(parsed.error));
  QCOMPARE(parsed.plan.groups[0].rules.spacingKhz, 400);
  QCOMPARE(parsed.plan.groups[0].rules.im2Khz, 200);
  QCOMPARE(parsed.plan.groups[0].rules.im3Khz, 100);  // a number beside the profile wins
  // Written and read again: the same rules, and the group still names its profile.
  const PlanParse again = parsePlan(planToJson(parsed.plan));
  QVERIFY2(again.ok(), qPrintable(again.error));
  // After the round trip the profile name survives, and so does the override beside it.
  QCOMPARE(again.plan.groups[0].profile, QStringLiteral("generic-in-ear"));
  QCOMPARE(again.plan.groups[0].rules.im3Khz, 100);
  QCOMPARE(again.plan.groups[0].rules.spacingKhz, 400);
}

void TestCoordinationPlan::solvesTheExamplePlan_data() {
  QTest::addColumn<unsigned>("seed");
  for (unsigned seed : {1u, 2u, 3u}) QTest::addRow("scene %u", seed) << seed;
}

// The example plan on the scene: every rule kept, backups compatible, never fewer than first-fit.
void TestCoordinationPlan::solvesTheExamplePlan() {
  QFETCH(unsigned, seed);
  Plan plan = parsePlan(kExamplePlan).plan;
  plan.groups[1].count = 6;  // room for backups
  const QVector<QPointF> scan = sceneScan(seed);
  // The solved result must pass the verifier and place at least as many channels as first-fit. It
  // must also record the first-fit count itself in firstFitCount.
  const PlanResult result = solvePlan(plan, scan);
  const Verdict verdict = checkPlanResult(plan, scan, result);
  QVERIFY2(verdict.ok, qPrintable(verdict.reason));
  QVERIFY(result.channelCount() >= firstFitPlan(plan, scan).channelCount());
  QCOMPARE(result.firstFitCount, firstFitPlan(plan, scan).channelCount());
  // The IEM group gets all eight channels it asks for.
  QCOMPARE(result.groups[0].channelsKhz.size(), 8);
  for (const GroupResult &g : result.groups) {
    // No channel may fall in the exclusion 600000 to 608000 kHz, the ends included.
    for (int khz : g.channelsKhz) QVERIFY(khz < 600000 || khz > 608000);
  }
  // The counts are only printed, and the outcome does not depend on them.
  qInfo("seed %u: IEM %d (+%d backups), HH %d (+%d backups), first-fit %d", seed, result.groups[0].channelsKhz.size(),
        result.groups[0].backupsKhz.size(), result.groups[1].channelsKhz.size(), result.groups[1].backupsKhz.size(),
        result.firstFitCount);
}

void TestCoordinationPlan::verifierRules_data() {
  QTest::addColumn<QVector<int>>("a");  // group A: spacing 0.4, im2 0.2, im3 0.15
  QTest::addColumn<QVector<int>>("b");  // group B: the handheld defaults
  QTest::addColumn<QVector<int>>("fixed");
  QTest::addColumn<bool>("ok");
  // 500.000 and 500.375 MHz are 375 kHz apart. That is above B's 350 but below A's 400, and the
  // larger spacing of the pair decides, so the set fails.
  QTest::newRow("larger spacing of the pair")
      << QVector<int>{500000} << QVector<int>{500375} << QVector<int>{} << false;
  // Exactly 400 kHz passes, so a distance equal to the spacing is allowed.
  QTest::newRow("spacing at the limit") << QVector<int>{500000} << QVector<int>{500400} << QVector<int>{} << true;
  // 2 x 501 - 502 = 500 lands 0.175 from 500.175: inside A's guard (0.2), outside B's (0.1).
  QTest::newRow("2a-b within the victim's guard")
      << QVector<int>{500175} << QVector<int>{501000, 502000} << QVector<int>{} << false;
  // The same frequencies all belong to B. The product lies 175 kHz from 500.175, beyond B's 100
  // kHz guard, so the set passes.
  QTest::newRow("2a-b outside the victim's guard")
      << QVector<int>{} << QVector<int>{500175, 501000, 502000} << QVector<int>{} << true;
  // A fixed frequency is a transmitter and protected: 2 x 600 - 601 = 599 hits the channel at 599.
  QTest::newRow("fixed makes a product") << QVector<int>{} << QVector<int>{599000} << QVector<int>{600000, 601000}
                                         << false;
  // 2 x 600 - 601 = 599.000 MHz lands 50 kHz from the fixed 599.050, and fixed frequencies are
  // protected, so the set fails.
  QTest::newRow("product lands on a fixed one")
      << QVector<int>{} << QVector<int>{600000, 601000} << QVector<int>{599050} << false;
  // The fixed frequencies 599, 600 and 601 make products among themselves, but products among
  // fixed ones alone are not checked. The single channel at 700 MHz is far away, so the set
  // passes.
  QTest::newRow("fixed alone are not judged")
      << QVector<int>{} << QVector<int>{700000} << QVector<int>{599000, 600000, 601000} << true;
  // A channel sitting exactly on a fixed frequency fails.
  QTest::newRow("channel on a fixed one") << QVector<int>{} << QVector<int>{612350} << QVector<int>{612350} << false;
}

void TestCoordinationPlan::verifierRules() {
  QFETCH(QVector<int>, a);
  QFETCH(QVector<int>, b);
  QFETCH(QVector<int>, fixed);
  QFETCH(bool, ok);
  Plan plan;
  plan.fixedKhz = fixed;
  // Both groups span 400 to 800 MHz on a 25 kHz grid and ask for ten channels. Their first three
  // rule values match the column comments.
  plan.groups = {groupOf("A", 10, 400, 800, 25, GroupRules{400, 200, 150, 0}),
                 groupOf("B", 10, 400, 800, 25, GroupRules{350, 100, 50, 0})};
  // The verifier judges the channel lists group by group in plan order, with no scan involved.
  const Verdict verdict = checkPlanChannels(plan, {a, b});
  // Passes when the verdict matches the expected outcome, and prints the verifier's reason
  // otherwise.
  QVERIFY2(verdict.ok == ok, qPrintable(verdict.reason));
}

void TestCoordinationPlan::exactSearchFindsTheMaximum_data() {
  QTest::addColumn<int>("seed");
  for (int seed = 1; seed <= 12; ++seed) QTest::addRow("generated %d", seed) << seed;
}

// Small generated plans (one or two groups, a fixed frequency now and then,
// loud spots): the count is the exhaustive maximum, and the result says it is proven.
void TestCoordinationPlan::exactSearchFindsTheMaximum() {
  QFETCH(int, seed);
  // The generator is seeded from the row's seed, so each row rebuilds the same plan every run.
  std::mt19937 random(unsigned(seed) * 104729u);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  // 281 points over 499 to 506 MHz at -100 dBm.
  QVector<QPointF> scan = flatScan(499.0, 506.0, 0.025, -100.0);
  // Three random points are raised to -60 dBm, and two picks may hit the same point.
  for (int i = 0; i < 3; ++i) {
    const int at = pick(0, scan.size() - 1);
    scan[at].setY(-60.0);
  }
  Plan plan;
  // Odd seeds give two groups and even seeds give one.
  const int groups = 1 + seed % 2;
  for (int g = 0; g < groups; ++g) {
    // Group g starts at 500 + 2.5 g MHz plus 0 to 0.4 MHz and is 1.5 MHz wide on a 100 kHz step,
    // giving 16 candidates. For example, g = 1 with a pick of 4 gives 503.4 to 504.9 MHz.
    const double start = 500.0 + g * 2.5 + pick(0, 4) * 0.1;
    // Spacing is 100 to 400 kHz, im2 is 0 to 200 and im3 is 0 to 150, in 50 kHz steps. The fourth
    // value is 50 only when the seed is a multiple of 3.
    const GroupRules rules{pick(2, 8) * 50, pick(0, 4) * 50, pick(0, 3) * 50, seed % 3 == 0 ? 50 : 0};
    // Up to 20 channels can be asked for but only 16 candidates exist, so some plans cannot be met
    // in full.
    plan.groups.append(groupOf(QStringLiteral("G%1").arg(g), pick(3, 20), start, start + 1.5, 100, rules));
  }
  // 502.300 MHz lies between the ranges: group 0 ends by 501.9 MHz and group 1 starts at 502.5 or
  // above.
  if (seed % 4 == 0) plan.fixedKhz = {502300};
  const PlanResult result = solvePlan(plan, scan);
  const Verdict verdict = checkPlanResult(plan, scan, result);
  QVERIFY2(verdict.ok, qPrintable(verdict.reason));
  // The solver must claim its count is the maximum, and the exhaustive search must agree.
  QVERIFY(result.maximumProven);
  QCOMPARE(result.channelCount(), ExhaustivePlan::maximum(plan, scan));
}

// A strong DTV block at 478-486 MHz in a quiet band: four channels asked in
// 470-500 MHz. First-fit packs them at 470; the choice keeps at least 1 MHz
// from the block and spreads over the band.
void TestCoordinationPlan::tieBreakKeepsAwayFromStrongSignalsAndSpreads() {
  // The block at 478 to 486 MHz sits 41 dB above the -100 dBm floor.
  QVector<QPointF> scan = flatScan(469.0, 501.0, 0.025, -100.0);
  for (QPointF &p : scan) {
    if (p.x() >= 478.0 && p.x() <= 486.0) p.setY(-59.0);
  }
  Plan plan;
  // Default rules, so only the placement choice differs from first-fit.
  plan.groups = {groupOf("HH", 4, 470.0, 500.0, 25, GroupRules())};
  const PlanResult result = solvePlan(plan, scan);
  QVERIFY(checkPlanResult(plan, scan, result).ok);
  const QVector<int> channels = result.groups[0].channelsKhz;
  QCOMPARE(channels.size(), 4);
  // Every channel keeps at least 1 MHz from the block, at or below 477 or at or above 487 MHz.
  for (int khz : channels) QVERIFY2(khz <= 477000 || khz >= 487000, qPrintable(formatMhz(khz)));
  // The lowest and highest channels lie at least 20 MHz apart, which shows the choice spreads over
  // the band.
  QVERIFY2(channels.last() - channels.first() >= 20000, qPrintable(formatMhz(channels.last() - channels.first())));
  const PlanResult packed = firstFitPlan(plan, scan);
  // First-fit packs all four below 472 MHz.
  QVERIFY(packed.groups[0].channelsKhz.last() < 472000);
  // planQuality must score the spread choice above the packed one.
  QVERIFY(planQuality(plan, scan, result) > planQuality(plan, scan, packed));
}

void TestCoordinationPlan::hugeGridIsRefused() {
  // A scan across 0-1,000,000 MHz with a 1 kHz grid: refused at once, not built.
  const QVector<QPointF> scan{{0.0, -100.0}, {500000.0, -100.0}, {1000000.0, -100.0}};
  Plan plan;
  // 1,000,000 MHz on a 1 kHz grid is 10^9 candidates for one group.
  plan.groups = {groupOf("wide", 1000, 0.0, 1000000.0, 1, GroupRules())};
  const PlanResult result = solvePlan(plan, scan);
  // The refusal comes back as an error text with no channels, rather than as a failure.
  QVERIFY(!result.error.isEmpty());
  QCOMPARE(result.channelCount(), 0);
}

QTEST_GUILESS_MAIN(TestCoordinationPlan)
#include "tst_coordinationplan.moc"
