#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

// Counts things that are dropped (bytes, lines, frames) so that a flood of them
// is reported as one log line per interval instead of one line each: the first
// drop after a quiet interval is reported at once, the ones that follow within
// the interval are added up and reported with the next drop after it, or by
// flush(). Pure: the caller passes the time and writes the line.
class DropSummary {
public:
  static constexpr qint64 kIntervalMs = 1000;

  // Milliseconds of a monotonic clock shared by every caller in the process.
  static qint64 nowMs() {
    static const QElapsedTimer clock = [] {
      QElapsedTimer started;
      started.start();
      return started;
    }();
    return clock.elapsed();
  }

  // Notes `count` drops at `nowMs`. Returns the number to report now (this
  // drop and those held back before it), or 0 when they are held back.
  qint64 note(qint64 nowMs, qint64 count = 1) {
    m_pending += count;
    if (m_reported && nowMs - m_lastReportMs < kIntervalMs)
      return 0;
    m_reported = true;
    m_lastReportMs = nowMs;
    return take();
  }

  // The drops held back so far (reported by the caller), and none after it.
  qint64 flush() { return take(); }

  qint64 pending() const { return m_pending; }

private:
  qint64 take() {
    const qint64 count = m_pending;
    m_pending = 0;
    return count;
  }

  qint64 m_pending = 0;
  qint64 m_lastReportMs = 0;
  bool m_reported = false;
};
