// orvik-coordinate: quiet, intermodulation-compatible channels from a scan file.
//
//   orvik-coordinate --scan FILE.csv --start MHz --stop MHz --count N
//                    [--threshold dBm] [--spacing MHz] [--im2 MHz] [--im3 MHz] [--fifth]
//
// Prints one frequency a line (MHz, three decimals, ascending). Exit 0 when N
// channels were found, 3 when fewer (the list is still printed), 2 on bad input.

#include "coordination/Coordination.h"
#include "coordination/ScanCsv.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kExitFound = 0;
constexpr int kExitBadInput = 2;
constexpr int kExitFewer = 3;
constexpr int kMaxCount = 10000;
constexpr double kMaxRuleMhz = 100.0;
constexpr double kMaxFrequencyMhz = 1e6;
const char *const kName = "orvik-coordinate";

void say(const QString &text) {
  std::fprintf(stderr, "%s: %s\n", kName, text.toLocal8Bit().constData());
}

int badInput(const QString &text) {
  say(text);
  std::fprintf(stderr,
               "usage: %s --scan FILE.csv --start MHz --stop MHz --count N [--threshold dBm] "
               "[--spacing MHz] [--im2 MHz] [--im3 MHz] [--fifth]\n",
               kName);
  return kExitBadInput;
}

bool readNumber(const QCommandLineParser &parser, const QString &name, double *value) {
  if (!parser.isSet(name)) return true;
  bool ok = false;
  const double parsed = parser.value(name).trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(parsed)) return false;
  *value = parsed;
  return true;
}

// A rule's distance in MHz, stored in whole kHz.
bool readRuleKhz(const QCommandLineParser &parser, const QString &name, int *khz) {
  double mhz = *khz / 1000.0;
  if (!readNumber(parser, name, &mhz) || mhz < 0.0 || mhz > kMaxRuleMhz) return false;
  *khz = Coordination::toKhz(mhz);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

  QCommandLineParser parser;
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.addOptions({
      {QStringLiteral("scan"), QStringLiteral("Scan file: \"frequency,level\" lines (MHz, dBm)."),
       QStringLiteral("FILE")},
      {QStringLiteral("start"), QStringLiteral("Lowest channel frequency (MHz)."), QStringLiteral("MHz")},
      {QStringLiteral("stop"), QStringLiteral("Highest channel frequency (MHz)."), QStringLiteral("MHz")},
      {QStringLiteral("count"), QStringLiteral("Number of channels wanted."), QStringLiteral("N")},
      {QStringLiteral("threshold"), QStringLiteral("Highest level of a quiet frequency (dBm, default -90)."),
       QStringLiteral("dBm")},
      {QStringLiteral("spacing"), QStringLiteral("Smallest distance between channels (MHz, default 0.350)."),
       QStringLiteral("MHz")},
      {QStringLiteral("im2"), QStringLiteral("Distance a 2a-b product keeps from every channel (MHz, default 0.100)."),
       QStringLiteral("MHz")},
      {QStringLiteral("im3"),
       QStringLiteral("Distance an a+b-c product keeps from every channel (MHz, default 0.050)."),
       QStringLiteral("MHz")},
      {QStringLiteral("fifth"), QStringLiteral("Also keep 3a-2b products 0.050 MHz from every channel.")},
      {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")},
  });
  if (!parser.parse(arguments)) return badInput(parser.errorText());
  if (parser.isSet(QStringLiteral("help"))) {
    std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
    return kExitFound;
  }
  if (!parser.positionalArguments().isEmpty())
    return badInput(QStringLiteral("unexpected argument \"%1\"").arg(parser.positionalArguments().first()));
  for (const char *required : {"scan", "start", "stop", "count"}) {
    if (!parser.isSet(QString::fromLatin1(required)))
      return badInput(QStringLiteral("--%1 is required").arg(QString::fromLatin1(required)));
  }

  Coordination::Request request;
  if (!readNumber(parser, QStringLiteral("start"), &request.startMhz) || request.startMhz < 0.0 ||
      request.startMhz > kMaxFrequencyMhz)
    return badInput(QStringLiteral("--start needs a frequency in MHz"));
  if (!readNumber(parser, QStringLiteral("stop"), &request.stopMhz) || request.stopMhz < 0.0 ||
      request.stopMhz > kMaxFrequencyMhz)
    return badInput(QStringLiteral("--stop needs a frequency in MHz"));
  if (request.startMhz > request.stopMhz) return badInput(QStringLiteral("--start lies above --stop"));
  bool countOk = false;
  request.count = parser.value(QStringLiteral("count")).trimmed().toInt(&countOk);
  if (!countOk || request.count < 1 || request.count > kMaxCount)
    return badInput(QStringLiteral("--count needs a whole number from 1 to %1").arg(kMaxCount));
  if (!readNumber(parser, QStringLiteral("threshold"), &request.rules.thresholdDbm))
    return badInput(QStringLiteral("--threshold needs a level in dBm"));
  if (!readRuleKhz(parser, QStringLiteral("spacing"), &request.rules.spacingKhz))
    return badInput(QStringLiteral("--spacing needs a distance from 0 to %1 MHz").arg(kMaxRuleMhz));
  if (!readRuleKhz(parser, QStringLiteral("im2"), &request.rules.thirdOrderTwoKhz))
    return badInput(QStringLiteral("--im2 needs a distance from 0 to %1 MHz").arg(kMaxRuleMhz));
  if (!readRuleKhz(parser, QStringLiteral("im3"), &request.rules.thirdOrderThreeKhz))
    return badInput(QStringLiteral("--im3 needs a distance from 0 to %1 MHz").arg(kMaxRuleMhz));
  request.rules.fifthOrder = parser.isSet(QStringLiteral("fifth"));

  const QString scanPath = parser.value(QStringLiteral("scan"));
  const ScanCsv::ReadResult scan = ScanCsv::readFile(scanPath);
  if (!scan.ok()) {
    for (const QString &error : scan.errors) say(scanPath + QStringLiteral(": ") + error);
    return kExitBadInput;
  }
  request.scan = scan.points;

  const Coordination::Result result = Coordination::coordinate(request);
  QByteArray output;
  for (int khz : result.channelsKhz) output += Coordination::formatMhz(khz).toLatin1() + '\n';
  std::fwrite(output.constData(), 1, size_t(output.size()), stdout);
  std::fflush(stdout);
  say(QStringLiteral("asked for %1 channels, %2 fit (first-fit ascending: %3)")
          .arg(request.count)
          .arg(result.channelsKhz.size())
          .arg(result.firstFitCount));
  return result.channelsKhz.size() >= request.count ? kExitFound : kExitFewer;
}
