// Frequency coordination on the simulator scene's scans (1000 points over
// 450-950 MHz, max-hold of three sweeps), each measured against the
// first-fit baseline in the same run:
//  - the command-line request: read the scan file's text, 100 channels asked
//    in 450-950 MHz, format the answer (the process itself is timed by hand,
//    see docs/PERFORMANCE.md);
//  - the rebuild after each sweep of a one-click scan: merge the sweep into
//    the max-hold and coordinate 16 channels in 450-950 MHz;
//  - a crowded 8 MHz window asked for more than fit, where the local search
//    works longest (with the command line's search and with the per-sweep share);
//  - the verifier on the largest set;
//  - the exact search on crowded windows of one group (synthetic scans,
//    tests/unit/CrowdedWindows.h): a window of 190-200 quiet candidates, the
//    windows of docs/COORDINATION.md (110-200 candidates, 8-12 MHz) and a
//    flat 8 MHz window (321 candidates).
// Counters: channels found and first-fit's count for the same request; for
// the exact search also the local search's count alone, whether the count is
// proved and the exact search's work.

#include "coordination/Coordination.h"
#include "coordination/Plan.h"
#include "coordination/PlanSolver.h"
#include "coordination/ScanCsv.h"
#include "results/CsvFormat.h"
#include "tests/unit/CrowdedWindows.h"
#include "tools/tinysa-sim/SimScene.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr int kScanPoints = 1000;
constexpr int kHoldSweeps = 3;
constexpr qint64 kBandStartHz = 450000000;
constexpr qint64 kBandStopHz = 950000000;
constexpr int kSeeds = 3;

QVector<QPointF> sweepOf(quint64 seed, quint64 sweep) {
  tinysasim::SceneConfig config;
  config.seed = seed;
  const QVector<double> levels = tinysasim::sceneLevelsDbm(config, sweep, kBandStartHz, kBandStopHz, kScanPoints);
  QVector<QPointF> points;
  for (int i = 0; i < levels.size(); ++i)
    points.append(QPointF(tinysasim::pointFrequencyHz(kBandStartHz, kBandStopHz, kScanPoints, i) / 1e6, levels[i]));
  return points;
}

QVector<QPointF> holdOf(quint64 seed) {
  QVector<QPointF> hold;
  for (int sweep = 0; sweep < kHoldSweeps; ++sweep) Coordination::mergeMaxHold(hold, sweepOf(seed, quint64(sweep)));
  return hold;
}

Coordination::Request requestOf(const QVector<QPointF> &scan, double startMhz, double stopMhz, int count) {
  Coordination::Request request;
  request.scan = scan;
  request.startMhz = startMhz;
  request.stopMhz = stopMhz;
  request.count = count;
  return request;
}

void setCounters(benchmark::State &state, int channels, int firstFit) {
  state.counters["channels"] = channels;
  state.counters["firstFit"] = firstFit;
}

// The channels found for one request, by the search or by first-fit alone;
// *firstFit gets the first-fit count of the same request.
QVector<int> channelsOf(const Coordination::Request &request, bool search, int *firstFit) {
  if (!search) {
    const QVector<int> found = Coordination::firstFit(request);
    *firstFit = found.size();
    return found;
  }
  const Coordination::Result result = Coordination::coordinate(request);
  *firstFit = result.firstFitCount;
  return result.channelsKhz;
}

// --- the command-line request ------------------------------------------------

void runCliRequest(benchmark::State &state, bool search) {
  const QByteArray file = CsvFormat::formatPoints(holdOf(quint64(state.range(0)))).toUtf8();
  int channels = 0;
  int firstFit = 0;
  for (auto _ : state) {
    const ScanCsv::ReadResult scan = ScanCsv::read(file);
    const Coordination::Request request = requestOf(scan.points, 450.0, 950.0, 100);
    const QVector<int> found = channelsOf(request, search, &firstFit);
    QByteArray output;
    for (int khz : found) output += Coordination::formatMhz(khz).toLatin1() + '\n';
    benchmark::DoNotOptimize(output.data());
    channels = found.size();
  }
  setCounters(state, channels, firstFit);
}

void BM_CliRequest_100ch_1000points(benchmark::State &state) {
  runCliRequest(state, true);
}
BENCHMARK(BM_CliRequest_100ch_1000points)->DenseRange(1, kSeeds)->Unit(benchmark::kMillisecond);

void BM_CliRequestFirstFit_100ch_1000points(benchmark::State &state) {
  runCliRequest(state, false);
}
BENCHMARK(BM_CliRequestFirstFit_100ch_1000points)->DenseRange(1, kSeeds)->Unit(benchmark::kMillisecond);

// --- the rebuild after each sweep ------------------------------------------

void runRebuild(benchmark::State &state, bool search) {
  const quint64 seed = quint64(state.range(0));
  QVector<QVector<QPointF>> sweeps;
  for (int sweep = 0; sweep < 8; ++sweep) sweeps.append(sweepOf(seed, quint64(sweep)));
  QVector<QPointF> hold;
  int i = 0;
  int channels = 0;
  int firstFit = 0;
  for (auto _ : state) {
    Coordination::mergeMaxHold(hold, sweeps[i++ % sweeps.size()]);
    const Coordination::Request request = requestOf(hold, 450.0, 950.0, 16);
    channels = channelsOf(request, search, &firstFit).size();
    benchmark::ClobberMemory();
  }
  setCounters(state, channels, firstFit);
}

void BM_SweepRebuild_16ch_1000points(benchmark::State &state) {
  runRebuild(state, true);
}
BENCHMARK(BM_SweepRebuild_16ch_1000points)->DenseRange(1, kSeeds)->Unit(benchmark::kMillisecond);

void BM_SweepRebuildFirstFit_16ch_1000points(benchmark::State &state) {
  runRebuild(state, false);
}
BENCHMARK(BM_SweepRebuildFirstFit_16ch_1000points)->DenseRange(1, kSeeds)->Unit(benchmark::kMillisecond);

// --- a crowded window --------------------------------------------------------

void runWindow(benchmark::State &state, bool search) {
  const Coordination::Request request = requestOf(holdOf(quint64(state.range(0))), 600.0, 608.0, 40);
  int channels = 0;
  int firstFit = 0;
  for (auto _ : state) {
    channels = channelsOf(request, search, &firstFit).size();
    benchmark::ClobberMemory();
  }
  setCounters(state, channels, firstFit);
}

void BM_Window8MHz_40ch(benchmark::State &state) {
  runWindow(state, true);
}
BENCHMARK(BM_Window8MHz_40ch)->DenseRange(1, kSeeds)->Unit(benchmark::kMillisecond);

void BM_Window8MHzFirstFit_40ch(benchmark::State &state) {
  runWindow(state, false);
}
BENCHMARK(BM_Window8MHzFirstFit_40ch)->DenseRange(1, kSeeds)->Unit(benchmark::kMillisecond);

// The same window rebuilt after a sweep, with the search's per-sweep share.
void BM_SweepRebuildWindow8MHz_16ch(benchmark::State &state) {
  Coordination::Request request = requestOf(holdOf(quint64(state.range(0))), 600.0, 608.0, 16);
  request.searchBudget = Coordination::kPerSweepSearchBudget;
  request.perturbations = Coordination::kPerSweepPerturbations;
  request.exactBudget = Coordination::kPerSweepExactBudget;
  int channels = 0;
  int firstFit = 0;
  for (auto _ : state) {
    const Coordination::Result result = Coordination::coordinate(request);
    channels = result.channelsKhz.size();
    firstFit = result.firstFitCount;
    benchmark::ClobberMemory();
  }
  setCounters(state, channels, firstFit);
}
BENCHMARK(BM_SweepRebuildWindow8MHz_16ch)->DenseRange(1, kSeeds)->Unit(benchmark::kMillisecond);

// --- a plan of three groups -------------------------------------------------

// In-ear monitors, handhelds (with two fixed frequencies and an excluded TV
// channel beside them) and digital microphones: 40 channels asked in all,
// from a 20,000-point scan of 450-950 MHz read from its file's text.
void BM_Plan_3groups_40ch_20000points(benchmark::State &state) {
  tinysasim::SceneConfig config;
  config.seed = quint64(state.range(0));
  constexpr int kPoints = 20000;
  const QVector<double> levels = tinysasim::sceneLevelsDbm(config, 0, kBandStartHz, kBandStopHz, kPoints);
  QVector<QPointF> points;
  for (int i = 0; i < levels.size(); ++i)
    points.append(QPointF(tinysasim::pointFrequencyHz(kBandStartHz, kBandStopHz, kPoints, i) / 1e6, levels[i]));
  const QByteArray file = CsvFormat::formatPoints(points).toUtf8();
  const Coordination::Plan plan = Coordination::parsePlan(R"({
    "exclude": [{"start": 600.0, "stop": 608.0}], "fixed": [612.350, 614.100],
    "groups": [
      {"name": "IEM", "count": 12, "start": 470, "stop": 516, "stepKhz": 25, "profile": "generic-in-ear", "backups": 2},
      {"name": "HH", "count": 16, "start": 606, "stop": 630, "stepKhz": 125, "profile": "generic-analog-handheld", "backups": 2},
      {"name": "DIG", "count": 12, "start": 694, "stop": 750, "stepKhz": 25, "profile": "generic-digital", "backups": 2}]})")
                                          .plan;
  int channels = 0;
  int firstFit = 0;
  for (auto _ : state) {
    const ScanCsv::ReadResult scan = ScanCsv::read(file);
    const Coordination::PlanResult result = Coordination::solvePlan(plan, scan.points);
    channels = result.channelCount();
    firstFit = result.firstFitCount;
    benchmark::ClobberMemory();
  }
  setCounters(state, channels, firstFit);
}
BENCHMARK(BM_Plan_3groups_40ch_20000points)->DenseRange(1, kSeeds)->Unit(benchmark::kMillisecond);

// --- the verifier -------------------------------------------------------------

void BM_CheckSet_LargestSet(benchmark::State &state) {
  const QVector<int> channels = Coordination::coordinate(requestOf(holdOf(1), 450.0, 950.0, 100)).channelsKhz;
  bool ok = false;
  for (auto _ : state) {
    ok = Coordination::isCompatible(channels, Coordination::Rules());
    benchmark::DoNotOptimize(ok);
  }
  state.counters["channels"] = channels.size();
  state.counters["compatible"] = ok ? 1 : 0;
}
BENCHMARK(BM_CheckSet_LargestSet)->Unit(benchmark::kMillisecond);

// --- the exact search on crowded windows ------------------------------------

Coordination::Plan windowPlan(const CrowdedWindows::Window &window, bool inEar) {
  Coordination::Group group;
  group.name = QStringLiteral("window");
  group.count = 60;  // more than fit: the exact search always runs
  group.startKhz = Coordination::toKhz(window.startMhz);
  group.stopKhz = Coordination::toKhz(window.stopMhz);
  group.stepKhz = Coordination::kGridKhz;
  if (inEar) group.rules = Coordination::GroupRules{400, 200, 150, 0};
  Coordination::Plan plan;
  plan.groups = {group};
  return plan;
}

// The command line's search on one window; counters as above, and the local
// search alone (exact budget 0) timed once beside it.
void runExactWindow(benchmark::State &state, const CrowdedWindows::Window &window, bool inEar) {
  const Coordination::Plan plan = windowPlan(window, inEar);
  Coordination::SolveOptions localOnly;
  localOnly.exactBudget = 0;
  const auto start = std::chrono::steady_clock::now();
  const int local = Coordination::solvePlan(plan, window.scan, localOnly).channelCount();
  const double localSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  Coordination::PlanResult result;
  for (auto _ : state) {
    result = Coordination::solvePlan(plan, window.scan);
    benchmark::ClobberMemory();
  }
  setCounters(state, result.channelCount(), result.firstFitCount);
  state.counters["quiet"] = window.quiet;
  state.counters["local"] = local;
  state.counters["localSeconds"] = localSeconds;
  state.counters["proved"] = result.maximumProven ? 1 : 0;
  state.counters["exactWork"] = double(result.exactWork);
}

// A window of 190-200 quiet candidates (8 MHz), the handheld rules.
void BM_Exact_200candidates(benchmark::State &state) {
  runExactWindow(state, CrowdedWindows::make(unsigned(state.range(0)), 8.0, 190, 200), false);
}
BENCHMARK(BM_Exact_200candidates)->DenseRange(1, kSeeds)->Unit(benchmark::kMillisecond);

// The windows of docs/COORDINATION.md: seed, width (MHz), in-ear rules (1) or handheld (0).
void BM_ExactCrowdedWindow(benchmark::State &state) {
  const CrowdedWindows::Window window =
      CrowdedWindows::make(unsigned(state.range(0)), double(state.range(1)), 110, 200);
  runExactWindow(state, window, state.range(2) != 0);
}
BENCHMARK(BM_ExactCrowdedWindow)
    ->ArgsProduct({{1, 2, 3, 4}, {8, 10, 12}, {0}})
    ->ArgsProduct({{1, 2, 3, 4}, {8}, {1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A quiet 8 MHz window, 321 candidates: the largest the bitset search proves within the default budget.
void BM_ExactFlatWindow8MHz_321candidates(benchmark::State &state) {
  CrowdedWindows::Window window;
  for (int khz = 599000; khz <= 609000; khz += Coordination::kGridKhz)
    window.scan.append(QPointF(khz / 1000.0, -100.0));
  window.startMhz = 600.0;
  window.stopMhz = 608.0;
  window.quiet = CrowdedWindows::quietCount(window.scan, 600.0, 608.0);
  runExactWindow(state, window, state.range(0) != 0);
}
BENCHMARK(BM_ExactFlatWindow8MHz_321candidates)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
