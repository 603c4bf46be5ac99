// orvik-coordinate: quiet, intermodulation-compatible channels from a scan file.
//
//   orvik-coordinate --scan FILE --plan PLAN.json [--format text|json] [--report OUT.html]
//   orvik-coordinate --scan FILE --start MHz --stop MHz --count N
//                    [--threshold dBm] [--spacing MHz] [--im2 MHz] [--im3 MHz] [--fifth]
//
// Exit 0 when every group got its count, 3 when fewer (what was found is
// still printed), 2 on bad input. Every request ends within about 10 s.

#include "coordination/Coordination.h"
#include "coordination/CoordinationReport.h"
#include "coordination/Plan.h"
#include "coordination/PlanSolver.h"
#include "coordination/ScanCsv.h"
#include "coordination/ScanFormats.h"
#include "tools/orvik-coordinate/CliOutput.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cmath>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kExitFound = 0;
constexpr int kExitBadInput = 2;
constexpr int kExitFewer = 3;
// Upper bound for --count in single-band mode.
constexpr int kMaxCount = 10000;
constexpr double kMaxRuleMhz = 100.0;
constexpr double kMaxFrequencyMhz = 1e6;
// The whole request ends within 10 s: the searches get what reading left of this.
constexpr int kDefaultTimeLimitMs = 9000;
constexpr double kMaxTimeLimitS = 9.5;
// The search always gets at least this much, even when reading has used up the limit, so a request
// can run slightly past --time-limit.
constexpr int kMinSearchMs = 200;
const char *const kName = "orvik-coordinate";
const char *const kUsage =
    "usage: orvik-coordinate --scan FILE (--plan PLAN.json | --start MHz --stop MHz --count N [--threshold dBm] "
    "[--spacing MHz] [--im2 MHz] [--im3 MHz] [--fifth]) [--format text|json] [--report OUT.html] "
    "[--export-scan FILE --scan-format workbench|wsm] [--export-list FILE --list-format workbench|wsm]";

// Every message goes to stderr with the tool's name in front, keeping stdout for results only.
void say(const QString &text) {
  std::fprintf(stderr, "%s: %s\n", kName, text.toLocal8Bit().constData());
}

// Prints the message and then the usage, and returns exit code 2 so callers can return its value
// directly.
int badInput(const QString &text) {
  say(text);
  std::fprintf(stderr, "%s\n", kUsage);
  return kExitBadInput;
}

bool readNumber(const QCommandLineParser &parser, const QString &name, double *value) {
  // An unset option succeeds and leaves *value as it was, so callers preload the default. A set
  // value that is not a number, NaN or infinite fails. Surrounding spaces are trimmed.
  if (!parser.isSet(name)) return true;
  bool ok = false;
  const double parsed = parser.value(name).trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

// A rule's distance in MHz, stored in whole kHz.
bool readRuleKhz(const QCommandLineParser &parser, const QString &name, int *khz, bool positive) {
  // Starts from the current kHz value so that an unset option keeps the group's default. With
  // positive set, the value must still be nonzero after conversion to kHz, so a spacing that
  // rounds to 0 kHz is rejected.
  double mhz = *khz / 1000.0;
  if (!readNumber(parser, name, &mhz) || mhz < 0.0 || mhz > kMaxRuleMhz) return false;
  *khz = Coordination::toKhz(mhz);
  return !positive || *khz > 0;
}

// A plan file: a regular file (never a FIFO waited on), bounded in size.
bool readPlanFile(const QString &path, QByteArray *content, QString *error) {
  // O_NONBLOCK keeps the open from waiting on a FIFO with no writer; the regular-file check below
  // then rejects it.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat info;
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (fd >= 0) ::close(fd);
    *error = fd < 0 ? QStringLiteral("cannot open %1").arg(path) : QStringLiteral("%1 is not a regular file").arg(path);
    return false;
  }
  QFile file;
  // With AutoCloseHandle, QFile closes fd when it is destroyed; the fd is closed by hand only when
  // the open fails.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    *error = QStringLiteral("cannot open %1").arg(path);
    return false;
  }
  *content = file.read(Coordination::kMaxPlanBytes + 1);
  return true;
}

// The single-band options as a plan of one group on the 25 kHz grid.
QString singleBandPlan(const QCommandLineParser &parser, Coordination::Plan *plan) {
  // Without --plan, all three of these options are required.
  for (const char *required : {"start", "stop", "count"}) {
    if (!parser.isSet(QString::fromLatin1(required)))
      return QStringLiteral("--%1 is required (or --plan)").arg(QString::fromLatin1(required));
  }
  double start = 0.0, stop = 0.0;
  if (!readNumber(parser, QStringLiteral("start"), &start) || start < 0.0 || start > kMaxFrequencyMhz)
    return QStringLiteral("--start needs a frequency in MHz");
  if (!readNumber(parser, QStringLiteral("stop"), &stop) || stop < 0.0 || stop > kMaxFrequencyMhz)
    return QStringLiteral("--stop needs a frequency in MHz");
  if (start > stop) return QStringLiteral("--start lies above --stop");
  bool countOk = false;
  Coordination::Group group;
  group.name = QStringLiteral("channels");
  group.count = parser.value(QStringLiteral("count")).trimmed().toInt(&countOk);
  if (!countOk || group.count < 1 || group.count > kMaxCount)
    return QStringLiteral("--count needs a whole number from 1 to %1").arg(kMaxCount);
  // The fifth-order rule stays off unless --fifth is given. The other rules keep the Group
  // defaults whenever their option is unset.
  group.rules.fifthKhz = 0;
  if (!readRuleKhz(parser, QStringLiteral("spacing"), &group.rules.spacingKhz, true))
    return QStringLiteral("--spacing needs a distance above 0 and up to %1 MHz").arg(kMaxRuleMhz);
  if (!readRuleKhz(parser, QStringLiteral("im2"), &group.rules.im2Khz, false))
    return QStringLiteral("--im2 needs a distance from 0 to %1 MHz").arg(kMaxRuleMhz);
  if (!readRuleKhz(parser, QStringLiteral("im3"), &group.rules.im3Khz, false))
    return QStringLiteral("--im3 needs a distance from 0 to %1 MHz").arg(kMaxRuleMhz);
  if (parser.isSet(QStringLiteral("fifth"))) group.rules.fifthKhz = Coordination::kDefaultFifthOrderKhz;
  // Snaps start and stop to the 25 kHz grid. It fails when no grid point lies between them, for
  // example within a band narrower than one step.
  if (!Coordination::gridBoundsKhz(start, stop, &group.startKhz, &group.stopKhz))
    return QStringLiteral("no 25 kHz grid frequency lies in %1-%2 MHz").arg(start).arg(stop);
  group.stepKhz = Coordination::kGridKhz;
  plan->groups = {group};
  return QString();
}

// Whether some scan point lies where the group's candidates are judged.
QString bandProblem(const Coordination::Group &group, const QVector<QPointF> &scan, bool single) {
  // A point counts when it lies within the quiet window (converted here from Hz to MHz) of the
  // band's edges.
  const double windowMhz = Coordination::quietWindowHz(scan) / 1e6;
  // The loop returns at the first matching point, so low and high are reported only when no point
  // matched, after every point has been seen.
  double low = 1e18, high = -1e18;
  for (const QPointF &p : scan) {
    low = std::min(low, p.x());
    high = std::max(high, p.x());
    if (p.x() >= group.startKhz / 1000.0 - windowMhz && p.x() <= group.stopKhz / 1000.0 + windowMhz) return QString();
  }
  // The group name prefix appears only in plan mode.
  return QStringLiteral("%1no scan point lies in %2-%3 MHz (the scan covers %4-%5 MHz)")
      .arg(single ? QString() : group.name + QStringLiteral(": "))
      .arg(Coordination::formatMhz(group.startKhz), Coordination::formatMhz(group.stopKhz))
      .arg(low, 0, 'f', 3)
      .arg(high, 0, 'f', 3);
}

}  // namespace

int main(int argc, char **argv) {
  // Started before anything else, so the time spent reading input is taken out of the search
  // budget.
  QElapsedTimer clock;
  clock.start();
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QString::fromLatin1(kName));
  QCoreApplication::setApplicationVersion(QStringLiteral(ORVIK_COORDINATE_VERSION));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Quiet, intermodulation-compatible channels from a scan file: a plan of several groups (--plan) or one band "
      "(--start, --stop, --count). Exit 0 when every group got its count, 3 when fewer, 2 on bad input."));
  // With this mode, -scan is read the same as --scan.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.addOptions({
      {QStringLiteral("scan"),
       QStringLiteral("Scan file: \"frequency,level\" lines (MHz, or Hz when every frequency is above 100000; dBm), "
                      "a Workbench or a WSM scan."),
       QStringLiteral("FILE")},
      {QStringLiteral("plan"), QStringLiteral("Coordination plan (JSON; see docs/COORDINATION.md)."),
       QStringLiteral("PLAN.json")},
      {QStringLiteral("start"), QStringLiteral("Lowest channel frequency (MHz), without --plan."),
       QStringLiteral("MHz")},
      {QStringLiteral("stop"), QStringLiteral("Highest channel frequency (MHz), without --plan."),
       QStringLiteral("MHz")},
      {QStringLiteral("count"), QStringLiteral("Number of channels wanted, without --plan."), QStringLiteral("N")},
      {QStringLiteral("threshold"), QStringLiteral("Highest level of a quiet frequency (dBm, at most 0, default -90)."),
       QStringLiteral("dBm")},
      {QStringLiteral("spacing"), QStringLiteral("Smallest distance between channels (MHz, default 0.350)."),
       QStringLiteral("MHz")},
      {QStringLiteral("im2"), QStringLiteral("Distance a 2a-b product keeps from every channel (MHz, default 0.100)."),
       QStringLiteral("MHz")},
      {QStringLiteral("im3"),
       QStringLiteral("Distance an a+b-c product keeps from every channel (MHz, default 0.050)."),
       QStringLiteral("MHz")},
      {QStringLiteral("fifth"), QStringLiteral("Also keep 3a-2b products 0.050 MHz from every channel.")},
      {QStringLiteral("format"), QStringLiteral("Output: text (default) or json."), QStringLiteral("text|json")},
      {QStringLiteral("report"), QStringLiteral("Also write the coordination report (one HTML page)."),
       QStringLiteral("OUT.html")},
      {QStringLiteral("export-scan"), QStringLiteral("Also write the scan in the --scan-format layout."),
       QStringLiteral("FILE")},
      {QStringLiteral("scan-format"), QStringLiteral("Layout of --export-scan: workbench (default) or wsm."),
       QStringLiteral("workbench|wsm")},
      {QStringLiteral("export-list"), QStringLiteral("Also write the channels as a frequency list."),
       QStringLiteral("FILE")},
      {QStringLiteral("list-format"), QStringLiteral("Layout of --export-list: workbench (default) or wsm."),
       QStringLiteral("workbench|wsm")},
      {QStringLiteral("time-limit"),
       QStringLiteral("Seconds the whole request may take (default 9, at most 9.5); the best sets found by then are "
                      "printed."),
       QStringLiteral("s")},
  });
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  // parse() rather than process() sends parse errors through badInput and exit code 2.
  if (!parser.parse(app.arguments())) return badInput(parser.errorText());
  if (parser.isSet(help)) {
    std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
    return kExitFound;
  }
  if (parser.isSet(version)) {
    std::printf("%s %s\n", kName, ORVIK_COORDINATE_VERSION);
    return kExitFound;
  }
  if (!parser.positionalArguments().isEmpty())
    return badInput(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));
  if (!parser.isSet(QStringLiteral("scan"))) return badInput(QStringLiteral("--scan is required"));
  const QString format =
      parser.isSet(QStringLiteral("format")) ? parser.value(QStringLiteral("format")) : QStringLiteral("text");
  if (format != QLatin1String("text") && format != QLatin1String("json"))
    return badInput(QStringLiteral("--format needs text or json"));
  // A value is checked only when the option is set; unset formats fall back to workbench when the
  // files are written.
  for (const char *option : {"scan-format", "list-format"}) {
    const QString value = parser.value(QString::fromLatin1(option));
    if (parser.isSet(QString::fromLatin1(option)) && value != QLatin1String("workbench") &&
        value != QLatin1String("wsm"))
      return badInput(QStringLiteral("--%1 needs workbench or wsm").arg(QString::fromLatin1(option)));
  }
  // Defaults to 9 s; the accepted range is above 0 and at most 9.5 s.
  double timeLimitS = kDefaultTimeLimitMs / 1000.0;
  if (!readNumber(parser, QStringLiteral("time-limit"), &timeLimitS) || timeLimitS <= 0.0 ||
      timeLimitS > kMaxTimeLimitS)
    return badInput(QStringLiteral("--time-limit needs seconds above 0, at most %1").arg(kMaxTimeLimitS));

  Coordination::Plan plan;
  const bool single = !parser.isSet(QStringLiteral("plan"));
  if (single) {
    const QString problem = singleBandPlan(parser, &plan);
    if (!problem.isEmpty()) return badInput(problem);
  } else {
    // In plan mode, rule and band options are rejected, so they are never silently ignored.
    for (const char *option : {"start", "stop", "count", "spacing", "im2", "im3", "fifth"}) {
      if (parser.isSet(QString::fromLatin1(option)))
        return badInput(
            QStringLiteral("--%1 belongs in the plan when --plan is given").arg(QString::fromLatin1(option)));
    }
    const QString path = parser.value(QStringLiteral("plan"));
    QByteArray json;
    QString error;
    if (!readPlanFile(path, &json, &error)) return badInput(error);
    const Coordination::PlanParse parsed = Coordination::parsePlan(json);
    if (!parsed.ok()) return badInput(path + QStringLiteral(": ") + parsed.error);
    plan = parsed.plan;
  }
  // --threshold applies in both modes, overriding the plan's value when set. Whatever value
  // results is then range-checked.
  if (!readNumber(parser, QStringLiteral("threshold"), &plan.thresholdDbm) || plan.thresholdDbm > 0.0 ||
      plan.thresholdDbm < -200.0)
    return badInput(QStringLiteral("--threshold needs a level from -200 to 0 dBm"));

  const QString scanPath = parser.value(QStringLiteral("scan"));
  const ScanCsv::ReadResult scan = ScanCsv::readFile(scanPath);
  // An unreadable scan exits with 2 but without the usage text, since the arguments themselves
  // were fine.
  if (!scan.ok()) {
    say(scanPath + QStringLiteral(": ") + scan.summary());
    return kExitBadInput;
  }
  // A note from reading the scan is printed, and the run continues.
  if (!scan.note.isEmpty()) say(scanPath + QStringLiteral(": ") + scan.note);
  // Every group must have scan points near its band before any search runs.
  for (const Coordination::Group &group : plan.groups) {
    const QString problem = bandProblem(group, scan.points, single);
    if (!problem.isEmpty()) return badInput(problem);
  }

  Coordination::SolveOptions options;
  // The budget is the limit minus the time already used, but never less than 200 ms. A 9 s limit
  // with 1.5 s spent reading gives 7500 ms; 9.4 s already spent gives 200 ms.
  options.timeLimitMs = std::max<int>(kMinSearchMs, int(timeLimitS * 1000.0) - int(clock.elapsed()));
  const Coordination::PlanResult result = Coordination::solvePlan(plan, scan.points, options);
  if (!result.error.isEmpty()) return badInput(result.error);

  // JSON is used in either mode. Otherwise single-band mode prints bare MHz lines and plan mode
  // prints labelled lines.
  const QByteArray output = format == QLatin1String("json") ? CliOutput::json(plan, result)
                            : single                        ? CliOutput::bareList(result)
                                                            : CliOutput::text(plan, result);
  // Results are flushed before the summaries and file writes, so they are already printed if a
  // later save fails with exit code 2.
  std::fwrite(output.constData(), 1, size_t(output.size()), stdout);
  std::fflush(stdout);

  // True only when every group found at least its asked count; result groups are indexed by plan
  // group.
  bool everyCount = true;
  for (int g = 0; g < plan.groups.size(); ++g) {
    const int found = result.groups[g].channelsKhz.size();
    everyCount = everyCount && found >= plan.groups[g].count;
    if (!single)
      say(QStringLiteral("%1: asked for %2, %3 fit, %4 backups")
              .arg(plan.groups[g].name)
              .arg(plan.groups[g].count)
              .arg(found)
              .arg(result.groups[g].backupsKhz.size()));
  }
  say(QStringLiteral("asked for %1 channels, %2 fit (first-fit ascending: %3)")
          .arg(plan.totalCount())
          .arg(result.channelCount())
          .arg(result.firstFitCount));
  // Only one explanation is printed. A time-limit stop comes first, then a proven maximum, then an
  // exact search that hit its budget, and otherwise too many candidates for the exact search.
  if (result.stoppedEarly)
    say(QStringLiteral("stopped at the time limit (%1 s) with the best sets found so far: a larger set may exist")
            .arg(timeLimitS));
  else if (!everyCount && result.maximumProven)
    say(QStringLiteral("no larger set exists under these rules (exhaustive search)"));
  else if (!everyCount && result.exactSearchRan)
    say(QStringLiteral("not proven to be the maximum: the exact search stopped at its work budget with the best sets "
                       "found so far (%1 quiet candidates)")
            .arg(result.candidates));
  else if (!everyCount)
    say(QStringLiteral("not proven to be the maximum: %1 quiet candidates (the exact search takes at most %2 for one "
                       "group, %3 for several)")
            .arg(result.candidates)
            .arg(Coordination::kGroupExactMaxCandidates)
            .arg(Coordination::kExactMaxCandidates));

  QString error;
  // The optional files are written only after the results are printed. The first failed save ends
  // the run with exit code 2.
  if (parser.isSet(QStringLiteral("report"))) {
    CoordinationReport::Input input{plan,
                                    scan.points,
                                    result,
                                    QStringLiteral("Coordination"),
                                    QFileInfo(scanPath).fileName(),
                                    QDateTime::currentDateTime()};
    if (!CliOutput::save(parser.value(QStringLiteral("report")), CoordinationReport::html(input), &error))
      return badInput(error);
  }
  if (parser.isSet(QStringLiteral("export-scan"))) {
    // Any value other than wsm, including an unset option, gives the workbench layout.
    const QByteArray content = parser.value(QStringLiteral("scan-format")) == QLatin1String("wsm")
                                   ? ScanFormats::wsmScan(scan.points, QStringLiteral("Veltro Orvik"),
                                                          QDateTime::currentDateTime(), QFileInfo(scanPath).baseName())
                                   : ScanFormats::workbenchScan(scan.points);
    if (!CliOutput::save(parser.value(QStringLiteral("export-scan")), content, &error)) return badInput(error);
  }
  if (parser.isSet(QStringLiteral("export-list"))) {
    // Backups are left out. Workbench takes the bare kHz list. WSM takes named entries numbered
    // from 1 within each group, e.g. "channels 1", "channels 2".
    QVector<int> all;
    QVector<ScanFormats::ListEntry> entries;
    for (int g = 0; g < plan.groups.size(); ++g) {
      for (int i = 0; i < result.groups[g].channelsKhz.size(); ++i) {
        all.append(result.groups[g].channelsKhz[i]);
        entries.append(
            {plan.groups[g].name + QLatin1Char(' ') + QString::number(i + 1), result.groups[g].channelsKhz[i]});
      }
    }
    const QByteArray content = parser.value(QStringLiteral("list-format")) == QLatin1String("wsm")
                                   ? ScanFormats::wsmFrequencyList(entries)
                                   : ScanFormats::workbenchFrequencyList(all);
    if (!CliOutput::save(parser.value(QStringLiteral("export-list")), content, &error)) return badInput(error);
  }
  // Exit code 0 when every group got its count, 3 when any group found fewer.
  return everyCount ? kExitFound : kExitFewer;
}
