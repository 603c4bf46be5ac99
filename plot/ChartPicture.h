#pragma once

// The chart as a picture to keep (图片): what the chart shows, with a caption
// strip below it that says what it is: the frequency range, the time and the
// analyser it was measured with. Pure: pictures and texts in, a picture out.

#include <QDateTime>
#include <QImage>
#include <QString>

namespace ChartPicture {

constexpr int kCaptionHeightPx = 26;
const QColor kCaptionBackground(24, 24, 28);

// "450.000–950.000 MHz · 2024-05-01 12:00:00 · tinySA Ultra"; without a model
// the analyser is named as not connected.
QString captionText(double lowMhz, double highMhz, const QDateTime &time, const QString &analyserModel);

// The chart with the caption strip (kCaptionHeightPx, text on the left) below.
QImage withCaption(const QImage &chart, const QString &caption);

}  // namespace ChartPicture
