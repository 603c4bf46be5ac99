/*
 * Hosts an off-screen QCustomPlot inside a Qt Quick item and keeps two cached pictures of it.
 * Replot requests, including the plot's own afterReplot, mark the plot picture dirty and ask for a
 * rate-limited repaint. Range changes, resizes and background styling also mark the still picture
 * dirty. paint() redraws only what is dirty: the still part goes into m_stillImage, then a copy of
 * it plus the moving part goes into m_plotImage, which is drawn before the paintEvent hook runs.
 * Mouse, wheel and hover input are copied and posted to the plot, whose signals come back to the
 * virtual onMouse slots.
 */
#include "plot/QBaseWidgetPlot.h"

#include <QCoreApplication>
#include <QPainter>
#include <QQuickWindow>
#include <QtMath>
#include <cstring>

// m_customPlot is declared before the wrappers, so it is built first and its axes and grids
// already exist when the wrappers take their pointers; reordering these members would break this.
QBaseWidgetPlot::QBaseWidgetPlot(QQuickItem *parent)
    : QQuickPaintedItem(parent), m_customPlot(nullptr), m_xAxis(m_customPlot.xAxis), m_yAxis(m_customPlot.yAxis),
      m_xGrid(m_customPlot.xAxis->grid()), m_yGrid(m_customPlot.yAxis->grid()) {
  setAcceptHoverEvents(true);
  setAcceptedMouseButtons(Qt::AllButtons);
  setRenderTarget(QQuickPaintedItem::FramebufferObject);

  // Single-shot: a burst of deferred requests yields one update(), and requestRepaint starts the
  // timer only for the rest of the interval.
  m_repaintTimer.setSingleShot(true);
  connect(&m_repaintTimer, &QTimer::timeout, this, [this] { update(); });

  connect(this, &QQuickItem::widthChanged, this, &QBaseWidgetPlot::onChartViewSizeChanged);
  connect(this, &QQuickItem::heightChanged, this, &QBaseWidgetPlot::onChartViewSizeChanged);
  // The plot's own replot() only raises afterReplot here; this turns it into a new plot picture on
  // the next paint.
  connect(&m_customPlot, &QCustomPlot::afterReplot, this, &QBaseWidgetPlot::onChartViewReplot);
  // New ranges move the grid and relabel the axes.
  for (QCPAxis *axis : {m_customPlot.xAxis, m_customPlot.yAxis, m_customPlot.xAxis2, m_customPlot.yAxis2})
    connect(axis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this, [this] { m_stillDirty = true; });
  connect(&m_customPlot, &QCustomPlot::mousePress, this, &QBaseWidgetPlot::onMousePressed);
  connect(&m_customPlot, &QCustomPlot::mouseMove, this, &QBaseWidgetPlot::onMouseMoved);
  // The release slot takes no event, so the lambda drops it.
  connect(&m_customPlot, &QCustomPlot::mouseRelease, this, [this](QMouseEvent *) { onMouseReleased(); });
}

QBaseWidgetPlot::~QBaseWidgetPlot() = default;

// Sets the flag paint() checks before reusing m_plotImage; the still part stays cached unless
// something else marked it dirty.
void QBaseWidgetPlot::replotCustomPlot() {
  m_plotDirty = true;
  requestRepaint();
}

void QBaseWidgetPlot::onChartViewReplot() { replotCustomPlot(); }

void QBaseWidgetPlot::requestRepaint() {
  // Sweeps, mouse moves and model signals can ask many times per frame; one
  // repaint per interval answers them all.
  if (m_sinceLastPaint.isValid() && m_sinceLastPaint.elapsed() < kMinRepaintIntervalMs) {
    // Example: if the last paint was 10 ms ago and the interval is 16 ms, the timer starts for 6
    // ms; a timer that is already running is left alone, so its earlier deadline holds.
    if (!m_repaintTimer.isActive())
      m_repaintTimer.start(int(kMinRepaintIntervalMs - m_sinceLastPaint.elapsed()));
    return;
  }
  // If there has been no paint yet, or the interval has passed, the item updates at once.
  update();
}

// ---- coordinates ----------------------------------------------------------

QPointF QBaseWidgetPlot::pixelToCoordinate(const QPointF &pixel) const {
  // x converts through the bottom axis and y through the left axis only; the top and right axes
  // are never used for conversions here.
  return QPointF(m_xAxis.pixelToCoord(pixel.x()), m_yAxis.pixelToCoord(pixel.y()));
}
double QBaseWidgetPlot::pixelToCoordinateX(double pixel) const { return m_xAxis.pixelToCoord(pixel); }
double QBaseWidgetPlot::pixelToCoordinateY(double pixel) const { return m_yAxis.pixelToCoord(pixel); }

QPointF QBaseWidgetPlot::coordinateToPixel(const QPointF &coordinate) const {
  return QPointF(m_xAxis.coordToPixel(coordinate.x()), m_yAxis.coordToPixel(coordinate.y()));
}
double QBaseWidgetPlot::coordinateToPixelX(double coordinate) const { return m_xAxis.coordToPixel(coordinate); }
double QBaseWidgetPlot::coordinateToPixelY(double coordinate) const { return m_yAxis.coordToPixel(coordinate); }

QPointF QBaseWidgetPlot::getMaxPointCoordinates() const {
  return QPointF(m_xAxis.getMaxCoordinate(), m_yAxis.getMaxCoordinate());
}
QPointF QBaseWidgetPlot::getMinPointCoordinates() const {
  return QPointF(m_xAxis.getMinCoordinate(), m_yAxis.getMinCoordinate());
}
double QBaseWidgetPlot::getMaxPointCoordinatesX() const { return m_xAxis.getMaxCoordinate(); }
double QBaseWidgetPlot::getMaxPointCoordinatesY() const { return m_yAxis.getMaxCoordinate(); }
double QBaseWidgetPlot::getMinPointCoordinatesX() const { return m_xAxis.getMinCoordinate(); }
double QBaseWidgetPlot::getMinPointCoordinatesY() const { return m_yAxis.getMinCoordinate(); }

QPointF QBaseWidgetPlot::getMaxPointPixel() const { return QPointF(m_xAxis.getMaxPixel(), m_yAxis.getMaxPixel()); }
QPointF QBaseWidgetPlot::getMinPointPixel() const { return QPointF(m_xAxis.getMinPixel(), m_yAxis.getMinPixel()); }
double QBaseWidgetPlot::getMaxPointPixelX() const { return m_xAxis.getMaxPixel(); }
double QBaseWidgetPlot::getMaxPointPixelY() const { return m_yAxis.getMaxPixel(); }
double QBaseWidgetPlot::getMinPointPixelX() const { return m_xAxis.getMinPixel(); }
double QBaseWidgetPlot::getMinPointPixelY() const { return m_yAxis.getMinPixel(); }

bool QBaseWidgetPlot::isInvalidCoordinateX(double x) const { return m_xAxis.isInvalidCoordinate(x); }
bool QBaseWidgetPlot::isInvalidCoordinateY(double y) const { return m_yAxis.isInvalidCoordinate(y); }
// A point is invalid when either coordinate lies outside its own axis range; the range ends count
// as inside.
bool QBaseWidgetPlot::isInvalidCoordinatePoint(double x, double y) const {
  return isInvalidCoordinateX(x) || isInvalidCoordinateY(y);
}
bool QBaseWidgetPlot::isInvalidCoordinatePoint(const QPointF &point) const {
  return isInvalidCoordinatePoint(point.x(), point.y());
}

// ---- painting -------------------------------------------------------------

void QBaseWidgetPlot::paint(QPainter *painter) {
  // The timer restarts on every paint, including one that returns early on an empty size, so
  // requestRepaint measures from here.
  m_sinceLastPaint.start();
  const QSize size(qRound(width()), qRound(height()));
  if (size.isEmpty())
    return;
  // One device pixel per device pixel: sharp on high-density screens.
  const qreal ratio = window() ? qMax<qreal>(1.0, window()->effectiveDevicePixelRatio()) : 1.0;
  // Example: a 301 x 200 item at ratio 1.5 needs 452 x 300 image pixels; rounding up makes sure
  // the image covers the whole item.
  const QSize pixels(qCeil(size.width() * ratio), qCeil(size.height() * ratio));
  // The picture is redrawn only when asked for, or when the size or ratio no longer match;
  // otherwise the cached image is drawn as it is, which keeps overlay-only repaints cheap.
  if (m_plotDirty || m_plotImage.size() != pixels || !qFuzzyCompare(m_plotImage.devicePixelRatio(), ratio))
    renderPlot(size, ratio);
  painter->drawImage(QPointF(0, 0), m_plotImage);
  // Antialiasing is turned on after the plot image is drawn, so it applies only to the subclass
  // overlays.
  painter->setRenderHint(QPainter::Antialiasing, true);
  paintEvent(painter);
}

void QBaseWidgetPlot::renderPlot(const QSize &size, qreal devicePixelRatio) {
  const QSize pixels(qCeil(size.width() * devicePixelRatio), qCeil(size.height() * devicePixelRatio));
  // An opaque picture is copied rather than blended onto the item.
  const QImage::Format format =
      m_backgroundColor.alpha() == 255 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
  // A format change, such as the background alpha moving to or from 255, also forces a new still
  // image, because the byte copy below needs both images in one format.
  if (m_stillDirty || m_stillImage.size() != pixels || m_stillImage.format() != format
      || !qFuzzyCompare(m_stillImage.devicePixelRatio(), devicePixelRatio)) {
    m_stillImage = QImage(pixels, format);
    m_stillImage.setDevicePixelRatio(devicePixelRatio);
    // The image is cleared first; the plot then fills its background brush, if it has one, over
    // it.
    m_stillImage.fill(Qt::transparent);
    QCPPainter stillPainter(&m_stillImage);
    // The size is passed in item units; a painter on an image with this device pixel ratio scales
    // the drawing to device pixels.
    m_customPlot.renderStillPart(&stillPainter, size);
    m_stillDirty = false;
    ++m_stillRenderCount;
  }
  if (m_plotImage.size() != pixels || m_plotImage.format() != format)
    m_plotImage = QImage(pixels, format);
  m_plotImage.setDevicePixelRatio(devicePixelRatio);
  // By this point both images share size and format, so their byte counts match and a raw copy
  // puts the still part under the moving part with no blending.
  std::memcpy(m_plotImage.bits(), m_stillImage.constBits(), size_t(m_stillImage.sizeInBytes()));
  {
    // The painter is scoped so that it ends before paint() draws the image.
    QCPPainter plotPainter(&m_plotImage);
    m_customPlot.renderMovingPart(&plotPainter, size);
  }
  m_plotDirty = false;
  ++m_plotRenderCount;
}

// The default does nothing; subclasses paint overlays here, in item coordinates, over the plot
// image with antialiasing on.
void QBaseWidgetPlot::paintEvent(QPainter *painter) { Q_UNUSED(painter) }

// ---- geometry -------------------------------------------------------------

void QBaseWidgetPlot::onChartViewSizeChanged() { applyGeometry(QMargins(0, 0, 0, 0)); }

void QBaseWidgetPlot::applyGeometry(const QMargins &layoutMargins) {
  const QRect rect(0, 0, int(width()), int(height()));
  m_customPlot.setGeometry(rect);
  m_customPlot.setViewport(rect);
  m_customPlot.plotLayout()->setMargins(layoutMargins);
  m_customPlot.axisRect()->setMinimumMargins(QMargins(0, 0, 0, 0));
  updatePlotLayout();
  // A resize moves every tick, so the still part must be redrawn along with the plot picture.
  m_stillDirty = true;
  replotCustomPlot();
}

void QBaseWidgetPlot::updatePlotLayout() {
  QCPLayoutGrid *layout = m_customPlot.plotLayout();
  // The phases run in their declared order: tick preparation feeds the margin calculation, and the
  // final layout step needs those margins.
  layout->update(QCPLayoutElement::upPreparation);
  layout->update(QCPLayoutElement::upMargins);
  layout->update(QCPLayoutElement::upLayout);
}

void QBaseWidgetPlot::initBackground() {
  // setBackgroundColor only stores the colour; it reaches the plot when this runs, and the still
  // part, which holds the background, must be redrawn.
  m_customPlot.setBackground(QBrush(m_backgroundColor, Qt::SolidPattern));
  m_stillDirty = true;
}

// These are empty hooks for subclasses; the base class never calls them itself.
void QBaseWidgetPlot::initAxis() {}
void QBaseWidgetPlot::initGrid() {}
void QBaseWidgetPlot::initGraph() {}
void QBaseWidgetPlot::initCustomPlot() {}
// The default mouse slots ignore the plot's signals; subclasses override them.
void QBaseWidgetPlot::onMousePressed(QMouseEvent *event) { Q_UNUSED(event) }
void QBaseWidgetPlot::onMouseMoved(QMouseEvent *event) { Q_UNUSED(event) }
void QBaseWidgetPlot::onMouseReleased() {}

// ---- input ----------------------------------------------------------------

void QBaseWidgetPlot::mousePressEvent(QMouseEvent *event) { routeMouseEvents(event); }

void QBaseWidgetPlot::mouseMoveEvent(QMouseEvent *event) {
  // Clears any cursor on the item at every move, so a cursor lasts only while a handler keeps
  // setting it again.
  unsetCursor();
  routeMouseEvents(event);
}

void QBaseWidgetPlot::mouseReleaseEvent(QMouseEvent *event) { routeMouseEvents(event); }

void QBaseWidgetPlot::mouseDoubleClickEvent(QMouseEvent *event) { routeMouseEvents(event); }

void QBaseWidgetPlot::routeMouseEvents(QMouseEvent *event) {
  // Posted, not sent: the plot handles the copy on a later pass of the event
  // loop, never inside the item's own handler. The screen position travels
  // along so that a menu opened by the plot appears under the pointer.
  auto *copy = new QMouseEvent(event->type(), event->localPos(), event->localPos(), event->screenPos(),
                               event->button(), event->buttons(), event->modifiers());
  // The event loop takes ownership of the posted copy and deletes it after delivery, which is why
  // hoverMoveEvent can pass a stack event in.
  QCoreApplication::postEvent(&m_customPlot, copy);
}

void QBaseWidgetPlot::wheelEvent(QWheelEvent *event) {
  // The position is rounded to whole pixels before posting, as hover moves are.
  const QPointF position(QPointF(event->position().toPoint()));
  auto *copy = new QWheelEvent(position, event->globalPosition(), event->pixelDelta(), event->angleDelta(),
                               event->buttons(), event->modifiers(), event->phase(), event->inverted(),
                               event->source());
  QCoreApplication::postEvent(&m_customPlot, copy);
}

void QBaseWidgetPlot::hoverMoveEvent(QHoverEvent *event) {
  // Hovering without a button becomes a plot mouse move, so the plot sees movement even when no
  // button is held.
  const QPointF position(QPointF(event->posF().toPoint()));
  QMouseEvent move(QEvent::MouseMove, position, position, mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                   event->modifiers());
  routeMouseEvents(&move);
}

void QBaseWidgetPlot::hoverLeaveEvent(QHoverEvent *event) {
  // The plot gets no leave event; only this signal tells listeners that the pointer left.
  Q_UNUSED(event)
  emit hoverLeave();
}
