#pragma once

// Whether what a page or a dialog shows is laid out cleanly: every text fits
// its box, lies inside the window, its panel, its button and any clipping
// parent, and no two texts or controls (buttons, text fields, pictures that
// take clicks) that are not part of one another cover each other.

#include <QList>
#include <QQuickItem>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace orvik::test {

inline QRectF sceneRectOf(const QQuickItem *item) {
  return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// What the user sees of an item: visible all the way up and not transparent.
inline bool shown(const QQuickItem *item) {
  for (const QQuickItem *i = item; i; i = i->parentItem())
    if (!i->isVisible() || i->opacity() <= 0.01) return false;
  return item->width() > 0 && item->height() > 0;
}

inline bool isText(const QQuickItem *item) {
  return item->inherits("QQuickText") || item->inherits("QQuickTextInput");
}

// The rectangle the text's glyphs take, in the scene.
inline QRectF paintedRect(const QQuickItem *text) {
  const qreal w = text->property("contentWidth").toReal();
  const qreal h = text->property("contentHeight").toReal();
  qreal x = 0;
  qreal y = 0;
  const int hAlign = text->property("horizontalAlignment").toInt();
  const int vAlign = text->property("verticalAlignment").toInt();
  if (hAlign & Qt::AlignHCenter)
    x = (text->width() - w) / 2;
  else if (hAlign & Qt::AlignRight)
    x = text->width() - w;
  if (vAlign & Qt::AlignVCenter)
    y = (text->height() - h) / 2;
  else if (vAlign & Qt::AlignBottom)
    y = text->height() - h;
  if (text->inherits("QQuickText")) {
    x += text->property("leftPadding").toReal();
    y += text->property("topPadding").toReal();
  }
  return text->mapRectToScene(QRectF(x, y, w, h));
}

inline void collect(QQuickItem *item, QList<QQuickItem *> &texts, QList<QQuickItem *> &controls) {
  if (!shown(item)) return;
  if (isText(item) && !item->property("text").toString().trimmed().isEmpty()) texts << item;
  bool clickable = item->inherits("QQuickAbstractButton") || item->inherits("QQuickTextInput");
  // A picture that takes clicks is a button as well (the check mark, the mark switches).
  if (item->inherits("QQuickImage"))
    for (QQuickItem *child : item->childItems()) clickable = clickable || child->inherits("QQuickMouseArea");
  if (clickable) controls << item;
  for (QQuickItem *child : item->childItems()) collect(child, texts, controls);
}

inline QString describe(const QQuickItem *item) {
  QString name = item->objectName();
  for (const QQuickItem *i = item->parentItem(); name.isEmpty() && i; i = i->parentItem()) name = i->objectName() + "/";
  return QStringLiteral("%1 '%2' %3")
      .arg(name, item->property("text").toString())
      .arg(QString::fromLatin1(item->metaObject()->className()));
}

inline bool overlaps(const QRectF &a, const QRectF &b) {
  // A pixel of anti-aliasing either way is not an overlap.
  return a.adjusted(1, 1, -1, -1).intersects(b.adjusted(1, 1, -1, -1));
}

// The faults found below root, one line each; panels are the objectNames of
// items whose texts must stay inside them and which must not overlap.
inline QStringList layoutFaults(QQuickItem *root, const QStringList &panels, const QRectF &window) {
  QList<QQuickItem *> texts;
  QList<QQuickItem *> controls;
  collect(root, texts, controls);
  QStringList faults;
  if (texts.isEmpty()) faults << "nothing shown";
  for (QQuickItem *text : texts) {
    const QRectF painted = paintedRect(text);
    if (text->property("truncated").toBool()) faults << "cut short: " + describe(text);
    if (text->property("contentWidth").toReal() > text->width() + 1 &&
        (text->inherits("QQuickTextInput") || text->property("elide").toInt() != 0 ||
         text->property("wrapMode").toInt() != 0 || text->clip()))
      faults << QStringLiteral("wider than its box (%1 > %2): ")
                        .arg(text->property("contentWidth").toReal())
                        .arg(text->width()) +
                    describe(text);
    if (!window.contains(painted.adjusted(1, 1, -1, -1))) faults << "outside the window: " + describe(text);
    for (QQuickItem *parent = text->parentItem(); parent; parent = parent->parentItem()) {
      const QRectF box = parent->mapRectToScene(QRectF(0, 0, parent->width(), parent->height()));
      if ((parent->clip() || panels.contains(parent->objectName())) && !box.contains(painted.adjusted(1, 1, -1, -1)))
        faults << QStringLiteral("outside %1 (%2,%3 %4x%5 in %6,%7 %8x%9): ")
                          .arg(parent->objectName().isEmpty() ? QString::fromLatin1(parent->metaObject()->className())
                                                              : parent->objectName())
                          .arg(painted.x())
                          .arg(painted.y())
                          .arg(painted.width())
                          .arg(painted.height())
                          .arg(box.x())
                          .arg(box.y())
                          .arg(box.width())
                          .arg(box.height()) +
                      describe(text);
      if (parent->inherits("QQuickAbstractButton") && !box.contains(painted.adjusted(1, 1, -1, -1)))
        faults << "outside its button: " + describe(text);
    }
  }
  // Texts and controls that are not part of one another do not cover each other.
  QList<QQuickItem *> shapes = texts;
  for (QQuickItem *control : controls)
    if (!shapes.contains(control)) shapes << control;
  const auto related = [](QQuickItem *a, QQuickItem *b) {
    for (QQuickItem *i = a; i; i = i->parentItem())
      if (i == b) return true;
    for (QQuickItem *i = b; i; i = i->parentItem())
      if (i == a) return true;
    return false;
  };
  const auto rectOf = [](QQuickItem *i) {
    return isText(i) && !i->inherits("QQuickTextInput") ? paintedRect(i)
                                                        : i->mapRectToScene(QRectF(0, 0, i->width(), i->height()));
  };
  for (int i = 0; i < shapes.size(); ++i)
    for (int j = i + 1; j < shapes.size(); ++j)
      if (!related(shapes[i], shapes[j]) && overlaps(rectOf(shapes[i]), rectOf(shapes[j])))
        faults << "overlap: " + describe(shapes[i]) + " and " + describe(shapes[j]);
  // The panels themselves stand apart.
  for (int i = 0; i < panels.size(); ++i)
    for (int j = i + 1; j < panels.size(); ++j) {
      QQuickItem *a = root->findChild<QQuickItem *>(panels[i]);
      QQuickItem *b = root->findChild<QQuickItem *>(panels[j]);
      if (a && b && shown(a) && shown(b) && !related(a, b) && overlaps(sceneRectOf(a), sceneRectOf(b)))
        faults << "panels overlap: " + panels[i] + " and " + panels[j];
    }
  faults.removeDuplicates();
  return faults;
}

}  // namespace orvik::test
