/*
 * Draws the chart's band layers: the TV channel raster, the trace legend, and the waterfall with
 * its time axis, colour scale and hover tracker. Whole sweeps come in through takeSweep, which
 * feeds both the waterfall history and the occupancy count. setSwitches chooses what paint draws
 * and resolves the chosen region against the table loaded at construction. paint checks the frame
 * once, then draws raster, legend and waterfall in that order, so the legend lies over the raster.
 * The raster is cached in an image that is laid out again only when its inputs change, and hover
 * stores the text that paintWaterfall later draws as the tracker.
 */
#include "plot/ChartBandView.h"

#include "analysis/InterferencePoints.h"
#include "common/LoggerService.h"
#include "plot/ChartTraceGraphs.h"

#include <QDateTime>
#include <QFile>
#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>
#include <cmath>

namespace {

const QString kRasterTable = QStringLiteral(":/data/tv_rasters.json");
// The table is small; anything larger is not ours.
constexpr qint64 kMaxRasterTableBytes = 256 * 1024;
const QColor kChannelEdgeColour(255, 255, 255, 60);
const QColor kChannelNameColour(255, 255, 255, 150);
const QColor kForbiddenFill(255, 40, 40, 55);
const QColor kForbiddenText(255, 110, 110);
const QColor kLegendBackground(0, 0, 0, 170);
const QColor kFrameColour(255, 255, 255, 50);
const QColor kLabelColour(255, 255, 255, 200);
constexpr int kSmallFontPx = 10;
constexpr double kLabelGapPx = 4.0;
constexpr double kLegendLinePx = 16.0;
constexpr double kLegendRowPx = 15.0;
constexpr double kScaleBarHeightPx = 8.0;
constexpr double kScaleBarMaxWidthPx = 240.0;
constexpr double kTrackerPaddingPx = 5.0;

QVector<TvChannelRaster::Region> shippedRegions() {
  QFile file(kRasterTable);
  QVector<TvChannelRaster::Region> regions;
  // A resource that cannot be opened or is over the size cap yields an empty region list, so no
  // region will ever have a raster.
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxRasterTableBytes) {
    LOG_WARNING(QStringLiteral("TV channel rasters unavailable: cannot read %1").arg(kRasterTable));
    return regions;
  }
  QString error;
  // Reads no more than the cap; a parse error is only logged, and the regions vector is returned
  // as parse left it.
  if (!TvChannelRaster::parse(file.read(kMaxRasterTableBytes), &regions, &error))
    LOG_WARNING(QStringLiteral("TV channel rasters unavailable: %1").arg(error));
  return regions;
}

QFont smallFont(const QPainter *painter) {
  QFont font = painter->font();
  // Pixel size rather than point size, so labels keep the same height in item pixels whatever the
  // painter's font was.
  font.setPixelSize(kSmallFontPx);
  return font;
}

// Linear map from MHz to item x across the axis rectangle; e.g. span 470..870 MHz on edges
// 100..500 puts 670 MHz at 100 + 200 / 400 * 400 = 300. The caller must ensure highMhz > lowMhz,
// as paint does, or the span divides by zero.
double pixelOf(double mhz, const ChartBandView::Frame &frame) {
  const double span = frame.highMhz - frame.lowMhz;
  return frame.edges.left + (mhz - frame.lowMhz) / span * (frame.edges.right - frame.edges.left);
}

}  // namespace

ChartBandView::ChartBandView() : m_regions(shippedRegions()) {}

ChartBandView::ChartBandView(const QVector<TvChannelRaster::Region> &regions) : m_regions(regions) {}

void ChartBandView::setSwitches(const Switches &switches) {
  // Warns only when the region changes to a non-empty name the table lacks, so repeating the same
  // switches does not repeat the log.
  if (switches.region != m_switches.region && !switches.region.isEmpty()
      && !TvChannelRaster::find(m_regions, switches.region))
    LOG_WARNING(QStringLiteral("No TV channel raster for region '%1'; none drawn").arg(switches.region));
  m_switches = switches;
  // A pointer into m_regions; m_regions is only assigned in the constructors, so the pointer stays
  // valid for the view's life.
  m_region = switches.region.isEmpty() ? nullptr : TvChannelRaster::find(m_regions, switches.region);
  // Turning the waterfall off drops the tracker so stale text is not shown when it comes back.
  if (!switches.waterfall)
    m_hoverText.clear();
}

int ChartBandView::reservedBottomPx(double itemHeight) const {
  // E.g. an item 600 px high with the waterfall on reserves lround(600 * 0.42) = 252 px.
  return m_switches.waterfall ? int(std::lround(itemHeight * kWaterfallShare)) : 0;
}

QRectF ChartBandView::waterfallRect(const Frame &frame) const {
  if (!m_switches.waterfall)
    return QRectF();
  // The waterfall starts below the frequency band strip under the axis and stops above the
  // colour-scale strip at the item's bottom.
  const double top = frame.edges.bottom + ChartGeometry::kBandWidthPx;
  const double bottom = frame.size.height() - kScaleStripPx;
  // An item too short or a degenerate axis gives an empty rectangle, which every caller here
  // treats as no waterfall.
  if (bottom <= top || frame.edges.right <= frame.edges.left)
    return QRectF();
  return QRectF(QPointF(frame.edges.left, top), QPointF(frame.edges.right, bottom));
}

void ChartBandView::takeSweep(const QVector<double> &frequencies, const QVector<double> &levels, qint64 timeMs) {
  // A sweep the history rejects adds neither a row nor an occupancy count.
  if (!m_history.take(frequencies, levels, timeMs))
    return;
  // Pairs each frequency with its level; levels must be at least as long as frequencies.
  QVector<QPointF> sweep(frequencies.size());
  for (int i = 0; i < frequencies.size(); ++i)
    sweep[i] = QPointF(frequencies[i], levels[i]);
  // The busy threshold comes from this same sweep, so each sweep is counted against its own
  // threshold.
  m_occupancy.take(sweep, InterferencePoints::busyThresholdDbm(sweep));
}

int ChartBandView::rowAt(double y, const Frame &frame) const {
  const QRectF area = waterfallRect(frame);
  if (area.isEmpty() || y < area.top() || y >= area.bottom())
    return -1;
  // Rows get even slots over maxRows, not over the rows held; e.g. a 300 px area with maxRows 100
  // gives 3 px slots, so y = top + 10 is row 3. A slot beyond the rows held gives -1.
  const int row = int((y - area.top()) / (area.height() / m_history.maxRows()));
  return row < m_history.size() ? row : -1;
}

bool ChartBandView::hover(const QPointF &pixel, const Frame &frame, double frequencyMhz) {
  m_hoverText.clear();
  const QRectF area = waterfallRect(frame);
  // Only x is checked here; rowAt checks y.
  if (area.isEmpty() || pixel.x() < area.left() || pixel.x() > area.right())
    return false;
  const int row = rowAt(pixel.y(), frame);
  double level = 0;
  // Any miss leaves m_hoverText empty, so no tracker is drawn and the caller gets false.
  if (row < 0 || !m_history.levelAt(row, frequencyMhz, &level))
    return false;
  const QString time = QDateTime::fromMSecsSinceEpoch(m_history.row(row).timeMs).toString(QStringLiteral("HH:mm:ss"));
  m_hoverAt = pixel;
  // Three lines: frequency to three decimals, the row's clock time, then the level with default
  // number formatting.
  m_hoverText = QStringLiteral("%1MHz\n%2\n%3dBm").arg(frequencyMhz, 0, 'f', 3).arg(time).arg(level);
  return true;
}

// ---- painting ---------------------------------------------------------------

void ChartBandView::paint(QPainter *painter, const Frame &frame) {
  // An empty frequency span or zero-width axis would make pixelOf divide by zero, so nothing at
  // all is drawn.
  if (frame.highMhz <= frame.lowMhz || frame.edges.right <= frame.edges.left)
    return;
  if (m_region)
    paintRaster(painter, frame);
  paintLegend(painter, frame);
  if (m_switches.waterfall)
    paintWaterfall(painter, frame);
}

void ChartBandView::paintRaster(QPainter *painter, const Frame &frame) {
  const QRectF plot(QPointF(frame.edges.left, frame.edges.top), QPointF(frame.edges.right, frame.edges.bottom));
  // The painter's device pixel ratio, or 1 without a device; the cache is laid out at this ratio
  // so it stays sharp on high-density screens.
  const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  if (plot.isEmpty())
    return;
  // The cache is rebuilt only when plot rectangle, frequency span, region or ratio changed;
  // otherwise the stored image is just drawn again.
  if (m_rasterImage.isNull() || m_rasterLaidOutFor != plot || m_rasterLowMhz != frame.lowMhz
      || m_rasterHighMhz != frame.highMhz || m_rasterRegion != m_region || m_rasterRatio != ratio) {
    // Rounded up so the image covers the plot; e.g. a 400.5 x 200 plot at ratio 2 gives 801 x 400
    // pixels.
    const QSize pixels(qCeil(plot.width() * ratio), qCeil(plot.height() * ratio));
    m_rasterImage = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_rasterImage.setDevicePixelRatio(ratio);
    m_rasterImage.fill(Qt::transparent);
    QPainter layer(&m_rasterImage);
    layer.setFont(smallFont(painter));
    // Drawing stays in item coordinates; the translation puts the plot's top-left corner at the
    // image origin.
    layer.translate(-plot.topLeft());
    const QFontMetricsF metrics(layer.font());
    for (const TvChannelRaster::Range &range : m_region->forbidden) {
      // Each range is clipped to the plot; a range wholly outside ends with right <= left and is
      // skipped.
      const double left = std::max(plot.left(), pixelOf(range.lowMhz, frame));
      const double right = std::min(plot.right(), pixelOf(range.highMhz, frame));
      if (right <= left)
        continue;
      const QRectF band(left, plot.top(), right - left, plot.height());
      layer.fillRect(band, kForbiddenFill);
      layer.fillRect(band, QBrush(QColor(255, 60, 60, 70), Qt::BDiagPattern));
      // The label is drawn only if it fits with a gap on each side; a narrower band shows without
      // text.
      if (metrics.horizontalAdvance(range.label) + 2 * kLabelGapPx <= band.width()) {
        layer.setPen(kForbiddenText);
        layer.drawText(QRectF(band.left(), plot.bottom() - metrics.height() - kLabelGapPx, band.width(),
                              metrics.height()),
                       Qt::AlignHCenter | Qt::AlignVCenter, range.label);
      }
    }
    // Names only as often as they fit: every channel, every second, ...
    double widest = 0;
    for (const TvChannelRaster::Channel &channel : m_region->channels)
      widest = std::max(widest, metrics.horizontalAdvance(channel.name));
    // One channel's width in pixels; e.g. 8 MHz channels over a 400 MHz span on a 400 px plot give
    // 8 px, and a widest name of 30 px gives ceil(34 / 8) = 5, so every fifth channel is named.
    const double channelPx = m_region->channelWidthMhz / (frame.highMhz - frame.lowMhz) * plot.width();
    // A channel width of zero or less falls back to naming every channel.
    const int nameStep = channelPx > 0 ? std::max(1, int(std::ceil((widest + kLabelGapPx) / channelPx))) : 1;
    for (int i = 0; i < m_region->channels.size(); ++i) {
      const TvChannelRaster::Channel &channel = m_region->channels[i];
      const double left = pixelOf(channel.lowMhz, frame);
      const double right = pixelOf(channel.highMhz, frame);
      // Channels wholly outside the plot are skipped; a partly visible one still gets its inside
      // edge.
      if (right < plot.left() || left > plot.right())
        continue;
      for (double edge : {left, right}) {
        if (edge >= plot.left() && edge <= plot.right())
          layer.fillRect(QRectF(std::floor(edge), plot.top(), 1.0, plot.height()), kChannelEdgeColour);
      }
      // Naming keys on the channel index, so the same channels stay named when the span moves; a
      // partly visible channel gets no name.
      if (i % nameStep == 0 && left >= plot.left() && right <= plot.right()) {
        layer.setPen(kChannelNameColour);
        layer.drawText(QRectF(left, plot.top() + kLabelGapPx, right - left, metrics.height()), Qt::AlignHCenter,
                       channel.name);
      }
    }
    // These inputs are what the check above compares against at the next paint.
    m_rasterLaidOutFor = plot;
    m_rasterLowMhz = frame.lowMhz;
    m_rasterHighMhz = frame.highMhz;
    m_rasterRegion = m_region;
    m_rasterRatio = ratio;
  }
  // The image's device pixel ratio makes it cover the plot in logical pixels.
  painter->drawImage(plot.topLeft(), m_rasterImage);
}

void ChartBandView::paintLegend(QPainter *painter, const Frame &frame) const {
  // Today's chart has no legend: it appears with the first trace it adds.
  if (!m_switches.minimum && !m_switches.average && !m_switches.occupancy)
    return;
  // The live trace always heads the legend; the others follow in a fixed order for the switches
  // that are on.
  QVector<QPair<QColor, QString>> entries{{ChartTraceGraphs::currentColour(), QStringLiteral("实时")}};
  if (m_switches.maxHold)
    entries.append({ChartTraceGraphs::colour(ChartTraceGraphs::Held::MaxHold), QStringLiteral("最大值")});
  if (m_switches.minimum)
    entries.append({ChartTraceGraphs::colour(ChartTraceGraphs::Held::Minimum), QStringLiteral("最小值")});
  if (m_switches.average)
    entries.append({ChartTraceGraphs::colour(ChartTraceGraphs::Held::Average), QStringLiteral("平均值")});
  if (m_switches.occupancy)
    entries.append({ChartTraceGraphs::colour(ChartTraceGraphs::Held::Occupancy), QStringLiteral("占用率 (右轴)")});
  painter->save();
  painter->setFont(smallFont(painter));
  const QFontMetricsF metrics(painter->font());
  double textWidth = 0;
  for (const auto &entry : entries)
    textWidth = std::max(textWidth, metrics.horizontalAdvance(entry.second));
  // A line sample, three gaps and the longest label.
  const double width = kLegendLinePx + 3 * kLabelGapPx + textWidth;
  const double height = entries.size() * kLegendRowPx + kLabelGapPx;
  // Anchored at the top right inside the axis, one row below its top edge.
  const QRectF box(frame.edges.right - width - kLabelGapPx, frame.edges.top + kLabelGapPx + kLegendRowPx, width,
                   height);
  painter->fillRect(box, kLegendBackground);
  for (int i = 0; i < entries.size(); ++i) {
    // The centre of row i; e.g. row 0 sits at box top + 2 + 7.5.
    const double y = box.top() + kLabelGapPx / 2 + (i + 0.5) * kLegendRowPx;
    painter->fillRect(QRectF(box.left() + kLabelGapPx, y - 1, kLegendLinePx, 2), entries[i].first);
    painter->setPen(kLabelColour);
    painter->drawText(QPointF(box.left() + 2 * kLabelGapPx + kLegendLinePx, y + metrics.ascent() / 2 - 1),
                      entries[i].second);
  }
  painter->restore();
}

void ChartBandView::paintWaterfall(QPainter *painter, const Frame &frame) {
  const QRectF area = waterfallRect(frame);
  if (area.isEmpty())
    return;
  WaterfallImage::Mapping mapping;
  mapping.lowMhz = frame.lowMhz;
  mapping.highMhz = frame.highMhz;
  mapping.widthPx = int(std::lround(area.width()));
  mapping.lowestDbm = frame.lowestDbm;
  mapping.highestDbm = frame.highestDbm;
  // The picture is brought up to date with the history and this mapping before it is drawn.
  m_image.update(m_history, mapping);

  painter->save();
  // Without smoothing, scaling keeps rows and columns as hard-edged blocks.
  painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter->setRenderHint(QPainter::Antialiasing, false);
  m_image.draw(painter, area);
  painter->setPen(kFrameColour);
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(area);

  // The time axis: the clock time of the row at each label.
  painter->setFont(smallFont(painter));
  const QFontMetricsF metrics(painter->font());
  painter->setPen(kLabelColour);
  // The same slot height as rowAt, so the time labels agree with the tracker.
  const double rowHeight = area.height() / m_history.maxRows();
  // A label every 40 px, stopping half a text height above the bottom so the last is not cut; e.g.
  // a 300 px area with 12 px text gives labels at offsets 0 to 280. It ends early at the first
  // slot past the rows held.
  for (double y = area.top(); y < area.bottom() - metrics.height() / 2; y += kTimeLabelSpacingPx) {
    const int row = int((y - area.top()) / rowHeight);
    if (row >= m_history.size())
      break;
    const QString time =
        QDateTime::fromMSecsSinceEpoch(m_history.row(row).timeMs).toString(QStringLiteral("HH:mm:ss"));
    // Right-aligned in the margin left of the area, with a 3 px tick at its row.
    const QRectF label(0, y - metrics.height() / 2, area.left() - kLabelGapPx, metrics.height());
    painter->drawText(label, Qt::AlignRight | Qt::AlignVCenter, time);
    painter->fillRect(QRectF(area.left() - 3, y, 3, 1), kLabelColour);
  }

  // The colour scale: the level range on the colour map.
  const double barWidth = std::min(kScaleBarMaxWidthPx, area.width() * 0.4);
  // Vertically centred in the scale strip below the waterfall, at most 40% of the area's width.
  const QRectF bar(area.left(), frame.size.height() - kScaleStripPx / 2 - kScaleBarHeightPx / 2, barWidth,
                   kScaleBarHeightPx);
  // Built once per process: 256 samples of the colour map from 0 to 1, which drawImage stretches
  // across the bar.
  static const QImage gradient = [] {
    QImage colours(256, 1, QImage::Format_RGB32);
    for (int i = 0; i < 256; ++i)
      colours.setPixel(i, 0, WaterfallImage::colourAt(i / 255.0));
    return colours;
  }();
  painter->drawImage(bar, gradient);
  const QString lowest = QStringLiteral("%1dBm").arg(frame.lowestDbm, 0, 'f', 0);
  const QString highest = QStringLiteral("%1dBm").arg(frame.highestDbm, 0, 'f', 0);
  // The lowest level sits left of the bar; the highest and the caption follow on its right.
  painter->drawText(QRectF(0, bar.top() - 4, bar.left() - kLabelGapPx, bar.height() + 8),
                    Qt::AlignRight | Qt::AlignVCenter, lowest);
  painter->drawText(QRectF(bar.right() + kLabelGapPx, bar.top() - 4, 200, bar.height() + 8),
                    Qt::AlignLeft | Qt::AlignVCenter, highest + QStringLiteral("   瀑布图 (新→旧 自上而下)"));
  painter->restore();

  // paintTracker saves and restores the painter itself, so it can run after the restore above.
  if (!m_hoverText.isEmpty())
    paintTracker(painter, area);
}

void ChartBandView::paintTracker(QPainter *painter, const QRectF &waterfall) const {
  painter->save();
  QPen dashed(Qt::white, 1);
  dashed.setDashPattern({5, 5});
  painter->setPen(dashed);
  painter->drawLine(QPointF(m_hoverAt.x(), waterfall.top()), QPointF(m_hoverAt.x(), waterfall.bottom()));
  painter->setFont(smallFont(painter));
  const QFontMetricsF metrics(painter->font());
  // The text is measured inside a 400 x 200 box, then padded on every side.
  QRectF box = metrics.boundingRect(QRectF(0, 0, 400, 200), Qt::AlignLeft, m_hoverText);
  box.adjust(-kTrackerPaddingPx, -kTrackerPaddingPx, kTrackerPaddingPx, kTrackerPaddingPx);
  // Beside the cursor, on the side with room, inside the waterfall.
  double x = m_hoverAt.x() + 10;
  // The box goes right of the cursor unless it would pass the waterfall's right edge; then it goes
  // left.
  if (x + box.width() > waterfall.right())
    x = m_hoverAt.x() - 10 - box.width();
  // Centred on the cursor's height, then held inside the waterfall's top and bottom.
  const double y = std::clamp(m_hoverAt.y() - box.height() / 2, waterfall.top(), waterfall.bottom() - box.height());
  box.moveTopLeft(QPointF(x, y));
  painter->fillRect(box, kLegendBackground);
  painter->setPen(Qt::white);
  // The text is inset by the padding from the box's top-left.
  painter->drawText(box.adjusted(kTrackerPaddingPx, kTrackerPaddingPx, 0, 0), Qt::AlignLeft, m_hoverText);
  painter->restore();
}
