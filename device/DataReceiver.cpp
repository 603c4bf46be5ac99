#include "device/DataReceiver.h"

#include "common/LoggerService.h"
#include "common/ThreadHandoff.h"
#include "device/LineSplitter.h"

#include <QSerialPort>

DataReceiver::DataReceiver(QSerialPort *port, QObject *parent) : QObject(parent), m_port(port) {
  // Delivered on this object's thread after every listener connected before it
  // had the line: from then on the line no longer counts as in flight.
  connect(this, &DataReceiver::lineReceived, this, [this] { --m_linesInFlight; }, Qt::QueuedConnection);
}

void DataReceiver::reset() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_pendingBytes.clear();
  m_lineBuffer.clear();
}

DataReceiver::~DataReceiver() { stop(); }

void DataReceiver::start() {
  if (m_running)
    return;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_stopRequested = false;
  }
  m_running = true;
  m_worker = std::thread(&DataReceiver::workerLoop, this);
  if (m_port)
    connect(m_port, &QSerialPort::readyRead, this, &DataReceiver::onReadyRead);
  LOG_INFO(QStringLiteral("Data receiver started"));
}

void DataReceiver::stop() {
  if (!m_running)
    return;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_stopRequested = true;
  }
  m_dataAvailable.notify_all();
  if (m_port)
    disconnect(m_port, &QSerialPort::readyRead, this, &DataReceiver::onReadyRead);
  // The worker only ever waits on the condition or splits one chunk: it ends promptly.
  if (m_worker.joinable())
    m_worker.join();
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_pendingBytes.clear();
    m_lineBuffer.clear();
  }
  m_running = false;
  qDebug("Data receiver stopped");
}

void DataReceiver::onReadyRead() {
  if (!m_port || !m_port->isOpen())
    return;
  const QByteArray data = m_port->readAll();
  if (data.isEmpty())
    return;
  emit dataReceived(data);
  int dropped = 0;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    // A copy of the bytes, not a share of the buffer the main thread goes on using.
    m_pendingBytes.append(data.constData(), data.size());
    if (m_pendingBytes.size() > kMaxPendingBytes) {
      dropped = m_pendingBytes.size() - kMaxPendingBytes;
      m_pendingBytes.remove(0, dropped);
    }
  }
  m_dataAvailable.notify_one();
  if (dropped > 0) {
    if (const qint64 count = m_droppedPendingBytes.note(DropSummary::nowMs(), dropped))
      LOG_INFO(QStringLiteral("Line reader behind the port: %1 oldest bytes dropped").arg(count));
  }
}

void DataReceiver::workerLoop() {
  std::unique_lock<std::mutex> lock(m_lock);
  for (;;) {
    m_dataAvailable.wait(lock, [this] { return m_stopRequested || !m_pendingBytes.isEmpty(); });
    if (m_stopRequested)
      return;
    QByteArray chunk;
    chunk.swap(m_pendingBytes);
    int dropped = 0;
    const QList<QByteArray> lines = LineSplitter::splitLines(m_lineBuffer, chunk, &dropped);
    lock.unlock();
    const qint64 nowMs = DropSummary::nowMs();
    if (dropped > 0) {
      if (const qint64 count = m_droppedLineBytes.note(nowMs, dropped))
        LOG_INFO(QStringLiteral("Line buffer too long without line feed, dropped %1 bytes").arg(count));
    }
    int droppedLines = 0;
    for (const QByteArray &line : lines) {
      // Lines matter for the handshake; a device that floods them must not
      // fill the main thread's event queue.
      if (m_linesInFlight.load() >= kMaxLinesInFlight) {
        ++droppedLines;
        continue;
      }
      ++m_linesInFlight;
      ThreadHandoff::release();
      emit lineReceived(line);
    }
    if (droppedLines > 0) {
      if (const qint64 count = m_droppedLines.note(nowMs, droppedLines))
        LOG_INFO(QStringLiteral("Line reader ahead of the main thread: %1 lines dropped").arg(count));
    }
    lock.lock();
  }
}
