/*
 * Turns a WaterfallHistory into an RGB image, with one image row per history row and one column
 * per pixel of a frequency mapping, and draws it newest row first. Each serial maps to a fixed row
 * of a ring, so update colours only the rows that arrived since the last call, and draw splits the
 * image at the newest row. A change of mapping, ring size or generation, or a serial going
 * backwards, rebuilds the 256-entry byte-to-colour table and recolours every row.
 */
#include "plot/WaterfallImage.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// Matplotlib's "inferno" at t = 0, 1/8, ..., 1; between them the colours are
// interpolated linearly, which keeps the map's even rise in lightness.
constexpr QRgb kInfernoStops[] = {0xff000004, 0xff1f0c48, 0xff550f6d, 0xff88226a, 0xffba3655,
                                  0xffe35933, 0xfff98e09, 0xfff8c932, 0xfffcffa4};
constexpr int kStopCount = int(sizeof(kInfernoStops) / sizeof(kInfernoStops[0]));
const QRgb kNoLevelColour = qRgb(0, 0, 0);

// Rounds to the nearest integer, so a factor of 1 returns b exactly.
int lerp(int a, int b, double f) { return int(std::lround(a + (b - a) * f)); }

}  // namespace

QRgb WaterfallImage::colourAt(double t) {
  t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
  // Example: with nine stops, t = 0.3 gives at = 2.4, stop 2 and f = 0.4; t = 1 gives at = 8,
  // which is capped to stop 7 with f = 1, so the last stop is reached without reading past the
  // table.
  const double at = t * (kStopCount - 1);
  const int stop = std::min(int(at), kStopCount - 2);
  const double f = at - stop;
  const QRgb a = kInfernoStops[stop];
  const QRgb b = kInfernoStops[stop + 1];
  return qRgb(lerp(qRed(a), qRed(b), f), lerp(qGreen(a), qGreen(b), f), lerp(qBlue(a), qBlue(b), f));
}

QRgb WaterfallImage::levelColour(double levelDbm, double lowestDbm, double highestDbm) {
  // A zero or negative span maps every level to t = 0; for example, lowest -100, highest -20 and
  // level -60 give t = 0.5.
  const double span = highestDbm - lowestDbm;
  return colourAt(span > 0 ? (levelDbm - lowestDbm) / span : 0.0);
}

// Example with 4 rows: serials 1, 2, 3, 4 and 5 go to image rows 3, 2, 1, 0 and 3. Serials start
// at 1, and draw calls this only when m_drawnSerial > 0.
int WaterfallImage::imageRow(quint64 serial) const {
  // Serial s (the s-th row taken) lies one row above serial s - 1, wrapping:
  // the newest row and those below it down to the ring's end come first.
  return m_maxRows - 1 - int((serial - 1) % quint64(m_maxRows));
}

void WaterfallImage::update(const WaterfallHistory &history, const Mapping &mapping) {
  // A zero width, or an empty or reversed frequency range, leaves the image untouched.
  if (mapping.widthPx <= 0 || !(mapping.highMhz > mapping.lowMhz))
    return;
  const bool again = mapping != m_mapping || history.maxRows() != m_maxRows
                     || history.generation() != m_generation || history.serial() < m_drawnSerial;
  if (again) {
    m_mapping = mapping;
    m_maxRows = history.maxRows();
    m_generation = history.generation();
    // Every byte value is coloured once per mapping, so colouring a row costs one table lookup per
    // column.
    for (int value = 0; value < 256; ++value) {
      m_levelColours[size_t(value)] = value == WaterfallHistory::kNoLevel
                                          ? kNoLevelColour
                                          : levelColour(WaterfallHistory::decode(quint8(value)),
                                                        mapping.lowestDbm, mapping.highestDbm);
    }
    rebuild(history);
    return;
  }
  // Rows older than the ring holds are gone. Example: drawn up to 10, serial 13 and 50 rows stored
  // colour ages 2, 1 and 0 as serials 11, 12 and 13, oldest first.
  const quint64 newRows = std::min<quint64>(history.serial() - m_drawnSerial, quint64(history.size()));
  for (quint64 age = newRows; age-- > 0;)
    colourRow(history.row(int(age)), history.serial() - age);
  m_drawnSerial = history.serial();
}

void WaterfallImage::rebuild(const WaterfallHistory &history) {
  // The image is reallocated only when its size changes; otherwise it is reused and cleared.
  if (m_image.width() != m_mapping.widthPx || m_image.height() != m_maxRows)
    m_image = QImage(m_mapping.widthPx, m_maxRows, QImage::Format_RGB32);
  m_image.fill(kNoLevelColour);
  for (int age = history.size(); age-- > 0;)
    colourRow(history.row(age), history.serial() - quint64(age));
  m_drawnSerial = history.serial();
}

void WaterfallImage::colourRow(const WaterfallHistory::Row &row, quint64 serial) {
  auto *line = reinterpret_cast<QRgb *>(m_image.scanLine(imageRow(serial)));
  const int width = m_mapping.widthPx;
  const QVector<double> &fs = row.frequencies;
  const auto *levels = reinterpret_cast<const quint8 *>(row.levels.constData());
  // Frequencies or levels beyond the shorter of the two vectors are ignored.
  const int count = std::min(fs.size(), row.levels.size());
  // Example: 100 px over 100 to 200 MHz gives 1 MHz per column, so column 5 covers [105, 106).
  const double mhzPerPx = (m_mapping.highMhz - m_mapping.lowMhz) / width;
  ++m_rowsColoured;
  if (count == 0) {
    std::fill(line, line + width, kNoLevelColour);
    return;
  }
  // Columns and points both ascend: one pass over each. A column takes the
  // highest level of the points inside it (a peak detector, as the sweep's
  // grid merge does); between sparse points it takes the nearest one.
  int i = int(std::lower_bound(fs.cbegin(), fs.cbegin() + count, m_mapping.lowMhz) - fs.cbegin());
  for (int column = 0; column < width; ++column) {
    const double left = m_mapping.lowMhz + column * mhzPerPx;
    const double right = left + mhzPerPx;
    const double centre = left + mhzPerPx / 2;
    // Columns lying wholly below the first point or above the last one get the no-level colour.
    if (right <= fs[0] || left > fs[count - 1]) {
      line[column] = kNoLevelColour;
      continue;
    }
    quint8 highest = WaterfallHistory::kNoLevel;
    bool any = false;
    while (i < count && fs[i] < right) {
      if (fs[i] >= left) {
        highest = std::max(highest, levels[i]);
        any = true;
      }
      ++i;
    }
    if (!any) {
      // With no point inside the column, the points just before i and at i are compared by their
      // distance to the column centre; a tie goes to the lower frequency.
      int nearest = std::min(i, count - 1);
      if (nearest > 0 && std::abs(fs[nearest - 1] - centre) <= std::abs(fs[nearest] - centre))
        --nearest;
      highest = levels[nearest];
    }
    line[column] = m_levelColours[highest];
  }
}

void WaterfallImage::draw(QPainter *painter, const QRectF &target) const {
  if (m_image.isNull() || m_maxRows <= 0 || target.isEmpty())
    return;
  // Each image row takes an equal share of the target height, whatever the image's pixel height.
  const double rowHeight = target.height() / m_maxRows;
  // Example with 4 rows and m_drawnSerial 6: newest is row 2, so rows 2 and 3 (serials 6 and 5) go
  // on top and rows 0 and 1 (serials 4 and 3) go below them. With nothing drawn yet, the whole
  // image is drawn in one piece.
  const int newest = m_drawnSerial > 0 ? imageRow(m_drawnSerial) : 0;
  const int firstPart = m_maxRows - newest;  // rows newest ... end of the ring
  const QRectF top(target.left(), target.top(), target.width(), firstPart * rowHeight);
  painter->drawImage(top, m_image, QRectF(0, newest, m_image.width(), firstPart));
  if (newest > 0) {
    const QRectF bottom(target.left(), top.bottom(), target.width(), newest * rowHeight);
    painter->drawImage(bottom, m_image, QRectF(0, 0, m_image.width(), newest));
  }
}
