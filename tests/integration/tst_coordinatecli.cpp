// The command-line coordinator from outside: the real program on scans made by
// the simulator's scene (max-hold of a few sweeps, written as the
// application's CSV export). Its answers are checked independently: the
// verifier, quietness in the scan and at least as many channels as
// first-fit; and its exit codes for found, fewer and bad input.

#include "coordination/Coordination.h"
#include "coordination/Plan.h"
#include "coordination/PlanVerifier.h"
#include "results/CsvFormat.h"
#include "tests/support/TestSupport.h"
#include "tools/tinysa-sim/SimScene.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUrl>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// Exit codes of the program under test: 0 when all the asked channels fit, 2 for rejected input, 3
// when fewer fit.
constexpr int kExitFound = 0;
constexpr int kExitBadInput = 2;
constexpr int kExitFewer = 3;
// Cap on each program run, after which runProgram kills the process.
constexpr int kRunTimeoutMs = 30000;
// Every synthetic scan has 1000 points over 450-950 MHz and is the max-hold of 3 sweeps.
constexpr int kScanPoints = 1000;
constexpr int kHoldSweeps = 3;
constexpr qint64 kBandStartHz = 450000000;
constexpr qint64 kBandStopHz = 950000000;

// The program sits in the directory that the build passes through the environment; initTestCase
// fails when no file is found there.
QString programPath() {
  return QString::fromLocal8Bit(qgetenv("ORVIK_BINARY_DIR")) + QStringLiteral("/orvik-coordinate");
}

// The max-hold of the first sweeps of the scene, as the application holds it.
QVector<QPointF> sceneScan(quint64 seed) {
  // The scene depends only on the seed and the sweep index, so equal seeds give equal scans in
  // every test.
  tinysasim::SceneConfig config;
  config.seed = seed;
  QVector<QPointF> hold;
  for (int sweep = 0; sweep < kHoldSweeps; ++sweep) {
    const QVector<double> levels =
        tinysasim::sceneLevelsDbm(config, quint64(sweep), kBandStartHz, kBandStopHz, kScanPoints);
    QVector<QPointF> points;
    for (int i = 0; i < levels.size(); ++i) {
      const qint64 hz = tinysasim::pointFrequencyHz(kBandStartHz, kBandStopHz, kScanPoints, i);
      // The frequency goes in as MHz and the level as the x and y of each point.
      points.append(QPointF(hz / 1e6, levels[i]));
    }
    // Keeps each point's highest level over the sweeps merged so far.
    Coordination::mergeMaxHold(hold, points);
  }
  return hold;
}

struct Run {
  // -1 survives a timeout or a crash, and it matches none of the expected exit codes.
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

Run runProgram(const QStringList &arguments) {
  QProcess process;
  process.start(programPath(), arguments);
  Run run;
  // On a timeout or an abnormal exit the process is killed and reaped, and the Run comes back with
  // -1 and empty output.
  if (!process.waitForFinished(kRunTimeoutMs) || process.exitStatus() != QProcess::NormalExit) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.exitCode = process.exitCode();
  run.out = process.readAllStandardOutput();
  run.err = process.readAllStandardError();
  return run;
}

// The printed channels in kHz; false when a line is not "MHz with three decimals".
bool parseOutput(const QByteArray &out, QVector<int> *channels) {
  // Each non-empty line must be digits, a dot and exactly three digits, such as "612.350"; a blank
  // line is skipped.
  static const QRegularExpression line(QStringLiteral("^\\d+\\.\\d{3}$"));
  for (const QByteArray &text : out.split('\n')) {
    if (text.isEmpty()) continue;
    if (!line.match(QString::fromLatin1(text)).hasMatch()) return false;
    channels->append(Coordination::toKhz(text.toDouble()));
  }
  // Output that is not empty must end in a newline, so a missing final newline counts as
  // malformed.
  return out.isEmpty() || out.endsWith('\n');
}

// Overwrites any file with that name and returns an empty path when the file cannot be opened,
// which callers check.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return QString();
  file.write(content);
  return path;
}

}  // namespace

class TestCoordinateCli : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void sceneScans_data();
  void sceneScans();
  void otherScanFormats();
  void badInput_data();
  void badInput();
  void helpAndVersion();
  void plan_data();
  void plan();
  void badPlan_data();
  void badPlan();
  void sdrScanInHz();
  void fifoIsRefusedAtOnce();
  void hugeRequestEndsInTime();
  void reportOpensInChromium();

private:
  // One temporary directory for all tests; rows reuse file names, and each run overwrites the
  // previous file.
  QTemporaryDir m_dir;
};

void TestCoordinateCli::initTestCase() {
  QVERIFY2(QFile::exists(programPath()), qPrintable(programPath()));
  QVERIFY(m_dir.isValid());
}

void TestCoordinateCli::sceneScans_data() {
  QTest::addColumn<quint64>("seed");
  QTest::addColumn<double>("start");
  QTest::addColumn<double>("stop");
  QTest::addColumn<int>("count");
  QTest::addColumn<QStringList>("options");
  // -1 means the row takes no fixed exit: 0 when every asked channel fit, 3 otherwise.
  QTest::addColumn<int>("expectedExit");  // -1: 0 or 3, whichever the count says

  for (quint64 seed : {1ULL, 2ULL, 3ULL}) {
    const QByteArray tag = "seed " + QByteArray::number(seed);
    // 16 channels over 500 MHz must always fit.
    QTest::newRow(tag + ", 16 in 450-950") << seed << 450.0 << 950.0 << 16 << QStringList() << kExitFound;
    QTest::newRow(tag + ", 100 in 450-950") << seed << 450.0 << 950.0 << 100 << QStringList() << -1;
    // 40 channels cannot fit in 8 MHz, so this row must end with 3.
    QTest::newRow(tag + ", 40 in an 8 MHz window") << seed << 600.0 << 608.0 << 40 << QStringList() << kExitFewer;
  }
  QTest::newRow("fifth order") << 1ULL << 470.0 << 490.0 << 60 << QStringList{QStringLiteral("--fifth")} << -1;
  QTest::newRow("wide spacing, strict threshold") << 2ULL << 450.0 << 950.0 << 30
                                                  << QStringList{QStringLiteral("--spacing"), QStringLiteral("2.5"),
                                                                 QStringLiteral("--threshold"), QStringLiteral("-95")}
                                                  << -1;
  // Mixes the separate-value form with the "--im3=0.125" form of an option.
  QTest::newRow("wider product limits") << 3ULL << 470.0 << 500.0 << 50
                                        << QStringList{QStringLiteral("--im2"), QStringLiteral("0.2"),
                                                       QStringLiteral("--im3=0.125")}
                                        << -1;
}

void TestCoordinateCli::sceneScans() {
  QFETCH(quint64, seed);
  QFETCH(double, start);
  QFETCH(double, stop);
  QFETCH(int, count);
  QFETCH(QStringList, options);
  QFETCH(int, expectedExit);

  const QVector<QPointF> scan = sceneScan(seed);
  const QString path =
      writeFile(m_dir, QStringLiteral("scene%1.csv").arg(seed), CsvFormat::formatPoints(scan).toUtf8());
  QVERIFY(!path.isEmpty());
  const Run run = runProgram(QStringList{QStringLiteral("--scan"), path, QStringLiteral("--start"),
                                         QString::number(start), QStringLiteral("--stop"), QString::number(stop),
                                         QStringLiteral("--count"), QString::number(count)} +
                             options);
  // The output is checked only for a found or fewer exit; any other code fails with the program's
  // stderr as the message.
  QVERIFY2(run.exitCode == kExitFound || run.exitCode == kExitFewer, run.err.constData());

  QVector<int> channels;
  QVERIFY2(parseOutput(run.out, &channels), run.out.constData());

  // The same request, checked by the library's verifier and against its first-fit.
  Coordination::Request request;
  request.scan = scan;
  request.startMhz = start;
  request.stopMhz = stop;
  request.count = count;
  // Mirrors the row's options into the rules that the library checks with. 2.5 MHz spacing is 2500
  // kHz; 0.2 and 0.125 MHz become 200 and 125 kHz.
  request.rules.fifthOrder = options.contains(QStringLiteral("--fifth"));
  if (options.contains(QStringLiteral("--spacing"))) request.rules.spacingKhz = 2500;
  if (options.contains(QStringLiteral("--threshold"))) request.rules.thresholdDbm = -95.0;
  // Only the row that passes --im2 also passes --im3, so one test sets both values.
  if (options.contains(QStringLiteral("--im2"))) {
    request.rules.thirdOrderTwoKhz = 200;
    request.rules.thirdOrderThreeKhz = 125;
  }
  // Checks the program's channel set against the same rules, independently of the program.
  const Coordination::Verdict verdict = Coordination::checkSet(channels, request.rules);
  QVERIFY2(verdict.ok, qPrintable(verdict.reason));
  QVERIFY(std::is_sorted(channels.begin(), channels.end()));
  for (int khz : channels) {
    // Every channel must lie on the coordination grid, inside the asked band and on a point of the
    // scan that is quiet for the threshold.
    QVERIFY(khz % Coordination::kGridKhz == 0);
    QVERIFY(khz >= Coordination::toKhz(start) && khz <= Coordination::toKhz(stop));
    QVERIFY2(Coordination::isQuiet(scan, khz, request.rules.thresholdDbm), qPrintable(Coordination::formatMhz(khz)));
  }
  // The program must find at least as many channels as the library's first-fit does for the same
  // request.
  const int firstFitCount = Coordination::firstFit(request).size();
  QVERIFY2(channels.size() >= firstFitCount,
           qPrintable(QStringLiteral("%1 channels, first-fit %2").arg(channels.size()).arg(firstFitCount)));
  QVERIFY(channels.size() <= count);

  // For a row with -1, asking 100 and finding 87 expects 3, while finding all 100 expects 0.
  const int wantedExit = expectedExit >= 0 ? expectedExit : (channels.size() == count ? kExitFound : kExitFewer);
  QCOMPARE(run.exitCode, wantedExit);
  QCOMPARE(run.exitCode == kExitFound, channels.size() == count);
  // Stderr must state both the asked and the found counts, whatever the exit.
  QVERIFY2(run.err.contains(QStringLiteral("asked for %1 channels, %2 fit").arg(count).arg(channels.size()).toUtf8()),
           run.err.constData());
  // Logs the counts so that a run shows how far each answer exceeds first-fit.
  qInfo("seed %llu, %g-%g MHz, %d asked: %d found, first-fit %d", seed, start, stop, count, channels.size(),
        firstFitCount);
}

// A header, comments, blank lines, CRLF, semicolons with decimal commas and
// tabs read the same scan as the application's own export.
void TestCoordinateCli::otherScanFormats() {
  const QVector<QPointF> scan = sceneScan(2);
  const QString plain = writeFile(m_dir, QStringLiteral("plain.csv"), CsvFormat::formatPoints(scan).toUtf8());
  QByteArray semicolons = "; exported by another analyser\r\nFrequency [MHz];Level [dBm]\r\n\r\n";
  QByteArray tabs = "# frequency\tlevel\n";
  // The semicolon copy writes MHz with 3 and dBm with 2 decimals and uses commas as decimal marks.
  // The tab copy uses 6 and 1 decimals and follows each line with a blank line.
  for (const QPointF &p : scan) {
    semicolons += QByteArray::number(p.x(), 'f', 3).replace('.', ',') + ";" +
                  QByteArray::number(p.y(), 'f', 2).replace('.', ',') + "\r\n";
    tabs += QByteArray::number(p.x(), 'f', 6) + "\t" + QByteArray::number(p.y(), 'f', 1) + "\n\n";
  }
  const QString semicolonPath = writeFile(m_dir, QStringLiteral("semicolons.csv"), semicolons);
  const QString tabPath = writeFile(m_dir, QStringLiteral("tabs.txt"), tabs);
  const QStringList request{QStringLiteral("--start"), QStringLiteral("470"),     QStringLiteral("--stop"),
                            QStringLiteral("520"),     QStringLiteral("--count"), QStringLiteral("24")};
  const Run reference = runProgram(QStringList{QStringLiteral("--scan"), plain} + request);
  QCOMPARE(reference.exitCode, kExitFound);
  // Both copies must give stdout byte for byte equal to the plain export's, not merely the same
  // count.
  for (const QString &path : {semicolonPath, tabPath}) {
    const Run run = runProgram(QStringList{QStringLiteral("--scan"), path} + request);
    QCOMPARE(run.exitCode, kExitFound);
    QCOMPARE(run.out, reference.out);
  }
}

void TestCoordinateCli::badInput_data() {
  QTest::addColumn<QByteArray>("content");  // empty: the scan file is not written
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("message");

  // A three-point scan over 600-601 MHz that the bad arguments in the later rows are run against.
  const QByteArray good = "600.000,-100.0\n600.500,-99.0\n601.000,-98.0\n";
  const QStringList band{QStringLiteral("--start"), QStringLiteral("600"),     QStringLiteral("--stop"),
                         QStringLiteral("601"),     QStringLiteral("--count"), QStringLiteral("2")};
  // The empty content leaves the file unwritten, so the program is pointed at a path that does not
  // exist.
  QTest::newRow("missing file") << QByteArray() << band << "cannot open";
  // The expected line number counts the header and the blank line: "600.5,loud" is the file's
  // fourth line.
  QTest::newRow("bad line") << QByteArray("frequency,level\n600.000,-100\n\n600.5,loud\n601,-99\n") << band << "line 4";
  QTest::newRow("three columns") << QByteArray("600,-100,3\n") << band << "line 1";
  QTest::newRow("not a number") << QByteArray("600,-100\nnan,-90\n") << band << "line 2";
  // A header alone gives no points, which is also bad input.
  QTest::newRow("only a header") << QByteArray("frequency,level\n") << band << "no scan points";
  QTest::newRow("start above stop") << good << QStringList{QStringLiteral("--start"), QStringLiteral("601"),
                                                           QStringLiteral("--stop"),  QStringLiteral("600"),
                                                           QStringLiteral("--count"), QStringLiteral("2")}
                                    << "--start lies above --stop";
  QTest::newRow("stop beyond any analyser")
      << good << QStringList{QStringLiteral("--start"), QStringLiteral("600"),     QStringLiteral("--stop"),
                             QStringLiteral("1e12"),    QStringLiteral("--count"), QStringLiteral("2")}
      << "--stop needs a frequency";
  QTest::newRow("count zero") << good << QStringList{QStringLiteral("--start"), QStringLiteral("600"),
                                                     QStringLiteral("--stop"),  QStringLiteral("601"),
                                                     QStringLiteral("--count"), QStringLiteral("0")}
                              << "--count";
  QTest::newRow("count not a number") << good << QStringList{QStringLiteral("--start"), QStringLiteral("600"),
                                                             QStringLiteral("--stop"),  QStringLiteral("601"),
                                                             QStringLiteral("--count"), QStringLiteral("many")}
                                      << "--count";
  QTest::newRow("count missing") << good
                                 << QStringList{QStringLiteral("--start"), QStringLiteral("600"),
                                                QStringLiteral("--stop"), QStringLiteral("601")}
                                 << "--count is required";
  QTest::newRow("negative spacing") << good << band + QStringList{QStringLiteral("--spacing"), QStringLiteral("-1")}
                                    << "--spacing";
  QTest::newRow("unknown option") << good << band + QStringList{QStringLiteral("--im7"), QStringLiteral("1")} << "im7";
}

void TestCoordinateCli::badInput() {
  QFETCH(QByteArray, content);
  QFETCH(QStringList, arguments);
  QFETCH(QString, message);
  // absent.csv is never created, so the program gets a path that does not exist.
  const QString path = content.isEmpty() ? m_dir.filePath(QStringLiteral("absent.csv"))
                                         : writeFile(m_dir, QStringLiteral("input.csv"), content);
  const Run run = runProgram(QStringList{QStringLiteral("--scan"), path} + arguments);
  // Bad input must give exit 2, nothing on stdout and a stderr containing the row's text.
  QCOMPARE(run.exitCode, kExitBadInput);
  QVERIFY(run.out.isEmpty());
  QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
}

// --help must name both the plan and the scan options, and --version must start with the program's
// name; both exit 0.
void TestCoordinateCli::helpAndVersion() {
  const Run help = runProgram({QStringLiteral("--help")});
  QCOMPARE(help.exitCode, kExitFound);
  QVERIFY(help.out.contains("--plan"));
  QVERIFY(help.out.contains("--scan"));
  const Run version = runProgram({QStringLiteral("--version")});
  QCOMPARE(version.exitCode, kExitFound);
  QVERIFY(version.out.startsWith("orvik-coordinate "));
}

// Two fixed channels and one excluded range. The second group's band 606-630 MHz overlaps that
// 600-608 MHz exclusion, and it takes a profile in place of the explicit product limits of the
// first group.
static const char kPlan[] = R"({
  "thresholdDbm": -90,
  "exclude": [{"start": 600.0, "stop": 608.0}],
  "fixed": [612.350, 614.100],
  "groups": [
    {"name": "IEM", "count": 8, "start": 470.0, "stop": 516.0, "stepKhz": 25,
     "spacing": 0.4, "im2": 0.2, "im3": 0.15, "fifth": 0.0, "backups": 2},
    {"name": "HH", "count": 6, "start": 606.0, "stop": 630.0, "stepKhz": 125, "profile": "generic-analog-handheld",
     "backups": 2}
  ]
})";

void TestCoordinateCli::plan_data() {
  QTest::addColumn<quint64>("seed");
  for (quint64 seed : {1ULL, 2ULL, 3ULL}) QTest::addRow("seed %llu", seed) << seed;
}

// The plan on a scene's scan: the JSON answer keeps every rule of the plan
// (the verifier), the text answer lists the same channels.
void TestCoordinateCli::plan() {
  QFETCH(quint64, seed);
  const QVector<QPointF> scan = sceneScan(seed);
  const QString scanPath = writeFile(m_dir, QStringLiteral("plan-scene.csv"), CsvFormat::formatPoints(scan).toUtf8());
  const QString planPath = writeFile(m_dir, QStringLiteral("plan.json"), kPlan);
  const Run json = runProgram({QStringLiteral("--scan"), scanPath, QStringLiteral("--plan"), planPath,
                               QStringLiteral("--format"), QStringLiteral("json")});
  QVERIFY2(json.exitCode == kExitFound || json.exitCode == kExitFewer, json.err.constData());
  static const QRegularExpression threeDecimals(QStringLiteral("\\d+\\.\\d{3}[,\\]]"));
  // Fixed channels must appear in the JSON as three-decimal MHz separated by a comma and a space.
  QVERIFY(json.out.contains("[612.350, 614.100]"));
  const QJsonObject root = QJsonDocument::fromJson(json.out).object();
  const QJsonArray groups = root.value(QStringLiteral("groups")).toArray();
  QCOMPARE(groups.size(), 2);
  // The plan is parsed by the library, so each JSON group can be matched by position to its name
  // and asked count.
  const Coordination::Plan plan = Coordination::parsePlan(kPlan).plan;
  Coordination::PlanResult result;
  QByteArray text;
  bool everyCount = true;
  for (int g = 0; g < groups.size(); ++g) {
    const QJsonObject group = groups[g].toObject();
    QCOMPARE(group.value(QStringLiteral("name")).toString(), plan.groups[g].name);
    QCOMPARE(group.value(QStringLiteral("asked")).toInt(), plan.groups[g].count);
    Coordination::GroupResult found;
    // The text expected from the plain run is rebuilt from the JSON: one "name MHz" line per
    // channel, then one "name backup MHz" line per backup, group by group.
    for (const QJsonValue &v : group.value(QStringLiteral("channels")).toArray()) {
      found.channelsKhz.append(Coordination::toKhz(v.toDouble()));
      text += plan.groups[g].name.toUtf8() + ' ' + Coordination::formatMhz(found.channelsKhz.last()).toLatin1() + '\n';
    }
    for (const QJsonValue &v : group.value(QStringLiteral("backups")).toArray()) {
      found.backupsKhz.append(Coordination::toKhz(v.toDouble()));
    }
    for (int khz : found.backupsKhz)
      text += plan.groups[g].name.toUtf8() + " backup " + Coordination::formatMhz(khz).toLatin1() + '\n';
    // The exit must be 0 only when every group got its full count; one short group makes it 3.
    everyCount = everyCount && found.channelsKhz.size() == plan.groups[g].count;
    result.groups.append(found);
  }
  // The channels and backups read back from the JSON are checked against every rule of the plan
  // and the scan.
  const Coordination::Verdict verdict = Coordination::checkPlanResult(plan, scan, result);
  QVERIFY2(verdict.ok, qPrintable(verdict.reason));
  QCOMPARE(json.exitCode, everyCount ? kExitFound : kExitFewer);
  const Run plain = runProgram({QStringLiteral("--scan"), scanPath, QStringLiteral("--plan"), planPath});
  QCOMPARE(plain.exitCode, json.exitCode);
  // The plain run must give the same exit and exactly the text rebuilt from the JSON.
  QCOMPARE(plain.out, text);
}

void TestCoordinateCli::badPlan_data() {
  QTest::addColumn<QByteArray>("plan");
  QTest::addColumn<QStringList>("options");
  QTest::addColumn<QString>("message");
  // A valid plan that the option rows pair with a bad option.
  const QByteArray good = R"({"groups": [{"name": "A", "count": 2, "start": 600, "stop": 601}]})";
  QTest::newRow("syntax error, its line") << QByteArray("{\n\"groups\": [\n") << QStringList() << "line 3";
  QTest::newRow("member named") << QByteArray(R"({"groups": [{"name": "A", "count": 2, "start": 600, "stop": 601, "im9": 1}]})")
                                << QStringList() << "groups[0].im9: unknown member";
  QTest::newRow("spacing of 0") << QByteArray(R"({"groups": [{"name": "A", "count": 2, "start": 600, "stop": 601, "spacing": 0}]})")
                                << QStringList() << "groups[0].spacing";
  QTest::newRow("threshold above 0") << good << QStringList{QStringLiteral("--threshold"), QStringLiteral("3")}
                                     << "--threshold";
  // The small scan covers only 600-601 MHz, and the message names both ranges at three decimals.
  QTest::newRow("band outside the scan")
      << QByteArray(R"({"groups": [{"name": "A", "count": 2, "start": 700, "stop": 710}]})") << QStringList()
      << "A: no scan point lies in 700.000-710.000 MHz (the scan covers 600.000-601.000 MHz)";
  QTest::newRow("band option beside a plan") << good << QStringList{QStringLiteral("--count"), QStringLiteral("3")}
                                             << "--count belongs in the plan";
  // An empty plan means no --plan is passed, so these rows exercise the single-band options
  // against the same scan.
  QTest::newRow("single band: spacing of 0")
      << QByteArray() << QStringList{QStringLiteral("--start"), QStringLiteral("600"), QStringLiteral("--stop"),
                                     QStringLiteral("601"), QStringLiteral("--count"), QStringLiteral("2"),
                                     QStringLiteral("--spacing"), QStringLiteral("0")}
      << "--spacing needs a distance above 0";
  QTest::newRow("single band outside the scan")
      << QByteArray() << QStringList{QStringLiteral("--start"), QStringLiteral("800"), QStringLiteral("--stop"),
                                     QStringLiteral("801"), QStringLiteral("--count"), QStringLiteral("2")}
      << "no scan point lies in 800.000-801.000 MHz";
}

void TestCoordinateCli::badPlan() {
  QFETCH(QByteArray, plan);
  QFETCH(QStringList, options);
  QFETCH(QString, message);
  // Every row runs on this three-point scan over 600-601 MHz.
  const QString scanPath = writeFile(m_dir, QStringLiteral("small.csv"), "600.000,-100.0\n600.500,-99.0\n601.000,-98.0\n");
  QStringList arguments{QStringLiteral("--scan"), scanPath};
  if (!plan.isEmpty()) arguments << QStringLiteral("--plan") << writeFile(m_dir, QStringLiteral("bad.json"), plan);
  const Run run = runProgram(arguments + options);
  QCOMPARE(run.exitCode, kExitBadInput);
  QVERIFY(run.out.isEmpty());
  QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
}

// An SDR sweep export (Hz, a header, a separator at the end of every line)
// coordinates like the same scan in MHz, and the program says it read Hz.
void TestCoordinateCli::sdrScanInHz() {
  const QVector<QPointF> scan = sceneScan(2);
  QByteArray hz = "x0003,y0003\n";
  // Frequencies are rounded back to whole Hz, and each line ends with a trailing separator before
  // the newline.
  for (const QPointF &p : scan) hz += QByteArray::number(qint64(std::llround(p.x() * 1e6))) + ',' + QByteArray::number(p.y(), 'f', 2) + ",\n";
  const QString hzPath = writeFile(m_dir, QStringLiteral("sdr.csv"), hz);
  const QString mhzPath = writeFile(m_dir, QStringLiteral("mhz.csv"), CsvFormat::formatPoints(scan).toUtf8());
  const QStringList request{QStringLiteral("--start"), QStringLiteral("470"), QStringLiteral("--stop"),
                            QStringLiteral("520"), QStringLiteral("--count"), QStringLiteral("24")};
  const Run fromHz = runProgram(QStringList{QStringLiteral("--scan"), hzPath} + request);
  const Run fromMhz = runProgram(QStringList{QStringLiteral("--scan"), mhzPath} + request);
  QCOMPARE(fromHz.exitCode, kExitFound);
  // The Hz file must give the same channels as the MHz file, and stderr must say once that it read
  // Hz.
  QCOMPARE(fromHz.out, fromMhz.out);
  QCOMPARE(fromHz.err.count("read as Hz"), 1);
}

void TestCoordinateCli::fifoIsRefusedAtOnce() {
  const QString fifo = m_dir.filePath(QStringLiteral("scan.fifo"));
  // Opening a FIFO for reading blocks until a writer appears, and none is started here. A refusal
  // must therefore come from checking the file type before reading; otherwise the 30 s limit ends
  // the run with -1.
  QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const Run run = runProgram({QStringLiteral("--scan"), fifo, QStringLiteral("--start"), QStringLiteral("600"),
                              QStringLiteral("--stop"), QStringLiteral("601"), QStringLiteral("--count"), QStringLiteral("2")});
  QCOMPARE(run.exitCode, kExitBadInput);
  QVERIFY2(run.err.contains("not a regular file"), run.err.constData());
}

// 10,000 channels asked over 0-1,000,000 MHz with rules of 100 MHz: bounded
// by the scan's span and the time limit, the answer comes (runProgram's own
// limit is 30 s; the program's is 9 s) and says how many fit.
void TestCoordinateCli::hugeRequestEndsInTime() {
  const QString path = writeFile(m_dir, QStringLiteral("huge.csv"), CsvFormat::formatPoints(sceneScan(1)).toUtf8());
  // The scan covers only 450-950 MHz of the asked band, and the product limits are 100 MHz each,
  // so far fewer than 10,000 can fit.
  const Run run = runProgram({QStringLiteral("--scan"), path, QStringLiteral("--start"), QStringLiteral("0"),
                              QStringLiteral("--stop"), QStringLiteral("1000000"), QStringLiteral("--count"),
                              QStringLiteral("10000"), QStringLiteral("--im2"), QStringLiteral("100"),
                              QStringLiteral("--im3"), QStringLiteral("100")});
  QCOMPARE(run.exitCode, kExitFewer);
  QVERIFY2(run.err.contains("asked for 10000 channels"), run.err.constData());
}

// The report is one HTML page a browser shows with its plot: headless
// Chromium renders it, the DOM holds the trace and the channels, and the
// screenshot holds the trace's pixels.
void TestCoordinateCli::reportOpensInChromium() {
  const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
  // Skips rather than fails when no browser executable is on the path.
  if (chromium.isEmpty()) QSKIP("chromium is not installed (scripts/install-deps installs it)");
  const QVector<QPointF> scan = sceneScan(1);
  const QString scanPath = writeFile(m_dir, QStringLiteral("report-scene.csv"), CsvFormat::formatPoints(scan).toUtf8());
  const QString planPath = writeFile(m_dir, QStringLiteral("report-plan.json"), kPlan);
  const QString report = m_dir.filePath(QStringLiteral("report.html"));
  const Run run = runProgram({QStringLiteral("--scan"), scanPath, QStringLiteral("--plan"), planPath,
                              QStringLiteral("--report"), report});
  QVERIFY2(run.exitCode == kExitFound || run.exitCode == kExitFewer, run.err.constData());
  QFile file(report);
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray html = file.readAll();
  QVERIFY(!html.contains("http://") || html.count("http://") == html.count("http://www.w3.org/2000/svg"));
  QVERIFY(!html.contains("https://"));

  // A profile directory inside the temporary directory keeps each run away from any user profile.
  const QStringList common{QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                           QStringLiteral("--no-first-run"),
                           QStringLiteral("--user-data-dir=") + m_dir.filePath(QStringLiteral("chromium-profile"))};
  QProcess dom;
  dom.start(chromium, common + QStringList{QStringLiteral("--dump-dom"), QUrl::fromLocalFile(report).toString()});
  // The wait for the browser to render and exit is capped at 120 s.
  QVERIFY(dom.waitForFinished(120000));
  const QByteArray tree = dom.readAllStandardOutput();
  QVERIFY2(tree.contains("id=\"scan-plot\""), dom.readAllStandardError().constData());
  QVERIFY(tree.contains("id=\"scan-trace\""));
  // The counts follow kPlan: at least the first group's 8 channels, and exactly its 2 fixed
  // channels and 1 exclusion.
  QVERIFY(tree.count("class=\"channel\"") >= 8);
  QVERIFY(tree.count("class=\"fixed\"") == 2);
  QVERIFY(tree.count("class=\"excluded\"") == 1);

  const QString png = m_dir.filePath(QStringLiteral("report.png"));
  QProcess shot;
  // The screenshot is taken at 1100x600.
  shot.start(chromium, common + QStringList{QStringLiteral("--screenshot=") + png, QStringLiteral("--window-size=1100,600"),
                                            QUrl::fromLocalFile(report).toString()});
  QVERIFY(shot.waitForFinished(120000));
  const QImage image(png);
  QVERIFY2(!image.isNull(), shot.readAllStandardError().constData());
  // The trace is drawn in #333333 inside the plot's frame.
  int trace = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      // A pixel counts when each of its red, green and blue values lies within 23 of 0x33; more
      // than 500 such pixels must be found.
      if (qAbs(qRed(c) - 0x33) < 24 && qAbs(qGreen(c) - 0x33) < 24 && qAbs(qBlue(c) - 0x33) < 24) ++trace;
    }
  }
  QVERIFY2(trace > 500, qPrintable(QString::number(trace)));
}

QTEST_GUILESS_MAIN(TestCoordinateCli)
#include "tst_coordinatecli.moc"
