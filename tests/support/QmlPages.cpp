/*
 * Loads a QML page into a DeclarativeWindow, looks up items in the loaded view and grabs their
 * pixels. Before the window is built, loadQmlPage runs the system and user configuration init,
 * native type registration and model publishing in that order. findItem searches the QObject
 * children of the root object. findVisual instead follows childItems links, so it also reaches
 * items whose QObject parent lies elsewhere. renderItem grabs the whole view's framebuffer and
 * crops it to the item's scene rectangle.
 */
#include "tests/support/QmlPages.h"

#include "app/DeclarativeWindow.h"
#include "app/EmtApplication.h"
#include "common/SystemConfig.h"
#include "common/UserConfig.h"

#include <QQuickItem>
#include <QQuickWidget>
#include <QUrl>

namespace orvik::test {

DeclarativeWindow *loadQmlPage(const QString &url, QSize size) {
  SystemConfig::instance()->init();
  UserConfig::instance()->init();
  EmtApplication::registerNativeTypes();
  EmtApplication::publishModels();
  const QStringList importPaths = {QStringLiteral("qrc:/Orvik/MainWin/"), QStringLiteral("qrc:/Corlakit/"),
                                   QStringLiteral("qrc:/")};
  auto *page = new DeclarativeWindow(QStringLiteral("TestPage"), QUrl(url), importPaths);
  page->resize(size);
  page->onResize(size);
  page->show();
  return page;
}

QQuickItem *findItem(QQuickWidget *view, const QString &objectName) {
  if (!view || !view->rootObject())
    return nullptr;
  if (view->rootObject()->objectName() == objectName)
    return view->rootObject();
  return view->rootObject()->findChild<QQuickItem *>(objectName);
}

QImage renderView(QQuickWidget *view) { return view ? view->grabFramebuffer() : QImage(); }

QImage renderItem(QQuickWidget *view, QQuickItem *item) {
  if (!view || !item)
    return QImage();
  const QImage full = renderView(view);
  const QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
  // toAlignedRect rounds outwards to whole pixels. For example, 10.5,3.2 20x10 becomes 10,3 21x11,
  // so a fractional edge is never cut off.
  return full.copy(rect.toAlignedRect());
}

QQuickItem *findVisual(QQuickItem *root, const QString &objectName) {
  if (!root)
    return nullptr;
  if (root->objectName() == objectName)
    return root;
  for (QQuickItem *child : root->childItems()) {
    if (QQuickItem *found = findVisual(child, objectName))
      return found;
  }
  return nullptr;
}

}  // namespace orvik::test
