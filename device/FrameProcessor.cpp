#include "device/FrameProcessor.h"

#include "common/LoggerService.h"
#include "common/ThreadHandoff.h"
#include "device/ScanWatch.h"
#include "device/SerialPortModel.h"
#include "scan/FreqScanSetModel.h"
#include "scan/SweepAxis.h"

#include <cmath>
#include <limits>

namespace {

// MHz text to hertz, rounded to the nearest hertz; a value that does not fit
// in 32 bits counts as not positive.
qint32 mhzTextToHz(const QString &text) {
  const double mhz = text.toDouble();
  if (!std::isfinite(mhz) || !(mhz * 1e6 < double(std::numeric_limits<qint32>::max())) || mhz <= 0)
    return 0;
  return qint32(SweepAxis::mhzToHz(mhz));
}


}  // namespace

FrameProcessor *FrameProcessor::instance() {
  static FrameProcessor s_instance;
  return &s_instance;
}

FrameProcessor::FrameProcessor() : QObject(nullptr) {
  m_commandTable.insert(VBAT, QByteArrayLiteral("vbat\r\n"));
  m_commandTable.insert(SWEEP, QByteArrayLiteral("sweep\r\n"));
  m_commandTable.insert(VERSION, QByteArrayLiteral("version\r\n"));
  m_busyWatchdog.setSingleShot(true);
  m_singleScanTimer.setSingleShot(true);
  m_singleScanTimer.setInterval(kSingleScanTimeoutMs);
  m_continuousTimer.setInterval(kContinuousTickMs);
  m_reaskTimer.setSingleShot(true);
  qRegisterMetaType<PartialSweep>();
}

FrameProcessor::~FrameProcessor() { shutdown(); }

QByteArray FrameProcessor::getCommandBytes(Command command) const { return m_commandTable.value(command); }

bool FrameProcessor::isRunning() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_running;
}

void FrameProcessor::initialize() {
  if (m_initialized)
    return;
  m_initialized = true;
  m_serialModel = SerialPortModel::instance();
  connect(m_serialModel, &SerialPortModel::rawDataReady, this, &FrameProcessor::handleSerialData);

  FreqScanSetModel *settings = FreqScanSetModel::instance();
  connect(settings, &FreqScanSetModel::stopScan, this, &FrameProcessor::onStopScan);
  connect(settings, &FreqScanSetModel::singleScan, this, &FrameProcessor::onSingleScan);
  connect(settings, &FreqScanSetModel::continuousScan, this, &FrameProcessor::onContinuousScan);
  connect(settings, &FreqScanSetModel::startFreqStrChanged, this, &FrameProcessor::onRangeChanged);
  connect(settings, &FreqScanSetModel::stopFreqStrChanged, this, &FrameProcessor::onRangeChanged);

  connect(&m_busyWatchdog, &QTimer::timeout, this, &FrameProcessor::onBusyWatchdog);
  connect(&m_continuousTimer, &QTimer::timeout, this, &FrameProcessor::onContinuousTick);

  connect(this, &FrameProcessor::scanSuccessed, this, &FrameProcessor::onScanCompleted, Qt::QueuedConnection);
  connect(this, &FrameProcessor::scanInterrupted, this, &FrameProcessor::onScanInterrupted, Qt::QueuedConnection);
  connect(&m_reaskTimer, &QTimer::timeout, this, &FrameProcessor::askAgain);
  connect(m_serialModel, &SerialPortModel::closeConnect, this, [this] {
    dropBacklog();
    emit FreqScanSetModel::instance()->stopScan();
  });

  m_scanTimer.setInterval(kScanTickMs);
  connect(&m_scanTimer, &QTimer::timeout, this, &FrameProcessor::onScanTimeout);
  connect(&m_singleScanTimer, &QTimer::timeout, this, &FrameProcessor::onSingleScanDeadline);

  QTimer::singleShot(kThreadStartDelayMs, this, &FrameProcessor::startThreads);
  m_scanTimer.start();
}

void FrameProcessor::startThreads() {
  {
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_running || m_readerThread.joinable())
      return;
    m_running = true;
  }
  m_readerThread = std::thread(&FrameProcessor::readerLoop, this);
  m_decoderThread = std::thread(&FrameProcessor::decoderLoop, this);
}

void FrameProcessor::shutdown() {
  // Cooperative: the workers see running = false after their wake-up and end;
  // neither can be holding the lock when it is joined.
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_running = false;
  }
  m_dataAvailable.notify_all();
  m_frameAvailable.notify_all();
  if (m_readerThread.joinable())
    m_readerThread.join();
  if (m_decoderThread.joinable())
    m_decoderThread.join();
  m_scanTimer.stop();
  m_continuousTimer.stop();
  m_busyWatchdog.stop();
  m_singleScanTimer.stop();
}

QStringList FrameProcessor::buildScanCommands(const QString &startMhz, const QString &stopMhz, int points) {
  const qint32 start = mhzTextToHz(startMhz);
  const qint32 stop = mhzTextToHz(stopMhz);
  if (start > 0 && stop > 0 && start < stop) {
    return {QStringLiteral("sweep start %1\r\n").arg(start), QStringLiteral("sweep stop %1\r\n").arg(stop),
            QStringLiteral("scanraw %1 %2 %3\r\n").arg(start).arg(stop).arg(points)};
  }
  return {};
}

void FrameProcessor::appendScanCommands() {
  if (m_serialModel && m_serialModel->busy())
    return;
  FreqScanSetModel *settings = FreqScanSetModel::instance();
  const int points = settings->pointsForCurrentRange();
  const QStringList group = buildScanCommands(settings->startFreqStr(), settings->stopFreqStr(), points);
  if (group.isEmpty()) {
    LOG_INFO(QStringLiteral("Invalid frequency range for scan commands."));
    return;
  }
  m_commandQueue.append(group);
  m_queuedPoints = points;
  m_queuedStartHz = mhzTextToHz(settings->startFreqStr());
  m_queuedStopHz = mhzTextToHz(settings->stopFreqStr());
  LOG_INFO(QStringLiteral("Scan commands added: %1").arg(group.last()));
}

void FrameProcessor::onRangeChanged() {
  // A group that is still waiting must sweep the range as it is now: the
  // one-click scan asks for sweeps first and sets its range right after, and
  // the sweep is drawn over the current range.
  if (m_commandQueue.isEmpty())
    return;
  m_commandQueue.clear();
  appendScanCommands();
}

void FrameProcessor::onScanTimeout() {
  if (!m_serialModel || m_serialModel->busy() || m_commandQueue.isEmpty())
    return;
  {
    // The answer is decoded with the zero level of the analyser that sends it
    // and checked against the points this scan asks for.
    std::lock_guard<std::mutex> guard(m_lock);
    m_zeroLevelDbm = m_serialModel->zeroLevelDbm();
    m_expectedPoints = m_queuedPoints;
    m_expectedStartHz = m_queuedStartHz;
    m_expectedStopHz = m_queuedStopHz;
  }
  const QStringList group = m_commandQueue.last();
  for (const QString &command : group) {
    m_serialModel->send(command.toUtf8());
    LOG_INFO(QStringLiteral("Send command: %1").arg(command));
  }
  m_serialModel->setBusy(true);
  m_commandQueue.clear();
  m_scanSentMs = DropSummary::nowMs();
  m_lastByteMs = m_scanSentMs;
  m_busyWatchdog.start(int(silenceLimitMs()));
}

qint64 FrameProcessor::silenceLimitMs() const {
  return ScanWatch::silenceLimitMs(m_busyTimeoutMs, m_lastSweepMs, m_lastSweepPoints);
}

void FrameProcessor::onBusyWatchdog() {
  if (!m_serialModel || !m_serialModel->busy())
    return;
  // A scan that is still streaming is alive, however long it takes: nothing is
  // written to the analyser until it ends or falls silent.
  const qint64 limitMs = silenceLimitMs();
  const qint64 remaining = ScanWatch::remainingMs(DropSummary::nowMs(), m_scanSentMs, m_lastByteMs, limitMs);
  if (remaining > 0) {
    m_busyWatchdog.start(int(remaining));
    return;
  }
  LOG_INFO(QStringLiteral("No byte from the analyser for %1 ms during a scan: given up").arg(limitMs));
  m_serialModel->setBusy(false);
}

void FrameProcessor::onSingleScan() {
  FreqScanSetModel *settings = FreqScanSetModel::instance();
  settings->setScanStatus(QStringLiteral("single"));
  settings->setMarkPriorityFreq(false);
  m_commandQueue.clear();
  appendScanCommands();
  m_singleScanTimer.start(m_singleScanTimeoutMs);
  m_continuousTimer.stop();
}

void FrameProcessor::onContinuousScan() {
  FreqScanSetModel *settings = FreqScanSetModel::instance();
  settings->setScanStatus(QStringLiteral("continuous"));
  if (!settings->autoMonitor())
    settings->setMarkPriorityFreq(false);
  m_commandQueue.clear();
  appendScanCommands();
  m_continuousTimer.start(kContinuousTickMs);
}

void FrameProcessor::onStopScan() {
  FreqScanSetModel::instance()->setScanStatus(QStringLiteral("stop"));
  m_commandQueue.clear();
  // A scan still in flight keeps the analyser busy until it ends or falls
  // silent (the watchdog), so the next request is not written into it.
  if (m_serialModel && !m_busyWatchdog.isActive())
    m_serialModel->setBusy(false);
  m_continuousTimer.stop();
  m_singleScanTimer.stop();
  m_reaskTimer.stop();
}

void FrameProcessor::onContinuousTick() {
  // While a scan is in flight its watchdog decides; the next one waits.
  if (!m_serialModel->busy())
    appendScanCommands();
}

void FrameProcessor::onSingleScanDeadline() {
  if (FreqScanSetModel::instance()->scanStatus() != QLatin1String("single"))
    return;
  // Counted from the last byte: a single sweep that is still streaming is waited for.
  if (m_serialModel->busy()) {
    const qint64 remaining =
        ScanWatch::remainingMs(DropSummary::nowMs(), m_scanSentMs, m_lastByteMs, m_singleScanTimeoutMs);
    if (remaining > 0) {
      m_singleScanTimer.start(int(remaining));
      return;
    }
  }
  LOG_INFO(QStringLiteral("Single scan timeout after 10s, clearing queue and retrying"));
  m_commandQueue.clear();
  m_serialModel->setBusy(false);
  m_singleScanTimer.stop();
  appendScanCommands();
  m_singleScanTimer.start(m_singleScanTimeoutMs);
}

void FrameProcessor::onScanCompleted() {
  ThreadHandoff::acquire();
  FreqScanSetModel *settings = FreqScanSetModel::instance();
  if (settings->scanStatus() == QLatin1String("single"))
    settings->setScanStatus(QStringLiteral("stop"));
  const bool answered = m_serialModel->busy();
  if (answered) {
    m_lastSweepMs = DropSummary::nowMs() - m_scanSentMs;
    std::lock_guard<std::mutex> guard(m_lock);
    m_lastSweepPoints = m_expectedPoints;
  }
  m_serialModel->setBusy(false);
  m_busyWatchdog.stop();
  // Sweeps back to back: in continuous mode (and so during a one-click scan)
  // the next sweep is asked for as soon as this one has ended, not on the
  // next ticks, so the analyser measures nearly all the time.
  if (answered && settings->scanStatus() == QLatin1String("continuous")) {
    appendScanCommands();
    onScanTimeout();
  }
}

void FrameProcessor::onScanInterrupted(int points) {
  // The analyser is ready for the next command at once: ask again for the
  // sweep that was cut short, instead of waiting for the watchdog. A frame
  // while no scan is in flight answers nothing (a device sending garbage),
  // and a device that keeps cutting scans short is asked once a second.
  Q_UNUSED(points);
  if (!m_serialModel || !m_serialModel->busy() || m_reaskTimer.isActive())
    return;
  const qint64 sinceMs = DropSummary::nowMs() - m_lastReaskMs;
  if (sinceMs >= kReaskIntervalMs)
    askAgain();
  else
    m_reaskTimer.start(int(kReaskIntervalMs - sinceMs));
}

void FrameProcessor::askAgain() {
  m_lastReaskMs = DropSummary::nowMs();
  const QString status = FreqScanSetModel::instance()->scanStatus();
  if (status != QLatin1String("single") && status != QLatin1String("continuous"))
    return;
  m_serialModel->setBusy(false);
  m_commandQueue.clear();
  appendScanCommands();
  ++m_reasks;
}

bool FrameProcessor::takeSweepProgress(PartialSweep *sweep) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_progressWaiting)
    return false;
  *sweep = std::move(m_progress);
  m_progress = PartialSweep();
  m_progressWaiting = false;
  return true;
}

int FrameProcessor::backlogBytes() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_rawQueueBytes;
}

void FrameProcessor::dropBacklog() {
  int bytes = 0;
  int frames = 0;
  bool shown = false;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    bytes = m_rawQueueBytes + m_cutState.partialFrame.size();
    frames = m_frameQueue.size();
    m_rawQueue.clear();
    m_rawQueueBytes = 0;
    m_frameQueue.clear();
    m_cutState = FrameCodec::CutState();
    m_restartCutting = false;
    shown = m_pacer.frameEnded();
    m_progress = PartialSweep();
    m_progressWaiting = false;
  }
  if (shown)
    emit sweepAbandoned();
  const qint64 dropped = m_droppedRawBytes.flush();
  if (bytes > 0 || frames > 0 || dropped > 0)
    LOG_INFO(QStringLiteral("Port closed: %1 bytes and %2 frames not yet decoded were dropped, %3 bytes before them")
                 .arg(bytes)
                 .arg(frames)
                 .arg(dropped));
}

void FrameProcessor::handleSerialData(const QByteArray &data) {
  if (data.isEmpty())
    return;
  m_lastByteMs = DropSummary::nowMs();
  int droppedBytes = 0;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // The reader gets its own copy of the bytes, not a share of the main thread's buffer.
    m_rawQueue.append(QByteArray(data.constData(), data.size()));
    m_rawQueueBytes += data.size();
    while (m_rawQueueBytes > kMaxRawQueueBytes && m_rawQueue.size() > 1) {
      m_rawQueueBytes -= m_rawQueue.first().size();
      droppedBytes += m_rawQueue.first().size();
      m_rawQueue.removeFirst();
      m_restartCutting = true;
    }
  }
  m_dataAvailable.notify_one();
  if (droppedBytes > 0) {
    if (const qint64 count = m_droppedRawBytes.note(DropSummary::nowMs(), droppedBytes))
      LOG_INFO(QStringLiteral("Decoder behind the port: %1 oldest bytes dropped").arg(count));
  }
}

void FrameProcessor::readerLoop() {
  std::unique_lock<std::mutex> lock(m_lock);
  for (;;) {
    m_dataAvailable.wait(lock, [this] { return !m_running || !m_rawQueue.isEmpty(); });
    if (!m_running)
      return;
    const QByteArray chunk = m_rawQueue.takeFirst();
    m_rawQueueBytes -= chunk.size();
    const int expectedPoints = m_expectedPoints;
    const qint64 nowMs = DropSummary::nowMs();
    bool abandoned = false;
    if (m_restartCutting) {
      m_cutState = FrameCodec::CutState();
      m_restartCutting = false;
      abandoned = m_pacer.frameEnded();
    }
    const bool wasOpen = !m_cutState.partialFrame.isEmpty();
    const FrameCodec::CutResult result = FrameCodec::cutFrames(m_cutState, chunk);
    // The frame shown so far ended: a whole one goes on to the decoder (which
    // drops it if it is short), a broken one is given up here.
    const bool ended = !result.frames.isEmpty() || !result.dropped.isEmpty();
    if (ended && m_pacer.frameEnded() && !result.dropped.isEmpty())
      abandoned = true;
    const QByteArray &partial = m_cutState.partialFrame;
    if (!partial.isEmpty() && (ended || !wasOpen))
      m_pacer.frameStarted(nowMs);
    PartialSweep progress;
    QByteArray shownFrame;
    if (!partial.isEmpty() && m_pacer.due(nowMs, (partial.size() - 1) / FrameCodec::kRecordBytes)) {
      shownFrame = partial;
      progress.points = expectedPoints;
      progress.startHz = m_expectedStartHz;
      progress.stopHz = m_expectedStopHz;
    }
    const int progressZeroLevelDbm = m_zeroLevelDbm;
    int droppedFrames = 0;
    for (const QByteArray &frame : result.frames) {
      m_frameQueue.append(frame);
      if (m_frameQueue.size() > kMaxQueuedFrames) {
        m_frameQueue.removeFirst();
        ++droppedFrames;
      }
    }
    lock.unlock();
    if (abandoned)
      emit sweepAbandoned();
    if (!shownFrame.isEmpty()) {
      progress.levelsDbm = FrameCodec::partialLevels(shownFrame, progressZeroLevelDbm);
      shownFrame.clear();
      // Handed over under the lock; the main thread is told once until it takes it.
      lock.lock();
      m_progress = std::move(progress);
      const bool tell = !m_progressWaiting;
      m_progressWaiting = true;
      lock.unlock();
      if (tell)
        emit sweepProgressReady();
    }
    if (droppedFrames > 0) {
      if (const qint64 count = m_droppedFrames.note(nowMs, droppedFrames))
        LOG_INFO(QStringLiteral("Decoder behind the port: %1 oldest frames dropped").arg(count));
    }
    // A device that streams garbage breaks a frame at nearly every byte: the
    // first is described, the rest are counted and reported once a second.
    for (const FrameCodec::DroppedFrame &dropped : result.dropped) {
      const qint64 count = m_brokenFrames.note(nowMs);
      if (count == 0)
        continue;
      if (dropped.reason == FrameCodec::DropReason::TooLong) {
        LOG_INFO(QStringLiteral("Buffer too large without closing brace, clearing (%1 broken frames)").arg(count));
      } else {
        LOG_INFO(QStringLiteral("Broken frame dropped: byte 0x%1 after %2 points, %3 bytes (%4 broken frames)")
                     .arg(dropped.offendingByte, 2, 16, QLatin1Char('0'))
                     .arg(dropped.completeRecords)
                     .arg(dropped.bytes.size())
                     .arg(count));
      }
    }
    for (const QByteArray &frame : result.frames) {
      // A whole sweep is announced each time; frames of another size (cut-short
      // scans, or garbage that happens to look like a frame) once a second.
      if (frame.size() == FrameCodec::frameBytesForPoints(expectedPoints))
        LOG_INFO(QStringLiteral("Success to Get Points! Data length: %1").arg(frame.size()));
      else if (const qint64 count = m_shortFrames.note(nowMs))
        LOG_INFO(QStringLiteral("Success to Get Points! Data length: %1 (%2 frames of another length)")
                     .arg(frame.size())
                     .arg(count));
    }
    if (!result.frames.isEmpty())
      m_frameAvailable.notify_one();
    lock.lock();
  }
}

void FrameProcessor::decoderLoop() {
  std::unique_lock<std::mutex> lock(m_lock);
  for (;;) {
    m_frameAvailable.wait(lock, [this] { return !m_running || !m_frameQueue.isEmpty(); });
    if (!m_running)
      return;
    const QByteArray frame = m_frameQueue.takeFirst();
    const int zeroLevelDbm = m_zeroLevelDbm;
    const int expectedPoints = m_expectedPoints;
    lock.unlock();
    const FrameCodec::DecodedFrame decoded = FrameCodec::decodeFrame(frame, expectedPoints, zeroLevelDbm);
    if (decoded.status == FrameCodec::DecodeStatus::Malformed) {
      LOG_INFO(QStringLiteral("Malformed frame dropped (%1 bytes)").arg(frame.size()));
    } else if (decoded.status == FrameCodec::DecodeStatus::PointCountMismatch) {
      // Only a whole sweep has a place on the frequency axis: the analyser
      // measured the first k points of the requested grid, and spread over
      // the range they would show every level at a wrong frequency.
      if (const qint64 count = m_interruptedFrames.note(DropSummary::nowMs()))
        LOG_INFO(QStringLiteral("Interrupted scan dropped: %1 of %2 points, asking again (%3 frames)")
                     .arg(decoded.recordCount)
                     .arg(expectedPoints)
                     .arg(count));
      emit scanInterrupted(decoded.recordCount);
    } else {
      const QVariantList pointList = FrameCodec::toLevelList(decoded.levelsDbm);
      // Everything written for this sweep happens before the hand-over mark.
      ThreadHandoff::release();
      emit scanSuccessed(pointList);
    }
    lock.lock();
  }
}
