// The spectrum chart in its chart area, with the real models behind it: sweeps
// come in through the scan sequence model's signal, ranges are kept legal,
// the mouse drives the tracker, the bands and the wheel, the overlays land at
// their computed pixels, and the context menu offers the right entries.

#include "analysis/MarkModel.h"
#include "analysis/MonitorModel.h"
#include "app/ApplicationContext.h"
#include "app/DeclarativeWindow.h"
#include "app/EmtApplication.h"
#include "app/WinManager.h"
#include "common/SystemConfig.h"
#include "device/FrameSeqModel.h"
#include "plot/ChartGeometry.h"
#include "plot/ChartPicture.h"
#include "plot/WaterfallImage.h"
#include "plot/FreqSpectrumView.h"
#include "plot/RightButtonMenu.h"
#include "results/VideoModel.h"
#include "scan/FreqScanSetModel.h"
#include "tests/support/QmlPages.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QPainter>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

using ChartGeometry::BandSegment;

namespace {

const QSize kPageSize(1040, 690);
constexpr int kPoints = 1000;
constexpr double kNoiseDbm = -100.0;

// A sweep of whole-dBm levels, all at the noise floor but the given points.
QVariantList sweep(int points = kPoints, QMap<int, int> levels = {}) {
  // Each point takes its override from levels when present and otherwise the floor, so sweep(1000,
  // {{500, -40}}) holds -40 at index 500 and -100 at the other 999 indices.
  QVariantList list;
  list.reserve(points);
  for (int i = 0; i < points; ++i)
    list.append(levels.value(i, int(kNoiseDbm)));
  return list;
}

// Emits the scan-success signal on the FrameSeqModel singleton, as a finished analyser sweep
// would. The tests read the view's state straight after this call, so they rely on the view
// handling the list before feed returns.
void feed(const QVariantList &levels) { emit FrameSeqModel::instance()->scanSuccessed(levels); }

// A loose test for the warning-line red, which antialiasing and blending soften: red above 90,
// with green and blue each under 60.
bool isRed(const QColor &c) { return c.red() > 90 && c.green() < 60 && c.blue() < 60; }

// Compares each RGB channel within the tolerance, 12 by default. Alpha is ignored, so a blended
// pixel can still match an opaque expected colour.
bool near(const QColor &actual, const QColor &expected, int tolerance = 12) {
  return std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance
         && std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// Hex ARGB name of a colour, used only in failure messages so a failing pixel check shows what was
// actually drawn.
QString describe(const QColor &c) { return c.name(QColor::HexArgb); }

}  // namespace

// QtTest fixture: each private slot is one test, each _data slot supplies rows for the slot of the
// same name, and init and cleanup run around every test so each one gets a freshly loaded page
// over reset singleton models.
class TestSpectrumView : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void init();
  void cleanup();

  void chartArea_viewGivesWayToTheMarkPanel_data();
  void chartArea_viewGivesWayToTheMarkPanel();
  void resize_plotFollowsAtOnce();
  void levelAxis_labelColumnStays48PixelsWide();
  void window_drawsTheChart();
  void initCustomPlot_again_connectsNothingTwice();

  void sweep_spreadOverTheRangeAndHandedOn();
  void sweep_levelsOutsideTheRangeArePinnedInsideButKeptTrue();
  void sweep_denseSpanSharesGridFrequencies();
  void maxHold_mergeAndRestart_data();
  void maxHold_mergeAndRestart();
  void maxHold_clearedByRequestAndByRangeChangeWhileScanning();
  void storedPoints_shownAsTraceAndPriorityMarksOff();
  void sweepInProgress_fillsInOverTheLastSweepAndHoldsNothing();

  void range_illegalChangeSnapsBack_data();
  void range_illegalChangeSnapsBack();
  void wheel_zoomsFrequencyOnly_andNotOverTheBands();
  void input_reachesThePlotOnTheNextPass();
  void tracker_followsTheCursorAndStaysWhenItLeaves();
  void bandSegment_boundaryPixelsBelongToNone_data();
  void bandSegment_boundaryPixelsBelongToNone();
  void bandDrag_centrePanStopsAtTheBandEdge();
  void bandDrag_leftSegmentMovesOnlyTheLowerBound();
  void doubleClick_addsManualPoint();

  void overlay_warningLines();
  void overlay_markColourAtItsPoint_data();
  void overlay_markColourAtItsPoint();
  void overlay_markAtLevelBounds();
  void overlay_priorityMarksAndInterferenceBands();
  void overlay_manualPointSquareOnlyInsideTheRanges();
  void overlay_hoverHighlight();
  void overlay_unitLabelSize_data();
  void overlay_unitLabelSize();
  void overlay_onlyChangeKeepsThePlotPicture();
  void plotItems_autoScanTipAndPeakCurveFollowTheSettings();

  void menu_entriesInOrder_data();
  void menu_entriesInOrder();
  void menu_enabling();
  void menu_deleteRemovesTheMatchedPoint();
  void menu_deleteMatchesTheDrawnSquareAtTheZoom_data();
  void menu_deleteMatchesTheDrawnSquareAtTheZoom();
  void menu_deleteTakesTheNearestOfTwoSquares();
  void menu_deleteReachesEveryGridPointAtFullBand();
  void addPoint_outsideThePlotAddsNothing_data();
  void addPoint_outsideThePlotAddsNothing();
  void menu_scaleTopAndStartEntries();
  void png_isTheChartAsShownWithACaption();

  void band_allSwitchesOff_rendersAsToday();
  void band_switchesRememberedAndOffByDefault();
  void heldTraces_minimumAverageOccupancyDrawnPublishedAndCleared();
  void waterfall_rowHoldsTheSweepsLevelsAtTheirFrequencies();
  void waterfall_alignedWithTheSpectrumAtEveryZoom_data();
  void waterfall_alignedWithTheSpectrumAtEveryZoom();
  void waterfall_trackerShowsFrequencyTimeAndLevel();
  void raster_channelEdgesAndForbiddenRangesAtTheirFrequencies();

private:
  // Looks the item up by object name on the current page each time it is called; qobject_cast
  // gives null if the item is missing or is not a FreqSpectrumView.
  FreqSpectrumView *view() const;
  QImage render() const;
  QColor pixel(const QImage &image, double x, double y) const;
  // Each input helper sends its event to the view and then calls deliver(), because the view
  // passes input on to its plot through posted events rather than at once.
  void hover(const QPointF &at);
  void mouse(QEvent::Type type, const QPointF &at, Qt::MouseButton button, Qt::MouseButtons buttons);
  void wheel(const QPointF &at, int angle);
  void deliver();
  // Pixel edges of the axis rectangle, read back through the view's coordinate helpers.
  ChartGeometry::AxisEdges edges() const;
  // Both range setters go through the QCustomPlot axes directly, so the view's own range checks,
  // snapping and settings updates run just as they would for a user change.
  void setFrequencyRange(double lower, double upper);
  void setLevelRange(double lower, double upper);
  // Ten sweeps with a carrier at point `first`, then ten with one at point `second`.
  void feedTwoCarrierBlocks(int first, int second);
  // The colour of the waterfall at a frequency and row.
  QColor waterfallPixel(const QImage &image, double mhz, int row) const;

  // Owns the loaded page; init replaces it, deleting the previous page, and cleanup deletes it
  // before QML warnings are checked.
  std::unique_ptr<DeclarativeWindow> m_page;
};

// ---- fixture ----------------------------------------------------------------

void TestSpectrumView::initTestCase() {
  // Configuration is initialised first; the context entries are the names under which the QML page
  // finds the singleton models.
  SystemConfig::instance()->init();
  EmtApplication::registerNativeTypes();
  ApplicationContext *context = ApplicationContext::instance();
  context->setContext(QStringLiteral("winManager"), WinManager::instance());
  context->setContext(QStringLiteral("freqScanSetModel"), FreqScanSetModel::instance());
  context->setContext(QStringLiteral("monitorModel"), MonitorModel::instance());
  context->setContext(QStringLiteral("markModel"), MarkModel::instance());
}

// The singleton models outlive each page, so every setting a test may change is reset here before
// the page loads. The page then starts from a stopped scan, 450–950 MHz, -110..0 dBm, the peak
// trace on, every other switch off and no monitor points.
void TestSpectrumView::init() {
  FreqScanSetModel *settings = FreqScanSetModel::instance();
  settings->setScanStatus(QStringLiteral("stop"));
  settings->setAutoMonitor(false);
  settings->setMarkPriorityFreq(false);
  settings->setMarkSwitch(false);
  settings->setPeakSwitch(true);
  settings->setWaterfallSwitch(false);
  settings->setMinimumSwitch(false);
  settings->setAverageSwitch(false);
  settings->setOccupancySwitch(false);
  settings->setTvRasterRegion(QString());
  settings->setStartFreqStr(QStringLiteral("450.000"));
  settings->setStopFreqStr(QStringLiteral("950.000"));
  settings->setLowerDbmStr(QStringLiteral("-110"));
  settings->setUpperDbmStr(QStringLiteral("0"));
  MonitorModel::instance()->clearManualMonitorPoints();
  MonitorModel::instance()->clearAutoMonitorPoints();
  // Every mark slot is reset with an empty last argument, so no test starts with a mark left over
  // from an earlier one.
  for (int id = 0; id < MarkModel::kSlotCount; ++id)
    emit MarkModel::instance()->markUpdated(id, QStringLiteral("450.000"), QStringLiteral("0"), QString());
  VideoModel::instance()->setRunning(false);

  // loadQmlPage sizes the page to kPageSize; the chart-area tests derive their expected pixel
  // sizes from it.
  m_page.reset(orvik::test::loadQmlPage(QStringLiteral("qrc:/Orvik/MainWin/ChartBox.qml"), kPageSize));
  QCOMPARE(m_page->getView()->status(), QQuickWidget::Ready);
  QVERIFY(view());
  // Emitted only once the view exists, so the new view's max-hold starts empty whatever the
  // singleton held before.
  emit settings->clearPeakPoints();
}

void TestSpectrumView::cleanup() {
  // Destroying the page first means warnings raised during teardown are also caught by the check.
  m_page.reset();
  ORVIK_VERIFY_NO_QML_WARNINGS();
}

FreqSpectrumView *TestSpectrumView::view() const {
  return qobject_cast<FreqSpectrumView *>(orvik::test::findItem(m_page->getView(), QStringLiteral("spectrumView")));
}

QImage TestSpectrumView::render() const {
  // The item's own paint, as the scene graph calls it, into a picture.
  FreqSpectrumView *v = view();
  // The image matches the item's size, rounded, starting fully transparent, so pixels the paint
  // leaves untouched can be told apart.
  QImage image(qRound(v->width()), qRound(v->height()), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  // Calls the item's paint directly, skipping the scene graph. plotRenderCount then tells whether
  // this paint re-rendered the plot or reused its cached picture.
  v->paint(&painter);
  return image;
}

QColor TestSpectrumView::pixel(const QImage &image, double x, double y) const {
  // Flooring picks the pixel that contains a fractional coordinate; for example, x 100.9 reads
  // column 100, not 101.
  return image.pixelColor(QPoint(int(std::floor(x)), int(std::floor(y))));
}

void TestSpectrumView::hover(const QPointF &at) {
  QHoverEvent event(QEvent::HoverMove, at, at);
  QCoreApplication::sendEvent(view(), &event);
  deliver();
}

void TestSpectrumView::mouse(QEvent::Type type, const QPointF &at, Qt::MouseButton button,
                             Qt::MouseButtons buttons) {
  // The global position comes from mapToGlobal so handlers that read either coordinate see a
  // consistent event.
  QMouseEvent event(type, at, at, view()->mapToGlobal(at), button, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(view(), &event);
  deliver();
}

void TestSpectrumView::wheel(const QPointF &at, int angle) {
  // An angle delta of (0, 120) is one standard wheel notch; no pixel delta is given.
  QWheelEvent event(at, view()->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(view(), &event);
  deliver();
}

// Delivers only the events posted to the view's QCustomPlot, which is where the view forwards
// hover, mouse and wheel input.
void TestSpectrumView::deliver() { QCoreApplication::sendPostedEvents(view()->customPlot()); }

// Pixel y grows downwards, so the top edge is the pixel of the highest level and the bottom edge
// the pixel of the lowest.
ChartGeometry::AxisEdges TestSpectrumView::edges() const {
  ChartGeometry::AxisEdges e;
  e.left = view()->getMinPointPixelX();
  e.right = view()->getMaxPointPixelX();
  e.top = view()->getMaxPointPixelY();
  e.bottom = view()->getMinPointPixelY();
  return e;
}

void TestSpectrumView::setFrequencyRange(double lower, double upper) {
  view()->customPlot()->xAxis->setRange(lower, upper);
}

void TestSpectrumView::setLevelRange(double lower, double upper) { view()->customPlot()->yAxis->setRange(lower, upper); }

// ---- chart area and geometry ------------------------------------------------

void TestSpectrumView::chartArea_viewGivesWayToTheMarkPanel_data() {
  // With the mark switch on, the panel shows at 70 px and the view shrinks from 95 % to 83 % of
  // the page height.
  QTest::addColumn<bool>("markSwitch");
  QTest::addColumn<double>("viewHeightRatio");
  QTest::addColumn<int>("panelHeight");
  QTest::newRow("mark switch off") << false << 0.95 << 0;
  QTest::newRow("mark switch on") << true << 0.83 << 70;
}

void TestSpectrumView::chartArea_viewGivesWayToTheMarkPanel() {
  QFETCH(bool, markSwitch);
  QFETCH(double, viewHeightRatio);
  QFETCH(int, panelHeight);
  FreqScanSetModel::instance()->setMarkSwitch(markSwitch);
  QQuickItem *panel = orvik::test::findItem(m_page->getView(), QStringLiteral("markPanel"));
  QVERIFY(panel);
  QCOMPARE(panel->isVisible(), markSwitch);
  QCOMPARE(int(panel->height()), panelHeight);
  // Both panel and view take 95 % of the page width: 1040 * 0.95 = 988.
  QCOMPARE(panel->width(), double(qRound(kPageSize.width() * 0.95)));
  QCOMPARE(view()->width(), double(qRound(kPageSize.width() * 0.95)));
  // Expected heights: 690 * 0.95 = 655.5, which qRound makes 656; 690 * 0.83 = 572.7, which
  // becomes 573.
  QCOMPARE(view()->height(), double(qRound(kPageSize.height() * viewHeightRatio)));
  // The plot widget and its viewport must match the item exactly, or pixel coordinates read from
  // the plot would be off against the painted image.
  QCOMPARE(view()->customPlot()->size(), QSize(int(view()->width()), int(view()->height())));
  QCOMPARE(view()->customPlot()->viewport(), QRect(0, 0, int(view()->width()), int(view()->height())));
}

void TestSpectrumView::resize_plotFollowsAtOnce() {
  // One render first, so the cached plot picture exists and the render count is settled before the
  // resize.
  render();
  const int renders = view()->plotRenderCount();
  const QSizeF before(view()->width(), view()->height());
  const double right = view()->getMaxPointPixelX();
  const double bottom = view()->getMinPointPixelY();
  view()->setWidth(700);
  view()->setHeight(400);
  // Before any paint: plot, viewport and axis rectangle already follow.
  QCOMPARE(view()->plotRenderCount(), renders);
  QCOMPARE(view()->customPlot()->size(), QSize(700, 400));
  QCOMPARE(view()->customPlot()->viewport(), QRect(0, 0, 700, 400));
  // Only the size changes, so the axis rectangle keeps its margins: shrinking from 988 to 700 wide
  // moves the right edge 288 px left, and from 656 to 400 high moves the bottom up 256 px.
  QCOMPARE(view()->getMaxPointPixelX(), right - (before.width() - 700));
  QCOMPARE(view()->getMinPointPixelY(), bottom - (before.height() - 400));
}

void TestSpectrumView::levelAxis_labelColumnStays48PixelsWide() {
  const int left = view()->customPlot()->axisRect()->left();
  const QCPAxis *axis = view()->customPlot()->yAxis;
  // The left edge is axis padding plus tick-label padding plus a fixed label column, independent
  // of the labels' text.
  QCOMPARE(left, axis->padding() + axis->tickLabelPadding() + FreqSpectrumView::kLevelLabelColumnPx);
  // A fractional range gives longer tick labels; after a render the left edge must not move, so
  // the plot does not shift when the range changes.
  setLevelRange(-100.5, -98.25);
  render();
  QCOMPARE(view()->customPlot()->axisRect()->left(), left);
}

void TestSpectrumView::window_drawsTheChart() {
  // Through the scene graph of the page, as on screen: the warning line at
  // -70 dBm shows in red.
  feed(sweep());
  // Drawn through the page's scene graph rather than by calling paint, so the size check confirms
  // the item is composed at its own size.
  const QImage image = orvik::test::renderItem(m_page->getView(), view());
  QCOMPARE(image.size(), QSize(int(view()->width()), int(view()->height())));
  const ChartGeometry::AxisEdges e = edges();
  // The row where -70 dBm lands; the scan covers one row above and below to allow for
  // antialiasing, and skips 5 px at each side.
  const int row = int(std::round(view()->coordinateToPixelY(-70)));
  int red = 0;
  for (int x = int(e.left) + 5; x < int(e.right) - 5; ++x)
    for (int y = row - 1; y <= row + 1; ++y)
      red += isRed(image.pixelColor(x, y));
  // More than a quarter of the plot width must show red across those three rows for the line to
  // count as drawn.
  QVERIFY2(red > (e.right - e.left) / 4, qPrintable(QString::number(red)));
  QVERIFY(view()->plotRenderCount() > 0);
}

void TestSpectrumView::initCustomPlot_again_connectsNothingTwice() {
  // A second initialisation must not duplicate connections: with doubled connections one sweep
  // would emit each spied signal twice, not once.
  view()->initCustomPlot();
  QSignalSpy marks(MarkModel::instance(), &MarkModel::marksChanged);
  QSignalSpy latest(MonitorModel::instance(), &MonitorModel::latestPointsChanged);
  feed(sweep());
  QCOMPARE(marks.count(), 1);
  QCOMPARE(latest.count(), 1);
}

// ---- sweeps -------------------------------------------------------------------

void TestSpectrumView::sweep_spreadOverTheRangeAndHandedOn() {
  // A single sweep must produce one marks update, and hand the same points to the mark and monitor
  // models.
  QSignalSpy marks(MarkModel::instance(), &MarkModel::marksChanged);
  feed(sweep(kPoints, {{500, -40}}));
  const QVector<QPointF> points = view()->mainPoints();
  QCOMPARE(points.size(), kPoints);
  // Where the analyser measured them: 450 + i * 0.5 MHz, the last one step below the stop.
  QCOMPARE(points.first().x(), 450.0);
  QCOMPARE(points[500].x(), 700.0);
  QCOMPARE(points.last().x(), 949.5);
  QCOMPARE(points[500].y(), -40.0);
  QCOMPARE(marks.count(), 1);
  // The marks' first current point is the only raised point in the sweep: the -40 dBm carrier at
  // index 500.
  QCOMPARE(MarkModel::instance()->currentPoints().first(), points[500]);
  QCOMPARE(MonitorModel::instance()->latestPoints(), points);
  // With nothing held before, the max-hold after one sweep equals the sweep itself.
  QCOMPARE(MonitorModel::instance()->peakPoints(), points);
  QCOMPARE(view()->mainGraph().data()->size(), kPoints);
}

void TestSpectrumView::sweep_levelsOutsideTheRangeArePinnedInsideButKeptTrue() {
  // The range is set first, so the feed below is drawn against -100..-20 dBm.
  setLevelRange(-100, -20);
  QCOMPARE(view()->yMin(), -100.0);
  QCOMPARE(view()->yMax(), -20.0);
  feed(sweep(kPoints, {{10, -105}, {11, -100}, {20, -10}, {21, -20}, {30, -60}}));

  const double bottomPx = view()->coordinateToPixelY(-100);
  const double topPx = view()->coordinateToPixelY(-20);
  auto drawnPx = [&](int i) { return view()->coordinateToPixelY(view()->mainGraph().data()->at(i)->value); };
  // Levels below or exactly at the bottom are drawn 3 px inside it, and levels above or at the top
  // 3 px below it. So -105 and -100 land on the same pixel, and so do -10 and -20, while -60 is
  // drawn unchanged.
  QCOMPARE(drawnPx(10), bottomPx - 3);
  QCOMPARE(drawnPx(11), bottomPx - 3);
  QCOMPARE(drawnPx(20), topPx + 3);
  QCOMPARE(drawnPx(21), topPx + 3);
  QCOMPARE(view()->mainGraph().data()->at(30)->value, -60.0);
  // The points, the monitoring model and the max-hold keep the true levels.
  QCOMPARE(view()->mainPoints()[10].y(), -105.0);
  QCOMPARE(view()->mainPoints()[20].y(), -10.0);
  QCOMPARE(MonitorModel::instance()->latestPoints()[10].y(), -105.0);
  QCOMPARE(view()->peakPoints()[20].y(), -10.0);
}

void TestSpectrumView::sweep_denseSpanSharesGridFrequencies() {
  // Setting the axis also writes the start and stop strings with three decimals.
  setFrequencyRange(600.0, 610.0);
  QCOMPARE(FreqScanSetModel::instance()->startFreqStr(), QStringLiteral("600.000"));
  QCOMPARE(FreqScanSetModel::instance()->stopFreqStr(), QStringLiteral("610.000"));
  // A carrier on one point among 1000 over 10 MHz.
  feed(sweep(kPoints, {{500, -35}}));
  const QVector<QPointF> points = view()->mainPoints();
  // Over 10 MHz the points follow a 0.025 MHz grid: 10 / 0.025 + 1 = 401 points from 600.000 to
  // 610.000, far fewer than the 1000 levels fed in.
  QCOMPARE(points.size(), 401);
  QCOMPARE(points.first().x(), 600.0);
  QCOMPARE(points.last().x(), 610.0);
  int carriers = 0;
  for (const QPointF &p : points)
    carriers += p.y() == -35.0;
  // Several of the 1000 levels fall on each grid frequency, yet the single -35 dBm carrier appears
  // at exactly one of them.
  QCOMPARE(carriers, 1);
  QVERIFY(points.last().x() <= view()->xMax());
}

void TestSpectrumView::maxHold_mergeAndRestart_data() {
  QTest::addColumn<QVariantList>("first");
  QTest::addColumn<QVariantList>("second");
  // Rows: the first three compare higher, lower and equal levels at point 7. The next two show the
  // comparison uses true levels even outside the level range (-30 beats -35 above a -40 top, and
  // -104 beats -108 below a -100 bottom). The last two restart the hold, so the second sweep's -60
  // stands alone.
  QTest::addColumn<double>("newStop");  // 0: range unchanged between the sweeps
  QTest::addColumn<QPointF>("levelRange");
  QTest::addColumn<int>("index");
  QTest::addColumn<double>("expected");
  QTest::addColumn<bool>("restarted");

  const QPointF full(-110, 0);
  QTest::newRow("higher level replaces") << sweep(kPoints, {{7, -60}}) << sweep(kPoints, {{7, -50}}) << 0.0 << full
                                         << 7 << -50.0 << false;
  QTest::newRow("lower level is kept out") << sweep(kPoints, {{7, -50}}) << sweep(kPoints, {{7, -60}}) << 0.0
                                           << full << 7 << -50.0 << false;
  QTest::newRow("equal level") << sweep(kPoints, {{7, -50}}) << sweep(kPoints, {{7, -50}}) << 0.0 << full << 7
                               << -50.0 << false;
  QTest::newRow("above the level range: true levels compared")
      << sweep(kPoints, {{7, -35}}) << sweep(kPoints, {{7, -30}}) << 0.0 << QPointF(-80, -40) << 7 << -30.0 << false;
  QTest::newRow("below the level range: true levels compared")
      << sweep(kPoints, {{7, -104}}) << sweep(kPoints, {{7, -108}}) << 0.0 << QPointF(-100, -40) << 7 << -104.0
      << false;
  QTest::newRow("new stop frequency restarts") << sweep(kPoints, {{7, -50}}) << sweep(kPoints, {{7, -60}}) << 900.0
                                               << full << 7 << -60.0 << true;
  QTest::newRow("other number of points restarts") << sweep(kPoints, {{7, -50}}) << sweep(600, {{7, -60}}) << 0.0
                                                   << full << 7 << -60.0 << true;
}

void TestSpectrumView::maxHold_mergeAndRestart() {
  QFETCH(QVariantList, first);
  QFETCH(QVariantList, second);
  QFETCH(double, newStop);
  QFETCH(QPointF, levelRange);
  QFETCH(int, index);
  QFETCH(double, expected);
  QFETCH(bool, restarted);

  // The level range is applied before both sweeps, so the pinned drawing levels exist while the
  // max-hold compares.
  setLevelRange(levelRange.x(), levelRange.y());
  feed(first);
  if (newStop > 0)
    FreqScanSetModel::instance()->setStopFreqStr(QString::number(newStop, 'f', 3));
  feed(second);

  const QVector<QPointF> peak = view()->peakPoints();
  // The held trace always has the second sweep's length; after the 600-point row it has 600
  // points.
  QCOMPARE(peak.size(), second.size());
  QCOMPARE(peak.first().x(), view()->mainPoints().first().x());
  QCOMPARE(peak.last().x(), view()->mainPoints().last().x());
  QCOMPARE(peak[index].y(), expected);
  // Elsewhere the max-hold is the noise floor either way.
  QCOMPARE(peak[index + 1].y(), kNoiseDbm);
  if (restarted)
    QCOMPARE(peak, view()->mainPoints());
  // What the monitoring model keeps (and the CSV export saves) is what is drawn.
  QCOMPARE(MonitorModel::instance()->peakPoints(), peak);
  QCOMPARE(view()->peakGraph().data()->size(), peak.size());
  QCOMPARE(view()->peakGraph().data()->at(index)->value, expected);
}

void TestSpectrumView::maxHold_clearedByRequestAndByRangeChangeWhileScanning() {
  // A -20 dBm level is held, cleared, then replaced by -70: after the clear the next sweep is held
  // on its own, not merged with the cleared -20.
  feed(sweep(kPoints, {{3, -20}}));
  emit FreqScanSetModel::instance()->clearPeakPoints();
  QVERIFY(view()->peakPoints().isEmpty());
  QCOMPARE(view()->peakGraph().data()->size(), 0);
  feed(sweep(kPoints, {{3, -70}}));
  QCOMPARE(view()->peakPoints()[3].y(), -70.0);

  // A new start while scanning empties the max-hold; while stopped it stays.
  FreqScanSetModel::instance()->setStartFreqStr(QStringLiteral("460.000"));
  // The scan is stopped here, so the held 1000 points survive the start change.
  QCOMPARE(view()->peakPoints().size(), kPoints);
  FreqScanSetModel::instance()->setScanStatus(QStringLiteral("continuous"));
  FreqScanSetModel::instance()->setStartFreqStr(QStringLiteral("470.000"));
  QVERIFY(view()->peakPoints().isEmpty());
  // The view's range follows the settings string: a start of 470.000 gives xMin 470.
  QCOMPARE(view()->xMin(), 470.0);
}

void TestSpectrumView::storedPoints_shownAsTraceAndPriorityMarksOff() {
  // The flag is raised before the spy exists, so the spy counts only the change that
  // showStoredPoints makes.
  view()->setFrequencyPriorityFlag(true);
  QSignalSpy flag(view(), &FreqSpectrumView::frequencyPriorityFlagChanged);
  // Three points 0.025 MHz apart become the main trace, the latest monitor points and the
  // max-hold, each with exactly these three values.
  const QVector<QPointF> stored = {{600.0, -80.0}, {600.025, -75.0}, {600.05, -90.0}};
  view()->showStoredPoints(stored);
  QCOMPARE(flag.count(), 1);
  QVERIFY(!view()->frequencyPriorityFlag());
  QCOMPARE(view()->mainPoints(), stored);
  QCOMPARE(MonitorModel::instance()->latestPoints(), stored);
  QCOMPARE(view()->peakPoints(), stored);
  QCOMPARE(view()->mainGraph().data()->size(), 3);
}

// A long sweep fills the trace in as it arrives, over the last whole sweep;
// the max-hold, the marks' sweep and monitoring wait for the whole sweep, and a
// sweep given up shows the last whole one again.
void TestSpectrumView::sweepInProgress_fillsInOverTheLastSweepAndHoldsNothing() {
  feed(sweep(kPoints, {{800, -30}}));
  const QVector<QPointF> whole = view()->mainPoints();
  const QVector<QPointF> held = view()->peakPoints();
  QCOMPARE(view()->statusText(), QString());

  // 250 of 1000 points over the same 450–950 MHz as the screen, so 25 % is done; the status text
  // carries that figure.
  PartialSweep partial;
  partial.points = kPoints;
  partial.startHz = 450000000;
  partial.stopHz = 950000000;
  partial.levelsDbm = QVector<int>(250, -60);
  partial.levelsDbm[10] = -20;
  emit FrameSeqModel::instance()->sweepProgress(partial);
  QCOMPARE(view()->statusText(), QStringLiteral("扫描进度 25%"));
  QCPGraphDataContainer &drawn = *view()->mainGraph().data();
  // The drawn trace keeps 1000 points: the first 250 from the partial sweep, with the point-10
  // spike at -20, and the rest from the last whole sweep, which still holds the -30 carrier at
  // point 800.
  QCOMPARE(drawn.size(), kPoints);
  QCOMPARE((drawn.constBegin() + 10)->value, -20.0);
  QCOMPARE((drawn.constBegin() + 249)->value, -60.0);
  QCOMPARE((drawn.constBegin() + 250)->value, kNoiseDbm);  // the last whole sweep beyond
  QCOMPARE((drawn.constBegin() + 800)->value, -30.0);
  // The stored points, the max-hold and the monitor's latest points stay at the last whole sweep
  // while a sweep is in progress.
  QCOMPARE(view()->mainPoints(), whole);
  QCOMPARE(view()->peakPoints(), held);
  QCOMPARE(MonitorModel::instance()->latestPoints(), whole);

  // A sweep of another range than the one on screen is not drawn.
  PartialSweep other = partial;
  // A stop of 900 MHz differs from the screen's 950, so these 500 points at -40 are ignored: point
  // 400 stays at the floor and the status keeps 25.
  other.stopHz = 900000000;
  other.levelsDbm = QVector<int>(500, -40);
  emit FrameSeqModel::instance()->sweepProgress(other);
  QCOMPARE(view()->statusText(), QStringLiteral("扫描进度 25%"));
  QCOMPARE((drawn.constBegin() + 400)->value, kNoiseDbm);

  // Giving up the sweep clears the status and redraws the last whole sweep, so point 10 is back at
  // the floor.
  emit FrameSeqModel::instance()->sweepAbandoned();
  QCOMPARE(view()->statusText(), QString());
  QCOMPARE((view()->mainGraph().data()->constBegin() + 10)->value, kNoiseDbm);

  // Without a last sweep on the same grid the trace ends where the points do.
  partial.points = 2000;
  emit FrameSeqModel::instance()->sweepProgress(partial);
  QCOMPARE(view()->mainGraph().data()->size(), 250);
  QCOMPARE(view()->statusText(), QStringLiteral("扫描进度 12%"));

  // A whole sweep ends the progress display. The max-hold keeps its -30 at point 800 and takes -50
  // at point 10; the partial sweep's -20 there never entered it.
  feed(sweep(kPoints, {{10, -50}}));
  QCOMPARE(view()->statusText(), QString());
  QCOMPARE(view()->peakPoints()[800].y(), -30.0);
  QCOMPARE(view()->peakPoints()[10].y(), -50.0);
}

// ---- ranges -----------------------------------------------------------------

void TestSpectrumView::range_illegalChangeSnapsBack_data() {
  // Rows: frequencies must stay inside 450–950 MHz with a span above 0.3 MHz, and a start off the
  // 0.025 MHz grid is snapped down (500.01 becomes 500.0). Levels must stay inside -110..0 dBm
  // with a gap above 1 dB. Any illegal change returns to the full 450–950 MHz or -110..0 dBm, not
  // to the nearest legal value.
  QTest::addColumn<bool>("frequency");
  QTest::addColumn<double>("lower");
  QTest::addColumn<double>("upper");
  QTest::addColumn<double>("expectedLower");
  QTest::addColumn<double>("expectedUpper");
  QTest::newRow("below the band") << true << 449.0 << 900.0 << 450.0 << 950.0;
  QTest::newRow("above the band") << true << 500.0 << 951.0 << 450.0 << 950.0;
  QTest::newRow("span of 0.3 MHz") << true << 600.0 << 600.3 << 450.0 << 950.0;
  QTest::newRow("span just above 0.3 MHz") << true << 600.0 << 600.35 << 600.0 << 600.35;
  QTest::newRow("start off the grid, snapped down") << true << 500.01 << 700.0 << 500.0 << 700.0;
  QTest::newRow("below the level limit") << false << -111.0 << -50.0 << -110.0 << 0.0;
  QTest::newRow("above the level limit") << false << -50.0 << 1.0 << -110.0 << 0.0;
  QTest::newRow("gap of 1 dB") << false << -60.0 << -59.0 << -110.0 << 0.0;
  QTest::newRow("gap of 1.5 dB") << false << -60.0 << -58.5 << -60.0 << -58.5;
}

void TestSpectrumView::range_illegalChangeSnapsBack() {
  QFETCH(bool, frequency);
  QFETCH(double, lower);
  QFETCH(double, upper);
  QFETCH(double, expectedLower);
  QFETCH(double, expectedUpper);
  // The same row format drives either axis; the column named frequency picks which one.
  QCPAxis *axis = frequency ? view()->customPlot()->xAxis : view()->customPlot()->yAxis;
  axis->setRange(lower, upper);
  QCOMPARE(axis->range().lower, expectedLower);
  QCOMPARE(axis->range().upper, expectedUpper);
  const FreqScanSetModel *settings = FreqScanSetModel::instance();
  if (frequency) {
    QCOMPARE(view()->xMin(), expectedLower);
    QCOMPARE(view()->xMax(), expectedUpper);
    // The settings model keeps the accepted bounds as strings with three decimals.
    QCOMPARE(settings->startFreqStr(), QString::number(expectedLower, 'f', 3));
    QCOMPARE(settings->stopFreqStr(), QString::number(expectedUpper, 'f', 3));
  } else {
    QCOMPARE(view()->yMin(), expectedLower);
    QCOMPARE(view()->yMax(), expectedUpper);
    QCOMPARE(settings->lowerDbmStr(), QString::number(expectedLower, 'f', 3));
    QCOMPARE(settings->upperDbmStr(), QString::number(expectedUpper, 'f', 3));
  }
}

void TestSpectrumView::wheel_zoomsFrequencyOnly_andNotOverTheBands() {
  const ChartGeometry::AxisEdges e = edges();
  // The centre of the axis rectangle; hovering first puts the view in the state a real pointer
  // would before the wheel turns.
  const QPointF inside((e.left + e.right) / 2, (e.top + e.bottom) / 2);
  hover(inside);
  wheel(inside, 120);
  // One notch in the plot narrows the frequency span below the full 500 MHz, keeps it inside the
  // band, and leaves the level range alone.
  QVERIFY(view()->xMax() - view()->xMin() < 500.0);
  QVERIFY(view()->xMin() >= 450.0 && view()->xMax() <= 950.0);
  QCOMPARE(view()->yMin(), -110.0);
  QCOMPARE(view()->yMax(), 0.0);

  const double lower = view()->xMin();
  const double upper = view()->xMax();
  // 20 px below the bottom edge is the frequency band and 20 px left of the left edge the level
  // band; a notch over either leaves both ranges unchanged.
  for (const QPointF &band : {QPointF(inside.x(), e.bottom + 20), QPointF(e.left - 20, inside.y())}) {
    hover(band);
    wheel(band, 120);
    QCOMPARE(view()->xMin(), lower);
    QCOMPARE(view()->xMax(), upper);
    QCOMPARE(view()->yMin(), -110.0);
    QCOMPARE(view()->yMax(), 0.0);
  }
}

void TestSpectrumView::input_reachesThePlotOnTheNextPass() {
  int moves = 0;
  Qt::MouseButtons buttons = Qt::AllButtons;
  QPoint position;
  const QMetaObject::Connection connection =
      connect(view()->customPlot(), &QCustomPlot::mouseMove, this, [&](QMouseEvent *event) {
        ++moves;
        buttons = event->buttons();
        position = event->pos();
      });
  const ChartGeometry::AxisEdges e = edges();
  const QPointF at(e.left + 100.4, e.top + 50.6);
  QHoverEvent event(QEvent::HoverMove, at, at);
  QCoreApplication::sendEvent(view(), &event);
  // Nothing reaches the plot while the hover is only sent; it arrives when the posted events are
  // delivered.
  QCOMPARE(moves, 0);
  deliver();
  disconnect(connection);
  // The hover arrives as a plain move at whole pixels, no button held.
  QCOMPARE(moves, 1);
  QCOMPARE(buttons, Qt::MouseButtons(Qt::NoButton));
  // QPointF::toPoint rounds each coordinate, so the fractional offsets 100.4 and 50.6 arrive as
  // whole pixels.
  QCOMPARE(position, at.toPoint());

  // A wheel step is posted the same way.
  const double span = view()->xMax() - view()->xMin();
  QWheelEvent step(at, view()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(view(), &step);
  // The wheel step is also posted: the span stays the same until deliver runs.
  QCOMPARE(view()->xMax() - view()->xMin(), span);
  deliver();
  QVERIFY(view()->xMax() - view()->xMin() < span);
}

void TestSpectrumView::tracker_followsTheCursorAndStaysWhenItLeaves() {
  feed(sweep());
  const ChartGeometry::AxisEdges e = edges();
  const QPoint at(int(e.left) + 200, int(e.top) + 100);
  hover(at);
  // The tracker reads the pointer's frequency and level, and the index of the data point found for
  // that frequency out of the sweep's point count.
  const double frequency = view()->pixelToCoordinateX(at.x());
  const double level = view()->pixelToCoordinateY(at.y());
  const int index = view()->mainGraph().graph()->findBegin(frequency, true);
  // Tracker text: frequency in MHz, level in dBm, then index / point count, separated by CRLF.
  QCOMPARE(view()->trackerText(),
           QStringLiteral("%1MHz\r\n%2dBm\r\n%3/%4").arg(frequency).arg(level).arg(index).arg(1000));
  QVERIFY(view()->trackerVisible());

  // A sweep of another length while the pointer stands still: the tracker reads it.
  feed(sweep(2000));
  const int fineIndex = view()->mainGraph().graph()->findBegin(frequency, true);
  QVERIFY(fineIndex != index);
  QCOMPARE(view()->trackerText(),
           QStringLiteral("%1MHz\r\n%2dBm\r\n%3/%4").arg(frequency).arg(level).arg(fineIndex).arg(2000));
  // Back to 1000 points so the rest of the test reads the usual sweep.
  feed(sweep());

  // Over the level band the tracker hides; leaving the item changes nothing.
  hover(QPointF(e.left - 20, e.top + 100));
  QVERIFY(!view()->trackerVisible());
  hover(at);
  const QString text = view()->trackerText();
  // Leaving the item emits hoverLeave once but keeps the tracker's last text and keeps it visible.
  QHoverEvent leave(QEvent::HoverLeave, QPointF(-5, -5), at);
  QSignalSpy left(view(), &QBaseWidgetPlot::hoverLeave);
  QCoreApplication::sendEvent(view(), &leave);
  deliver();
  QCOMPARE(left.count(), 1);
  QCOMPARE(view()->trackerText(), text);
  QVERIFY(view()->trackerVisible());
}

void TestSpectrumView::bandSegment_boundaryPixelsBelongToNone_data() {
  // The rows test the segment lookup on its own against a fixed rectangle. The frequency band lies
  // below the bottom edge, where a pixel 40 px below already belongs to no segment; the level band
  // lies left of the left edge, where a pixel 40 px left (x 23) belongs to none. The edges, the
  // split pixels (350 and 650 across, 210 down) and the corner below the level band also belong to
  // none.
  QTest::addColumn<QPointF>("at");
  QTest::addColumn<int>("segment");
  // Axis rectangle: left 63, right 1000, top 35, bottom 600.
  QTest::newRow("frequency left") << QPointF(100, 620) << int(BandSegment::FrequencyLeft);
  QTest::newRow("at the left edge") << QPointF(63, 620) << int(BandSegment::None);
  QTest::newRow("first split") << QPointF(350, 620) << int(BandSegment::None);
  QTest::newRow("frequency centre") << QPointF(500, 620) << int(BandSegment::FrequencyCentre);
  QTest::newRow("second split") << QPointF(650, 620) << int(BandSegment::None);
  QTest::newRow("frequency right") << QPointF(999, 620) << int(BandSegment::FrequencyRight);
  QTest::newRow("at the right edge") << QPointF(1000, 620) << int(BandSegment::None);
  QTest::newRow("on the bottom edge") << QPointF(500, 600) << int(BandSegment::None);
  QTest::newRow("40 px below") << QPointF(500, 640) << int(BandSegment::None);
  QTest::newRow("level top") << QPointF(40, 100) << int(BandSegment::LevelTop);
  QTest::newRow("at the top edge") << QPointF(40, 35) << int(BandSegment::None);
  QTest::newRow("level first split") << QPointF(40, 210) << int(BandSegment::None);
  QTest::newRow("level centre") << QPointF(40, 300) << int(BandSegment::LevelCentre);
  QTest::newRow("level bottom") << QPointF(40, 599) << int(BandSegment::LevelBottom);
  QTest::newRow("40 px left") << QPointF(23, 300) << int(BandSegment::None);
  QTest::newRow("on the left edge") << QPointF(63, 300) << int(BandSegment::None);
  QTest::newRow("corner below the level band") << QPointF(40, 620) << int(BandSegment::None);
  QTest::newRow("inside the plot") << QPointF(500, 300) << int(BandSegment::None);
}

void TestSpectrumView::bandSegment_boundaryPixelsBelongToNone() {
  QFETCH(QPointF, at);
  QFETCH(int, segment);
  ChartGeometry::AxisEdges e;
  e.left = 63;
  e.right = 1000;
  e.top = 35;
  e.bottom = 600;
  // Calls only the free function, so these rows do not depend on the view's layout.
  QCOMPARE(int(ChartGeometry::bandSegmentAt(at, e)), segment);
}

void TestSpectrumView::bandDrag_centrePanStopsAtTheBandEdge() {
  // A 100 MHz range starting 20 MHz above the band edge leaves room for a pan of at most 20 MHz.
  setFrequencyRange(470.0, 570.0);
  const ChartGeometry::AxisEdges e = edges();
  // Half-way along the right edge, 20 px below the plot: the frequency centre segment.
  QPointF at(0.5 * e.right, e.bottom + 20);
  hover(at);
  QCOMPARE(view()->hoveredSegment(), BandSegment::FrequencyCentre);
  mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  QVERIFY(view()->isPressed(BandSegment::FrequencyCentre));

  // Dragging right moves the content right: the range goes down, and stops
  // before its lower bound reaches the band edge.
  double previous = view()->xMin();
  double lastPanX = at.x();
  // Thirty 10 px steps to the right. lastPanX keeps the last x at which the lower bound still
  // fell, and each step checks that the bound stays above 450 and the span above 99 MHz.
  for (int step = 0; step < 30; ++step) {
    at.rx() += 10;
    mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    QVERIFY2(view()->xMin() > 450.0, qPrintable(QString::number(view()->xMin())));
    QVERIFY(view()->xMax() - view()->xMin() > 99.0);
    if (view()->xMin() < previous)
      lastPanX = at.x();
    previous = view()->xMin();
  }
  // Panning went on past the press point and brought the lower bound under 460 MHz; one more step
  // then leaves it where it stopped.
  QVERIFY(lastPanX > 0.5 * e.right);
  QVERIFY(view()->xMin() < 460.0);
  const double stopped = view()->xMin();
  at.rx() += 10;
  mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
  QCOMPARE(view()->xMin(), stopped);

  // The range stays where the cursor grabbed it: back past the point where
  // the pan stopped, it pans again.
  at.setX(lastPanX - 40);
  mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
  QVERIFY(view()->xMin() > stopped);

  mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  QVERIFY(!view()->isPressed(BandSegment::FrequencyCentre));
  // After the release neither the pressed state nor the hover remains for the centre segment.
  QCOMPARE(view()->hoveredSegment(), BandSegment::None);
}

void TestSpectrumView::bandDrag_leftSegmentMovesOnlyTheLowerBound() {
  setFrequencyRange(500.0, 600.0);
  const ChartGeometry::AxisEdges e = edges();
  // 30 px right of the left edge, 20 px below: the frequency left segment.
  QPointF at(e.left + 30, e.bottom + 20);
  hover(at);
  QCOMPARE(view()->hoveredSegment(), BandSegment::FrequencyLeft);
  mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  at.rx() += 50;
  mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
  // Dragging this segment 50 px right lowers only the start below 500 MHz; the stop stays at 600.
  QVERIFY(view()->xMin() < 500.0);
  QCOMPARE(view()->xMax(), 600.0);
  mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

void TestSpectrumView::doubleClick_addsManualPoint() {
  const ChartGeometry::AxisEdges e = edges();
  const QPointF at(e.left + 300, e.top + 200);
  // A double click inside the plot adds one manual monitor point at the clicked frequency.
  mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
  const VariantListModel *manual = MonitorModel::instance()->manualMonitorPoints();
  QCOMPARE(manual->count(), 1);
  const double frequency = view()->pixelToCoordinateX(at.x());
  // The point's frequency is rounded to the 0.025 MHz grid: for example 612.2637 / 0.025 = 24490.5
  // rounds to 24491, giving 612.275, which is stored as the string "612.275".
  const double snapped = std::round(frequency / 0.025) * 0.025;
  QCOMPARE(manual->at(0).toMap().value(QStringLiteral("fre")).toString(), QString::number(snapped, 'f', 3));
}

// ---- overlays -----------------------------------------------------------------

void TestSpectrumView::overlay_warningLines() {
  QImage image = render();
  const ChartGeometry::AxisEdges e = edges();
  // Both warning levels, -70 and -100 dBm, are tested with the same three-row red count.
  for (double level : {-70.0, -100.0}) {
    const int row = int(std::round(view()->coordinateToPixelY(level)));
    int red = 0;
    for (int x = int(e.left) + 5; x < int(e.right) - 5; ++x)
      for (int y = row - 1; y <= row + 1; ++y)
        red += isRed(image.pixelColor(x, y));
    QVERIFY2(red > (e.right - e.left) / 4, qPrintable(QStringLiteral("%1 dBm: %2 red pixels").arg(level).arg(red)));
  }

  // A level range without the two levels hides both lines.
  setLevelRange(-60, -10);
  image = render();
  int red = 0;
  for (int y = int(e.top); y < int(e.bottom); ++y)
    for (int x = int(e.left) + 5; x < int(e.right) - 5; ++x)
      red += isRed(image.pixelColor(x, y));
  QCOMPARE(red, 0);
}

void TestSpectrumView::overlay_markColourAtItsPoint_data() {
  QTest::addColumn<int>("slot");
  QTest::addColumn<QString>("colour");
  // Each row pairs a mark slot with the colour its mark is drawn in.
  QTest::newRow("slot 0") << 0 << "#946a00";
  QTest::newRow("slot 2") << 2 << "#ff7b00";
  QTest::newRow("slot 5") << 5 << "#00BFFF";
  QTest::newRow("slot 7") << 7 << "#818181";
}

void TestSpectrumView::overlay_markColourAtItsPoint() {
  QFETCH(int, slot);
  QFETCH(QString, colour);
  FreqScanSetModel::instance()->setMarkSwitch(true);
  // The slot is set to follow the sweep's peak; the only raised point, index 400 at -30 dBm, lies
  // at 450 + 0.5 * 400 = 650 MHz.
  emit MarkModel::instance()->markUpdated(slot, QStringLiteral("450.000"), QStringLiteral("0"),
                                          QStringLiteral("peak"));
  feed(sweep(kPoints, {{400, -30}}));
  const QPointF peak = view()->mainPoints()[400];
  const QImage image = render();
  const double x = view()->coordinateToPixelX(peak.x());
  const double y = view()->coordinateToPixelY(peak.y());
  // The sample is taken 5 px above the peak, where the mark is drawn over it.
  const QColor inside = pixel(image, x, y - 5);
  QVERIFY2(near(inside, QColor(colour)), qPrintable(describe(inside)));

  // The mark switch off: no mark.
  FreqScanSetModel::instance()->setMarkSwitch(false);
  const QImage without = render();
  QVERIFY(!near(pixel(without, x, y - 5), QColor(colour)));
}

void TestSpectrumView::overlay_markAtLevelBounds() {
  // A peak exactly at the top of the level range is not drawn, a valley
  // exactly at the bottom is.
  FreqScanSetModel::instance()->setMarkSwitch(true);
  setLevelRange(-100, -30);
  emit MarkModel::instance()->markUpdated(1, QStringLiteral("450.000"), QStringLiteral("0"), QStringLiteral("peak"));
  emit MarkModel::instance()->markUpdated(4, QStringLiteral("450.000"), QStringLiteral("0"),
                                          QStringLiteral("valley"));
  QMap<int, int> levels;
  for (int i = 0; i < kPoints; ++i)
    levels[i] = -60;
  levels[300] = -30;
  levels[700] = -100;
  feed(sweep(kPoints, levels));
  const QImage image = render();
  const QPointF peak = view()->mainPoints()[300];
  const QPointF valley = view()->mainPoints()[700];
  QVERIFY(!near(pixel(image, view()->coordinateToPixelX(peak.x()), view()->coordinateToPixelY(-30) - 5),
                ChartGeometry::markColor(1)));
  const QColor atValley =
      pixel(image, view()->coordinateToPixelX(valley.x()), view()->coordinateToPixelY(-100) - 5);
  QVERIFY2(near(atValley, ChartGeometry::markColor(4)), qPrintable(describe(atValley)));
}

void TestSpectrumView::overlay_priorityMarksAndInterferenceBands() {
  // A one-click scan sweep: a quiet floor with two loud runs far apart.
  FreqScanSetModel *settings = FreqScanSetModel::instance();
  // Auto monitoring is on only for this one sweep, which is enough to produce the auto points and
  // the interference points read below.
  settings->setPriorityFreqNum(3);
  settings->setAutoMonitor(true);
  QMap<int, int> levels;
  for (int i = 100; i < 110; ++i)
    levels[i] = -40;
  levels[600] = -40;
  feed(sweep(kPoints, levels));
  settings->setAutoMonitor(false);
  const VariantListModel *autoPoints = MonitorModel::instance()->autoMonitorPoints();
  QVERIFY(autoPoints->count() > 0);
  const QVariantList interference = MonitorModel::instance()->highInterferencePoints();
  // The run at points 100–109 gives 10 interference points and the lone point 600 one more: 11 in
  // all.
  QCOMPARE(interference.size(), 11);

  const ChartGeometry::AxisEdges e = edges();
  const double priorityX = view()->coordinateToPixelX(autoPoints->at(0).toMap().value("fre").toDouble());
  const double runX = view()->coordinateToPixelX(view()->mainPoints()[105].x());
  const double loneX = view()->coordinateToPixelX(view()->mainPoints()[600].x());
  const double quietX = view()->coordinateToPixelX(view()->mainPoints()[350].x());
  // A row 30 % of the way down the plot plus one pixel, where the interference bands are sampled.
  const double row = e.top + 0.3 * (e.bottom - e.top) + 1;

  QImage image = render();
  // Before the priority flag is set, no priority marker colour shows 4 px above the plot.
  QVERIFY(!near(pixel(image, priorityX, e.top - 4), QColor(0x6A, 0x5A, 0xCD), 20));

  // With the flag set, the marker shows 4 px above the top edge and 4 px below the bottom edge at
  // the first auto point's frequency.
  view()->setFrequencyPriorityFlag(true);
  image = render();
  const QColor above = pixel(image, priorityX, e.top - 4);
  const QColor below = pixel(image, priorityX, e.bottom + 4);
  QVERIFY2(near(above, QColor(0x6A, 0x5A, 0xCD), 20), qPrintable(describe(above)));
  QVERIFY2(near(below, QColor(0x6A, 0x5A, 0xCD), 20), qPrintable(describe(below)));
  // Orange at alpha 60 over the black plot: about (60, 39, 0).
  for (double x : {runX, loneX}) {
    const QColor band = pixel(image, x, row);
    QVERIFY2(band.red() > 40 && band.green() > 25 && band.green() < band.red() && band.blue() < 25,
             qPrintable(describe(band)));
  }
  // Point 350 lies between the two runs, so no band tints it.
  const QColor quiet = pixel(image, quietX, row);
  QVERIFY2(quiet.red() < 20, qPrintable(describe(quiet)));
  // A single interference point gives one band 2 px wide.
  const QVector<QRect> bands = ChartGeometry::interferenceBands(
      {view()->coordinateToPixelX(view()->mainPoints()[600].x())}, e);
  QCOMPARE(bands.size(), 1);
  QCOMPARE(bands.first().width(), 2);
}

void TestSpectrumView::overlay_manualPointSquareOnlyInsideTheRanges() {
  // No sweep to take a level from: the point keeps the one it was given.
  MonitorModel::instance()->setLatestPoints({});
  MonitorModel::instance()->appendManualMonitorPoint(600.0, -50.0);
  QImage image = render();
  const double x = view()->coordinateToPixelX(600.0);
  const double y = view()->coordinateToPixelY(-50.0);
  // 7 px right and below the point's pixel lies inside its white square.
  QCOMPARE(pixel(image, x + 7, y + 7), QColor(Qt::white));

  setLevelRange(-40, 0);
  image = render();
  // At -40..0 the point's level lies below the plot; qBound keeps the sampled row inside the
  // image.
  const double hiddenY = view()->coordinateToPixelY(-50.0);
  QVERIFY(pixel(image, x + 7, qBound(0.0, hiddenY + 7, image.height() - 1.0)) != QColor(Qt::white));

  // Back in range: shown again.
  setLevelRange(-110, 0);
  image = render();
  QCOMPARE(pixel(image, x + 7, view()->coordinateToPixelY(-50.0) + 7), QColor(Qt::white));
}

void TestSpectrumView::overlay_hoverHighlight() {
  const ChartGeometry::AxisEdges e = edges();
  // 20 px below the plot near its left end is the frequency left segment; the sample is 10 px
  // further down in the same segment.
  const QPointF at(e.left + 30, e.bottom + 20);
  const QPointF sample(e.left + 30, e.bottom + 30);
  const QColor before = pixel(render(), sample.x(), sample.y());
  hover(at);
  const QColor lit = pixel(render(), sample.x(), sample.y());
  // Hovering must raise the lightness there by more than 40.
  QVERIFY2(lit.lightness() > before.lightness() + 40, qPrintable(describe(lit)));
  // The release clears the hover, and the pixel returns to exactly its earlier colour.
  mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  QCOMPARE(pixel(render(), sample.x(), sample.y()), before);
}

void TestSpectrumView::overlay_unitLabelSize_data() {
  QTest::addColumn<double>("height");
  QTest::addColumn<int>("points");
  // Rows: 300 px gives 6 points and 450 gives 9; 600 and 900 both give 12, and a 20 px plot still
  // gives 1.
  QTest::newRow("300 px") << 300.0 << 6;
  QTest::newRow("450 px") << 450.0 << 9;
  QTest::newRow("600 px") << 600.0 << 12;
  QTest::newRow("900 px") << 900.0 << 12;
  QTest::newRow("tiny") << 20.0 << 1;
}

void TestSpectrumView::overlay_unitLabelSize() {
  QFETCH(double, height);
  QFETCH(int, points);
  QCOMPARE(ChartGeometry::unitLabelPointSize(height), points);
  // The label is drawn in white at the top left corner.
  const QImage image = render();
  int white = 0;
  // Counts pixels lighter than 200 in a 70 x 16 box near the top left, where the unit label sits.
  for (int y = 4; y < 20; ++y)
    for (int x = 10; x < 80; ++x)
      white += image.pixelColor(x, y).lightness() > 200;
  QVERIFY(white > 20);
}

void TestSpectrumView::overlay_onlyChangeKeepsThePlotPicture() {
  // Rendering twice without a change must not re-render the plot.
  render();
  const int renders = view()->plotRenderCount();
  render();
  QCOMPARE(view()->plotRenderCount(), renders);
  // A manual point is an overlay, so the cached plot picture is kept; a new sweep changes the plot
  // and costs exactly one re-render.
  MonitorModel::instance()->appendManualMonitorPoint(700.0, -60.0);
  render();
  QCOMPARE(view()->plotRenderCount(), renders);
  feed(sweep());
  render();
  QCOMPARE(view()->plotRenderCount(), renders + 1);
}

void TestSpectrumView::plotItems_autoScanTipAndPeakCurveFollowTheSettings() {
  FreqScanSetModel *settings = FreqScanSetModel::instance();
  QCPItemText *tip = view()->autoScanTip();
  // The auto-scan tip starts hidden and holds its searching text.
  QVERIFY(!tip->visible());
  QCOMPARE(tip->text(), QStringLiteral("正在搜索中..."));
  // A one-click scan starts: autoMonitor, then markPriorityFreq.
  settings->setAutoMonitor(true);
  settings->setMarkPriorityFreq(false);
  QVERIFY(tip->visible());
  // The tip's font size is 13 % of the plot's height, truncated to an integer.
  const int tipPoints = int(0.13 * view()->customPlot()->height());
  // No analyser is connected here: the scan waits for one, in a smaller font
  // for the longer text, until it measures.
  QVERIFY(view()->autoScanPaused());
  QCOMPARE(tip->text(), QStringLiteral("已暂停，等待分析仪重新连接…"));
  // The paused text is set in a font scaled by 8 / 14 with integer division: for a 656 px plot,
  // 0.13 * 656 = 85.28 gives 85, and 85 * 8 / 14 = 48.
  QCOMPARE(tip->font().pointSize(), tipPoints * 8 / 14);  // 8 characters against 14
  view()->setAutoScanPaused(false);
  QCOMPARE(tip->text(), QStringLiteral("正在搜索中..."));
  QCOMPARE(tip->font().pointSize(), tipPoints);
  // The tip sits at the centre of the axis rectangle.
  QCOMPARE(tip->position->pixelPosition(), QPointF(view()->customPlot()->axisRect()->rect().center()));
  settings->setAutoMonitor(false);
  settings->setMarkPriorityFreq(true);
  QVERIFY(!tip->visible());

  QVERIFY(view()->peakGraph().graph()->visible());
  // The peak switch hides only the max-hold graph; the current trace stays visible.
  settings->setPeakSwitch(false);
  QVERIFY(!view()->peakGraph().graph()->visible());
  QVERIFY(view()->mainGraph().graph()->visible());

  // The warning lines span the frequency range.
  setFrequencyRange(500, 700);
  // After the range change, each warning line runs from the new start to the new stop at its
  // level.
  QCOMPARE(view()->warningLine(0)->start->coords(), QPointF(500, -70));
  QCOMPARE(view()->warningLine(0)->end->coords(), QPointF(700, -70));
  QCOMPARE(view()->warningLine(1)->start->coords(), QPointF(500, -100));
}

// ---- context menu -------------------------------------------------------------

void TestSpectrumView::menu_entriesInOrder_data() {
  // Each row gives the recording state and the text and icon its record entry must show.
  QTest::addColumn<bool>("recording");
  QTest::addColumn<QString>("recordText");
  QTest::addColumn<QString>("recordIcon");
  QTest::newRow("idle") << false << "開始录像" << ":/res/video_record_icon_normal.png";
  QTest::newRow("recording") << true << "停止录像" << ":/res/video_record_icon_pressed.png";
}

void TestSpectrumView::menu_entriesInOrder() {
  QFETCH(bool, recording);
  QFETCH(QString, recordText);
  QFETCH(QString, recordIcon);
  VideoModel::instance()->setRunning(recording);
  const std::unique_ptr<RightButtonMenu> menu = view()->createRightBtnMenu(QPointF(300, 200));
  QStringList texts;
  const QList<QAction *> actions = menu->actions();
  // The first action is a disabled widget action heading the menu; only the actions after it are
  // compared.
  QVERIFY(qobject_cast<QWidgetAction *>(actions.first()));
  QVERIFY(!actions.first()->isEnabled());
  for (QAction *action : actions.mid(1))
    texts << (action->isSeparator() ? QStringLiteral("separator") : action->text());
  // Twelve entries: four groups of three separated by separators, with the record entry second to
  // last.
  const QStringList expected = {"将当前设置为开始频率", "将当前设置为结束频率", "separator",
                                "将当前频率设置为最高刻度", "将当前频率设置为最低刻度", "separator",
                                "添加当前为监测点", "删除当前监测点", "separator",
                                "保存图片", recordText, "保存为CSV"};
  QCOMPARE(texts, expected);

  // The static item list gives the same entries with their icon paths; separators have an empty
  // path.
  const QList<RightButtonMenu::MenuItem> items = RightButtonMenu::menuItems(
      {}, recording ? RightButtonMenu::VideoRecordState::Recording : RightButtonMenu::VideoRecordState::Idle);
  QStringList icons;
  for (const RightButtonMenu::MenuItem &item : items)
    icons << item.iconPath;
  QCOMPARE(icons, QStringList({":/res/start_fre_icon.png", ":/res/end_fre_icon.jpg", "",
                               ":/res/highest_scale_icon.png", ":/res/lowest_scale_icon.png", "",
                               ":/res/add_detection_points_icon.png", ":/res/del_detection_points_icon.png", "",
                               ":/res/save_picture_icon.png", recordIcon, ":/res/save_csv_file_icon.png"}));
}

void TestSpectrumView::menu_enabling() {
  const ChartGeometry::AxisEdges e = edges();
  const QPointF at(e.left + 400, e.top + 150);
  {
    const std::unique_ptr<RightButtonMenu> menu = view()->createRightBtnMenu(at);
    // Before any sweep there is nothing to save as CSV and no point to delete, but adding a point
    // inside the plot is allowed.
    QVERIFY(!RightButtonMenu::findAction(menu.get(), RightButtonMenu::saveCsvText())->isEnabled());
    QVERIFY(!RightButtonMenu::findAction(menu.get(), RightButtonMenu::deleteMonitorPointText())->isEnabled());
    QVERIFY(RightButtonMenu::findAction(menu.get(), RightButtonMenu::addMonitorPointText())->isEnabled());
  }
  feed(sweep());
  // After a sweep and a manual point at the pointer's frequency, CSV saving and deletion are both
  // enabled.
  MonitorModel::instance()->appendManualMonitorPoint(view()->pixelToCoordinateX(at.x()), -50);
  {
    const std::unique_ptr<RightButtonMenu> menu = view()->createRightBtnMenu(at);
    QVERIFY(RightButtonMenu::findAction(menu.get(), RightButtonMenu::saveCsvText())->isEnabled());
    QVERIFY(RightButtonMenu::findAction(menu.get(), RightButtonMenu::deleteMonitorPointText())->isEnabled());
  }
  // 40 px further along the point no longer matches.
  const std::unique_ptr<RightButtonMenu> far = view()->createRightBtnMenu(at + QPointF(40, 0));
  QVERIFY(!RightButtonMenu::findAction(far.get(), RightButtonMenu::deleteMonitorPointText())->isEnabled());
  // findAction returns null for a text no entry has.
  QVERIFY(!RightButtonMenu::findAction(far.get(), QStringLiteral("no such entry")));
}

void TestSpectrumView::menu_deleteRemovesTheMatchedPoint() {
  const ChartGeometry::AxisEdges e = edges();
  const QPointF at(e.left + 250, e.top + 100);
  MonitorModel::instance()->appendManualMonitorPoint(view()->pixelToCoordinateX(at.x()), -50);
  // Render first, so the count below shows whether deleting the square re-renders the plot.
  render();
  const int renders = view()->plotRenderCount();
  const std::unique_ptr<RightButtonMenu> menu = view()->createRightBtnMenu(at);
  QAction *remove = RightButtonMenu::findAction(menu.get(), RightButtonMenu::deleteMonitorPointText());
  QVERIFY(remove && remove->isEnabled());
  remove->trigger();
  QCOMPARE(MonitorModel::instance()->manualMonitorPoints()->count(), 0);
  // The chart repaints without the square.
  const QImage image = render();
  // The square is an overlay, so removing it repaints without a plot re-render.
  QCOMPARE(view()->plotRenderCount(), renders);
  QVERIFY(pixel(image, at.x() + 7, view()->coordinateToPixelY(-50) + 7) != QColor(Qt::white));

  // A fresh menu at the same place adds the point back.
  const std::unique_ptr<RightButtonMenu> again = view()->createRightBtnMenu(at);
  RightButtonMenu::findAction(again.get(), RightButtonMenu::addMonitorPointText())->trigger();
  QCOMPARE(MonitorModel::instance()->manualMonitorPoints()->count(), 1);
}

void TestSpectrumView::menu_deleteMatchesTheDrawnSquareAtTheZoom_data() {
  QTest::addColumn<double>("lower");
  QTest::addColumn<double>("upper");
  QTest::addColumn<double>("pointMhz");
  QTest::addColumn<double>("offsetPx");
  QTest::addColumn<bool>("matches");
  // Over the whole band a pixel is about half a megahertz wide: every column
  // of the 20-pixel square reaches its point.
  QTest::newRow("full band, centre") << 450.0 << 950.0 << 700.025 << 0.0 << true;
  QTest::newRow("full band, left edge of the square") << 450.0 << 950.0 << 700.025 << -9.0 << true;
  QTest::newRow("full band, right edge of the square") << 450.0 << 950.0 << 612.275 << 9.0 << true;
  QTest::newRow("full band, beside the square") << 450.0 << 950.0 << 700.025 << 13.0 << false;
  // Zoomed in, 0.2 MHz is wider than the square and still matches.
  QTest::newRow("1 MHz span, 0.15 MHz away") << 700.0 << 701.0 << 700.5 << 0.15 << true;
  QTest::newRow("1 MHz span, 0.3 MHz away") << 700.0 << 701.0 << 700.5 << 0.3 << false;
}

// offsetPx: pixels at full band; at a narrow span a frequency difference in MHz.
void TestSpectrumView::menu_deleteMatchesTheDrawnSquareAtTheZoom() {
  QFETCH(double, lower);
  QFETCH(double, upper);
  QFETCH(double, pointMhz);
  QFETCH(double, offsetPx);
  QFETCH(bool, matches);
  setFrequencyRange(lower, upper);
  MonitorModel::instance()->appendManualMonitorPoint(pointMhz, -50);
  const double centre = view()->coordinateToPixelX(pointMhz);
  // Above a 100 MHz span the offset is added in pixels; at a narrow span it is added to the
  // frequency in MHz before being mapped to a pixel.
  const double x = upper - lower > 100 ? centre + offsetPx : view()->coordinateToPixelX(pointMhz + offsetPx);
  const QPointF at(x, view()->coordinateToPixelY(-50));
  const std::unique_ptr<RightButtonMenu> menu = view()->createRightBtnMenu(at);
  QAction *remove = RightButtonMenu::findAction(menu.get(), RightButtonMenu::deleteMonitorPointText());
  QVERIFY(remove);
  QCOMPARE(remove->isEnabled(), matches);
  // QAction::trigger does nothing on a disabled action, so an unmatched row keeps its point.
  remove->trigger();
  QCOMPARE(MonitorModel::instance()->manualMonitorPoints()->count(), matches ? 0 : 1);
}

void TestSpectrumView::menu_deleteTakesTheNearestOfTwoSquares() {
  MonitorModel *monitor = MonitorModel::instance();
  monitor->appendManualMonitorPoint(700.0, -50);
  monitor->appendManualMonitorPoint(703.0, -60);
  // Between the two, nearer the second one: the second is deleted.
  const double x = view()->coordinateToPixelX(702.0);
  const std::unique_ptr<RightButtonMenu> menu = view()->createRightBtnMenu(QPointF(x, view()->coordinateToPixelY(-55)));
  RightButtonMenu::findAction(menu.get(), RightButtonMenu::deleteMonitorPointText())->trigger();
  QCOMPARE(monitor->manualMonitorPoints()->count(), 1);
  QCOMPARE(monitor->manualMonitorPoints()->at(0).toMap().value(QStringLiteral("fre")).toString(),
           QStringLiteral("700.000"));
}

// A right press lands on a whole pixel. Over the whole band a pixel is wider
// than 0.4 MHz, so a fixed ±0.2 MHz reached some grid points from no pixel.
void TestSpectrumView::menu_deleteReachesEveryGridPointAtFullBand() {
  MonitorModel *monitor = MonitorModel::instance();
  QStringList unreachable;
  // 41 grid frequencies, 700.000 to 701.000 in 0.025 MHz steps, each pressed at its rounded pixel
  // as a real press would be.
  for (int step = 0; step <= 40; ++step) {
    const double frequency = 700.0 + step * 0.025;
    monitor->clearManualMonitorPoints();
    monitor->appendManualMonitorPoint(frequency, -50);
    const QPointF at(std::round(view()->coordinateToPixelX(frequency)), std::round(view()->coordinateToPixelY(-50)));
    const std::unique_ptr<RightButtonMenu> menu = view()->createRightBtnMenu(at);
    if (!RightButtonMenu::findAction(menu.get(), RightButtonMenu::deleteMonitorPointText())->isEnabled())
      unreachable << QString::number(frequency, 'f', 3);
  }
  // Every unreachable frequency is listed in the failure message.
  QVERIFY2(unreachable.isEmpty(), qPrintable(unreachable.join(QLatin1Char(' '))));
}

void TestSpectrumView::addPoint_outsideThePlotAddsNothing_data() {
  QTest::addColumn<QString>("where");
  QTest::newRow("left axis band") << "left";
  QTest::newRow("bottom axis band") << "bottom";
  QTest::newRow("top margin") << "top";
  QTest::newRow("right margin") << "right";
  QTest::newRow("inside") << "inside";
}

void TestSpectrumView::addPoint_outsideThePlotAddsNothing() {
  QFETCH(QString, where);
  const ChartGeometry::AxisEdges e = edges();
  const double midX = (e.left + e.right) / 2;
  const double midY = (e.top + e.bottom) / 2;
  QPointF at(midX, midY);
  // 20 px into the left or bottom axis band, 10 px above the top edge, or 5 px right of the right
  // edge.
  if (where == "left")
    at = QPointF(e.left - 20, midY);
  else if (where == "bottom")
    at = QPointF(midX, e.bottom + 20);
  else if (where == "top")
    at = QPointF(midX, e.top - 10);
  else if (where == "right")
    at = QPointF(e.right + 5, midY);
  const bool inside = where == "inside";
  const VariantListModel *manual = MonitorModel::instance()->manualMonitorPoints();

  // A double click adds a point only inside the plot; the model is then cleared so the menu check
  // starts from none.
  mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
  QCOMPARE(manual->count(), inside ? 1 : 0);
  MonitorModel::instance()->clearManualMonitorPoints();

  const std::unique_ptr<RightButtonMenu> menu = view()->createRightBtnMenu(at);
  QAction *add = RightButtonMenu::findAction(menu.get(), RightButtonMenu::addMonitorPointText());
  QVERIFY(add);
  QCOMPARE(add->isEnabled(), inside);
  // Outside the plot the entry is disabled, and triggering a disabled QAction does nothing.
  add->trigger();
  QCOMPARE(manual->count(), inside ? 1 : 0);
}

void TestSpectrumView::menu_scaleTopAndStartEntries() {
  const QPointF at(view()->coordinateToPixelX(600.0), view()->coordinateToPixelY(-40.0));
  const std::unique_ptr<RightButtonMenu> menu = view()->createRightBtnMenu(at);
  // The top of the scale becomes the level under the pointer, -40 dBm to within 1e-6 since it
  // comes back from a pixel; the bottom stays at -110.
  RightButtonMenu::findAction(menu.get(), RightButtonMenu::setScaleTopText())->trigger();
  QCOMPARE(view()->yMin(), -110.0);
  QVERIFY(std::abs(view()->yMax() + 40.0) < 1e-6);
  QCOMPARE(view()->customPlot()->yAxis->range().upper, view()->yMax());

  // The start becomes the frequency under the pointer, within one 0.025 MHz grid step of 600,
  // while the stop stays at 950.
  RightButtonMenu::findAction(menu.get(), RightButtonMenu::setStartText())->trigger();
  QVERIFY(std::abs(view()->xMin() - 600.0) < 0.025);
  QCOMPARE(view()->xMax(), 950.0);
  QCOMPARE(FreqScanSetModel::instance()->startFreqStr(), QString::number(view()->xMin(), 'f', 3));
}

void TestSpectrumView::png_isTheChartAsShownWithACaption() {
  FreqScanSetModel *settings = FreqScanSetModel::instance();
  // The waterfall and a raster region are switched on so the saved picture carries the same
  // overlays the chart paints.
  settings->setWaterfallSwitch(true);
  settings->setTvRasterRegion(QStringLiteral("eu"));
  view()->setAnalyserModel(QStringLiteral("tinySA Ultra"));
  feedTwoCarrierBlocks(300, 700);
  MonitorModel::instance()->appendManualMonitorPoint(600.0, -50.0);
  QTemporaryDir dir(orvik::test::homePath() + QStringLiteral("/png-XXXXXX"));
  QVERIFY(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("chart.png"));
  const QSize shown(qRound(view()->width()), qRound(view()->height()));
  QVERIFY(view()->savePngFile(path, shown.width(), shown.height()));
  const QImage png(path);
  // The saved picture is the shown chart with a caption strip added below it.
  QCOMPARE(png.size(), QSize(shown.width(), shown.height() + ChartPicture::kCaptionHeightPx));

  // The overlays the chart paints: the manual point's white square, the
  // forbidden 700 MHz uplink (703-733 MHz) tinted red (mid-channel, off the
  // channel edges), the waterfall's carrier in its colour.
  // (The point took the latest sweep's level there, the noise floor.)
  const double manualX = view()->coordinateToPixelX(600.0);
  QCOMPARE(pixel(png, manualX + 7, view()->coordinateToPixelY(-100.0) + 7), QColor(Qt::white));
  const QColor forbidden = pixel(png, view()->coordinateToPixelX(722.0), view()->coordinateToPixelY(-20.0));
  QVERIFY2(forbidden.red() > forbidden.green() + 20 && forbidden.red() > forbidden.blue() + 20,
           qPrintable(describe(forbidden)));
  // The carrier at point 700, 450 + 0.5 * 700 = 800 MHz, in the waterfall's fifth row.
  QVERIFY(near(waterfallPixel(png, 450.0 + 0.5 * 700, 5), QColor(WaterfallImage::levelColour(-30, -110, 0)), 8));

  // The caption strip below: its background, and text in it.
  const int captionTop = shown.height();
  // The caption strip starts right below the chart; its background is sampled near its right end.
  QCOMPARE(png.pixelColor(shown.width() - 2, captionTop + 2), ChartPicture::kCaptionBackground);
  int bright = 0;
  for (int y = captionTop; y < png.height(); ++y)
    for (int x = 0; x < shown.width() / 2; ++x)
      bright += png.pixelColor(x, y).lightness() > 200 ? 1 : 0;
  // More than 50 light pixels in the left half of the strip show that caption text was drawn.
  QVERIFY2(bright > 50, qPrintable(QString::number(bright)));
  QVERIFY(ChartPicture::captionText(450, 950, QDateTime(), QStringLiteral("tinySA Ultra")).contains("tinySA Ultra"));

  // Saving into a directory that does not exist must report failure.
  QVERIFY(!view()->savePngFile(dir.filePath(QStringLiteral("missing/chart.png")), shown.width(), shown.height()));
}

// ---- the band over time --------------------------------------------------------

void TestSpectrumView::feedTwoCarrierBlocks(int first, int second) {
  // Twenty sweeps in all, so the waterfall holds ten rows of each carrier.
  for (int k = 0; k < 10; ++k)
    feed(sweep(kPoints, {{first, -30}}));
  for (int k = 0; k < 10; ++k)
    feed(sweep(kPoints, {{second, -30}}));
}

QColor TestSpectrumView::waterfallPixel(const QImage &image, double mhz, int row) const {
  FreqSpectrumView *v = view();
  // The waterfall area is divided evenly among the history's row count.
  const QRectF area = v->band().waterfallRect(v->bandFrame());
  const double rowHeight = area.height() / v->band().history().maxRows();
  // The middle of the row, at the frequency's column.
  return pixel(image, v->coordinateToPixelX(mhz), area.top() + (row + 0.5) * rowHeight);
}

void TestSpectrumView::band_allSwitchesOff_rendersAsToday() {
  feed(sweep(kPoints, {{500, -40}}));
  const ChartGeometry::AxisEdges before = edges();
  const QImage today = render();

  FreqScanSetModel *settings = FreqScanSetModel::instance();
  settings->setWaterfallSwitch(true);
  settings->setMinimumSwitch(true);
  settings->setAverageSwitch(true);
  settings->setOccupancySwitch(true);
  settings->setTvRasterRegion(QStringLiteral("cn"));
  // With the switches on, the waterfall takes room below the plot and the occupancy axis takes
  // room to its right, so the image changes.
  QVERIFY(edges().bottom < before.bottom);  // the waterfall took room
  QVERIFY(edges().right < before.right);    // the occupancy axis took room
  QVERIFY(render() != today);

  settings->setWaterfallSwitch(false);
  settings->setMinimumSwitch(false);
  settings->setAverageSwitch(false);
  settings->setOccupancySwitch(false);
  settings->setTvRasterRegion(QString());
  // With them off again, the edges and every pixel return to the earlier state.
  QCOMPARE(edges().bottom, before.bottom);
  QCOMPARE(edges().right, before.right);
  QVERIFY(render() == today);
}

void TestSpectrumView::band_switchesRememberedAndOffByDefault() {
  FreqScanSetModel *settings = FreqScanSetModel::instance();
  // Each entry pairs a config key with the model's getter and setter for that switch.
  const struct {
    const char *key;
    bool (FreqScanSetModel::*get)() const;
    void (FreqScanSetModel::*set)(bool);
  } switches[] = {{"waterfallSwitch", &FreqScanSetModel::waterfallSwitch, &FreqScanSetModel::setWaterfallSwitch},
                  {"minimumSwitch", &FreqScanSetModel::minimumSwitch, &FreqScanSetModel::setMinimumSwitch},
                  {"averageSwitch", &FreqScanSetModel::averageSwitch, &FreqScanSetModel::setAverageSwitch},
                  {"occupancySwitch", &FreqScanSetModel::occupancySwitch, &FreqScanSetModel::setOccupancySwitch}};
  for (const auto &s : switches) {
    // Each switch is off by default, and each change is written to the configuration at once.
    QVERIFY(!(settings->*s.get)());
    (settings->*s.set)(true);
    QCOMPARE(SystemConfig::instance()->readConfigInfo().value(QString::fromLatin1(s.key)).toBool(), true);
    (settings->*s.set)(false);
    QCOMPARE(SystemConfig::instance()->readConfigInfo().value(QString::fromLatin1(s.key)).toBool(), false);
  }
  settings->setTvRasterRegion(QStringLiteral("jp"));
  QCOMPARE(SystemConfig::instance()->readConfigInfo().value(QStringLiteral("tvRasterRegion")).toString(), "jp");
  QCOMPARE(view()->band().region()->name, QStringLiteral("日本"));
  // Not a region id: refused, the choice stays.
  settings->setTvRasterRegion(QStringLiteral("../../x"));
  QCOMPARE(settings->tvRasterRegion(), QStringLiteral("jp"));
  // An id without a table: nothing drawn.
  settings->setTvRasterRegion(QStringLiteral("zz"));
  QVERIFY(!view()->band().region());
}

void TestSpectrumView::heldTraces_minimumAverageOccupancyDrawnPublishedAndCleared() {
  FreqScanSetModel *settings = FreqScanSetModel::instance();
  settings->setMinimumSwitch(true);
  settings->setAverageSwitch(true);
  settings->setOccupancySwitch(true);
  // Point 200 is busy in 3 of 10 sweeps; points 300-340 in all, at -60 ... -69.
  for (int k = 0; k < 10; ++k) {
    QMap<int, int> levels{{200, k < 3 ? -40 : -100}};
    for (int i = 300; i <= 340; ++i)
      levels.insert(i, -60 - k);
    feed(sweep(kPoints, levels));
  }
  const SweepTraces &traces = view()->traces();
  // Points 300–340 run from -60 to -69 over ten sweeps: the minimum is -69 and the average (-60 +
  // -69) / 2 = -64.5.
  QCOMPARE(traces.minimum()[300].y(), -69.0);
  QCOMPARE(traces.average()[300].y(), -64.5);
  // Point 200: (3 * -40 + 7 * -100) / 10 = -82.
  QCOMPARE(traces.average()[200].y(), (3 * -40.0 + 7 * -100.0) / 10);
  const QVector<QPointF> occupancy = view()->band().occupancy().percent();
  // Point 200 counts as busy in 3 of 10 sweeps (30 %), point 300 in all of them, and point 100,
  // always at the floor, in none.
  QCOMPARE(occupancy[200].y(), 30.0);
  QCOMPARE(occupancy[300].y(), 100.0);
  QCOMPARE(occupancy[100].y(), 0.0);

  ChartTraceGraphs &graphs = view()->traceGraphs();
  QCOMPARE(graphs.minimum().data()->size(), kPoints);
  QCOMPARE(graphs.average().data()->at(300)->value, -64.5);
  QCOMPARE(graphs.occupancy().data()->at(200)->value, 30.0);
  QVERIFY(graphs.occupancyAxis()->visible());
  // The monitor model publishes the same minimum, average and occupancy points the view draws.
  QCOMPARE(MonitorModel::instance()->minimumPoints(), traces.minimum());
  QCOMPARE(MonitorModel::instance()->averagePoints(), traces.average());
  QCOMPARE(MonitorModel::instance()->occupancyPoints(), occupancy);

  // Drawn in their own colours: the average (light grey) at its level in the
  // middle of points 300-340, where no other trace passes.
  const QImage image = render();
  // 610 MHz is point 320, in the middle of the 300–340 run.
  const QColor average = pixel(image, view()->coordinateToPixelX(610.0), view()->coordinateToPixelY(-64.5));
  QVERIFY2(average.lightness() > 100 && std::abs(average.red() - average.blue()) < 20
               && std::abs(average.green() - average.blue()) < 20,
           qPrintable(describe(average)));

  // Cleared with the max-hold.
  emit settings->clearPeakPoints();
  QVERIFY(view()->traces().minimum().isEmpty());
  QCOMPARE(view()->band().occupancy().sweeps(), 0);
  QVERIFY(MonitorModel::instance()->occupancyPoints().isEmpty());
  QVERIFY(graphs.average().data()->isEmpty());
}

void TestSpectrumView::waterfall_rowHoldsTheSweepsLevelsAtTheirFrequencies() {
  FreqScanSetModel::instance()->setWaterfallSwitch(true);
  feedTwoCarrierBlocks(300, 700);
  const QImage image = render();
  // Colours for -30 and -100 dBm on the -110..0 scale.
  const QColor carrier(WaterfallImage::levelColour(-30, -110, 0));
  const QColor noise(WaterfallImage::levelColour(-100, -110, 0));
  // Newest on top: rows 0-9 hold the carrier at point 700 (800 MHz), rows 10-19 at point 300 (600 MHz).
  for (int row : {3, 6}) {
    QVERIFY2(near(waterfallPixel(image, 800.0, row), carrier, 8), qPrintable(describe(waterfallPixel(image, 800.0, row))));
    QVERIFY(near(waterfallPixel(image, 600.0, row), noise, 8));
  }
  for (int row : {13, 16}) {
    QVERIFY(near(waterfallPixel(image, 600.0, row), carrier, 8));
    QVERIFY(near(waterfallPixel(image, 800.0, row), noise, 8));
  }
  // Below the rows measured so far: black.
  QCOMPARE(waterfallPixel(image, 600.0, 100), QColor(Qt::black));
}

void TestSpectrumView::waterfall_alignedWithTheSpectrumAtEveryZoom_data() {
  QTest::addColumn<double>("lower");
  QTest::addColumn<double>("upper");
  QTest::newRow("whole band") << 450.0 << 950.0;
  QTest::newRow("zoomed") << 780.0 << 830.0;
  QTest::newRow("panned") << 700.0 << 900.0;
}

void TestSpectrumView::waterfall_alignedWithTheSpectrumAtEveryZoom() {
  QFETCH(double, lower);
  QFETCH(double, upper);
  FreqScanSetModel::instance()->setWaterfallSwitch(true);
  // The current trace alone, not the max-hold over it.
  FreqScanSetModel::instance()->setPeakSwitch(false);
  feedTwoCarrierBlocks(300, 700);
  // The range changes after the sweeps, so the waterfall must redraw its stored rows against the
  // new axis.
  setFrequencyRange(lower, upper);
  const QImage image = render();
  // The carrier's column: the spectrum's peak and the waterfall's bright row at one x.
  const double x = view()->coordinateToPixelX(800.0);
  const QRectF area = view()->band().waterfallRect(view()->bandFrame());
  // The waterfall spans exactly the axis rectangle's width, so a column in it means the same
  // frequency as in the spectrum above.
  QCOMPARE(area.left(), edges().left);
  QCOMPARE(area.right(), edges().right);
  QVERIFY(near(waterfallPixel(image, 800.0, 5), QColor(WaterfallImage::levelColour(-30, -110, 0)), 8));
  // 12 pixels beside it: the noise floor in both.
  const double beside = view()->pixelToCoordinateX(x + 12);
  QVERIFY(near(waterfallPixel(image, beside, 5), QColor(WaterfallImage::levelColour(-100, -110, 0)), 8));
  bool peakDrawn = false;
  for (int dx = -1; dx <= 1; ++dx)
    peakDrawn = peakDrawn || near(pixel(image, x + dx, view()->coordinateToPixelY(-32.0)), QColor("#80ff80"), 60);
  QVERIFY(peakDrawn);
}

void TestSpectrumView::waterfall_trackerShowsFrequencyTimeAndLevel() {
  FreqScanSetModel::instance()->setWaterfallSwitch(true);
  feedTwoCarrierBlocks(300, 700);
  const QRectF area = view()->band().waterfallRect(view()->bandFrame());
  const double rowHeight = area.height() / view()->band().history().maxRows();
  // 15.5 row heights down is the middle of row 15, one of rows 10–19 that hold the 600 MHz
  // carrier.
  hover(QPointF(view()->coordinateToPixelX(600.0), area.top() + 15.5 * rowHeight));
  const QString text = view()->band().hoverText();
  // The pointer's pixel column, within half a pixel (0.25 MHz) of the carrier.
  QVERIFY2(std::abs(text.section(QStringLiteral("MHz"), 0, 0).toDouble() - 600.0) <= 0.5, qPrintable(text));
  // The hover text has the frequency in MHz first, the row's time as HH:mm:ss on the second line,
  // and the level in dBm last.
  QVERIFY2(text.endsWith(QStringLiteral("\n-30dBm")), qPrintable(text));
  const QString time = text.section('\n', 1, 1);
  QVERIFY2(QTime::fromString(time, QStringLiteral("HH:mm:ss")).isValid(), qPrintable(time));
  // Over the spectrum: no waterfall tracker.
  hover(QPointF(view()->coordinateToPixelX(600.0), edges().top + 20));
  // Over the spectrum the waterfall's hover text is empty.
  QVERIFY(view()->band().hoverText().isEmpty());
}

void TestSpectrumView::raster_channelEdgesAndForbiddenRangesAtTheirFrequencies() {
  FreqScanSetModel::instance()->setTvRasterRegion(QStringLiteral("us"));
  // The plain image is rendered with the region cleared, then the region is set again for the
  // raster image.
  const QImage plain = [this] {
    FreqScanSetModel::instance()->setTvRasterRegion(QString());
    return render();
  }();
  FreqScanSetModel::instance()->setTvRasterRegion(QStringLiteral("us"));
  const QImage image = render();
  // A row 13 px below the plot's middle, where both images are compared.
  const double y = (edges().top + edges().bottom) / 2 + 13;
  // The edge between channels 20 and 21 (512 MHz) is lighter than the plain chart there.
  const double edge = std::floor(view()->coordinateToPixelX(512.0));
  QVERIFY(pixel(image, edge, y).lightness() > pixel(plain, edge, y).lightness());
  // The 600 MHz downlink (617-652 MHz) tinted red, the guard band below it (614-617) not.
  const QColor downlink = pixel(image, view()->coordinateToPixelX(640.0) + 0.5, y);
  QVERIFY2(downlink.red() > downlink.green() + 20, qPrintable(describe(downlink)));
  // At 615.5 MHz, inside the guard band, the raster image equals the plain chart.
  QCOMPARE(pixel(image, view()->coordinateToPixelX(615.5), y), pixel(plain, view()->coordinateToPixelX(615.5), y));
}

// The moc output included below is needed because a Q_OBJECT class is declared in this .cpp file.
ORVIK_TEST_MAIN(TestSpectrumView)
#include "tst_spectrumview.moc"
