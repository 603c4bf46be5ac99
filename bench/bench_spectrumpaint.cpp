// The spectrum chart's cost on the software raster path, at the chart size of
// a 1280 x 750 window with the mark panel shown (974 x 544 pixels):
//
// - one full repaint (a fresh plot picture and fresh overlays, as after a
//   sweep) with a 1000-point sweep, the max-hold, 8 marks, 10 priority
//   frequencies, interference bands and 5 manual points;
// - the same full repaint against a bare QCustomPlot render of the same two
//   graphs at the same size, timed alternately in one run (the ratio is the
//   figure that must hold);
// - a repaint after new ranges (the grid and axes drawn again too), one in
//   which only the cursor moved, and one in which nothing changed;
// - the work each sweep costs (hand-over to the marks and monitoring models,
//   max-hold, graph data) against the sweep period of the analyser;
// - the band over time: a sweep added to the waterfall and the held traces,
//   a full repaint with the waterfall, four traces and the TV channel raster
//   on against a bare render, and the resident memory of 30 minutes of fine
//   sweeps once the waterfall's history is full.

#include "analysis/MarkModel.h"
#include "analysis/MonitorModel.h"
#include "analysis/SweepTraces.h"
#include "common/SystemConfig.h"
#include "plot/ChartBandView.h"
#include "plot/FreqSpectrumView.h"
#include "plot/WaterfallImage.h"
#include "scan/FreqScanSetModel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QDateTime>
#include <QFile>
#include <unistd.h>
#include <cmath>
#include <qcustomplot.h>

namespace {

constexpr const char *kPrivateHomeVariable = "ORVIK_BENCH_HOME";
constexpr int kViewWidthPx = 974;
constexpr int kViewHeightPx = 544;
constexpr int kSweepPoints = 1000;
// The analyser needs about one second for a 1000-point sweep.
constexpr double kSweepPeriodMs = 1000.0;
constexpr double kMsPerNs = 1e-6;

// A scene like the simulator's: a noise floor with fluctuation, a few narrow
// carriers and two flat 8 MHz channels.
// Finer sweeps (points > 1000) hold the same scene at the same frequencies.
QVariantList sceneSweep(int seed, int points = kSweepPoints) {
  QVariantList levels;
  levels.reserve(points);
  for (int p = 0; p < points; ++p) {
    const int i = int(qint64(p) * kSweepPoints / points);
    double level = -100.0 + ((p * 7919 + seed * 104729) % 11) * 0.6;
    if (i % 131 == 17)
      level = -45.0 - (i % 5) * 4.0;
    if ((i > 300 && i < 316) || (i > 700 && i < 716))
      level = -60.0;
    levels.append(int(std::lround(level)));
  }
  return levels;
}

// The view as the application shows it, with every overlay in use.
struct Scene {
  FreqSpectrumView view;

  explicit Scene(int points = kSweepPoints) {
    FreqScanSetModel *settings = FreqScanSetModel::instance();
    settings->setMarkSwitch(true);
    settings->setPeakSwitch(true);
    settings->setPriorityFreqNum(10);
    view.setWidth(kViewWidthPx);
    view.setHeight(kViewHeightPx);
    view.initCustomPlot();

    const QString types[] = {QStringLiteral("peak"), QStringLiteral("valley")};
    for (int id = 0; id < MarkModel::kSlotCount; ++id)
      emit MarkModel::instance()->markUpdated(id, QStringLiteral("450.000"), QStringLiteral("0"), types[id % 2]);

    // A one-click scan sweep fills the priority frequencies and the bands.
    settings->setAutoMonitor(true);
    view.takeSweep(sceneSweep(1, points));
    settings->setAutoMonitor(false);
    view.takeSweep(sceneSweep(2, points));
    view.setFrequencyPriorityFlag(true);
    MonitorModel *monitor = MonitorModel::instance();
    monitor->clearManualMonitorPoints();
    for (int i = 0; i < 5; ++i)
      monitor->appendManualMonitorPoint(500.0 + 80.0 * i, -70.0 + 5.0 * i);
  }

  // What a sweep leaves to the next paint: a fresh plot and fresh overlays.
  void invalidate() {
    view.replotCustomPlot();
    emit MarkModel::instance()->marksChanged();
  }
};

// A plain QCustomPlot with the same two graphs and default styling.
struct BarePlot {
  QCustomPlot plot;

  explicit BarePlot(const FreqSpectrumView &view) {
    plot.setGeometry(0, 0, kViewWidthPx, kViewHeightPx);
    plot.setViewport(QRect(0, 0, kViewWidthPx, kViewHeightPx));
    plot.setBackground(QBrush(Qt::black));
    for (const QVector<QPointF> &points : {view.mainPoints(), view.peakPoints()}) {
      QCPGraph *graph = plot.addGraph();
      QVector<double> keys;
      QVector<double> values;
      for (const QPointF &point : points) {
        keys.append(point.x());
        values.append(point.y());
      }
      graph->setData(keys, values);
      graph->setPen(QPen(Qt::green, 1));
      graph->setAntialiased(true);
    }
    plot.xAxis->setRange(450, 950);
    plot.yAxis->setRange(-110, 0);
  }

  void render(QImage &image) {
    QCPPainter painter(&image);
    plot.toPainter(&painter, kViewWidthPx, kViewHeightPx);
  }
};

QImage target() { return QImage(kViewWidthPx, kViewHeightPx, QImage::Format_ARGB32_Premultiplied); }

double paintOnce(FreqSpectrumView &view, QImage &image) {
  QElapsedTimer timer;
  timer.start();
  QPainter painter(&image);
  view.paint(&painter);
  painter.end();
  return timer.nsecsElapsed() * kMsPerNs;
}

// Our full repaint and a bare render of the same graphs, timed alternately;
// `beforeEach` runs (untimed) before each of our paints.
template <typename BeforeEach>
void paintAgainstBare(benchmark::State &state, Scene &scene, BarePlot &bare, BeforeEach beforeEach) {
  QImage ours = target();
  QImage theirs = target();
  double oursMs = 0;
  double bareMs = 0;
  for (auto _ : state) {
    beforeEach();
    scene.invalidate();
    const double paintMs = paintOnce(scene.view, ours);
    QElapsedTimer timer;
    timer.start();
    bare.render(theirs);
    const double renderMs = timer.nsecsElapsed() * kMsPerNs;
    oursMs += paintMs;
    bareMs += renderMs;
    state.SetIterationTime((paintMs + renderMs) / 1000.0);
  }
  const double n = double(state.iterations());
  state.counters["ours_ms"] = oursMs / n;
  state.counters["bare_ms"] = bareMs / n;
  state.counters["ratio"] = oursMs / bareMs;
}

void BM_SpectrumPaint_1280x750(benchmark::State &state) {
  Scene scene;
  QImage image = target();
  for (auto _ : state) {
    scene.invalidate();
    QPainter painter(&image);
    scene.view.paint(&painter);
  }
}
BENCHMARK(BM_SpectrumPaint_1280x750)->Unit(benchmark::kMillisecond);

void spectrumPaintVsBareRender(benchmark::State &state, int points) {
  Scene scene(points);
  BarePlot bare(scene.view);
  paintAgainstBare(state, scene, bare, [] {});
}

void BM_SpectrumPaintVsBareRender_1280x750(benchmark::State &state) { spectrumPaintVsBareRender(state, kSweepPoints); }
BENCHMARK(BM_SpectrumPaintVsBareRender_1280x750)->UseManualTime()->Unit(benchmark::kMillisecond);

// A fine sweep: 20000 points over 450-950 MHz (the 25 kHz grid) with the max-hold.
constexpr int kFineSweepPoints = 20000;

void BM_SpectrumPaint_20000points_1280x750(benchmark::State &state) {
  Scene scene(kFineSweepPoints);
  QImage image = target();
  for (auto _ : state) {
    scene.invalidate();
    QPainter painter(&image);
    scene.view.paint(&painter);
  }
}
BENCHMARK(BM_SpectrumPaint_20000points_1280x750)->Unit(benchmark::kMillisecond);

void BM_SpectrumPaintVsBareRender_20000points_1280x750(benchmark::State &state) {
  spectrumPaintVsBareRender(state, kFineSweepPoints);
}
BENCHMARK(BM_SpectrumPaintVsBareRender_20000points_1280x750)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BareQCustomPlotRender_1280x750(benchmark::State &state) {
  Scene scene;
  BarePlot bare(scene.view);
  QImage image = target();
  for (auto _ : state)
    bare.render(image);
}
BENCHMARK(BM_BareQCustomPlotRender_1280x750)->Unit(benchmark::kMillisecond);

void BM_SpectrumPaint_CursorMoved_1280x750(benchmark::State &state) {
  // The tracker items moved: a new plot picture, the overlays kept.
  Scene scene;
  QImage image = target();
  for (auto _ : state) {
    scene.view.replotCustomPlot();
    QPainter painter(&image);
    scene.view.paint(&painter);
  }
}
BENCHMARK(BM_SpectrumPaint_CursorMoved_1280x750)->Unit(benchmark::kMillisecond);

void BM_SpectrumPaint_RangeChanged_1280x750(benchmark::State &state) {
  // New ranges: the still part (background, grids, axes) is drawn again too.
  Scene scene;
  QImage image = target();
  QCPAxis *unwatched = scene.view.customPlot()->yAxis2;
  const QCPRange ranges[] = {unwatched->range(), QCPRange(unwatched->range().lower, unwatched->range().upper + 1)};
  int next = 0;
  for (auto _ : state) {
    unwatched->setRange(ranges[next]);
    next = 1 - next;
    scene.invalidate();
    QPainter painter(&image);
    scene.view.paint(&painter);
  }
}
BENCHMARK(BM_SpectrumPaint_RangeChanged_1280x750)->Unit(benchmark::kMillisecond);

void BM_SpectrumPaint_NothingChanged_1280x750(benchmark::State &state) {
  Scene scene;
  QImage image = target();
  for (auto _ : state) {
    QPainter painter(&image);
    scene.view.paint(&painter);
  }
}
BENCHMARK(BM_SpectrumPaint_NothingChanged_1280x750)->Unit(benchmark::kMillisecond);

void sweepWork(benchmark::State &state, bool oneClickScan) {
  Scene scene;
  FreqScanSetModel::instance()->setAutoMonitor(oneClickScan);
  const QVariantList sweeps[] = {sceneSweep(3), sceneSweep(4)};
  int next = 0;
  double totalMs = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    scene.view.takeSweep(sweeps[next]);
    totalMs += timer.nsecsElapsed() * kMsPerNs;
    next = 1 - next;
  }
  FreqScanSetModel::instance()->setAutoMonitor(false);
  state.counters["share_of_sweep_period"] = totalMs / double(state.iterations()) / kSweepPeriodMs;
}

void BM_SweepWork_1000points(benchmark::State &state) { sweepWork(state, false); }
BENCHMARK(BM_SweepWork_1000points)->Unit(benchmark::kMicrosecond);

void BM_SweepWork_OneClickScan_1000points(benchmark::State &state) { sweepWork(state, true); }
BENCHMARK(BM_SweepWork_OneClickScan_1000points)->Unit(benchmark::kMillisecond);

// ---- the band over time ------------------------------------------------------

// Switches the waterfall, the minimum, average and occupancy traces and the
// European raster on for one benchmark, off again after it.
struct BandSwitchesOn {
  BandSwitchesOn() { set(true); }
  ~BandSwitchesOn() { set(false); }
  static void set(bool on) {
    FreqScanSetModel *settings = FreqScanSetModel::instance();
    settings->setWaterfallSwitch(on);
    settings->setMinimumSwitch(on);
    settings->setAverageSwitch(on);
    settings->setOccupancySwitch(on);
    settings->setTvRasterRegion(on ? QStringLiteral("eu") : QString());
  }
};

QVector<double> levelsOf(const QVariantList &sweep) {
  QVector<double> levels;
  levels.reserve(sweep.size());
  for (const QVariant &level : sweep)
    levels.append(level.toDouble());
  return levels;
}

// What one sweep adds to the band over time, as the view does it: the held
// traces (max-hold, minimum, average), the waterfall's row and occupancy, the
// waterfall picture's new row, the held traces' graph data.
void bandSweepWork(benchmark::State &state, int points) {
  const QVector<double> frequencies = SweepAxis::sweepGrid(450.0, 950.0, points).frequencies;
  const QVector<double> sweeps[] = {levelsOf(sceneSweep(3, points)), levelsOf(sceneSweep(4, points))};
  QCustomPlot plot;
  plot.setGeometry(0, 0, kViewWidthPx, kViewHeightPx);
  ChartTraceGraphs graphs(&plot);
  for (auto held : {ChartTraceGraphs::Held::Minimum, ChartTraceGraphs::Held::Average, ChartTraceGraphs::Held::Occupancy})
    graphs.setShown(QStringLiteral("main"), held, true);
  SweepTraces traces;
  ChartBandView band(QVector<TvChannelRaster::Region>{});
  WaterfallImage image;
  const WaterfallImage::Mapping mapping{450.0, 950.0, 914, -110.0, 0.0};
  // The history full, as after five minutes.
  for (int k = 0; k < WaterfallHistory::kDefaultMaxRows; ++k)
    band.takeSweep(frequencies, sweeps[k % 2], k);
  image.update(band.history(), mapping);
  int next = 0;
  qint64 time = WaterfallHistory::kDefaultMaxRows;
  for (auto _ : state) {
    traces.take(frequencies, sweeps[next]);
    band.takeSweep(frequencies, sweeps[next], ++time);
    image.update(band.history(), mapping);
    graphs.drawHeld(traces.minimum(), traces.average(), band.occupancy().percent());
    next = 1 - next;
  }
  state.counters["rows_coloured"] = image.rowsColoured();
}

void BM_BandSweepWork_1000points(benchmark::State &state) { bandSweepWork(state, kSweepPoints); }
BENCHMARK(BM_BandSweepWork_1000points)->Unit(benchmark::kMicrosecond);

void BM_BandSweepWork_20000points(benchmark::State &state) { bandSweepWork(state, kFineSweepPoints); }
BENCHMARK(BM_BandSweepWork_20000points)->Unit(benchmark::kMicrosecond);

// The full repaint after a sweep with the waterfall (history full), the
// current sweep, max-hold, minimum, average and occupancy traces and the
// European raster on, against a bare QCustomPlot render of the same five
// traces, timed alternately.
void BM_SpectrumPaintBandViewVsBareRender_1280x750(benchmark::State &state) {
  BandSwitchesOn on;
  Scene scene;
  for (int k = 0; k < WaterfallHistory::kDefaultMaxRows; ++k)
    scene.view.takeSweep(sceneSweep(5 + k % 7));
  BarePlot bare(scene.view);
  for (const QVector<QPointF> &points : {scene.view.traces().minimum(), scene.view.traces().average(),
                                         scene.view.band().occupancy().percent()}) {
    QCPGraph *graph = bare.plot.addGraph();
    for (const QPointF &point : points)
      graph->addData(point.x(), point.y());
    graph->setPen(QPen(Qt::cyan, 1));
    graph->setAntialiased(true);
  }
  const QVector<double> frequencies = SweepAxis::sweepGrid(450.0, 950.0, kSweepPoints).frequencies;
  const QVector<double> levels = levelsOf(sceneSweep(9));
  qint64 time = 0;
  // A new waterfall row for each paint, as after a sweep.
  paintAgainstBare(state, scene, bare, [&] { scene.view.band().takeSweep(frequencies, levels, ++time); });
  state.counters["raster_regions"] = scene.view.band().regions().size();
}
BENCHMARK(BM_SpectrumPaintBandViewVsBareRender_1280x750)->UseManualTime()->Unit(benchmark::kMillisecond);

double residentMiB() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly))
    return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// 30 minutes of 20000-point sweeps at one a second (1800 sweeps) into the
// band over time, the waterfall picture kept up to date: the resident memory
// once the history is full and at the end.
void BM_WaterfallMemory_30min_20000points(benchmark::State &state) {
  constexpr int kSweeps = 1800;
  const QVector<double> frequencies = SweepAxis::sweepGrid(450.0, 950.0, kFineSweepPoints).frequencies;
  const QVector<double> sweeps[] = {levelsOf(sceneSweep(3, kFineSweepPoints)), levelsOf(sceneSweep(4, kFineSweepPoints))};
  for (auto _ : state) {
    const double before = residentMiB();
    ChartBandView band(QVector<TvChannelRaster::Region>{});
    SweepTraces traces;
    WaterfallImage image;
    const WaterfallImage::Mapping mapping{450.0, 950.0, 914, -110.0, 0.0};
    double full = 0;
    for (int k = 0; k < kSweeps; ++k) {
      traces.take(frequencies, sweeps[k % 2]);
      band.takeSweep(frequencies, sweeps[k % 2], k * 1000);
      image.update(band.history(), mapping);
      if (k + 1 == WaterfallHistory::kDefaultMaxRows)
        full = residentMiB();
    }
    const double end = residentMiB();
    state.counters["rss_full_MiB"] = full - before;
    state.counters["growth_after_full_MiB"] = end - full;
    state.counters["history_levels_MiB"] =
        double(WaterfallHistory::kDefaultMaxRows) * kFineSweepPoints / (1024.0 * 1024.0);
  }
}
BENCHMARK(BM_WaterfallMemory_30min_20000points)->Iterations(1)->Unit(benchmark::kMillisecond);

// The log lines of every sweep are formatted as in the application; only the
// writing to the log file is left out.
void discardMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

// The models keep their files under HOME: the benchmark runs itself again in
// a private one, so the user's configuration is never touched.
int runInPrivateHome() {
  QTemporaryDir home;
  if (!home.isValid())
    return 1;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), home.path());
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
  environment.insert(QString::fromLatin1(kPrivateHomeVariable), home.path());
  if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  QProcess child;
  child.setProcessEnvironment(environment);
  child.setProcessChannelMode(QProcess::ForwardedChannels);
  child.start(QCoreApplication::applicationFilePath(), QCoreApplication::arguments().mid(1));
  if (!child.waitForStarted() || !child.waitForFinished(-1))
    return 1;
  return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : 1;
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty(kPrivateHomeVariable)) {
    QCoreApplication launcher(argc, argv);
    return runInPrivateHome();
  }
  QApplication app(argc, argv);
  qInstallMessageHandler(discardMessage);
  SystemConfig::instance()->init();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
