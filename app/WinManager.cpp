/*
 * A single frameless top-level widget that owns a SlidingStackedWidget of Window pages. It handles
 * navigation, toast messages, window moves and edge resizing. Pages are appended, and each stores
 * its stack index. Navigation by name finds the page, runs its enter hook, runs the current page's
 * exit hook, then slides to it. Every navigation call returns at once while a slide runs, and the
 * event filter swallows mouse presses and releases during a slide. The size and font setters emit
 * statusChanged, and resizes keep the stack filling the widget.
 */
#include "app/WinManager.h"

#include "app/DeclarativeWindow.h"
#include "app/SlidingStackedWidget.h"
#include "app/Toast.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>

namespace {
QSize primaryScreenSize() {
  const QScreen *screen = QGuiApplication::primaryScreen();
  // With no primary screen, 1280 x 750 stands in for the screen size.
  return screen ? screen->geometry().size() : QSize(1280, 750);
}
}  // namespace

WinManager *WinManager::instance() {
  // The instance is created on the first call and never deleted; that first call also sets the
  // toast default font size.
  static WinManager *const s_instance = new WinManager();
  return s_instance;
}

WinManager::WinManager() : QWidget(nullptr) {
  Toast::setDefaultFontSize(kToastFontSize);
  m_stack = new SlidingStackedWidget(this);
  m_stack->setSpeed(kSlideSpeedMs);
  m_stack->setAnimation(QEasingCurve::InOutCubic);
}

void WinManager::addWin(DeclarativeWindow *window) {
  // The index is the count before adding, so it matches the page's position only while pages are
  // appended and removed together by deletePages.
  window->setIndex(m_stack->count());
  m_stack->addWidget(window);
}

void WinManager::deletePages() {
  // Pages are taken from the front and deleted explicitly, because removeWidget alone does not
  // delete them.
  while (m_stack->count() > 0) {
    QWidget *page = m_stack->widget(0);
    m_stack->removeWidget(page);
    delete page;
  }
}

// The result is null when there is no page or when the current page is not a Window.
Window *WinManager::getCurrentWin() const { return qobject_cast<Window *>(m_stack->currentWidget()); }

QRect WinManager::getWindowArea() const { return m_stack->geometry(); }

void WinManager::setWinHeight(int height) {
  m_winHeight = height;
  emit statusChanged();
}

void WinManager::setWinWidth(int width) {
  m_winWidth = width;
  emit statusChanged();
}

void WinManager::setFontSize(int size) {
  m_fontSize = size;
  emit statusChanged();
}

void WinManager::setScaleFactor(double factor) {
  m_scaleFactor = factor;
  emit statusChanged();
}

// Unlike the other setters, this one emits no statusChanged.
void WinManager::setFullWinFlag(bool flag) { m_fullWinFlag = flag; }

Window *WinManager::findWin(const QString &name) const {
  for (int i = 0; i < m_stack->count(); ++i) {
    auto *page = qobject_cast<Window *>(m_stack->widget(i));
    if (page && page->name() == name)
      return page;
  }
  return nullptr;
}

void WinManager::gotoWin(const QString &name) {
  if (m_stack->isSliding())
    return;
  Window *page = findWin(name);
  if (!page)
    return;
  // The arriving page's enter hook runs before the current page's exit hook. Naming the current
  // page runs both hooks on it, and slideInWgt then returns without animating.
  page->setFocus();
  page->enter_win();
  if (Window *current = getCurrentWin())
    current->exit_win();
  m_stack->slideInIdx(page->index(), SlidingStackedWidget::SlideAuto);
}

void WinManager::gotoWinWithArgs(const QString &name, QVariant args) {
  if (m_stack->isSliding())
    return;
  Window *page = findWin(name);
  if (!page)
    return;
  page->setFocus();
  page->enterWin(args);
  if (Window *current = getCurrentWin())
    current->exit_win();
  m_stack->slideInIdx(page->index(), SlidingStackedWidget::SlideAuto);
}

// findWin returns the first page with the resolved name.
void WinManager::gotoWinWithArgs(int winIndex, QVariant args) {
  // Going by index is the by-name call's twin.
  if (winIndex < 0 || winIndex >= m_stack->count())
    return;
  if (auto *page = qobject_cast<Window *>(m_stack->widget(winIndex)))
    gotoWinWithArgs(page->name(), args);
}

void WinManager::back() {
  // At least two pages are needed. The slide goes to the previous index (wrapping only if the
  // stack wraps), and the arriving page's enter hook is not called.
  if (m_stack->isSliding() || m_stack->count() < 2)
    return;
  if (Window *current = getCurrentWin())
    current->exit_win();
  m_stack->slideInPrevDelNew();
}

void WinManager::showPopupMessage(const QString &text, WinManager::PopupMessageType type, int duringSec) {
  Window *page = getCurrentWin();
  // Without a current page, no message is shown.
  if (!page)
    return;
  auto *toast = new Toast(page);
  toast->setText(text);
  if (type == ERROR_TYPE)
    toast->setBackgroundColor(QColor(QStringLiteral("#ff0000")));
  else if (type == SUCCEEDED_TYPE)
    toast->setBackgroundColor(QColor(QStringLiteral("#00ff00")));
  toast->adjustSize();
  // The toast is centred horizontally, with its bottom 100 pixels above the page's bottom edge.
  toast->move((page->width() - toast->width()) / 2, page->height() - toast->height() - 100);
  // Example: duringSec 3 gives 6000 ms on screen, twice the given seconds.
  toast->setDuring(duringSec * 2000);
  toast->show();
}

void WinManager::customShowMinimized() {
  // The flags switch to a framed window to minimise it and then back. setWindowFlags hides the
  // widget, so show() is needed afterwards.
  setWindowFlags(Qt::Window);
  showMinimized();
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  show();
}

void WinManager::winMove(int x, int y) { move(pos() + QPoint(x, y)); }

void WinManager::resizeWindowFromTopDrag(int /*globalX*/, int globalY) {
  QRect g = geometry();
  // The top edge follows the cursor only while the new height (bottom - globalY + 1) stays above
  // minimumHeight. Example: top 100, bottom 599, minimum 400; globalY 150 gives 450 and is
  // applied, while globalY 250 gives 350 and is ignored.
  if (g.bottom() - globalY + 1 > minimumHeight()) {
    g.setTop(globalY);
    setGeometry(g);
  }
}

void WinManager::resizeWindowFromBottomDrag(int /*globalX*/, int globalY) {
  QRect g = geometry();
  // The height after the drag is globalY - top, because the bottom becomes globalY - 1.
  if (globalY - g.top() > minimumHeight()) {
    g.setBottom(globalY - 1);
    setGeometry(g);
  }
}

void WinManager::resizeWindowFromLeftDrag(int globalX, int /*globalY*/) {
  QRect g = geometry();
  if (g.right() - globalX + 1 > minimumWidth()) {
    g.setLeft(globalX);
    setGeometry(g);
  }
}

void WinManager::resizeWindowFromRightDrag(int globalX, int /*globalY*/) {
  QRect g = geometry();
  if (globalX - g.left() > minimumWidth()) {
    g.setRight(globalX - 1);
    setGeometry(g);
  }
}

void WinManager::initWindowGeometry() {
  m_fullWinFlag = false;
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  const QSize screen = primaryScreenSize();
  // Example: a 1920 x 1080 screen gives a 1344 x 756 window at (288, 162), and that size also
  // becomes the minimum.
  const int width = int(screen.width() * 0.7);
  const int height = int(screen.height() * 0.7);
  setWinWidth(width);
  setWinHeight(height);
  setGeometry((screen.width() - width) / 2, (screen.height() - height) / 2, width, height);
  setMinimumSize(width, height);
}

void WinManager::closeWin() {
  close();
  QCoreApplication::quit();
}

int WinManager::screenGeometryWidth() const { return primaryScreenSize().width(); }

int WinManager::screenGeometryHeght() const { return primaryScreenSize().height(); }

bool WinManager::eventFilter(QObject *watched, QEvent *event) {
  if (m_stack->isSliding()) {
    const QEvent::Type type = event->type();
    // Only presses and releases are swallowed, and only during a slide, for the objects this
    // filter is installed on; all other events pass on.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease)
      return true;
  }
  return QWidget::eventFilter(watched, event);
}

void WinManager::resizeEvent(QResizeEvent *event) {
  // The stack is kept at the full widget size, at the origin.
  m_stack->resize(event->size());
  m_stack->move(0, 0);
  emit sizeChanged(event->size());
  QWidget::resizeEvent(event);
}
