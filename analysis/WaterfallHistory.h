#pragma once

// The sweeps of the last minutes, for the waterfall: a bounded ring of rows,
// newest first, each holding one whole sweep's levels as 8-bit values (whole
// dBm, so the analyser's whole-dBm levels are kept exactly) with its
// frequencies and the time it arrived. Rows of one frequency grid share one
// frequency table, so a row costs one byte per point; once the ring is full a
// new row reuses the storage of the oldest and memory stops growing.

#include <QByteArray>
#include <QVector>
#include <QtGlobal>
#include <vector>

class WaterfallHistory {
public:
  // 300 sweeps: five minutes at the usual one sweep a second.
  static constexpr int kDefaultMaxRows = 300;
  // A level is stored as level + kLevelOffsetDb, rounded and kept in 1 ... 255
  // (-199 ... +55 dBm); 0 marks a point without a level.
  static constexpr int kLevelOffsetDb = 200;
  static constexpr quint8 kNoLevel = 0;

  struct Row {
    QVector<double> frequencies;  // MHz, ascending; shared between rows of one grid
    QByteArray levels;            // one encoded level per frequency
    qint64 timeMs = 0;            // when the sweep arrived (ms since the epoch)
  };

  explicit WaterfallHistory(int maxRows = kDefaultMaxRows);

  // A whole sweep: frequencies and levels, as many of each (a mismatch or an
  // empty sweep is refused: false, nothing stored).
  bool take(const QVector<double> &frequencies, const QVector<double> &levels, qint64 timeMs);
  void clear();

  int maxRows() const { return m_maxRows; }
  int size() const { return m_size; }
  // Row `age` (0 = the newest), for 0 <= age < size().
  const Row &row(int age) const;
  // How many rows were ever taken: a picture that drew up to here need only
  // draw the rows after it.
  quint64 serial() const { return m_serial; }
  // Changes with every clear: a picture of an older generation starts again.
  quint64 generation() const { return m_generation; }

  // The level of row `age` at the point nearest to `frequencyMhz`; false
  // outside the row's frequencies or for a point without a level.
  bool levelAt(int age, double frequencyMhz, double *levelDbm) const;

  static quint8 encode(double levelDbm);
  static double decode(quint8 value) { return double(int(value) - kLevelOffsetDb); }

private:
  int m_maxRows;
  std::vector<Row> m_rows;  // ring; m_head is the newest
  int m_head = -1;
  int m_size = 0;
  quint64 m_serial = 0;
  quint64 m_generation = 0;
};
