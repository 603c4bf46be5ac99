// The chart's overlays painted from a plain description into a picture, with
// no view, plot or model behind them: each shape lands at its computed
// pixels, hidden parts draw nothing, an empty description leaves the picture
// untouched, and the cached layout follows every change of the description.

#include "plot/ChartGeometry.h"
#include "plot/ChartOverlays.h"
#include "tests/support/TestSupport.h"

#include <QImage>
#include <QPainter>
#include <cmath>

Q_DECLARE_METATYPE(OverlayDescription)

namespace {

const QSize kImageSize(400, 320);
// The axis rectangle the descriptions use: left, right, top, bottom.
const ChartGeometry::AxisEdges kEdges{40, 380, 30, 270};
const QColor kBlack(Qt::black);
const QColor kWhite(Qt::white);
const QColor kMarkColour(QStringLiteral("#ff7b00"));
// The translucent fills over the black picture.
const QColor kInterferenceOnBlack(60, 39, 0);
const QColor kHighlightOnBlack(75, 75, 75);

// How much of a region must show a colour.
enum Cover { All, Some, None };

OverlayDescription framed() {
  OverlayDescription overlays;
  overlays.edges = kEdges;
  return overlays;
}

// Mark 3 with its tip at (200, 150).
OverlayDescription withMark(bool shown) {
  OverlayDescription overlays = framed();
  overlays.marksShown = shown;
  overlays.marks = {{QPointF(200, 150), kMarkColour, 3}};
  return overlays;
}

// Marks 3 and 5 on one frequency, both tips at (200, 150).
OverlayDescription withTwoMarksOnOneFrequency() {
  OverlayDescription overlays = withMark(true);
  overlays.marks.append({QPointF(200, 150), kMarkColour, 5});
  return overlays;
}

// A priority frequency at x = 150: triangles at y 30 and 270, the line between.
OverlayDescription withPriority(bool shown) {
  OverlayDescription overlays = framed();
  overlays.priorityShown = shown;
  overlays.priorityXs = {150};
  return overlays;
}

// From a plan: a channel of "IEM" at x = 150 and a backup at x = 250.
OverlayDescription withPlanPriority() {
  OverlayDescription overlays = withPriority(true);
  overlays.priorityXs = {150, 250};
  overlays.priorityBackups = {false, true};
  overlays.priorityLabels = QStringList{QStringLiteral("IEM"), QStringLiteral("IEM 备用")};
  return overlays;
}

// Three interference points close enough for one band: x 99 to 103.
OverlayDescription withInterference() {
  OverlayDescription overlays = framed();
  overlays.priorityShown = true;
  overlays.interferenceXs = {100, 102, 103};
  return overlays;
}

// Manual point 4 centred at (300, 200): a white square from 290 to 310.
OverlayDescription withManualPoint() {
  OverlayDescription overlays = framed();
  overlays.manualPoints = {{QPointF(300, 200), 4}};
  return overlays;
}

OverlayDescription withHighlight() {
  OverlayDescription overlays = framed();
  overlays.highlight = QRectF(40, 270, 100, 40);
  return overlays;
}

OverlayDescription withUnitLabel() {
  OverlayDescription overlays = framed();
  overlays.unitLabel = QStringLiteral("Log Mag dBm");
  overlays.unitLabelPointSize = 12;
  overlays.unitLabelBaseline = QPointF(10, 18);
  return overlays;
}

// The overlays over a black picture, antialiased as the chart paints them.
QImage paint(ChartOverlayPainter &painter, const OverlayDescription &overlays, qreal devicePixelRatio = 1.0) {
  QImage image(kImageSize * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(devicePixelRatio);
  image.fill(kBlack);
  QPainter target(&image);
  target.setRenderHint(QPainter::Antialiasing, true);
  painter.paint(&target, overlays);
  return image;
}

bool near(const QColor &actual, const QColor &expected) {
  constexpr int kTolerance = 3;
  return std::abs(actual.red() - expected.red()) <= kTolerance
         && std::abs(actual.green() - expected.green()) <= kTolerance
         && std::abs(actual.blue() - expected.blue()) <= kTolerance;
}

// Pixels of a region (device pixels) within the tolerance of a colour.
int countNear(const QImage &image, const QRect &region, const QColor &colour) {
  int count = 0;
  for (int y = region.top(); y <= region.bottom(); ++y)
    for (int x = region.left(); x <= region.right(); ++x)
      count += near(image.pixelColor(x, y), colour);
  return count;
}

}  // namespace

class TestChartOverlays : public QObject {
  Q_OBJECT

private slots:
  void drawsAtItsPlace_data();
  void drawsAtItsPlace();
  void layout_keptWhileTheDescriptionStaysAndRedoneForTheChangedPart();
  void stackApart_data();
  void stackApart();
  void stackApart_aboveTheTriangles();
  void highDensityTarget_drawsAtDevicePixels();
};

void TestChartOverlays::stackApart_data() {
  QTest::addColumn<QVector<QRectF>>("labels");
  QTest::addColumn<QVector<QRectF>>("placed");
  const QRectF a(100, 50, 10, 14);
  QTest::newRow("apart: unchanged") << QVector<QRectF>{a, a.translated(30, 0)} << QVector<QRectF>{a, a.translated(30, 0)};
  QTest::newRow("two on one place: the second above")
      << QVector<QRectF>{a, a} << QVector<QRectF>{a, a.translated(0, -15)};
  QTest::newRow("three on one place: a column")
      << QVector<QRectF>{a, a, a} << QVector<QRectF>{a, a.translated(0, -15), a.translated(0, -30)};
  QTest::newRow("half covering: above the one it meets")
      << QVector<QRectF>{a, a.translated(5, 4)} << QVector<QRectF>{a, a.translated(5, -15)};
}

void TestChartOverlays::stackApart() {
  QFETCH(QVector<QRectF>, labels);
  QFETCH(QVector<QRectF>, placed);
  QCOMPARE(ChartGeometry::stackApart(labels, 1.0), placed);
}

// Another mark's triangle is an obstacle: a number over it goes above it, and
// above the numbers it then meets.
void TestChartOverlays::stackApart_aboveTheTriangles() {
  const QRectF triangle(95, 60, 20, 10);
  const QRectF number(100, 40, 10, 14);  // clear of the triangle
  const QRectF lower(102, 52, 10, 14);   // over the triangle
  const QVector<QRectF> placed = ChartGeometry::stackApart({number, lower}, 1.0, {triangle});
  QCOMPARE(placed.at(0), number);
  QCOMPARE(placed.at(1), lower.translated(0, (number.top() - 1 - lower.height()) - lower.top()));
  for (const QRectF &label : placed) QVERIFY(!label.intersects(triangle));
  QVERIFY(!placed.at(0).intersects(placed.at(1)));
}

void TestChartOverlays::drawsAtItsPlace_data() {
  QTest::addColumn<OverlayDescription>("overlays");
  QTest::addColumn<QRect>("region");
  QTest::addColumn<QColor>("colour");
  QTest::addColumn<int>("cover");

  QTest::newRow("empty description: nothing drawn")
      << OverlayDescription() << QRect(QPoint(0, 0), kImageSize) << kBlack << int(All);

  QTest::newRow("mark: triangle above its point") << withMark(true) << QRect(199, 143, 3, 3) << kMarkColour << int(All);
  QTest::newRow("mark: nothing below its point") << withMark(true) << QRect(195, 152, 11, 5) << kMarkColour << int(None);
  // The number's baseline starts 5 pixels left of and 20 above the point.
  QTest::newRow("mark: its number above the triangle") << withMark(true) << QRect(194, 117, 12, 14) << kWhite
                                                      << int(Some);
  // A second mark on the same frequency stacks its number above the first.
  QTest::newRow("two marks on one frequency: the first number in its place")
      << withTwoMarksOnOneFrequency() << QRect(194, 117, 12, 14) << kWhite << int(Some);
  QTest::newRow("two marks on one frequency: the second number above it")
      << withTwoMarksOnOneFrequency() << QRect(194, 100, 12, 14) << kWhite << int(Some);
  QTest::newRow("one mark: nothing above its number")
      << withMark(true) << QRect(194, 100, 12, 14) << kWhite << int(None);
  QTest::newRow("marks hidden: no triangle") << withMark(false) << QRect(195, 140, 11, 10) << kMarkColour << int(None);
  QTest::newRow("marks hidden: no number") << withMark(false) << QRect(194, 117, 12, 14) << kWhite << int(None);

  QTest::newRow("priority: triangle on the top edge")
      << withPriority(true) << QRect(149, 23, 3, 3) << ChartOverlays::kPriorityFill << int(All);
  QTest::newRow("priority: triangle on the bottom edge")
      << withPriority(true) << QRect(149, 274, 3, 3) << ChartOverlays::kPriorityFill << int(All);
  QTest::newRow("priority: nothing beyond the top triangle")
      << withPriority(true) << QRect(140, 10, 21, 7) << ChartOverlays::kPriorityFill << int(None);
  QTest::newRow("priority: the line, three pixels wide between the edges")
      << withPriority(true) << QRect(149, 40, 3, 220) << ChartOverlays::kPriorityOutline << int(All);
  QTest::newRow("priority: nothing left of the line")
      << withPriority(true) << QRect(130, 40, 19, 220) << ChartOverlays::kPriorityOutline << int(None);
  QTest::newRow("priority: nothing right of the line")
      << withPriority(true) << QRect(152, 40, 19, 220) << ChartOverlays::kPriorityOutline << int(None);
  QTest::newRow("priority hidden: no line")
      << withPriority(false) << QRect(149, 40, 3, 220) << ChartOverlays::kPriorityOutline << int(None);
  QTest::newRow("priority hidden: no triangle")
      << withPriority(false) << QRect(149, 23, 3, 3) << ChartOverlays::kPriorityFill << int(None);

  QTest::newRow("plan channel: the line stays solid")
      << withPlanPriority() << QRect(149, 40, 3, 220) << ChartOverlays::kPriorityOutline << int(All);
  QTest::newRow("plan backup: its triangle in the backup colour")
      << withPlanPriority() << QRect(249, 23, 3, 3) << ChartOverlays::kBackupFill << int(All);
  // Dashes of 4 pixels every 8 from the line's top (y 29).
  QTest::newRow("plan backup: a dash of its line")
      << withPlanPriority() << QRect(249, 45, 3, 4) << ChartOverlays::kBackupOutline << int(All);
  QTest::newRow("plan backup: a gap of its line")
      << withPlanPriority() << QRect(249, 41, 3, 4) << ChartOverlays::kBackupOutline << int(None);
  QTest::newRow("plan: the group's name beside the channel")
      << withPlanPriority() << QRect(153, 42, 20, 12) << kWhite << int(Some);
  QTest::newRow("no plan: no name beside the channel")
      << withPriority(true) << QRect(153, 42, 20, 12) << kWhite << int(None);

  QTest::newRow("interference: band filled between its edges")
      << withInterference() << QRect(99, 30, 5, 240) << kInterferenceOnBlack << int(All);
  QTest::newRow("interference: nothing left of the band")
      << withInterference() << QRect(90, 30, 9, 240) << kInterferenceOnBlack << int(None);
  QTest::newRow("interference: nothing right of the band")
      << withInterference() << QRect(104, 30, 9, 240) << kInterferenceOnBlack << int(None);
  QTest::newRow("interference: nothing below the plot")
      << withInterference() << QRect(99, 270, 5, 40) << kInterferenceOnBlack << int(None);

  QTest::newRow("manual point: white square") << withManualPoint() << QRect(291, 191, 3, 3) << kWhite << int(All);
  QTest::newRow("manual point: its number in black")
      << withManualPoint() << QRect(294, 193, 12, 14) << kBlack << int(Some);
  QTest::newRow("manual point: nothing beside the square")
      << withManualPoint() << QRect(312, 188, 6, 24) << kWhite << int(None);

  QTest::newRow("highlight: its rectangle") << withHighlight() << QRect(42, 272, 96, 36) << kHighlightOnBlack
                                            << int(All);
  QTest::newRow("highlight: nothing beside it") << withHighlight() << QRect(142, 272, 40, 36) << kHighlightOnBlack
                                                << int(None);

  QTest::newRow("unit label: white text at its baseline") << withUnitLabel() << QRect(10, 4, 100, 16) << kWhite
                                                          << int(Some);
  QTest::newRow("unit label: nothing below its baseline") << withUnitLabel() << QRect(10, 26, 100, 20) << kWhite
                                                          << int(None);
}

void TestChartOverlays::drawsAtItsPlace() {
  QFETCH(OverlayDescription, overlays);
  QFETCH(QRect, region);
  QFETCH(QColor, colour);
  QFETCH(int, cover);
  ChartOverlayPainter painter;
  const QImage image = paint(painter, overlays);
  const int count = countNear(image, region, colour);
  const QString found = QStringLiteral("%1 of %2 pixels").arg(count).arg(region.width() * region.height());
  switch (Cover(cover)) {
  case All:
    QVERIFY2(count == region.width() * region.height(), qPrintable(found));
    break;
  case Some:
    QVERIFY2(count >= 3, qPrintable(found));
    break;
  case None:
    QVERIFY2(count == 0, qPrintable(found));
    break;
  }
}

void TestChartOverlays::layout_keptWhileTheDescriptionStaysAndRedoneForTheChangedPart() {
  ChartOverlayPainter painter;
  OverlayDescription overlays = withMark(true);
  paint(painter, overlays);
  const int layouts = painter.layoutCount();
  paint(painter, overlays);
  QCOMPARE(painter.layoutCount(), layouts);

  // The mark moves: only the marks are laid out again, at the new place.
  overlays.marks[0].tip = QPointF(300, 150);
  const QImage moved = paint(painter, overlays);
  QCOMPARE(painter.layoutCount(), layouts + 1);
  QCOMPARE(countNear(moved, QRect(299, 143, 3, 3), kMarkColour), 9);
  QCOMPARE(countNear(moved, QRect(195, 140, 11, 10), kMarkColour), 0);

  // Switched off, and on again: gone, then back.
  overlays.marksShown = false;
  QCOMPARE(countNear(paint(painter, overlays), QRect(299, 143, 3, 3), kMarkColour), 0);
  overlays.marksShown = true;
  QCOMPARE(countNear(paint(painter, overlays), QRect(299, 143, 3, 3), kMarkColour), 9);
}

void TestChartOverlays::highDensityTarget_drawsAtDevicePixels() {
  // Item pixels stay item pixels: at twice the density every shape covers
  // twice the device pixels in each direction.
  ChartOverlayPainter painter;
  const QImage image = paint(painter, withMark(true), 2.0);
  QCOMPARE(countNear(image, QRect(398, 286, 6, 6), kMarkColour), 36);
  QCOMPARE(countNear(image, QRect(199, 143, 3, 3), kMarkColour), 0);
}

ORVIK_TEST_MAIN(TestChartOverlays)
#include "tst_chartoverlays.moc"
