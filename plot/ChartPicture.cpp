/*
 * Builds a picture of the chart that can be kept. captionText puts the frequency range (three
 * decimals), the time and the analyser model into one line. withCaption paints a given line in
 * white on a dark strip added under a copy of the chart. The two functions share no state; a
 * caller passes the result of the first to the second.
 */
#include "plot/ChartPicture.h"

#include <QFont>
#include <QPainter>

namespace ChartPicture {

namespace {
constexpr int kCaptionFontPx = 13;
constexpr int kCaptionPaddingPx = 8;
}  // namespace

QString captionText(double lowMhz, double highMhz, const QDateTime &time, const QString &analyserModel) {
  const QString analyser = analyserModel.isEmpty() ? QStringLiteral("分析仪未连接") : analyserModel;
  return QStringLiteral("%1–%2 MHz  ·  %3  ·  %4")
      .arg(lowMhz, 0, 'f', 3)
      .arg(highMhz, 0, 'f', 3)
      .arg(time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), analyser);
}

QImage withCaption(const QImage &chart, const QString &caption) {
  if (chart.isNull())
    return QImage();
  // The picture is as wide as the chart and kCaptionHeightPx taller. Filling it first gives the
  // strip its background, since the chart then covers only the top. For example, an 800×400 chart
  // gives an 800×426 picture.
  QImage picture(chart.width(), chart.height() + kCaptionHeightPx, QImage::Format_RGB32);
  picture.fill(kCaptionBackground);
  QPainter painter(&picture);
  painter.drawImage(0, 0, chart);
  QFont font = painter.font();
  font.setPixelSize(kCaptionFontPx);
  painter.setFont(font);
  painter.setPen(Qt::white);
  // The text box begins at the chart's bottom edge and is inset kCaptionPaddingPx on both sides,
  // so it is 16 pixels narrower than the chart.
  painter.drawText(QRect(kCaptionPaddingPx, chart.height(), chart.width() - 2 * kCaptionPaddingPx, kCaptionHeightPx),
                   Qt::AlignLeft | Qt::AlignVCenter, caption);
  return picture;
}

}  // namespace ChartPicture
