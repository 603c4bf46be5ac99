#pragma once

#include <QQuickImageProvider>

// Pictures of the resources in one colour, for QML as
// "image://tinted/<rrggbb>/<path below qrc:/>": every pixel takes the colour
// and keeps its own opacity. So a line icon can be drawn in whatever colour
// stands out on what lies beneath it.
class TintedIconProvider : public QQuickImageProvider {
public:
  static constexpr const char *kProviderId = "tinted";

  TintedIconProvider();

  QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

  // The picture of an id as above (without "image://tinted/"); a null image
  // for a malformed id or a missing picture.
  static QImage tinted(const QString &id, const QSize &requestedSize);
};
