#pragma once

// The waterfall as a picture: one pixel row per sweep of a WaterfallHistory,
// as wide as the frequency axis is in pixels, coloured from the level range
// with a perceptual colour map (inferno: dark for low levels, bright yellow
// for high ones, evenly lighter in between). The rows are a ring, like the
// history: a new sweep costs one row of pixels, and only a new frequency
// range, width or level range draws every row again. Drawing spreads the
// ring's rows (newest on top) over a rectangle.

#include "analysis/WaterfallHistory.h"

#include <QImage>
#include <QRectF>
#include <QRgb>
#include <array>

class QPainter;

class WaterfallImage {
public:
  // What a column and a colour stand for.
  struct Mapping {
    double lowMhz = 0;
    double highMhz = 0;
    int widthPx = 0;
    double lowestDbm = 0;
    double highestDbm = 0;
    bool operator==(const Mapping &other) const {
      return lowMhz == other.lowMhz && highMhz == other.highMhz && widthPx == other.widthPx
             && lowestDbm == other.lowestDbm && highestDbm == other.highestDbm;
    }
    bool operator!=(const Mapping &other) const { return !(*this == other); }
  };

  // The colour of t in [0, 1] (clamped) on the colour map.
  static QRgb colourAt(double t);
  // The colour of a level against a level range.
  static QRgb levelColour(double levelDbm, double lowestDbm, double highestDbm);

  // Brings the picture up to date with the history and the mapping.
  void update(const WaterfallHistory &history, const Mapping &mapping);
  // The rows, newest at the top edge of `target`, each target.height() /
  // maxRows high; rows not yet measured stay black.
  void draw(QPainter *painter, const QRectF &target) const;

  // How many rows were coloured so far (for checks of the incremental drawing).
  int rowsColoured() const { return m_rowsColoured; }
  const QImage &image() const { return m_image; }

private:
  void rebuild(const WaterfallHistory &history);
  void colourRow(const WaterfallHistory::Row &row, quint64 serial);
  int imageRow(quint64 serial) const;

  QImage m_image;
  Mapping m_mapping;
  int m_maxRows = 0;
  quint64 m_drawnSerial = 0;
  quint64 m_generation = 0;
  int m_rowsColoured = 0;
  // The colour of each stored level (WaterfallHistory::encode) in the level range.
  std::array<QRgb, 256> m_levelColours{};
};
