#pragma once

#include <QMetaType>
#include <QVector>
#include <QtGlobal>

// A sweep while the analyser is still measuring it: the levels of the points
// that have arrived, in sweep order, and the scan they belong to. It is for
// showing only: max-hold, analysis and exports take whole sweeps.
struct PartialSweep {
  QVector<int> levelsDbm;  // the first levelsDbm.size() points of the sweep
  int points = 0;          // the points the scan asked for
  qint64 startHz = 0;      // the range the scan was asked for
  qint64 stopHz = 0;
};
Q_DECLARE_METATYPE(PartialSweep)

// When a sweep in progress is shown: a sweep that takes seconds, once it has
// run kShowAfterMs, then at most every kIntervalMs and only when points were
// added. A sweep shorter than kShowAfterMs is drawn whole, as it always was.
class ProgressPacer {
public:
  static constexpr qint64 kShowAfterMs = 1000;
  static constexpr qint64 kIntervalMs = 200;

  // A frame began (its "{" arrived) at nowMs.
  void frameStarted(qint64 nowMs) {
    m_startedMs = nowMs;
    m_shownRecords = 0;
    m_open = true;
  }
  // The frame ended, whole or not; true when some of it had been shown.
  bool frameEnded() {
    const bool shown = m_shownRecords > 0;
    m_open = false;
    m_shownRecords = 0;
    return shown;
  }
  bool frameOpen() const { return m_open; }
  // Whether to show the frame now that it holds `records` whole records.
  bool due(qint64 nowMs, int records) {
    if (!m_open || records <= m_shownRecords || nowMs - m_startedMs < kShowAfterMs ||
        (m_shownRecords > 0 && nowMs - m_shownMs < kIntervalMs))
      return false;
    m_shownRecords = records;
    m_shownMs = nowMs;
    return true;
  }

private:
  qint64 m_startedMs = 0;
  qint64 m_shownMs = 0;
  int m_shownRecords = 0;
  bool m_open = false;
};
