/*
 * Measures start-up and sweep latency on the main thread by appending lines stamped with
 * CLOCK_MONOTONIC nanoseconds to the file named by ORVIK_PERF_LOG. install() creates one Probe,
 * owned by the application object, and the PerfProbe functions forward to it only while it holds
 * an open file. Three counters track sweeps by stage: taken, then painted, then presented, each
 * trailing the one before, so each sweep number is written once per stage. A paint of the
 * QQuickWidget sets a flag that the next idle moment of the event loop consumes to write "shown"
 * and "presented" lines. A 10 ms precise timer measures how late the main thread serves it.
 */
#include "common/PerfProbe.h"

#include "common/LoggerService.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <time.h>

namespace {

constexpr int kHeartbeatMs = 10;
// Only longer gaps get a line; the largest gap is tracked whatever its size.
constexpr qint64 kReportedGapMs = 25;

qint64 monotonicNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  // Example: 2 s and 5 ns gives 2000000005.
  return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

class Probe : public QObject {
public:
  // If the file cannot be opened, the constructor returns before hooking anything up, so install()
  // can delete the probe without disconnecting anything.
  explicit Probe(const QString &path) : QObject(QCoreApplication::instance()), m_file(path) {
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
      LOG_WARNING(QStringLiteral("Performance probe: cannot write %1: %2").arg(path, m_file.errorString()));
      return;
    }
    QCoreApplication::instance()->installEventFilter(this);
    // aboutToBlock fires when the event loop has nothing left to do in this pass, which is the
    // moment a repaint and its flush count as done.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this, &Probe::onIdle);
    m_heartbeat.setTimerType(Qt::PreciseTimer);
    m_heartbeat.setInterval(kHeartbeatMs);
    connect(&m_heartbeat, &QTimer::timeout, this, &Probe::onHeartbeat);
    m_heartbeat.start();
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
      // Writes the summary when the application quits; m_maxGapMs includes gaps at or under the
      // reporting limit.
      write("heartbeats " + QByteArray::number(m_heartbeats) + " max-gap " + QByteArray::number(m_maxGapMs));
    });
    write("started " + QByteArray::number(monotonicNs()));
    LOG_INFO(QStringLiteral("Performance probe writes to %1").arg(path));
  }

  ~Probe() override;

  bool isOpen() const { return m_file.isOpen(); }

  void mark(const char *what) { write(QByteArray(what) + ' ' + QByteArray::number(monotonicNs())); }

  void sweepTaken() {
    // The number is written before it is incremented, so the first sweep of the run is 0.
    write("sweep " + QByteArray::number(m_taken) + " taken " + QByteArray::number(monotonicNs()));
    ++m_taken;
  }

  void sweepPainted() {
    // Every sweep taken since the last paint shares this paint's time; with 5 taken and 3 painted,
    // sweeps 3 and 4 get lines and m_painted becomes 5.
    if (m_painted == m_taken) return;
    const QByteArray now = QByteArray::number(monotonicNs());
    for (qint64 sweep = m_painted; sweep < m_taken; ++sweep)
      write("sweep " + QByteArray::number(sweep) + " painted " + now);
    m_painted = m_taken;
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    // The window is a QQuickWidget; asking by class name keeps this probe free of Qt Quick.
    if (event->type() == QEvent::Paint && watched->inherits("QQuickWidget")) m_windowPainted = true;
    // Returning false lets every event go on to its target; the filter only notes the paint.
    return false;
  }

private:
  void onIdle() {
    // Idle moments with no window paint since the last one write nothing.
    if (!m_windowPainted) return;
    m_windowPainted = false;
    const QByteArray now = QByteArray::number(monotonicNs());
    if (!m_shown) {
      m_shown = true;
      write("shown " + now);
    }
    for (qint64 sweep = m_presented; sweep < m_painted; ++sweep)
      write("sweep " + QByteArray::number(sweep) + " presented " + now);
    m_presented = m_painted;
  }

  void onHeartbeat() {
    const qint64 now = monotonicNs();
    ++m_heartbeats;
    // The first beat only sets the baseline. The gap is the whole interval, truncated to ms, so a
    // normal beat is about 10; 31.9 ms becomes 31, which is reported.
    if (m_lastBeatNs > 0) {
      const qint64 gapMs = (now - m_lastBeatNs) / 1000000;
      m_maxGapMs = qMax(m_maxGapMs, gapMs);
      if (gapMs > kReportedGapMs) write("gap " + QByteArray::number(gapMs) + " at " + QByteArray::number(now));
    }
    m_lastBeatNs = now;
  }

  void write(const QByteArray &line) { m_file.write(line + '\n'); }

  QFile m_file;
  QTimer m_heartbeat;
  qint64 m_taken = 0;
  qint64 m_painted = 0;
  qint64 m_presented = 0;
  bool m_windowPainted = false;
  bool m_shown = false;
  qint64 m_lastBeatNs = 0;
  qint64 m_maxGapMs = 0;
  qint64 m_heartbeats = 0;
};

// Set only for a probe whose file opened, so enabled() also means lines can be written.
Probe *g_probe = nullptr;

Probe::~Probe() {
  // The application object deletes the probe at its own destruction; clearing the pointer makes
  // the PerfProbe functions no-ops afterwards.
  if (g_probe == this) g_probe = nullptr;
}

}  // namespace

namespace PerfProbe {

void install() {
  // A second call, or an unset or empty variable, leaves things as they are.
  if (g_probe) return;
  const QString path = QString::fromLocal8Bit(qgetenv("ORVIK_PERF_LOG"));
  if (path.isEmpty()) return;
  auto *probe = new Probe(path);
  if (probe->isOpen())
    g_probe = probe;
  else
    delete probe;
}

bool enabled() { return g_probe != nullptr; }

void mark(const char *what) {
  if (g_probe) g_probe->mark(what);
}

void sweepTaken() {
  if (g_probe) g_probe->sweepTaken();
}

void sweepPainted() {
  if (g_probe) g_probe->sweepPainted();
}

}  // namespace PerfProbe
