/*
 * Turns the simulator's command-line arguments into a SimOptions and a ParseOutcome that tells the
 * caller to run the device, print the scene or its carriers, show help, or report an error.
 * parseSimOptions declares each option with its default and lets QCommandLineParser split the
 * arguments. It then checks the values one by one and writes them into options->device or the
 * top-level fields, stopping at the first bad value with *message set. Order matters: the model is
 * settled before --banner may override it and before --rbw is checked against that model's range.
 * The fault list grows from --banner, then each --fault, then --exit-after. The --print-scene
 * values are read and checked only when --print-scene is set and --print-carriers is not.
 */
#include "tools/tinysa-sim/SimOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <QStandardPaths>
#include <limits>

namespace tinysasim {
namespace {

// Upper bound for --sweep-ms, in ms.
constexpr int kMaxSweepMs = 600000;
// Bounds --banner-delay-ms and also the MS part of --flood.
constexpr int kMaxBannerDelayMs = 600000;

// Accepts text only when QString::toInt succeeds and the value lies in low..high inclusive. *out
// is written only on success, so "600001" against a high of 600000 returns false and leaves *out
// as it was.
bool parseInt(const QString &text, int low, int high, int *out) {
  bool ok = false;
  const int value = text.toInt(&ok);
  if (!ok || value < low || value > high) return false;
  *out = value;
  return true;
}

// Builds the fault section appended to the --help text, one line per faultTable() entry. The field
// width of -18 pads each name on the right, so the descriptions line up in one column.
QString faultHelp() {
  QString text = QStringLiteral("\nFaults (--fault NAME or NAME:N, N = only every Nth frame; repeatable):\n");
  for (const FaultInfo &info : faultTable())
    text +=
        QStringLiteral("  %1%2\n").arg(QString::fromLatin1(info.name), -18).arg(QString::fromLatin1(info.description));
  return text;
}

}  // namespace

// SimOptions::devicesDir stays empty when --devices-dir is absent; this returns the path under the
// writable Documents location that an empty value stands for.
QString defaultDevicesDir() {
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Veltro-Orvik/devices");
}

// Returns at the first failing check, so *options may already be partly filled when Error comes
// back. Unknown options fail in parse before --help is looked at, but --help still wins over bad
// option values and stray positional arguments.
ParseOutcome parseSimOptions(const QStringList &arguments, SimOptions *options, QString *message) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Simulated tinySA spectrum analyser on a pseudo-terminal.\n"
                     "Prints \"link: <path>\" and \"pty: <path>\" at start, then \"client: open\" and\n"
                     "\"client: closed\" as clients come and go. SIGINT/SIGTERM stop it cleanly."));
  // Declared as an ordinary option, so --help comes back as ParseOutcome::Help with the text in
  // *message instead of being handled inside the parser.
  const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
  const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed of the RF scene (default 1)."),
                                      QStringLiteral("N"), QStringLiteral("1"));
  const QCommandLineOption nameOption(QStringLiteral("name"),
                                      QStringLiteral("Name of the link in the devices directory (default tinySA-sim)."),
                                      QStringLiteral("NAME"), QStringLiteral("tinySA-sim"));
  const QCommandLineOption dirOption(
      QStringLiteral("devices-dir"),
      QStringLiteral("Directory of the link (default <Documents>/Veltro-Orvik/devices)."), QStringLiteral("DIR"));
  const QCommandLineOption sweepMsOption(
      QStringLiteral("sweep-ms"),
      QStringLiteral("Time of a 1000-point sweep in ms, scaled by the points (0 = at once). Default: the "
                     "firmware's timing, per point a settling delay by RBW plus 0.127 ms a measurement "
                     "(e.g. 1000 points over 450-950 MHz: about 0.85 s)."),
      QStringLiteral("MS"));
  const QCommandLineOption rbwOption(
      QStringLiteral("rbw"),
      QStringLiteral("The RBW set on the analyser, in kHz (0.2..600 on a tinySA, 0.2..850 on an Ultra), or auto "
                     "(twice the frequency step) (default auto). It sets the scan time unless --sweep-ms is given; "
                     "the shell's \"rbw\" command changes it."),
      QStringLiteral("KHZ"), QStringLiteral("auto"));
  const QCommandLineOption bannerOption(QStringLiteral("banner"),
                                        QStringLiteral("Answer to \"version\": basic, ultra, wrong, late or none "
                                                       "(default basic)."),
                                        QStringLiteral("KIND"), QStringLiteral("basic"));
  const QCommandLineOption modelOption(QStringLiteral("model"),
                                       QStringLiteral("The analyser: basic (tinySA, zero level 128, starts on its low "
                                                      "input) or ultra (tinySA Ultra, zero level 174) (default basic)."),
                                       QStringLiteral("MODEL"), QStringLiteral("basic"));
  const QCommandLineOption zeroOption(QStringLiteral("zero"),
                                      QStringLiteral("The zero level set on the analyser (\"zero N\", saved), in "
                                                     "dBm (default: the model's, 128 or 174)."),
                                      QStringLiteral("DBM"));
  const QCommandLineOption bootModeOption(QStringLiteral("boot-mode"),
                                          QStringLiteral("The mode an Ultra restores at power-on: input or generator "
                                                         "(it then sees only the noise floor until it gets \"mode low "
                                                         "input\") (default input)."),
                                          QStringLiteral("MODE"), QStringLiteral("input"));
  const QCommandLineOption firmwareOption(QStringLiteral("firmware"),
                                          QStringLiteral("The firmware build, 1.4-N (default: 1.4-105 on a tinySA, "
                                                         "1.4-143 on an Ultra). scanraw's fourth argument: none before "
                                                         "1.4-101, an unbuffered flag from 1.4-101, options (1 "
                                                         "unbuffered, 2 repeat) from 1.4-177. Before 1.4-166 an "
                                                         "interrupted scan is followed by the prompt. From 1.4-222 "
                                                         "input during a scan that has run 5 s is read, echoed and "
                                                         "ends the scan."),
                                          QStringLiteral("1.4-N"));
  // The default is kDefaultBannerDelayMs as text, so the range check below runs even when the
  // option is not given.
  const QCommandLineOption bannerDelayOption(QStringLiteral("banner-delay-ms"),
                                             QStringLiteral("Delay of a late banner in ms (default 1500)."),
                                             QStringLiteral("MS"), QString::number(kDefaultBannerDelayMs));
  const QCommandLineOption bytesOption(QStringLiteral("special-bytes"),
                                       QStringLiteral("Bytes 0x78 0x7B 0x7D 0x0A in raw values: natural, force or "
                                                      "avoid (default natural)."),
                                       QStringLiteral("MODE"), QStringLiteral("natural"));
  // Repeatable; every occurrence is read through parser.values in command-line order.
  const QCommandLineOption faultOption(QStringLiteral("fault"), QStringLiteral("Play a fault (list below)."),
                                       QStringLiteral("NAME[:N]"));
  const QCommandLineOption exitAfterOption(QStringLiteral("exit-after"),
                                           QStringLiteral("Unplug after N frames (same as --fault unplug:N)."),
                                           QStringLiteral("N"));
  const QCommandLineOption logOption(QStringLiteral("log"),
                                     QStringLiteral("Write one line per frame: sweep, range, points, fault, bytes."),
                                     QStringLiteral("FILE"));
  const QCommandLineOption timingLogOption(
      QStringLiteral("timing-log"),
      QStringLiteral("Write \"<sweep> <ns>\" once a complete frame's last byte is written (CLOCK_MONOTONIC)."),
      QStringLiteral("FILE"));
  const QCommandLineOption printOption(QStringLiteral("print-scene"),
                                       QStringLiteral("Print the levels of one sweep and exit: lines of "
                                                      "\"<index> <Hz> <raw> <dBm>\"."));
  const QCommandLineOption floodOption(
      QStringLiteral("flood"),
      QStringLiteral("Once \"version\" is answered, send garbage as fast as the client reads it for MS ms, then "
                     "\"flood: end\" on standard output: braces (\"{\" bytes), binary (random bytes) or lines "
                     "(short text lines)."),
      QStringLiteral("KIND:MS"));
  const QCommandLineOption carriersOption(QStringLiteral("print-carriers"),
                                          QStringLiteral("Print the scene's wireless-microphone carriers and exit: "
                                                         "lines of \"<Hz> <dBm>\"."));
  const QCommandLineOption sweepOption(QStringLiteral("sweep"),
                                       QStringLiteral("--print-scene: sweep index (default 0 = first frame)."),
                                       QStringLiteral("K"), QStringLiteral("0"));
  const QCommandLineOption startOption(QStringLiteral("start"),
                                       QStringLiteral("--print-scene: start in Hz (default 450000000)."),
                                       QStringLiteral("HZ"), QStringLiteral("450000000"));
  const QCommandLineOption stopOption(QStringLiteral("stop"),
                                      QStringLiteral("--print-scene: stop in Hz (default 950000000)."),
                                      QStringLiteral("HZ"), QStringLiteral("950000000"));
  const QCommandLineOption pointsOption(QStringLiteral("points"),
                                        QStringLiteral("--print-scene: number of points (default 1000)."),
                                        QStringLiteral("N"), QStringLiteral("1000"));
  // The order of this list is the order in which the options appear in the help text.
  parser.addOptions({helpOption,  seedOption,     nameOption,      dirOption,      sweepMsOption,   rbwOption,
                     modelOption, zeroOption,     bootModeOption,  firmwareOption, bannerOption,    bannerDelayOption,
                     bytesOption, faultOption,    exitAfterOption, logOption,      timingLogOption, floodOption,
                     printOption, carriersOption, sweepOption,     startOption,    stopOption,      pointsOption});

  // Fails on an unknown option or an option missing its value; the parser's own error text is
  // passed on.
  if (!parser.parse(arguments)) {
    *message = parser.errorText();
    return ParseOutcome::Error;
  }
  if (parser.isSet(helpOption)) {
    *message = parser.helpText() + faultHelp();
    return ParseOutcome::Help;
  }
  // The simulator takes no positional arguments; only the first stray one is named in the message.
  if (!parser.positionalArguments().isEmpty()) {
    *message = QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first());
    return ParseOutcome::Error;
  }

  DeviceConfig &device = options->device;
  bool ok = false;
  // The seed is a 64-bit unsigned value; any text that toULongLong rejects is an error.
  device.scene.seed = parser.value(seedOption).toULongLong(&ok);
  if (!ok) {
    *message = QStringLiteral("--seed: '%1' is not a whole number").arg(parser.value(seedOption));
    return ParseOutcome::Error;
  }
  options->name = parser.value(nameOption);
  // The name becomes a file name inside the devices directory, so it must be non-empty and contain
  // no slash, and "." and ".." are refused.
  if (options->name.isEmpty() || options->name.contains(QLatin1Char('/')) || options->name == QLatin1String(".") ||
      options->name == QLatin1String("..")) {
    *message = QStringLiteral("--name: '%1' is not a file name").arg(options->name);
    return ParseOutcome::Error;
  }
  // These three stay empty when their options are absent, which means the default directory, no
  // frame log and no timing log.
  options->devicesDir = parser.value(dirOption);
  options->logPath = parser.value(logOption);
  options->timingLogPath = parser.value(timingLogOption);
  // --sweep-ms has no default, so when it is absent device.sweepMs keeps DeviceConfig's value. Per
  // the help text, the scan time then follows the RBW. A value of 0 is accepted.
  if (parser.isSet(sweepMsOption) && !parseInt(parser.value(sweepMsOption), 0, kMaxSweepMs, &device.sweepMs)) {
    *message =
        QStringLiteral("--sweep-ms: '%1' is not between 0 and %2").arg(parser.value(sweepMsOption)).arg(kMaxSweepMs);
    return ParseOutcome::Error;
  }
  // Always checked, because the option always has at least its default text.
  if (!parseInt(parser.value(bannerDelayOption), 0, kMaxBannerDelayMs, &device.bannerDelayMs)) {
    *message = QStringLiteral("--banner-delay-ms: '%1' is not between 0 and %2")
                   .arg(parser.value(bannerDelayOption))
                   .arg(kMaxBannerDelayMs);
    return ParseOutcome::Error;
  }
  // parseSpecialBytes accepts only natural, force or avoid; the default is natural.
  if (!parseSpecialBytes(parser.value(bytesOption), &device.scene.specialBytes)) {
    *message = QStringLiteral("--special-bytes: '%1' is not natural, force or avoid").arg(parser.value(bytesOption));
    return ParseOutcome::Error;
  }

  // --model has a default, so device.model is always set here. The later isSet check tells an
  // explicit --model apart from that default.
  const QString model = parser.value(modelOption);
  if (model == QLatin1String("basic")) {
    device.model = Model::Basic;
  } else if (model == QLatin1String("ultra")) {
    device.model = Model::Ultra;
  } else {
    *message = QStringLiteral("--model: '%1' is not basic or ultra").arg(model);
    return ParseOutcome::Error;
  }
  // When --zero is absent, device.zeroLevelDbm keeps DeviceConfig's value. An explicit 0 is
  // refused, as is any non-integer.
  if (parser.isSet(zeroOption)) {
    bool ok = false;
    device.zeroLevelDbm = parser.value(zeroOption).toInt(&ok);
    if (!ok || device.zeroLevelDbm == 0) {
      *message = QStringLiteral("--zero: '%1' is not a level in dBm other than 0").arg(parser.value(zeroOption));
      return ParseOutcome::Error;
    }
  }
  // Only "1.4-" followed by one to four digits is accepted, and build 0 is refused. "1.4-143"
  // gives 143, while "1.4-0", "1.4-12345" and "1.5-10" are errors.
  if (parser.isSet(firmwareOption)) {
    const QRegularExpressionMatch build =
        QRegularExpression(QStringLiteral("^1\\.4-(\\d{1,4})$")).match(parser.value(firmwareOption));
    if (!build.hasMatch() || build.captured(1).toInt() < 1) {
      *message = QStringLiteral("--firmware: '%1' is not a build 1.4-N").arg(parser.value(firmwareOption));
      return ParseOutcome::Error;
    }
    device.firmwareBuild = build.captured(1).toInt();
  }
  // Anything other than the two words is an error; only "generator" sets bootsAsGenerator.
  const QString bootMode = parser.value(bootModeOption);
  if (bootMode != QLatin1String("input") && bootMode != QLatin1String("generator")) {
    *message = QStringLiteral("--boot-mode: '%1' is not input or generator").arg(bootMode);
    return ParseOutcome::Error;
  }
  device.bootsAsGenerator = bootMode == QLatin1String("generator");
  // A basic or ultra banner picks the model only when --model was not given explicitly. "--banner
  // ultra" alone gives an Ultra, while "--model basic --banner ultra" stays Basic. The other kinds
  // add a banner fault with N of 1 and leave the model as --model set it.
  const QString banner = parser.value(bannerOption);
  if (banner == QLatin1String("basic") && !parser.isSet(modelOption)) {
    device.model = Model::Basic;
  } else if (banner == QLatin1String("ultra") && !parser.isSet(modelOption)) {
    device.model = Model::Ultra;
  } else if (banner == QLatin1String("basic") || banner == QLatin1String("ultra")) {
    // --model decides; the banner kind only names the model's own banner.
  } else if (banner == QLatin1String("wrong")) {
    device.faults.append(FaultPlan{Fault::WrongBanner, 1});
  } else if (banner == QLatin1String("late")) {
    device.faults.append(FaultPlan{Fault::LateBanner, 1});
  } else if (banner == QLatin1String("none")) {
    device.faults.append(FaultPlan{Fault::NoBanner, 1});
  } else {
    *message = QStringLiteral("--banner: '%1' is not basic, ultra, wrong, late or none").arg(banner);
    return ParseOutcome::Error;
  }
  // After --model and --banner: the range depends on the model.
  if (!parseRbwKhz(parser.value(rbwOption).toLatin1(), device.model == Model::Ultra, &device.rbwX10)) {
    *message = QStringLiteral("--rbw: '%1' is not auto or kHz in 0.2..%2")
                   .arg(parser.value(rbwOption))
                   .arg(device.model == Model::Ultra ? 850 : 600);
    return ParseOutcome::Error;
  }
  // Each --fault is parsed in order and appended after any banner fault; the first bad one ends
  // parsing with parseFaultPlan's own error text.
  for (const QString &text : parser.values(faultOption)) {
    FaultPlan plan;
    QString error;
    if (!parseFaultPlan(text, &plan, &error)) {
      *message = QStringLiteral("--fault: ") + error;
      return ParseOutcome::Error;
    }
    device.faults.append(plan);
  }
  // --exit-after accepts 1 up to the largest int and appends an Unplug plan after all --fault
  // entries.
  if (parser.isSet(exitAfterOption)) {
    int frames = 0;
    if (!parseInt(parser.value(exitAfterOption), 1, std::numeric_limits<int>::max(), &frames)) {
      *message =
          QStringLiteral("--exit-after: '%1' is not a whole number of at least 1").arg(parser.value(exitAfterOption));
      return ParseOutcome::Error;
    }
    device.faults.append(FaultPlan{Fault::Unplug, frames});
  }

  // Splitting on ':' requires exactly two parts: a known kind and an MS of 1 up to
  // kMaxBannerDelayMs. "lines:2000" gives floodKind "lines" and floodMs 2000, while "lines",
  // "lines:0" and "binary:1:2" are errors.
  if (parser.isSet(floodOption)) {
    const QStringList parts = parser.value(floodOption).split(QLatin1Char(':'));
    const QStringList kinds{QStringLiteral("braces"), QStringLiteral("binary"), QStringLiteral("lines")};
    if (parts.size() != 2 || !kinds.contains(parts[0]) || !parseInt(parts[1], 1, kMaxBannerDelayMs, &options->floodMs)) {
      *message = QStringLiteral("--flood: '%1' is not braces, binary or lines with :MS").arg(parser.value(floodOption));
      return ParseOutcome::Error;
    }
    options->floodKind = parts[0];
  }
  // --print-scene shows the levels as the analyser sends them on the input that sees the band.
  device.scene.zeroLevelDbm = device.model == Model::Ultra ? kUltraZeroLevelDbm : kBasicZeroLevelDbm;
  // --print-carriers wins when both print options are set; neither outcome needs the scene range,
  // so those options go unchecked for carriers and Run.
  if (parser.isSet(carriersOption)) return ParseOutcome::PrintCarriers;
  if (!parser.isSet(printOption)) return ParseOutcome::Run;
  // The sweep index reuses ok from the seed check, and any unsigned 64-bit value is accepted.
  options->sceneSweep = parser.value(sweepOption).toULongLong(&ok);
  if (!ok) {
    *message = QStringLiteral("--sweep: '%1' is not a whole number").arg(parser.value(sweepOption));
    return ParseOutcome::Error;
  }
  // Both bounds go through the same parseFrequencyHz as Latin-1 bytes, so one message covers a
  // failure in either.
  if (!parseFrequencyHz(parser.value(startOption).toLatin1(), &options->sceneStartHz) ||
      !parseFrequencyHz(parser.value(stopOption).toLatin1(), &options->sceneStopHz)) {
    *message = QStringLiteral("--start/--stop: not a frequency in Hz");
    return ParseOutcome::Error;
  }
  // Equal start and stop are accepted; only a start above stop is refused.
  if (options->sceneStartHz > options->sceneStopHz) {
    *message = QStringLiteral("--start is above --stop");
    return ParseOutcome::Error;
  }
  // Points run from 1 to kMaxPoints; 0 is refused, so the scene functions always get a positive
  // count here.
  if (!parseInt(parser.value(pointsOption), 1, kMaxPoints, &options->scenePoints)) {
    *message = QStringLiteral("--points: '%1' is not between 1 and %2").arg(parser.value(pointsOption)).arg(kMaxPoints);
    return ParseOutcome::Error;
  }
  return ParseOutcome::PrintScene;
}

}  // namespace tinysasim
