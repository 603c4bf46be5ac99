#include "tools/tinysa-sim/SimShell.h"

#include <algorithm>

namespace tinysasim {
namespace {

constexpr qint64 kBasicDefaultStopHz = 350000000;
constexpr int kBasicDefaultPoints = 290;
constexpr qint64 kUltraDefaultStopHz = 800000000;
constexpr int kUltraDefaultPoints = 450;
constexpr char kBatteryAnswer[] = "4151 mV\r\n";
constexpr char kHelpAnswer[] = "commands: version sweep scanraw mode zero rbw vbat help\r\n";
constexpr char kSweepUsage[] =
    "usage: sweep {start(Hz)} [stop(Hz)] [points]\r\n\tsweep {start|stop|center|span|cw} {freq(Hz)}\r\n";
// main.c VNAShell_parceLine: VNA_SHELL_MAX_ARGUMENTS 4 besides the command.
constexpr int kMaxWords = 5;
constexpr char kTooManyArguments[] = "too many arguments, max 4\r\n";
constexpr char kBackspaceEcho[] = "\b \b";
constexpr char kFrameEndByte = '}';

}  // namespace

SimShell::SimShell(const DeviceConfig &config) : m_config(config) {
  m_runFaults = runFaults(config.faults);
  for (const FaultPlan &plan : config.faults) {
    if (plan.fault == Fault::Unplug && (m_unplugAfterSweeps == 0 || quint64(plan.every) < m_unplugAfterSweeps))
      m_unplugAfterSweeps = quint64(plan.every);
  }
  m_stopHz = config.model == Model::Ultra ? kUltraDefaultStopHz : kBasicDefaultStopHz;
  m_points = config.model == Model::Ultra ? kUltraDefaultPoints : kBasicDefaultPoints;
  // The raw values carry the zero level (the model's unless one was set); a
  // tinySA starts on its low input, an Ultra in the mode it was left in.
  m_config.scene.zeroLevelDbm = config.zeroLevelDbm != 0 ? config.zeroLevelDbm
                                : config.model == Model::Ultra ? kUltraZeroLevelDbm
                                                               : kBasicZeroLevelDbm;
  m_config.scene.lowInput = config.model == Model::Basic;
  m_config.scene.generatorMode = config.model == Model::Ultra && config.bootsAsGenerator;
  m_rbwX10 = config.rbwX10;
}

void SimShell::clientOpened(qint64 nowMs) {
  clientClosed();
  if (hasFault(m_runFaults, Fault::Mute)) return;
  enqueue(nowMs, QByteArray(kShellBanner) + kPrompt);
}

void SimShell::clientClosed() {
  m_input.clear();
  m_line.clear();
  m_output.clear();
  m_busyUntilMs = 0;
  m_scanning = false;
  m_repeating = false;
  m_frame = Frame();
}

int SimShell::firmwareBuild() const {
  if (m_config.firmwareBuild > 0) return m_config.firmwareBuild;
  return m_config.model == Model::Ultra ? kUltraDefaultBuild : kBasicDefaultBuild;
}

bool SimShell::readsDuringScan(qint64 nowMs) const {
  return m_scanning && nowMs < m_busyUntilMs && firmwareBuild() >= kReadsInputDuringScanFromBuild &&
         nowMs >= m_scanStartedMs + kInputDuringScanAfterMs;
}

void SimShell::endScanForCommand(qint64 nowMs) {
  // The sweep thread sees the request after the point it is measuring, drops
  // that point and writes what its buffer holds and "}" (cmd_scanraw); what
  // the scan would have written later never comes, nor a repeat's next frame.
  int sent = m_frame.bytes.size();
  while (!m_output.isEmpty() && m_output.last().atMs > nowMs) {
    if (m_output.last().sweep == m_frame.sweep) sent -= m_output.last().frameBytes;
    m_output.removeLast();
  }
  if (!m_records.isEmpty()) m_records.last().faults |= faultBit(Fault::ShortScan);
  const int bodyBytes = m_frame.bytes.size() - (m_frame.closed ? 1 : 0);
  if (m_frame.sweep >= 0 && bodyBytes > 0 && sent <= bodyBytes) {
    const qint64 elapsedMs = nowMs - m_frame.startMs;
    const int measured = m_frame.durationMs > 0
                             ? int(std::min<qint64>(m_frame.points, m_frame.points * elapsedMs / m_frame.durationMs))
                             : m_frame.points;
    // Whole records: those measured, at least the one a random chunk began.
    int end = 1 + 3 * std::min(measured, (bodyBytes - 1) / 3);
    if (sent > 1) end = std::max(end, 1 + (sent - 1 + 2) / 3 * 3);
    QByteArray tail = m_frame.bytes.mid(sent, std::max(0, std::min(end, bodyBytes) - sent));
    tail += kFrameEndByte;
    if (firmwareBuild() < kNoPromptAfterAbortFromBuild) tail += kPrompt;
    enqueue(nowMs, tail, true);
  }
  m_busyUntilMs = nowMs;
  m_scanning = false;
  m_repeating = false;
  m_insertNow = false;
  m_frame = Frame();
}

void SimShell::receive(const QByteArray &bytes, qint64 nowMs) {
  if (hasFault(m_runFaults, Fault::Mute)) return;
  m_input += bytes;
  process(nowMs);
}

QList<QByteArray> SimShell::takeDue(qint64 nowMs) {
  process(nowMs);
  QList<QByteArray> due;
  while (!m_output.isEmpty() && m_output.first().atMs <= nowMs) {
    const Pending pending = m_output.takeFirst();
    if (pending.frameEndOfSweep >= 0) m_frameEnds.append(quint64(pending.frameEndOfSweep));
    due.append(pending.bytes);
  }
  return due;
}

qint64 SimShell::nextEventMs(qint64 nowMs) const {
  qint64 next = -1;
  if (!m_output.isEmpty()) next = m_output.first().atMs;
  // The end of a running command matters when input waits for it or an unplug follows it.
  if (m_busyUntilMs > nowMs && (next < 0 || m_busyUntilMs < next)) next = m_busyUntilMs;
  // So does the moment newer firmware starts reading input during a scan.
  const qint64 readsAtMs = m_scanStartedMs + kInputDuringScanAfterMs;
  if (!m_input.isEmpty() && readsAtMs > nowMs && readsDuringScan(readsAtMs) && (next < 0 || readsAtMs < next))
    next = readsAtMs;
  return next;
}

QVector<FrameRecord> SimShell::takeFrameRecords() {
  QVector<FrameRecord> records;
  records.swap(m_records);
  return records;
}

QVector<QByteArray> SimShell::takeModeCommands() {
  QVector<QByteArray> commands;
  commands.swap(m_modeCommands);
  return commands;
}

QVector<quint64> SimShell::takeFrameEnds() {
  QVector<quint64> ends;
  ends.swap(m_frameEnds);
  return ends;
}

bool SimShell::unplugDue(qint64 nowMs) const {
  return m_unplugAfterSweeps > 0 && m_sweepIndex >= m_unplugAfterSweeps && m_output.isEmpty() && nowMs >= m_busyUntilMs;
}

bool SimShell::inputBlocked(qint64 nowMs) const {
  return nowMs < m_busyUntilMs || (m_unplugAfterSweeps > 0 && m_sweepIndex >= m_unplugAfterSweeps);
}

void SimShell::enqueue(qint64 atMs, const QByteArray &bytes, bool sealed, qint64 frameEndOfSweep, qint64 sweep,
                       int frameBytes) {
  if (bytes.isEmpty()) return;
  if (m_insertNow) {
    // Read during a scan: into the stream now, between the scan's packets still to come.
    int at = m_output.size();
    while (at > 0 && m_output.at(at - 1).atMs > atMs) --at;
    m_output.insert(at, Pending{atMs, bytes, true, -1, -1, 0});
    return;
  }
  if (!m_output.isEmpty()) {
    Pending &last = m_output.last();
    atMs = std::max(atMs, last.atMs);
    if (!sealed && !last.sealed && last.atMs == atMs && last.bytes.size() + bytes.size() <= kUsbPacketBytes) {
      last.bytes += bytes;
      return;
    }
  }
  m_output.append(Pending{atMs, bytes, sealed, frameEndOfSweep, sweep, frameBytes});
}

void SimShell::process(qint64 nowMs) {
  continueRepeat(nowMs);
  if (m_scanning && nowMs >= m_busyUntilMs) m_scanning = false;
  while (!m_input.isEmpty()) {
    // Newer firmware reads (and echoes) input once a scan has run 5 s.
    const bool duringScan = readsDuringScan(nowMs);
    if (!duringScan && inputBlocked(nowMs)) break;
    const char byte = m_input.at(0);
    m_input.remove(0, 1);
    m_insertNow = duringScan;
    handleByte(byte, nowMs);
    m_insertNow = false;
  }
}

void SimShell::handleByte(char byte, qint64 nowMs) {
  const quint8 code = quint8(byte);
  if (byte == '\r') {
    enqueue(nowMs, "\r\n");
    const QByteArray line = m_line;
    m_line.clear();
    execute(line, nowMs);
  } else if (code == 0x08 || code == 0x7F) {
    if (!m_line.isEmpty()) {
      m_line.chop(1);
      enqueue(nowMs, kBackspaceEcho);
    }
  } else if (code < 0x20) {
    // Line feeds and other control characters are ignored, as the firmware's line reader does.
  } else if (m_line.size() < kMaxLineBytes) {
    m_line.append(byte);
    enqueue(nowMs, QByteArray(1, byte));
  }
}

void SimShell::execute(const QByteArray &line, qint64 nowMs) {
  QList<QByteArray> words = line.split(' ');
  words.removeAll(QByteArray());
  if (words.isEmpty()) {
    // VNAShell_executeLine finds no command and prints "%s?" of an empty word.
    enqueue(nowMs, QByteArray("?\r\n") + kPrompt);
    return;
  }
  const QByteArray &name = words.first();
  if (words.size() > kMaxWords) {
    // The parser gives up; no command runs, so none ends a scan either.
    enqueue(nowMs, kTooManyArguments + name + "?\r\n" + kPrompt);
    return;
  }
  // A command the firmware runs in the sweep thread (CMD_WAIT_MUTEX: scanraw,
  // sweep, mode, zero, rbw, vbat) ends a scan it was read during; version,
  // help and unknown words are answered inside the stream and the scan goes on.
  static const QByteArrayList kWaitsForSweep = {"scanraw", "sweep", "mode", "zero", "rbw", "vbat"};
  if (m_insertNow && kWaitsForSweep.contains(name)) endScanForCommand(nowMs);
  if (name == "version") {
    version(nowMs);
    return;
  }
  if (name == "scanraw") {
    scanraw(words, nowMs);
    return;
  }
  if (name == "sweep")
    sweep(words, nowMs);
  else if (name == "mode")
    mode(words, nowMs);
  else if (name == "zero")
    zero(words, nowMs);
  else if (name == "rbw")
    enqueue(nowMs, rbwCommand(words, m_config.model == Model::Ultra,
                              m_points > 1 ? (m_stopHz - m_startHz) / (m_points - 1) : 0, &m_rbwX10));
  else if (name == "vbat")
    enqueue(nowMs, kBatteryAnswer);
  else if (name == "help")
    enqueue(nowMs, kHelpAnswer);
  else
    enqueue(nowMs, name + "?\r\n");
  enqueue(nowMs, kPrompt);
}

void SimShell::version(qint64 nowMs) {
  m_versionAnswered = true;
  QByteArray text;
  if (hasFault(m_runFaults, Fault::NoBanner))
    text.clear();
  else if (hasFault(m_runFaults, Fault::WrongBanner))
    text = kWrongVersion;
  else
    text = m_config.model == Model::Ultra ? kUltraVersion : kBasicVersion;
  if (m_config.firmwareBuild > 0 && text.startsWith("tinySA")) {
    // The build number in the banner: "tinySA4_v1.4-143-g864bb27" becomes "…v1.4-<N>-g…".
    const int dash = text.indexOf("v1.4-") + 5;
    text = text.left(dash) + QByteArray::number(m_config.firmwareBuild) + text.mid(text.indexOf("-g", dash));
  }
  text += kPrompt;
  qint64 atMs = nowMs;
  if (hasFault(m_runFaults, Fault::LateBanner)) {
    atMs = nowMs + m_config.bannerDelayMs;
    m_busyUntilMs = atMs;
  }
  enqueue(atMs, text);
}

void SimShell::sweep(const QList<QByteArray> &words, qint64 nowMs) {
  if (words.size() == 1) {
    enqueue(nowMs, QByteArray::number(m_startHz) + ' ' + QByteArray::number(m_stopHz) + ' ' +
                       QByteArray::number(m_points) + "\r\n");
    return;
  }
  const QByteArray &what = words.at(1);
  qint64 hz = 0;
  if (words.size() == 3 && parseFrequencyHz(words.at(2), &hz)) {
    const qint64 centerHz = (m_startHz + m_stopHz) / 2;
    const qint64 spanHz = m_stopHz - m_startHz;
    if (what == "start") {
      m_startHz = hz;
      return;
    }
    if (what == "stop") {
      m_stopHz = hz;
      return;
    }
    if (what == "center") {
      m_startHz = std::max<qint64>(0, hz - spanHz / 2);
      m_stopHz = hz + spanHz / 2;
      return;
    }
    if (what == "span") {
      m_startHz = std::max<qint64>(0, centerHz - hz / 2);
      m_stopHz = centerHz + hz / 2;
      return;
    }
    if (what == "cw") {
      m_startHz = hz;
      m_stopHz = hz;
      return;
    }
  }
  // The numeric form: sweep <start> [stop] [points].
  qint64 startHz = 0;
  qint64 stopHz = m_stopHz;
  int points = m_points;
  if (words.size() <= 4 && parseFrequencyHz(words.at(1), &startHz) &&
      (words.size() < 3 || parseFrequencyHz(words.at(2), &stopHz)) &&
      (words.size() < 4 || parsePoints(words.at(3), &points))) {
    m_startHz = startHz;
    m_stopHz = stopHz;
    m_points = points;
    return;
  }
  enqueue(nowMs, kSweepUsage);
}

void SimShell::mode(const QList<QByteArray> &words, qint64 nowMs) {
  // The firmware's cmd_mode: a tinySA takes "mode low|high input|output"; an
  // Ultra has one input and takes "mode [low] input|output", so it answers
  // "mode high input" with its usage. Only the inputs change what is measured.
  const bool ultra = m_config.model == Model::Ultra;
  const QByteArray first = words.value(1);
  const QByteArray second = words.value(2);
  bool valid = false;
  if (ultra) {
    valid = (words.size() == 2 && (first == "input" || first == "output")) ||
            (words.size() == 3 && first == "low" && (second == "input" || second == "output"));
    if (valid) m_config.scene.generatorMode = (words.size() == 2 ? first : second) == "output";
  } else {
    valid = words.size() == 3 && (first == "low" || first == "high") && (second == "input" || second == "output");
    if (valid && second == "input")
      m_config.scene.lowInput = first == "low";
  }
  if (!valid) {
    enqueue(nowMs, ultra ? kUltraModeUsage : kBasicModeUsage);
    return;
  }
  QByteArray command = "mode";
  for (int i = 1; i < words.size(); ++i) command += ' ' + words.at(i);
  m_modeCommands.append(command);
}

void SimShell::zero(const QList<QByteArray> &words, qint64 nowMs) {
  // cmd_zero: with anything but one argument, or "?", its usage and the level
  // in use; otherwise the level is my_atoi of the argument (no range check, a
  // word that is no number reads as 0), answered with the prompt only.
  if (words.size() != 2 || words.at(1).startsWith('?')) {
    enqueue(nowMs, QByteArray(kZeroUsage) + QByteArray::number(m_config.scene.zeroLevelDbm) + "dBm\r\n");
    return;
  }
  m_config.scene.zeroLevelDbm = firmwareAtoi(words.at(1));
}
void SimShell::scanraw(const QList<QByteArray> &words, qint64 nowMs) {
  ScanrawArguments scan;
  switch (parseScanraw(words, firmwareBuild(), m_points, &scan)) {
    case ScanrawParse::Usage:
      enqueue(nowMs, scanrawUsage(firmwareBuild()) + kPrompt);
      return;
    case ScanrawParse::InvalidRange:
      enqueue(nowMs, QByteArray(kInvalidRange) + kPrompt);
      return;
    case ScanrawParse::Scan:
      break;
  }
  m_scanning = true;
  m_scanStartedMs = nowMs;
  m_repeating = scan.repeat;
  m_repeatScan = scan;
  startFrame(scan, nowMs);
}

void SimShell::continueRepeat(qint64 nowMs) {
  // "if ((unbuffered & 2) && !operation_requested) goto again": the next frame
  // starts as soon as the last one is measured. Only a touch (the short-scan
  // fault) or a command read during the scan ends it; the unplug point too.
  while (m_repeating && nowMs >= m_busyUntilMs) {
    if (m_unplugAfterSweeps > 0 && m_sweepIndex >= m_unplugAfterSweeps) {
      m_repeating = false;
      break;
    }
    startFrame(m_repeatScan, m_busyUntilMs);
  }
}

void SimShell::startFrame(const ScanrawArguments &scan, qint64 atMs) {
  const bool ultra = m_config.model == Model::Ultra;
  ScanRequest request;
  request.sweepIndex = m_sweepIndex++;
  request.startHz = scan.startHz;
  request.stopHz = scan.stopHz;
  request.points = scan.points;
  request.unbuffered = scan.unbuffered;
  request.repeat = scan.repeat;
  request.promptAfterAbort = firmwareBuild() < kNoPromptAfterAbortFromBuild;
  if (m_config.sweepMs == kSweepMsFromModel)
    request.durationMs = scanDurationMs(ultra, m_rbwX10, scan.startHz, scan.stopHz, scan.points);
  const ScanAnswer answer = buildScanAnswer(m_config.scene, m_config.faults, m_config.sweepMs, request);
  // A frame is complete unless it broke off or never came; its "}" precedes the prompt, if any.
  const bool complete = !hasFault(answer.faults, Fault::DropFrameEnd) && !hasFault(answer.faults, Fault::LostAnswer);
  const int frameBytes = answer.bytes.size() - (answer.prompt ? int(sizeof(kPrompt)) - 1 : 0);
  const qint64 sweep = qint64(request.sweepIndex);
  int chunkEnd = 0;
  for (const TimedChunk &chunk : answer.chunks) {
    const int chunkStart = chunkEnd;
    chunkEnd += chunk.bytes.size();
    const bool carriesEnd = complete && frameBytes - 1 >= chunkStart && frameBytes - 1 < chunkEnd;
    enqueue(atMs + chunk.atMs, chunk.bytes, true, carriesEnd ? sweep : -1, sweep,
            std::max(0, std::min(chunkEnd, frameBytes) - chunkStart));
  }
  // Frames of a repeat follow each other; even an instant one takes a millisecond here.
  m_busyUntilMs = atMs + std::max(answer.durationMs, scan.repeat ? 1 : 0);
  const bool interrupted = hasFault(answer.faults, Fault::ShortScan);
  if (interrupted) m_repeating = false;
  m_frame.sweep = sweep;
  m_frame.startMs = atMs;
  m_frame.durationMs = answer.durationMs;
  m_frame.points = scan.points;
  m_frame.bytes = answer.bytes.left(frameBytes);
  m_frame.closed = complete;

  FrameRecord record;
  record.sweepIndex = request.sweepIndex;
  record.startHz = request.startHz;
  record.stopHz = request.stopHz;
  record.points = request.points;
  record.faults = answer.faults;
  record.bytes = answer.bytes.size();
  record.lowInput = m_config.model == Model::Basic && m_config.scene.lowInput;
  record.atMs = atMs;
  record.durationMs = answer.durationMs;
  m_records.append(record);
}

}  // namespace tinysasim
