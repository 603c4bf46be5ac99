/*
 * Paints an OverlayDescription by first turning it into a cached scene and then copying that scene
 * to the painter. paint calls layOut, which compares the description, the painter's font and the
 * device pixel ratio with those of the last layout and redoes only the parts that changed. The
 * layOut functions fill m_scene with sprites, rectangles and prepared texts; triangleSprite and
 * numberText keep their own caches across layouts, emptied when the ratio or font they depend on
 * changes. Drawing itself is only image copies, rectangle fills and static text.
 */
#include "plot/ChartOverlays.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <functional>

using namespace ChartOverlays;

namespace {

// Pen width of a triangle's outline.
constexpr double kOutlineWidthPx = 2.0;
// Room around a shape for its pen and the antialiased edge.
constexpr double kSpritePaddingPx = 2.0;
// Sub-pixel places a cached shape can take, per device pixel and axis.
constexpr int kSpritePhases = 4;

// A down-pointing triangle has its base kTriangleHeightPx above the tip, an up-pointing one the
// same distance below; the base reaches kTriangleHalfWidthPx to each side of x.
QPolygonF triangle(bool pointingDown, double x, double tipY) {
  const double baseY = pointingDown ? tipY - kTriangleHeightPx : tipY + kTriangleHeightPx;
  return QPolygonF({QPointF(x - kTriangleHalfWidthPx, baseY), QPointF(x + kTriangleHalfWidthPx, baseY),
                    QPointF(x, tipY)});
}

// The shape drawn by `draw` (in item coordinates) inside `bounds`, as a small
// picture at device resolution whose corner lies on a device pixel.
ChartOverlayPainter::Sprite renderSprite(const QRectF &bounds, qreal devicePixelRatio,
                                         const std::function<void(QPainter &)> &draw) {
  // Padded so the pen, which straddles the outline, and the antialiased fringe aren't clipped,
  // then widened outward to whole device pixels: a padded left of 3.3 at ratio 2 is 6.6 device
  // pixels, floored to 6, giving origin 3.0.
  const QRectF padded = bounds.adjusted(-kSpritePaddingPx, -kSpritePaddingPx, kSpritePaddingPx, kSpritePaddingPx);
  const QPoint topLeft(int(std::floor(padded.left() * devicePixelRatio)),
                       int(std::floor(padded.top() * devicePixelRatio)));
  const QPoint bottomRight(int(std::ceil(padded.right() * devicePixelRatio)),
                           int(std::ceil(padded.bottom() * devicePixelRatio)));
  ChartOverlayPainter::Sprite sprite;
  sprite.image = QImage(QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()),
                        QImage::Format_ARGB32_Premultiplied);
  // With the ratio set, drawImage at origin covers the item size: a 40-device-pixel-wide picture
  // at ratio 2 spans 20 item pixels.
  sprite.image.setDevicePixelRatio(devicePixelRatio);
  sprite.image.fill(Qt::transparent);
  sprite.origin = QPointF(topLeft) / devicePixelRatio;
  QPainter painter(&sprite.image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  // Translating by -origin lets draw work in item coordinates while the picture's corner sits at
  // origin.
  painter.translate(-sprite.origin);
  draw(painter);
  return sprite;
}

void drawSprite(QPainter *painter, const ChartOverlayPainter::Sprite &sprite) {
  painter->drawImage(sprite.origin, sprite.image);
}

QFont markFont(const QFont &base) {
  QFont font = base;
  font.setPointSize(kMarkFontPoints);
  font.setWeight(kMarkFontWeight);
  return font;
}

// The font of the manual points' numbers and of the unit label.
QFont textFont(const OverlayDescription &overlays, const QFont &base) {
  return overlays.marksShown ? markFont(base) : base;
}

}  // namespace

void ChartOverlayPainter::paint(QPainter *painter, const OverlayDescription &overlays) {
  // Layout comes first so everything drawn below matches the description passed in.
  layOut(painter, overlays);

  // The priority scene is laid out even while hidden and only drawing is gated here, so turning
  // the switch on needs no new layout.
  if (overlays.priorityShown) {
    for (const Sprite &triangle : m_scene.priorityTriangles) drawSprite(painter, triangle);
    // priorityLines and priorityLineColours are filled together and stay the same length.
    for (int i = 0; i < m_scene.priorityLines.size(); ++i)
      painter->fillRect(m_scene.priorityLines[i], m_scene.priorityLineColours[i]);
    if (!m_scene.priorityLabels.isEmpty()) {
      painter->setFont(m_scene.labelFont);
      painter->setPen(Qt::white);
      for (const Scene::Label &label : m_scene.priorityLabels) painter->drawStaticText(label.topLeft, label.text);
    }
    for (const QRect &band : m_scene.interferenceBands)
      painter->fillRect(band, kInterferenceFill);
  }

  if (!overlays.highlight.isNull()) {
    painter->setPen(kHighlightColor);
    painter->setBrush(kHighlightColor);
    painter->drawRect(overlays.highlight);
  }

  if (overlays.marksShown) {
    painter->setFont(m_scene.markFont);
    painter->setPen(Qt::white);
    for (const Scene::Mark &mark : m_scene.marks) {
      drawSprite(painter, mark.triangle);
      painter->drawStaticText(mark.numberTopLeft, mark.number);
    }
  }

  // Manual squares and the unit label are drawn whatever the switches say.
  for (const Sprite &point : m_scene.manualPoints)
    drawSprite(painter, point);

  painter->setFont(m_scene.unitFont);
  painter->setPen(Qt::white);
  painter->drawStaticText(m_scene.unitLabelTopLeft, m_scene.unitLabel);
}

void ChartOverlayPainter::layOut(const QPainter *painter, const OverlayDescription &overlays) {
  const qreal ratio = painter->device()->devicePixelRatioF();
  const OverlayDescription &was = m_laidOutFrom;
  // A full layout is forced on the first paint, on a new device pixel ratio (sprites and prepared
  // text are at device resolution) and on a new base font.
  const bool all = !m_laidOut || !qFuzzyCompare(ratio, m_laidOutRatio) || painter->font() != m_laidOutFont;
  // The marks' switch also picks the font of the numbers and the label.
  const bool fonts = all || overlays.marksShown != was.marksShown;
  // The lists are implicitly shared with the description they were copied
  // from: while it is unchanged, each comparison is one pointer comparison.
  if (all || overlays.edges.top != was.edges.top || overlays.edges.bottom != was.edges.bottom ||
      overlays.priorityXs != was.priorityXs || overlays.interferenceXs != was.interferenceXs ||
      overlays.priorityBackups != was.priorityBackups || overlays.priorityLabels != was.priorityLabels)
    layOutPriority(overlays, painter);
  // Marks compare as whole vectors through Mark::operator==; one moved tip lays out every mark
  // again, but unmoved triangles come back from the sprite cache.
  if (fonts || overlays.marks != was.marks)
    layOutMarks(overlays, painter);
  if (fonts || overlays.manualPoints != was.manualPoints)
    layOutManualPoints(overlays, painter);
  if (fonts || overlays.unitLabel != was.unitLabel || overlays.unitLabelPointSize != was.unitLabelPointSize
      || overlays.unitLabelBaseline != was.unitLabelBaseline)
    layOutLabel(overlays, painter);
  m_laidOut = true;
  // Kept by value so the next paint compares against exactly what the scene now shows.
  m_laidOutFrom = overlays;
  m_laidOutFont = painter->font();
  m_laidOutRatio = ratio;
}

ChartOverlayPainter::Sprite ChartOverlayPainter::triangleSprite(bool pointingDown, const QPointF &tip,
                                                                const QColor &fill, const QColor &outline,
                                                                qreal devicePixelRatio) {
  // The tip snapped to a quarter of a device pixel: marks that come back to
  // the same place sweep after sweep reuse their picture.
  const double tipX = std::round(tip.x() * devicePixelRatio * kSpritePhases) / kSpritePhases;
  // At ratio 2 a tip x of 10.3 is 82.4 quarter device pixels, rounded to 82, so tipX is 20.5:
  // wholeX 20 and phaseX 2.
  const double tipY = std::round(tip.y() * devicePixelRatio * kSpritePhases) / kSpritePhases;
  const double wholeX = std::floor(tipX);
  const double wholeY = std::floor(tipY);
  const int phaseX = int((tipX - wholeX) * kSpritePhases);
  const int phaseY = int((tipY - wholeY) * kSpritePhases);
  // Outline RGB sits from bit 5, fill RGB from bit 29, the direction in bit 4, phaseX in bits 2 to
  // 3 and phaseY in bits 0 to 1; phases run 0 to 3, so neither overflows its two bits.
  const quint64 key = (quint64(fill.rgb() & 0xffffffu) << 29) | (quint64(outline.rgb() & 0xffffffu) << 5)
                      | (quint64(pointingDown) << 4) | quint64(phaseX << 2) | quint64(phaseY);
  // Cached pictures are at device resolution, so a new ratio empties the cache.
  if (!qFuzzyCompare(m_spriteRatio, devicePixelRatio)) {
    m_triangleSprites.clear();
    m_spriteRatio = devicePixelRatio;
  }
  auto cached = m_triangleSprites.constFind(key);
  if (cached == m_triangleSprites.constEnd()) {
    // Drawn with the tip at its phase inside the device pixel at (0, 0).
    const QPointF localTip(phaseX / (kSpritePhases * devicePixelRatio), phaseY / (kSpritePhases * devicePixelRatio));
    const QPolygonF shape = triangle(pointingDown, localTip.x(), localTip.y());
    const Sprite sprite = renderSprite(shape.boundingRect(), devicePixelRatio, [&](QPainter &painter) {
      painter.setPen(QPen(outline, kOutlineWidthPx));
      painter.setBrush(fill);
      painter.drawPolygon(shape, Qt::OddEvenFill);
    });
    cached = m_triangleSprites.insert(key, sprite);
  }
  Sprite placed = cached.value();
  // Only the origin of the returned copy moves, by the whole device pixels converted to item
  // pixels: 20 device pixels at ratio 2 add 10.
  placed.origin += QPointF(wholeX, wholeY) / devicePixelRatio;
  return placed;
}

QStaticText ChartOverlayPainter::numberText(int number, const QFont &font) {
  // A prepared text's layout depends on its font, so a new font empties the cache.
  if (font != m_numberFont) {
    m_numberTexts.clear();
    m_numberFont = font;
  }
  auto cached = m_numberTexts.constFind(number);
  if (cached == m_numberTexts.constEnd()) {
    QStaticText text(QString::number(number));
    text.prepare(QTransform(), font);
    cached = m_numberTexts.insert(number, text);
  }
  return cached.value();
}

void ChartOverlayPainter::layOutPriority(const OverlayDescription &overlays, const QPainter *painter) {
  ++m_layoutCount;
  const qreal devicePixelRatio = painter->device()->devicePixelRatioF();
  const ChartGeometry::AxisEdges &edges = overlays.edges;
  m_scene.priorityTriangles.clear();
  m_scene.priorityLines.clear();
  m_scene.priorityLineColours.clear();
  m_scene.priorityLabels.clear();
  m_scene.labelFont = painter->font();
  m_scene.labelFont.setPointSize(kGroupLabelFontPoints);
  m_scene.labelFont.setWeight(kMarkFontWeight);
  for (int i = 0; i < overlays.priorityXs.size(); ++i) {
    const double x = overlays.priorityXs[i];
    // priorityBackups is empty without a plan, and a missing entry counts as not a backup.
    const bool backup = i < overlays.priorityBackups.size() && overlays.priorityBackups[i];
    const QColor &fill = backup ? kBackupFill : kPriorityFill;
    const QColor &outline = backup ? kBackupOutline : kPriorityOutline;
    // The upper triangle points down onto the top edge and the lower one points up onto the bottom
    // edge.
    m_scene.priorityTriangles.append(triangleSprite(true, QPointF(x, edges.top), fill, outline, devicePixelRatio));
    m_scene.priorityTriangles.append(triangleSprite(false, QPointF(x, edges.bottom), fill, outline, devicePixelRatio));
    const QRect line = ChartGeometry::priorityLineRect(x, edges);
    if (!backup) {
      m_scene.priorityLines.append(line);
      m_scene.priorityLineColours.append(outline);
    } else {
      // A backup's line is cut into 4-pixel dashes every 8 pixels: from top 100 to bottom 120 that
      // gives 100–103, 108–111 and 116–119; a last dash is clipped at the bottom.
      for (int top = line.top(); top <= line.bottom(); top += kBackupDashPx + kBackupGapPx) {
        m_scene.priorityLines.append(
            QRect(QPoint(line.left(), top), QPoint(line.right(), std::min(line.bottom(), top + kBackupDashPx - 1))));
        m_scene.priorityLineColours.append(outline);
      }
    }
    // value(i) yields an empty string past the end, so without a plan no labels are made.
    const QString label = overlays.priorityLabels.value(i);
    if (!label.isEmpty()) {
      Scene::Label drawn;
      drawn.text = QStaticText(label);
      drawn.text.prepare(QTransform(), m_scene.labelFont);
      // Truncated to whole pixels so the text isn't placed on a fractional pixel.
      drawn.topLeft = QPointF(int(x + kGroupLabelDxPx), int(edges.top + kGroupLabelDyPx));
      m_scene.priorityLabels.append(drawn);
    }
  }
  m_scene.interferenceBands = ChartGeometry::interferenceBands(overlays.interferenceXs, edges);
}

void ChartOverlayPainter::layOutMarks(const OverlayDescription &overlays, const QPainter *painter) {
  ++m_layoutCount;
  m_scene.marks.clear();
  m_scene.markFont = markFont(painter->font());
  if (!overlays.marksShown)
    return;
  const qreal ratio = painter->device()->devicePixelRatioF();
  const QFontMetricsF metrics(m_scene.markFont, painter->device());
  const double ascent = metrics.ascent();
  QVector<QRectF> numberRects;
  QVector<QRectF> triangles;
  // Each triangle's box runs from its tip up by its height; these boxes are the obstacles the
  // numbers must avoid.
  for (const OverlayDescription::Mark &mark : overlays.marks)
    triangles.append(QRectF(mark.tip.x() - kTriangleHalfWidthPx, mark.tip.y() - kTriangleHeightPx,
                            2 * kTriangleHalfWidthPx, kTriangleHeightPx));
  for (const OverlayDescription::Mark &mark : overlays.marks) {
    const QPointF &tip = mark.tip;
    Scene::Mark drawn;
    drawn.triangle = triangleSprite(true, tip, mark.colour, mark.colour, ratio);
    drawn.number = numberText(mark.number, m_scene.markFont);
    // The number's baseline starts at this whole pixel.
    drawn.numberTopLeft = QPointF(int(tip.x() + kMarkNumberDxPx), int(tip.y() + kMarkNumberDyPx) - ascent);
    numberRects.append(QRectF(drawn.numberTopLeft,
                              QSizeF(metrics.horizontalAdvance(QString::number(mark.number)), metrics.height())));
    m_scene.marks.append(drawn);
  }
  // Marks on one frequency (or close by) stack their numbers instead of
  // drawing them over each other or over another mark's triangle.
  const QVector<QRectF> apart = ChartGeometry::stackApart(numberRects, kMarkNumberGapPx, triangles);
  for (int i = 0; i < apart.size(); ++i)
    m_scene.marks[i].numberTopLeft.setY(std::floor(apart[i].top()));
}

void ChartOverlayPainter::layOutManualPoints(const OverlayDescription &overlays, const QPainter *painter) {
  ++m_layoutCount;
  m_scene.manualPoints.clear();
  const QFont font = textFont(overlays, painter->font());
  const qreal ratio = painter->device()->devicePixelRatioF();
  for (const OverlayDescription::ManualPoint &point : overlays.manualPoints) {
    const QRectF square(point.centre.x() - kManualHalfSizePx, point.centre.y() - kManualHalfSizePx,
                        2 * kManualHalfSizePx, 2 * kManualHalfSizePx);
    const QString number = QString::number(point.number);
    // Each square is drawn afresh with its number inside; these sprites aren't cached across
    // layouts.
    m_scene.manualPoints.append(renderSprite(square, ratio, [&](QPainter &sprite) {
      sprite.setPen(Qt::white);
      sprite.setBrush(Qt::white);
      sprite.drawRect(square);
      sprite.setFont(font);
      sprite.setPen(Qt::black);
      sprite.drawText(square, Qt::AlignCenter, number);
    }));
  }
}

void ChartOverlayPainter::layOutLabel(const OverlayDescription &overlays, const QPainter *painter) {
  ++m_layoutCount;
  m_scene.unitFont = textFont(overlays, painter->font());
  m_scene.unitFont.setPointSize(overlays.unitLabelPointSize);
  m_scene.unitLabel = QStaticText(overlays.unitLabel);
  m_scene.unitLabel.prepare(QTransform(), m_scene.unitFont);
  m_scene.unitLabelTopLeft =
      overlays.unitLabelBaseline - QPointF(0, QFontMetricsF(m_scene.unitFont, painter->device()).ascent());
}
