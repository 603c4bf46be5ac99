/*
 * Keeps the chart's frequency and level ranges and applies each kind of input to them, emitting
 * changed() after every edit. keepLegal hands the legality check to ChartGeometry::legalRange,
 * using the axis's minimum span and the scan settings' limits. A band drag takes several calls in
 * order: hover records the segment under the pointer, press sets that segment's bit in m_pressed,
 * and each drag moves the latched band's ends by the pointer's movement in axis units. release
 * then clears all latches.
 */
#include "plot/ChartRanges.h"

#include "scan/FreqScanSetModel.h"

#include <array>

using ChartGeometry::AxisRange;
using ChartGeometry::BandSegment;

namespace {

AxisRange limitsOf(Qt::Orientation axis) {
  return axis == Qt::Horizontal ? AxisRange{FreqScanSetModel::X_MIN, FreqScanSetModel::X_MAX}
                                : AxisRange{FreqScanSetModel::Y_MIN, FreqScanSetModel::Y_MAX};
}

// A drag band beside an axis and the ends of the axis's range it moves.
struct BandDrag {
  BandSegment segment;
  bool movesLower;
  bool movesUpper;
};
using AxisBands = std::array<BandDrag, 3>;
// In the order a latch is looked for: from the left, from the top.
constexpr AxisBands kFrequencyBands = {{{BandSegment::FrequencyLeft, true, false},
                                        {BandSegment::FrequencyCentre, true, true},
                                        {BandSegment::FrequencyRight, false, true}}};
constexpr AxisBands kLevelBands = {{{BandSegment::LevelTop, false, true},
                                    {BandSegment::LevelCentre, true, true},
                                    {BandSegment::LevelBottom, true, false}}};

}  // namespace

ChartRanges::ChartRanges(AxisRange frequencies, AxisRange levels, QObject *parent)
    : QObject(parent), m_frequencies(frequencies), m_levels(levels) {}

ChartRanges::~ChartRanges() = default;

// Every end change is announced at once. A drag that moves both ends therefore emits changed()
// twice, and listeners see the range with only the lower end moved in between.
void ChartRanges::setEnd(double &end, double value) {
  end = value;
  emit changed();
}

void ChartRanges::keepLegal(Qt::Orientation axis, AxisRange proposed, AxisRange previous) {
  const double minSpan = axis == Qt::Horizontal ? FreqScanSetModel::MIN_FRE_RANGE : FreqScanSetModel::MIN_DBM_RAGNE;
  range(axis) = ChartGeometry::legalRange(proposed, previous, range(axis), limitsOf(axis), minSpan);
  emit changed();
}

void ChartRanges::press() {
  if (m_hovered != BandSegment::None)
    m_pressed |= bit(m_hovered);
}

void ChartRanges::release() {
  m_pressed = 0;
  m_hovered = BandSegment::None;
}

void ChartRanges::drag(Qt::Orientation axis, int pixel, AxisRange shown,
                       const std::function<double(double)> &toCoordinate) {
  double &last = axis == Qt::Horizontal ? m_lastX : m_lastY;
  if (pixel == last)
    return;
  // The range moves against the pointer. For example, if moving right adds 10 MHz at the pointer,
  // a shown range of 400–900 becomes 390–890.
  const double delta = toCoordinate(pixel) - toCoordinate(last);
  const double lower = shown.lower - delta;
  const double upper = shown.upper - delta;
  for (const BandDrag &band : axis == Qt::Horizontal ? kFrequencyBands : kLevelBands) {
    if (!isPressed(band.segment))
      continue;
    const AxisRange limits = limitsOf(axis);
    // The centre band moves both ends or neither. Touching a limit exactly counts as reaching it.
    if (band.movesLower && band.movesUpper && (lower <= limits.lower || upper >= limits.upper))
      return;
    if (band.movesLower)
      setLower(axis, lower);
    if (band.movesUpper)
      setUpper(axis, upper);
    // Only the first latched band of this axis is applied, even if more than one bit is set.
    break;
  }
  last = pixel;
}
