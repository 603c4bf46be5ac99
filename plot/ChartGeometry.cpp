/*
 * Stateless layout rules for the spectrum chart: hit-testing and rectangles for the drag bands
 * beside the axes, interference and priority-line rectangles, mark colours, tracker offsets, font
 * sizes scaled to the item, the legal axis range and vertical stacking of labels. Every function
 * takes edges, pixel positions or sizes and returns new values, so callers can use them in any
 * order.
 */
#include "plot/ChartGeometry.h"

#include <algorithm>
#include <cmath>

namespace ChartGeometry {
namespace {

constexpr double kTrackerLeftOffsetPx = -110.0;
constexpr double kTrackerRightOffsetPx = 20.0;
constexpr double kTrackerUpOffsetPx = -60.0;
constexpr double kTrackerDownOffsetPx = 10.0;
constexpr double kTrackerRightZone = 0.1;
constexpr double kTrackerBottomZone = 0.2;
constexpr int kUnitLabelMaxPoints = 12;
constexpr double kUnitLabelPointsPerPx = 0.02;
constexpr double kTipPointsPerPx = 0.13;

// Strict on both sides: a point exactly on a boundary belongs to no segment.
bool between(double value, double low, double high) { return low < value && value < high; }

}  // namespace

BandSegment bandSegmentAt(const QPointF &pixel, const AxisEdges &edges) {
  const double x = pixel.x();
  const double y = pixel.y();
  // The split points are fractions of edges.right measured from x = 0, not fractions of the axis
  // width from edges.left.
  if (between(y, edges.bottom, edges.bottom + kBandWidthPx)) {
    if (between(x, edges.left, kFirstSplit * edges.right))
      return BandSegment::FrequencyLeft;
    if (between(x, kFirstSplit * edges.right, kSecondSplit * edges.right))
      return BandSegment::FrequencyCentre;
    if (between(x, kSecondSplit * edges.right, edges.right))
      return BandSegment::FrequencyRight;
  }
  // The strip left of the axis is split the same way, by fractions of edges.bottom.
  if (between(x, edges.left - kBandWidthPx, edges.left)) {
    if (between(y, edges.top, kFirstSplit * edges.bottom))
      return BandSegment::LevelTop;
    if (between(y, kFirstSplit * edges.bottom, kSecondSplit * edges.bottom))
      return BandSegment::LevelCentre;
    if (between(y, kSecondSplit * edges.bottom, edges.bottom))
      return BandSegment::LevelBottom;
  }
  return BandSegment::None;
}

// The same regions bandSegmentAt tests, as rectangles; None gives an empty rectangle.
QRectF bandSegmentRect(BandSegment segment, const AxisEdges &edges) {
  const double belowAxis = edges.bottom + kBandWidthPx;
  const double leftOfAxis = edges.left - kBandWidthPx;
  switch (segment) {
  case BandSegment::FrequencyLeft:
    return QRectF(QPointF(edges.left, edges.bottom), QPointF(kFirstSplit * edges.right, belowAxis));
  case BandSegment::FrequencyCentre:
    return QRectF(QPointF(kFirstSplit * edges.right, edges.bottom), QPointF(kSecondSplit * edges.right, belowAxis));
  case BandSegment::FrequencyRight:
    return QRectF(QPointF(kSecondSplit * edges.right, edges.bottom), QPointF(edges.right, belowAxis));
  case BandSegment::LevelTop:
    return QRectF(QPointF(leftOfAxis, edges.top), QPointF(edges.left, kFirstSplit * edges.bottom));
  case BandSegment::LevelCentre:
    return QRectF(QPointF(leftOfAxis, kFirstSplit * edges.bottom), QPointF(edges.left, kSecondSplit * edges.bottom));
  case BandSegment::LevelBottom:
    return QRectF(QPointF(leftOfAxis, kSecondSplit * edges.bottom), QPointF(edges.left, edges.bottom));
  case BandSegment::None:
    break;
  }
  return QRectF();
}

// Columns are taken in the order given; a run closes where the next column lies more than
// kBandMergeDistancePx to the right, or at the last one.
QVector<QRect> interferenceBands(const QVector<double> &pixelXs, const AxisEdges &edges) {
  QVector<QRect> bands;
  bool open = false;
  double startX = 0;
  for (int i = 0; i < pixelXs.size(); ++i) {
    const double x = pixelXs[i];
    if (!open) {
      startX = x;
      open = true;
    }
    const bool last = i + 1 == pixelXs.size();
    if (last || pixelXs[i + 1] > x + kBandMergeDistancePx) {
      // One pixel of margin each side; e.g. a run from 100.4 to 110.0 gives left 99 and width
      // int(11.6) = 11.
      const int left = int(startX - 1);
      const int width = int(x - startX + 2);
      const int top = int(edges.top);
      const int bottom = int(edges.bottom);
      bands.append(QRect(left, top, width, bottom - top));
      open = false;
    }
  }
  return bands;
}

QRect priorityLineRect(double x, const AxisEdges &edges) {
  const int left = int(x);
  const int top = int(edges.top);
  const int bottom = int(edges.bottom);
  // A 2-pixel pen centred on the edges of [left, left + 1] x [top, bottom + 1].
  return QRect(QPoint(left - 1, top - 1), QPoint(left + 1, bottom + 1));
}

QColor markColor(int id) {
  static const QColor kColors[] = {QColor("#946a00"), QColor("#ff0000"), QColor("#ff7b00"), QColor("#fffb00"),
                                   QColor("#48ff00"), QColor("#00BFFF"), QColor("#b700ff"), QColor("#818181")};
  constexpr int kCount = int(sizeof(kColors) / sizeof(kColors[0]));
  // Any id outside the table, negative included, gets the last colour.
  return id >= 0 && id < kCount ? kColors[id] : kColors[kCount - 1];
}

QPointF trackerTextOffset(const QPointF &cursor, const AxisEdges &edges, const QSizeF &itemSize) {
  // The text flips left when the cursor is within 10% of the item's width left of the axis' right
  // edge; e.g. width 800 and right edge 760 flip it above x = 680. It flips up within 20% of the
  // height above the bottom edge.
  const double dx =
      cursor.x() > edges.right - kTrackerRightZone * itemSize.width() ? kTrackerLeftOffsetPx : kTrackerRightOffsetPx;
  const double dy =
      cursor.y() > edges.bottom - kTrackerBottomZone * itemSize.height() ? kTrackerUpOffsetPx : kTrackerDownOffsetPx;
  return QPointF(dx, dy);
}

int unitLabelPointSize(double itemHeight) {
  // A font needs at least one point; tiny items get the smallest.
  return std::max(1, int(std::min<double>(kUnitLabelMaxPoints, kUnitLabelPointsPerPx * itemHeight)));
}

// E.g. a 300 px plot gets int(39.0) = 39 points.
int autoScanTipPointSize(double plotHeight) { return std::max(1, int(kTipPointsPerPx * plotHeight)); }

// Each bound follows the proposal, clipped to the limits, only while the span is wider than half
// minSpan; any proposal beyond the limits or no wider than minSpan keeps the previous range. E.g.
// limits 0..100 with proposal -5..50 keeps previous.
AxisRange legalRange(AxisRange proposed, AxisRange previous, AxisRange shown, AxisRange limits, double minSpan) {
  const float half = minSpan / 2.0f;
  double lower = (shown.upper - shown.lower > half) ? std::max(proposed.lower, limits.lower) : previous.lower;
  double upper = (shown.upper - lower > half) ? std::min(proposed.upper, limits.upper) : previous.upper;
  if (proposed.lower < limits.lower || proposed.upper > limits.upper || std::abs(upper - lower) <= minSpan) {
    lower = previous.lower;
    upper = previous.upper;
  }
  // The result is always ordered, even if previous was given reversed.
  if (lower > upper)
    std::swap(lower, upper);
  return {lower, upper};
}

// The nearest centre within halfWidthPx wins; on a tie the first index stays, e.g. centres 100 and
// 108, x 104, half-width 5 gives 0.
int squareAtColumn(const QVector<double> &centresPx, double x, double halfWidthPx) {
  int found = -1;
  double nearest = halfWidthPx;
  for (int i = 0; i < centresPx.size(); ++i) {
    const double distance = std::abs(centresPx.at(i) - x);
    if (distance <= halfWidthPx && (found < 0 || distance < nearest)) {
      found = i;
      nearest = distance;
    }
  }
  return found;
}

QVector<QRectF> stackApart(const QVector<QRectF> &labels, double gapPx, const QVector<QRectF> &obstacles) {
  QVector<QRectF> taken = obstacles;
  QVector<QRectF> placed;
  placed.reserve(labels.size());
  for (QRectF label : labels) {
    // Each move goes above something taken, so it ends after at most as many moves.
    for (int moves = 0; moves <= taken.size(); ++moves) {
      const QRectF *met = nullptr;
      for (const QRectF &other : qAsConst(taken)) {
        // Widening the other rectangle by the gap above and below keeps labels gapPx apart; the
        // last overlap found in taken is the one moved past.
        if (label.intersects(other.adjusted(0, -gapPx, 0, gapPx)))
          met = &other;
      }
      if (!met)
        break;
      label.moveBottom(met->top() - gapPx);
    }
    placed.append(label);
    taken.append(label);
  }
  return placed;
}

}  // namespace ChartGeometry
