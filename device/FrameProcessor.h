#pragma once

#include "common/DropSummary.h"
#include "device/FrameCodec.h"
#include "device/PartialSweep.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <condition_variable>
#include <mutex>
#include <thread>

class SerialPortModel;

// The scan protocol engine: turns scan requests into command groups for the
// analyser, paces sweeps with timers and the busy flag, cuts result frames
// out of the byte stream on a reader thread and decodes them on a decoder
// thread, and announces each decoded sweep.
class FrameProcessor : public QObject {
  Q_OBJECT
public:
  enum Command : int { VBAT = 0, SWEEP = 1, VERSION = 2 };

  static constexpr int kScanTickMs = 200;
  static constexpr int kContinuousTickMs = 500;
  static constexpr int kBusyTimeoutMs = 5000;
  static constexpr int kSingleScanTimeoutMs = 10000;
  static constexpr int kThreadStartDelayMs = 100;
  // The points of a sweep unless the setting asks for more (fine sweeps).
  static constexpr int kScanPoints = 1000;
  // The backlog between the port and the decoder is bounded, whatever the
  // device sends: bytes the reader has not cut yet (a full sweep is 3 KB), and
  // cut frames the decoder has not decoded yet. The oldest go first.
  static constexpr int kMaxRawQueueBytes = 1 << 20;
  static constexpr int kMaxQueuedFrames = 8;
  // A sweep cut short is asked for again at once, but not more often than this.
  static constexpr int kReaskIntervalMs = 1000;

  static FrameProcessor *instance();
  ~FrameProcessor() override;

  void initialize();
  void shutdown();
  void appendScanCommands();
  QByteArray getCommandBytes(Command command) const;
  bool isRunning() const;
  // Forgets every byte and frame still on its way to the decoder (the port was closed).
  void dropBacklog();
  // Bytes received and not yet cut into frames.
  int backlogBytes() const;
  // The newest state of a sweep in progress, once per sweepProgressReady
  // (main thread); false when it was taken already.
  bool takeSweepProgress(PartialSweep *sweep);

  // The command group of one sweep, or empty when the range is not valid.
  static QStringList buildScanCommands(const QString &startMhz, const QString &stopMhz, int points = kScanPoints);

  // Timer access for tests that drive the pacing by hand.
  QTimer *continuousTimer() { return &m_continuousTimer; }
  QTimer *scanTimer() { return &m_scanTimer; }
  QTimer *busyWatchdog() { return &m_busyWatchdog; }
  // The silences after which a scan is given up (busy) and a single sweep asked
  // again, shorter in tests than kBusyTimeoutMs and kSingleScanTimeoutMs.
  void setSilenceLimitsMs(int busyMs, int singleMs) {
    m_busyTimeoutMs = busyMs;
    m_singleScanTimeoutMs = singleMs;
  }
  QTimer *singleScanTimer() { return &m_singleScanTimer; }
  int pendingGroups() const { return m_commandQueue.size(); }
  QStringList pendingGroup() const { return m_commandQueue.isEmpty() ? QStringList() : m_commandQueue.last(); }
  // How often a sweep cut short was asked for again.
  int reasks() const { return m_reasks; }

public slots:
  void handleSerialData(const QByteArray &data);
  void onScanTimeout();

signals:
  void scanSuccessed(QVariantList pointList);
  // A frame held fewer or more points than were asked for (the analyser ended
  // the scan early when it was touched); it was dropped and not published.
  void scanInterrupted(int points);
  // A sweep that takes seconds has come further (from the reader thread, a
  // few times a second): takeSweepProgress() hands it over. Then its whole
  // sweep follows, or sweepAbandoned when the frame shown so far was given up
  // before it ended.
  void sweepProgressReady();
  void sweepAbandoned();

private:
  FrameProcessor();

  void onSingleScan();
  void onContinuousScan();
  void onStopScan();
  void onContinuousTick();
  void onSingleScanDeadline();
  void onScanCompleted();
  void onScanInterrupted(int points);
  // The busy watchdog: gives up a scan that has been silent too long, else waits on.
  void onBusyWatchdog();
  // The longest silence of a living scan, at the pace of the last whole sweep.
  qint64 silenceLimitMs() const;
  void askAgain();
  void onRangeChanged();
  void startThreads();
  void readerLoop();
  void decoderLoop();

  SerialPortModel *m_serialModel = nullptr;
  QTimer m_scanTimer;
  QTimer m_continuousTimer;
  QTimer m_busyWatchdog;
  QTimer m_singleScanTimer;
  QTimer m_reaskTimer;
  qint64 m_lastReaskMs = -kReaskIntervalMs;
  // The scan in flight: when its command went out and its last byte came in;
  // the duration of the last whole sweep, for the silence it may keep.
  int m_queuedPoints = kScanPoints;  // the points of the group waiting to be sent (main thread)
  qint64 m_queuedStartHz = 0;        // and its range
  qint64 m_queuedStopHz = 0;
  qint64 m_scanSentMs = 0;
  qint64 m_lastByteMs = 0;
  qint64 m_lastSweepMs = 0;
  int m_lastSweepPoints = kScanPoints;
  int m_busyTimeoutMs = kBusyTimeoutMs;
  int m_singleScanTimeoutMs = kSingleScanTimeoutMs;
  int m_reasks = 0;
  QMap<int, QByteArray> m_commandTable;
  QList<QStringList> m_commandQueue;  // a stack: only the top group is sent
  bool m_initialized = false;

  // Shared with the reader and decoder threads, under m_lock.
  mutable std::mutex m_lock;
  std::condition_variable m_dataAvailable;
  std::condition_variable m_frameAvailable;
  QList<QByteArray> m_rawQueue;
  int m_rawQueueBytes = 0;
  bool m_restartCutting = false;  // bytes were dropped: what was cut so far no longer continues
  QList<QByteArray> m_frameQueue;
  FrameCodec::CutState m_cutState;
  int m_zeroLevelDbm = FrameCodec::kBasicZeroLevelDbm;  // of the analyser that answers the scan
  int m_expectedPoints = kScanPoints;                   // the points the scan in flight asked for
  qint64 m_expectedStartHz = 0;                         // and its range
  qint64 m_expectedStopHz = 0;
  ProgressPacer m_pacer;  // when the frame being cut is shown
  PartialSweep m_progress;       // the sweep in progress waiting for the main thread
  bool m_progressWaiting = false;
  // Drop counts, each touched by one thread only: main, reader, reader.
  DropSummary m_droppedRawBytes;
  DropSummary m_brokenFrames;
  DropSummary m_droppedFrames;
  DropSummary m_shortFrames;        // reader
  DropSummary m_interruptedFrames;  // decoder
  bool m_running = false;
  std::thread m_readerThread;
  std::thread m_decoderThread;
};
