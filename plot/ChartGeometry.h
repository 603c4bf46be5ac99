#pragma once

// Pixel geometry of the spectrum chart's interaction bands and overlays, as
// free functions of the axis rectangle's edges, and the rule for the ranges
// its axes keep.

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QVector>

namespace ChartGeometry {

// Width of the bands beside the bottom and left axis that drag the ranges.
constexpr double kBandWidthPx = 40.0;
// The bands are split at these fractions of the right and bottom edge's
// pixel position (measured from the item's corner, not along the axis).
constexpr double kFirstSplit = 0.35;
constexpr double kSecondSplit = 0.65;
// Interference points closer than this (pixels) belong to one band.
constexpr double kBandMergeDistancePx = 4.0;

// Pixel edges of the axis rectangle (y grows downwards: top < bottom).
struct AxisEdges {
  double left = 0;
  double right = 0;
  double top = 0;
  double bottom = 0;
};

enum class BandSegment { None, FrequencyLeft, FrequencyCentre, FrequencyRight, LevelTop, LevelCentre, LevelBottom };

// The band segment under a pixel; boundary pixels belong to none.
BandSegment bandSegmentAt(const QPointF &pixel, const AxisEdges &edges);

// The highlight of a hovered segment (empty for None).
QRectF bandSegmentRect(BandSegment segment, const AxisEdges &edges);

// Translucent bands over the plot height for interference points at these
// pixel x positions (ascending): neighbours at most kBandMergeDistancePx
// apart merge, every band is one pixel wider on each side.
QVector<QRect> interferenceBands(const QVector<double> &pixelXs, const AxisEdges &edges);

// The vertical line of a priority frequency at pixel x: the outline, two
// pixels wide, of a one-pixel-wide rectangle from the top to the bottom edge
// at x truncated to a whole pixel, which fills this rectangle.
QRect priorityLineRect(double x, const AxisEdges &edges);

// The colour of mark slot `id` (0 to 7); grey outside the table.
QColor markColor(int id);

// Where the tracker text goes relative to the cursor: to its left near the
// right edge, above it near the bottom.
QPointF trackerTextOffset(const QPointF &cursor, const AxisEdges &edges, const QSizeF &itemSize);

// Point size of the level unit label for an item height.
int unitLabelPointSize(double itemHeight);

// Labels moved apart so none covers another or an obstacle (the numbers of
// marks close together, and the marks' triangles): in order, each label that
// meets an obstacle or a label placed before it goes up until its bottom is
// `gapPx` above that one's top, and again until it meets none. Obstacles stay.
QVector<QRectF> stackApart(const QVector<QRectF> &labels, double gapPx, const QVector<QRectF> &obstacles = {});

// Point size of the one-click scan tip for a plot height.
int autoScanTipPointSize(double plotHeight);

// A range of one axis, in the axis's unit.
struct AxisRange {
  double lower = 0;
  double upper = 0;
};

// The range an axis keeps when the plot proposes `proposed` (wheel, drag)
// while the chart shows `shown` and the axis had `previous`: the proposal
// when it lies inside `limits` and stays wider than minSpan, else the
// previous range; its ends come from the proposal only while the spans
// involved are wider than half of minSpan. Lower first.
AxisRange legalRange(AxisRange proposed, AxisRange previous, AxisRange shown, AxisRange limits, double minSpan);

// The manual point whose square covers pixel column x: the squares stand at
// the pixel columns centresPx and reach halfWidthPx to either side. The
// nearest of several; -1 when none covers it.
int squareAtColumn(const QVector<double> &centresPx, double x, double halfWidthPx);

}  // namespace ChartGeometry
