#pragma once

// The band over time on the spectrum chart, apart from the chart's own
// traces: the waterfall below the spectrum (its history, picture, time axis,
// colour scale and tracker), the occupancy record, the TV channel raster with
// the ranges taken for mobile networks, and the legend of the traces. The view
// hands it whole sweeps and its geometry; it draws with any QPainter, so tests
// and benchmarks reach it without a window.

#include "analysis/SweepOccupancy.h"
#include "analysis/TvChannelRaster.h"
#include "analysis/WaterfallHistory.h"
#include "plot/ChartGeometry.h"
#include "plot/WaterfallImage.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

class QPainter;

class ChartBandView {
public:
  // Share of the item's height the spectrum gives up while the waterfall shows.
  static constexpr double kWaterfallShare = 0.42;
  // Below the waterfall: the colour scale.
  static constexpr double kScaleStripPx = 22.0;
  static constexpr int kTimeLabelSpacingPx = 40;

  struct Switches {
    bool waterfall = false;
    bool maxHold = false;
    bool minimum = false;
    bool average = false;
    bool occupancy = false;
    QString region;  // TV channel raster; empty: none
    bool operator==(const Switches &o) const {
      return waterfall == o.waterfall && maxHold == o.maxHold && minimum == o.minimum && average == o.average
             && occupancy == o.occupancy && region == o.region;
    }
  };

  // The chart as drawn, in item pixels.
  struct Frame {
    ChartGeometry::AxisEdges edges;  // the spectrum's axis rectangle
    double lowMhz = 0;
    double highMhz = 0;
    double lowestDbm = 0;
    double highestDbm = 0;
    QSizeF size;  // the item
  };

  // The rasters of the shipped table (qrc:/data/tv_rasters.json); a table
  // that cannot be read leaves none and says why in the log.
  ChartBandView();
  // With rasters of its own (tests).
  explicit ChartBandView(const QVector<TvChannelRaster::Region> &regions);

  void setSwitches(const Switches &switches);
  const Switches &switches() const { return m_switches; }
  // The raster drawn for the switches' region, or null (none chosen or unknown).
  const TvChannelRaster::Region *region() const { return m_region; }
  const QVector<TvChannelRaster::Region> &regions() const { return m_regions; }

  // The layout margin below the plot while the waterfall shows (0 otherwise).
  int reservedBottomPx(double itemHeight) const;
  // Where the waterfall is drawn (empty while it is off).
  QRectF waterfallRect(const Frame &frame) const;

  // A whole sweep: a row of the waterfall, a count of the occupancy against
  // the one-click scan's threshold for that sweep.
  void takeSweep(const QVector<double> &frequencies, const QVector<double> &levels, qint64 timeMs);
  // Starts the occupancy again (with the held traces).
  void clearHeld() { m_occupancy.clear(); }

  const WaterfallHistory &history() const { return m_history; }
  const SweepOccupancy &occupancy() const { return m_occupancy; }
  const WaterfallImage &waterfallImage() const { return m_image; }

  // The tracker over the waterfall: frequency, time and level at an item
  // position; false (and hidden) outside the waterfall or its rows.
  bool hover(const QPointF &pixel, const Frame &frame, double frequencyMhz);
  void leave() { m_hoverText.clear(); }
  QString hoverText() const { return m_hoverText; }
  // The row of the waterfall at an item height, or -1.
  int rowAt(double y, const Frame &frame) const;

  void paint(QPainter *painter, const Frame &frame);

private:
  void paintRaster(QPainter *painter, const Frame &frame);
  void paintLegend(QPainter *painter, const Frame &frame) const;
  void paintWaterfall(QPainter *painter, const Frame &frame);
  void paintTracker(QPainter *painter, const QRectF &waterfall) const;

  QVector<TvChannelRaster::Region> m_regions;
  const TvChannelRaster::Region *m_region = nullptr;
  Switches m_switches;

  WaterfallHistory m_history;
  SweepOccupancy m_occupancy;
  WaterfallImage m_image;

  // The raster drawn once per geometry and region, copied at each paint.
  QImage m_rasterImage;
  QRectF m_rasterLaidOutFor;
  double m_rasterLowMhz = 0;
  double m_rasterHighMhz = 0;
  const TvChannelRaster::Region *m_rasterRegion = nullptr;
  qreal m_rasterRatio = 0;

  QPointF m_hoverAt;
  QString m_hoverText;
};
