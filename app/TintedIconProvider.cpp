/*
 * Serves QML image requests. The id is split at its first slash into a six-hex-digit colour and a
 * resource path. The picture is loaded from the resources, scaled if a size is asked for, and
 * repainted in the colour with SourceIn, so every pixel keeps its own alpha. requestImage wraps
 * tinted() and logs every null result.
 */
#include "app/TintedIconProvider.h"

#include "common/LoggerService.h"

#include <QColor>
#include <QPainter>

TintedIconProvider::TintedIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage TintedIconProvider::tinted(const QString &id, const QSize &requestedSize) {
  const int slash = id.indexOf(QLatin1Char('/'));
  // The slash must sit at position 6: "ff8800/icons/a.png" is accepted, while "f80/icons/a.png"
  // (slash at 3) gives a null image.
  if (slash != 6) return QImage();
  const QColor colour(QLatin1Char('#') + id.left(slash));
  const QString path = id.mid(slash + 1);
  // A path containing ".." is refused, and the rest is read only below ":/".
  if (!colour.isValid() || path.isEmpty() || path.contains(QLatin1String(".."))) return QImage();
  QImage image(QStringLiteral(":/") + path);
  if (image.isNull()) return QImage();
  if (requestedSize.isValid() && !requestedSize.isEmpty())
    image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  // The conversion gives the image an alpha channel that the SourceIn fill keeps while it replaces
  // the colour.
  image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(image.rect(), colour);
  return image;
}

QImage TintedIconProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize) {
  const QImage image = tinted(id, requestedSize);
  // The logged id is cut to 200 characters.
  if (image.isNull()) LOG_WARNING(QStringLiteral("No tinted picture for '%1'").arg(id.left(200)));
  if (size) *size = image.size();
  return image;
}
