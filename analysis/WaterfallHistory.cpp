/*
 * Stores sweeps in a fixed ring of rows. take() advances m_head, overwrites that slot (the oldest
 * once the ring is full) and raises the serial. clear() empties every slot and raises the
 * generation. row() counts back from the head, and levelAt() finds the nearest point in one row.
 */
#include "analysis/WaterfallHistory.h"

#include <algorithm>
#include <cmath>

// At least one row, so the modulo in take() and row() never divides by zero.
WaterfallHistory::WaterfallHistory(int maxRows) : m_maxRows(std::max(1, maxRows)) {
  m_rows.resize(size_t(m_maxRows));
}

quint8 WaterfallHistory::encode(double levelDbm) {
  if (!std::isfinite(levelDbm))
    return kNoLevel;
  // For example, -87.4 dBm rounds to -87 and is stored as 113; a level below -199 clamps to 1, so
  // it never becomes kNoLevel.
  const double value = std::round(levelDbm) + kLevelOffsetDb;
  return quint8(std::clamp(value, 1.0, 255.0));
}

bool WaterfallHistory::take(const QVector<double> &frequencies, const QVector<double> &levels, qint64 timeMs) {
  if (frequencies.isEmpty() || frequencies.size() != levels.size())
    return false;
  // The newest row is found before the head moves, because the slot about to be written may be the
  // oldest one.
  const Row *newest = m_size > 0 ? &m_rows[size_t(m_head)] : nullptr;
  m_head = (m_head + 1) % m_maxRows;
  Row &row = m_rows[size_t(m_head)];
  // The same grid as the newest row: share its table instead of a copy.
  if (newest && newest->frequencies.size() == frequencies.size()
      && newest->frequencies.first() == frequencies.first() && newest->frequencies.last() == frequencies.last())
    row.frequencies = newest->frequencies;
  else
    row.frequencies = frequencies;
  row.levels.resize(levels.size());
  char *out = row.levels.data();
  for (int i = 0; i < levels.size(); ++i)
    out[i] = char(encode(levels[i]));
  row.timeMs = timeMs;
  m_size = std::min(m_size + 1, m_maxRows);
  ++m_serial;
  return true;
}

void WaterfallHistory::clear() {
  for (Row &row : m_rows)
    row = Row();
  // Starting at -1 makes the next take() land on slot 0.
  m_head = -1;
  m_size = 0;
  ++m_generation;
}

const WaterfallHistory::Row &WaterfallHistory::row(int age) const {
  // The second modulo keeps the index non-negative: with head 1, age 3 and 300 rows, (-2 % 300 +
  // 300) % 300 = 298.
  const int index = ((m_head - age) % m_maxRows + m_maxRows) % m_maxRows;
  return m_rows[size_t(index)];
}

bool WaterfallHistory::levelAt(int age, double frequencyMhz, double *levelDbm) const {
  if (age < 0 || age >= m_size)
    return false;
  const Row &r = row(age);
  const QVector<double> &fs = r.frequencies;
  if (fs.isEmpty() || frequencyMhz < fs.first() || frequencyMhz > fs.last())
    return false;
  auto at = std::lower_bound(fs.cbegin(), fs.cend(), frequencyMhz);
  int index = int(at - fs.cbegin());
  // lower_bound gives the first frequency not below the target; a tie goes to the lower neighbour.
  // At 100.5 between 100 and 101, 0.5 <= 0.5 steps back to 100.
  if (index > 0 && (index == fs.size() || frequencyMhz - fs[index - 1] <= fs[index] - frequencyMhz))
    --index;
  const quint8 value = quint8(r.levels[index]);
  if (value == kNoLevel)
    return false;
  *levelDbm = decode(value);
  return true;
}
