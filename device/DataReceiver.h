#pragma once

#include "common/DropSummary.h"

#include <QByteArray>
#include <QObject>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class QSerialPort;

// Hands every byte read from the analyser's port on twice: as the raw chunk
// (on the main thread, where the port lives) and cut into text lines (on a
// worker thread of its own, fed through a mutex and a condition variable).
// Whatever the device sends, the way to the lines is bounded: the bytes
// waiting for the worker, the unfinished line, and the lines handed to the
// main thread and not yet taken there. What does not fit is dropped, oldest
// first, and counted in one log line a second.
class DataReceiver : public QObject {
  Q_OBJECT
public:
  static constexpr int kMaxPendingBytes = 1 << 20;
  static constexpr int kMaxLinesInFlight = 256;

  DataReceiver(QSerialPort *port, QObject *parent);
  ~DataReceiver() override;

  void start();
  void stop();
  bool isRunning() const { return m_running; }
  // Forgets the bytes and the unfinished line of the last connection.
  void reset();
  // Lines emitted and not yet delivered on the receiver's thread.
  int linesInFlight() const { return m_linesInFlight.load(); }

public slots:
  void onReadyRead();

signals:
  void dataReceived(QByteArray data);
  void lineReceived(QByteArray line);

private:
  void workerLoop();

  QSerialPort *m_port = nullptr;
  std::thread m_worker;
  std::mutex m_lock;
  std::condition_variable m_dataAvailable;
  QByteArray m_pendingBytes;  // guarded by m_lock
  QByteArray m_lineBuffer;    // guarded by m_lock
  bool m_stopRequested = false;  // guarded by m_lock
  bool m_running = false;        // main thread only
  std::atomic<int> m_linesInFlight{0};
  DropSummary m_droppedPendingBytes;  // main thread only
  DropSummary m_droppedLineBytes;     // worker only
  DropSummary m_droppedLines;         // worker only
};
