#pragma once

// QML pages in GUI tests: loading a page the way the application does, finding
// its items and rendering them.

#include <QImage>
#include <QSize>
#include <QString>

class DeclarativeWindow;
class QQuickItem;
class QQuickWidget;

namespace orvik::test {

// Loads a QML page with the application's import paths, the native QML types
// registered and every model created and published, as the main window does. The caller owns
// the returned page. Its view is sized to `size` and shown off-screen.
DeclarativeWindow *loadQmlPage(const QString &url, QSize size = QSize(1280, 750));

// The root object's child with this objectName, or null.
QQuickItem *findItem(QQuickWidget *view, const QString &objectName);

// The item as drawn by the view, cropped to the item's rectangle.
QImage renderItem(QQuickWidget *view, QQuickItem *item);
QImage renderView(QQuickWidget *view);

// Depth-first through the visual tree, which also reaches the content of popups.
QQuickItem *findVisual(QQuickItem *root, const QString &objectName);

}  // namespace orvik::test
