#pragma once

#include "plot/ChartGeometry.h"

#include <QObject>
#include <functional>

// The frequency and level ranges the spectrum chart shows, and the ways its
// input changes them: one end set on its own (the context menu), a range the
// plot proposes for an axis (wheel, its own drag), kept only when legal, and
// the drag bands beside the axes: a left press latches the segment under the
// pointer until the release, and each move of the pointer then drags one end
// of that axis's range or, in the centre segment, the whole range. Each change
// is announced by changed(); the chart answers by pushing the ranges to the
// scan settings and its axes, which may change them again before it returns.
// Axes go by orientation: horizontal is the frequency axis, vertical the level
// axis; the limits are the scan settings' band and level limits.
class ChartRanges : public QObject {
  Q_OBJECT
public:
  ChartRanges(ChartGeometry::AxisRange frequencies, ChartGeometry::AxisRange levels, QObject *parent = nullptr);
  ~ChartRanges() override;

  double lower(Qt::Orientation axis) const { return range(axis).lower; }
  double upper(Qt::Orientation axis) const { return range(axis).upper; }
  void setLower(Qt::Orientation axis, double value) { setEnd(range(axis).lower, value); }
  void setUpper(Qt::Orientation axis, double value) { setEnd(range(axis).upper, value); }

  // The plot proposes `proposed` for an axis that had `previous`: the axis
  // keeps it when it is legal (ChartGeometry::legalRange), else `previous`;
  // announced either way.
  void keepLegal(Qt::Orientation axis, ChartGeometry::AxisRange proposed, ChartGeometry::AxisRange previous);

  ChartGeometry::BandSegment hovered() const { return m_hovered; }
  bool isPressed(ChartGeometry::BandSegment segment) const { return m_pressed & bit(segment); }
  void hover(ChartGeometry::BandSegment segment) { m_hovered = segment; }
  // A left press latches the hovered segment; the release clears every latch
  // and the hover.
  void press();
  void release();

  // The pointer is at `pixel` along an axis whose plot shows `shown`;
  // toCoordinate converts pixels along that axis. A latched band of the axis
  // moves its ends by the distance from the pointer's last pixel. The centre
  // band refuses a move that would reach the limits, and the last pixel then
  // stays where it was.
  void drag(Qt::Orientation axis, int pixel, ChartGeometry::AxisRange shown,
            const std::function<double(double)> &toCoordinate);

signals:
  void changed();

private:
  ChartGeometry::AxisRange &range(Qt::Orientation axis) { return axis == Qt::Horizontal ? m_frequencies : m_levels; }
  const ChartGeometry::AxisRange &range(Qt::Orientation axis) const {
    return axis == Qt::Horizontal ? m_frequencies : m_levels;
  }
  void setEnd(double &end, double value);
  static unsigned bit(ChartGeometry::BandSegment segment) { return 1u << unsigned(segment); }

  ChartGeometry::AxisRange m_frequencies;
  ChartGeometry::AxisRange m_levels;
  ChartGeometry::BandSegment m_hovered = ChartGeometry::BandSegment::None;
  // One bit per latched segment.
  unsigned m_pressed = 0;
  // The pointer's last pixel along each axis.
  double m_lastX = 0;
  double m_lastY = 0;
};
