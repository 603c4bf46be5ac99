#pragma once

// What the spectrum chart paints over its plot picture, and the painter that
// draws it. The description is plain data in item pixels, filled by the view
// from its models and axes; the painter needs neither the view, nor the plot
// library, nor a model.

#include "plot/ChartGeometry.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QStaticText>
#include <QString>
#include <QStringList>
#include <QVector>

class QPainter;

namespace ChartOverlays {

const QColor kPriorityFill(0x6A, 0x5A, 0xCD);
const QColor kPriorityOutline(0x00, 0xBF, 0xFF);
// A coordination plan's backup frequency: its own colour and a dashed line.
const QColor kBackupFill(0xB3, 0x6B, 0x00);
const QColor kBackupOutline(0xFF, 0xB3, 0x47);
constexpr int kBackupDashPx = 4;
constexpr int kBackupGapPx = 4;
// A plan group's name, small, beside the upper triangle of each of its frequencies.
constexpr int kGroupLabelFontPoints = 8;
constexpr double kGroupLabelDxPx = 3.0;
constexpr double kGroupLabelDyPx = 12.0;
const QColor kInterferenceFill(255, 165, 0, 60);
const QColor kHighlightColor(192, 192, 192, 100);
// A mark or priority triangle: 20 pixels wide, 10 high, tip on its point.
constexpr double kTriangleHalfWidthPx = 10.0;
constexpr double kTriangleHeightPx = 10.0;
// A mark's number starts (baseline, left) this far from its tip.
constexpr double kMarkNumberDxPx = -5.0;
constexpr double kMarkNumberDyPx = -20.0;
// Space between the numbers of marks stacked on one frequency.
constexpr double kMarkNumberGapPx = 1.0;
constexpr int kMarkFontPoints = 9;
constexpr int kMarkFontWeight = 75;
// A manual point's square reaches this far from its centre.
constexpr double kManualHalfSizePx = 10.0;

}  // namespace ChartOverlays

// Everything the overlays show, in item pixels, in the order they are drawn:
// priority frequencies and interference bands, the highlight of a hovered
// drag band, the marks, the manual monitoring points and the unit label.
struct OverlayDescription {
  struct Mark {
    QPointF tip;  // the mark's point: the tip of its down-pointing triangle
    QColor colour;
    int number = 0;  // written above the triangle
    bool operator==(const Mark &other) const {
      return tip == other.tip && colour == other.colour && number == other.number;
    }
  };
  struct ManualPoint {
    QPointF centre;  // of its white square
    int number = 0;  // written in the square
    bool operator==(const ManualPoint &other) const { return centre == other.centre && number == other.number; }
  };

  // The axis rectangle: priority lines and interference bands span its
  // height, the priority triangles point at its top and bottom edges.
  ChartGeometry::AxisEdges edges;

  // Priority frequencies (a triangle at each edge and a line between) and
  // interference bands (ChartGeometry::interferenceBands), drawn while shown.
  bool priorityShown = false;
  QVector<double> priorityXs;
  // From a coordination plan, per priority frequency (empty without a plan):
  // whether it is a backup, and its group's name written beside it.
  QVector<bool> priorityBackups;
  QStringList priorityLabels;
  QVector<double> interferenceXs;  // ascending

  // The hovered drag band's highlight; a null rectangle draws nothing.
  QRectF highlight;

  // Marks are drawn while shown; the manual points' numbers and the unit
  // label then take the marks' font as well.
  bool marksShown = false;
  QVector<Mark> marks;

  QVector<ManualPoint> manualPoints;

  QString unitLabel;
  int unitLabelPointSize = 12;
  QPointF unitLabelBaseline;  // left end of the label's baseline
};

// Draws an OverlayDescription with a QPainter, with the painter's render
// hints (the chart turns antialiasing on) and its font as the base of the
// overlay fonts. A paint is cheap: each part of the description (priority,
// marks, manual points, label) is laid out again only when it, the painter's
// font or the device pixel ratio changed since the last paint. Shapes are
// drawn once into small pictures at device resolution and copied at each
// paint (triangles cached by colour and quarter-pixel place, so a mark that
// stays put costs nothing); texts are laid out once (QStaticText).
class ChartOverlayPainter {
public:
  // A shape drawn into a small picture at device resolution, copied to its
  // place (origin, item pixels) at each paint.
  struct Sprite {
    QImage image;
    QPointF origin;
  };

  void paint(QPainter *painter, const OverlayDescription &overlays);

  // How many times a part was laid out (for checks of the caching).
  int layoutCount() const { return m_layoutCount; }

private:
  struct Scene {
    struct Mark {
      Sprite triangle;
      QStaticText number;
      QPointF numberTopLeft;
    };
    QVector<Sprite> priorityTriangles;  // two per frequency: top, bottom
    QVector<QRect> priorityLines;  // a backup's line: its dashes
    QVector<QColor> priorityLineColours;
    struct Label {
      QStaticText text;
      QPointF topLeft;
    };
    QFont labelFont;
    QVector<Label> priorityLabels;
    QVector<QRect> interferenceBands;
    QFont markFont;
    QVector<Mark> marks;
    QVector<Sprite> manualPoints;
    QFont unitFont;
    QStaticText unitLabel;
    QPointF unitLabelTopLeft;
  };

  // Brings the scene up to date with the description.
  void layOut(const QPainter *painter, const OverlayDescription &overlays);
  void layOutPriority(const OverlayDescription &overlays, const QPainter *painter);
  void layOutMarks(const OverlayDescription &overlays, const QPainter *painter);
  void layOutManualPoints(const OverlayDescription &overlays, const QPainter *painter);
  void layOutLabel(const OverlayDescription &overlays, const QPainter *painter);
  // A triangle with its tip at `tip`, from a cache of pictures by colour and
  // sub-pixel place.
  Sprite triangleSprite(bool pointingDown, const QPointF &tip, const QColor &fill, const QColor &outline,
                        qreal devicePixelRatio);
  // A mark number laid out in the marks' font, from a cache.
  QStaticText numberText(int number, const QFont &font);

  Scene m_scene;
  // What the scene was laid out from.
  bool m_laidOut = false;
  OverlayDescription m_laidOutFrom;
  QFont m_laidOutFont;
  qreal m_laidOutRatio = 1.0;
  int m_layoutCount = 0;

  QHash<quint64, Sprite> m_triangleSprites;
  qreal m_spriteRatio = 1.0;
  QHash<int, QStaticText> m_numberTexts;
  QFont m_numberFont;
};
