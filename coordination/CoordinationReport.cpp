/*
 * Builds one self-contained HTML page from a plan, its scan and its result. html() writes the head
 * and caption, then the SVG plot, the legend, one table per plan group and the rules table, and
 * returns the page as UTF-8. The plot first reduces the scan to at most kMaxPlotPoints and derives
 * axes from the scan, the group bands and the fixed frequencies. It then draws its layers in
 * order, so later layers sit on top: grid, excluded ranges, band bars, threshold, trace, channels
 * and backups, fixed frequencies. Result groups are matched to plan groups by index, and all text
 * taken from the input is HTML-escaped.
 */
#include "coordination/CoordinationReport.h"

#include "coordination/Coordination.h"

#include <algorithm>
#include <cmath>

namespace CoordinationReport {

namespace {

using Coordination::formatMhz;

// Canvas size and margins in SVG user units; the plot area is 1000 - 56 - 16 = 928 wide and 360 -
// 16 - 40 = 304 high.
constexpr double kWidth = 1000.0;
constexpr double kHeight = 360.0;
constexpr double kLeft = 56.0;
constexpr double kRight = 16.0;
constexpr double kTop = 16.0;
constexpr double kBottom = 40.0;
// Group colours cycle through these seven, so group g and group g + 7 share a colour.
const char *const kGroupColours[] = {"#1f77b4", "#2ca02c", "#9467bd", "#ff7f0e", "#17becf", "#8c564b", "#e377c2"};
const char *const kFixedColour = "#d62728";

// Every name, title or tooltip taken from the input goes through here before it is placed in
// markup or an attribute.
QString esc(const QString &text) {
  return text.toHtmlEscaped();
}

// One decimal in fixed notation, used for coordinates and levels alike.
QString num(double value) {
  return QString::number(value, 'f', 1);
}

QString colourOf(int group) {
  // The palette length is taken from the array itself, so adding a colour needs no other change.
  return QString::fromLatin1(kGroupColours[group % int(sizeof kGroupColours / sizeof *kGroupColours)]);
}

// The scan reduced to at most kMaxPlotPoints: the highest level of each stretch, ascending.
QVector<QPointF> plotPoints(QVector<QPointF> scan) {
  // Points with a non-finite frequency or level are dropped so that NaN never reaches the axes or
  // the polyline.
  scan.erase(std::remove_if(scan.begin(), scan.end(),
                            [](const QPointF &p) { return !std::isfinite(p.x()) || !std::isfinite(p.y()); }),
             scan.end());
  // Sorted by frequency so the polyline runs left to right; the scan was passed by value, so the
  // caller's order is untouched.
  std::sort(scan.begin(), scan.end(), [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); });
  if (scan.size() <= kMaxPlotPoints) return scan;
  QVector<QPointF> reduced;
  // Stretch length is the ceiling of size / kMaxPlotPoints: 4500 points give per = 3 and 1500
  // drawn points, 2001 give per = 2 and 1001 points. Keeping the highest point of each stretch
  // lets narrow peaks survive the reduction.
  const int per = (scan.size() + kMaxPlotPoints - 1) / kMaxPlotPoints;
  for (int i = 0; i < scan.size(); i += per) {
    QPointF top = scan[i];
    // The last stretch may be shorter than per, hence the bound on j.
    for (int j = i; j < std::min(scan.size(), i + per); ++j) {
      if (scan[j].y() > top.y()) top = scan[j];
    }
    reduced.append(top);
  }
  return reduced;
}

struct Axes {
  double lowMhz, highMhz, lowDbm, highDbm;
  // Frequency maps linearly onto the plot width and is not clamped, so a value outside [lowMhz,
  // highMhz] lands outside the plot area.
  double x(double mhz) const { return kLeft + (mhz - lowMhz) / (highMhz - lowMhz) * (kWidth - kLeft - kRight); }
  double y(double dbm) const {
    // Levels are clamped into [lowDbm, highDbm], so anything below -120 dBm is drawn on the bottom
    // edge.
    const double clamped = std::min(highDbm, std::max(lowDbm, dbm));
    return kTop + (highDbm - clamped) / (highDbm - lowDbm) * (kHeight - kTop - kBottom);
  }
};

Axes axesOf(const Input &in, const QVector<QPointF> &points) {
  // top starts at -20, so the level axis always reaches at least -20 dBm. Excluded ranges do not
  // widen the axes; they are clipped when drawn.
  double low = 1e18, high = -1e18, top = -20.0;
  for (const QPointF &p : points) {
    low = std::min(low, p.x());
    high = std::max(high, p.x());
    top = std::max(top, p.y());
  }
  for (const Coordination::Group &g : in.plan.groups) {
    low = std::min(low, g.startKhz / 1000.0);
    high = std::max(high, g.stopKhz / 1000.0);
  }
  for (int khz : in.plan.fixedKhz) {
    low = std::min(low, khz / 1000.0);
    high = std::max(high, khz / 1000.0);
  }
  // Catches no points at all (low still 1e18) and a single frequency (high == low). One frequency
  // at 100 MHz gives 99 to 101 MHz; no data gives 0 to 2 MHz, which keeps x() from dividing by
  // zero.
  if (!(high > low)) {
    low = std::isfinite(low) && low < 1e17 ? low - 1.0 : 0.0;
    high = low + 2.0;
  }
  // The top is rounded up to a multiple of ten: a maximum of -13.2 dBm gives ceil(-1.32) * 10 =
  // -10.
  return {low, high, -120.0, std::ceil(top / 10.0) * 10.0};
}

// Full-height line at one frequency with an escaped tooltip. An empty dash draws it solid, and cls
// lets channels, backups and fixed frequencies be told apart in the page.
QString verticalLine(const Axes &a, int khz, const QString &colour, const QString &dash, const QString &cls,
                     const QString &title) {
  const double x = a.x(khz / 1000.0);
  return QStringLiteral(
             "<line class=\"%1\" x1=\"%2\" y1=\"%3\" x2=\"%2\" y2=\"%4\" stroke=\"%5\" stroke-width=\"1.5\"%6>"
             "<title>%7</title></line>\n")
      .arg(cls, num(x), num(kTop), num(kHeight - kBottom), colour,
           dash.isEmpty() ? QString() : QStringLiteral(" stroke-dasharray=\"%1\"").arg(dash), esc(title));
}

QString plot(const Input &in) {
  const QVector<QPointF> points = plotPoints(in.scan);
  const Axes a = axesOf(in, points);
  QString svg = QStringLiteral(
                    "<svg id=\"scan-plot\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %2\" "
                    "width=\"%1\" height=\"%2\" role=\"img\" aria-label=\"Scan and channels\">\n")
                    .arg(kWidth)
                    .arg(kHeight);
  svg +=
      QStringLiteral("<rect x=\"0\" y=\"0\" width=\"%1\" height=\"%2\" fill=\"#ffffff\"/>\n").arg(kWidth).arg(kHeight);
  // Grid and labels: every 10 dB, and about ten frequency ticks.
  for (double dbm = a.lowDbm; dbm <= a.highDbm + 0.01; dbm += 10.0) {
    svg += QStringLiteral(
               "<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#e0e0e0\"/>"
               "<text x=\"%4\" y=\"%5\" font-size=\"11\" text-anchor=\"end\">%6</text>\n")
               .arg(num(kLeft), num(a.y(dbm)), num(kWidth - kRight), num(kLeft - 4), num(a.y(dbm) + 4))
               .arg(int(dbm));
  }
  const double span = a.highMhz - a.lowMhz;
  // step is the power of ten at or below a tenth of the span, so span / step lies in [10, 100).
  // tick is then 1, 2 or 5 times step, giving roughly 10 to 20 ticks. For 20 MHz, step is 1 and
  // tick is 1; for 30 MHz, tick is 2; for 60 MHz, tick is 5.
  const double step = std::pow(10.0, std::floor(std::log10(span / 10.0)));
  const double tick = span / step > 50 ? step * 5 : (span / step > 20 ? step * 2 : step);
  for (double mhz = std::ceil(a.lowMhz / tick) * tick; mhz <= a.highMhz; mhz += tick) {
    svg += QStringLiteral(
               "<line x1=\"%1\" y1=\"%2\" x2=\"%1\" y2=\"%3\" stroke=\"#e0e0e0\"/>"
               "<text x=\"%1\" y=\"%4\" font-size=\"11\" text-anchor=\"middle\">%5</text>\n")
               .arg(num(a.x(mhz)), num(kTop), num(kHeight - kBottom), num(kHeight - kBottom + 14))
               .arg(QString::number(mhz, 'f', tick < 1.0 ? 1 : 0));
  }
  svg += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"12\" text-anchor=\"middle\">MHz</text>\n")
             .arg(num(kWidth / 2), num(kHeight - 6));
  // Each range is clipped to the axes and kept at least 1 unit wide, so a very narrow range still
  // shows.
  for (const Coordination::KhzRange &range : in.plan.exclude) {
    const double x1 = a.x(std::max(a.lowMhz, range.startKhz / 1000.0));
    const double x2 = a.x(std::min(a.highMhz, range.stopKhz / 1000.0));
    svg += QStringLiteral(
               "<rect class=\"excluded\" x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"#888888\" "
               "fill-opacity=\"0.25\"><title>excluded %5-%6 MHz</title></rect>\n")
               .arg(num(x1), num(kTop), num(std::max(1.0, x2 - x1)), num(kHeight - kTop - kBottom),
                    formatMhz(range.startKhz), formatMhz(range.stopKhz));
  }
  for (int g = 0; g < in.plan.groups.size(); ++g) {
    const Coordination::Group &group = in.plan.groups[g];
    // Band bars stack in four rows, 7 units apart, above the frequency axis, so overlapping bands
    // of neighbouring groups stay visible.
    const double x1 = a.x(group.startKhz / 1000.0), x2 = a.x(group.stopKhz / 1000.0);
    svg += QStringLiteral(
               "<rect class=\"band\" x=\"%1\" y=\"%2\" width=\"%3\" height=\"6\" fill=\"%4\">"
               "<title>%5</title></rect>\n")
               .arg(num(x1), num(kHeight - kBottom - 6 - 7 * (g % 4)), num(std::max(1.0, x2 - x1)), colourOf(g),
                    esc(group.name));
  }
  svg += QStringLiteral(
             "<line id=\"threshold\" x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#ff9900\" "
             "stroke-dasharray=\"6 4\"><title>threshold %4 dBm</title></line>\n")
             .arg(num(kLeft), num(a.y(in.plan.thresholdDbm)), num(kWidth - kRight), num(in.plan.thresholdDbm));
  QString polyline;
  // Points are written as "x,y " pairs; the trailing space is trimmed below.
  for (const QPointF &p : points) polyline += num(a.x(p.x())) + QLatin1Char(',') + num(a.y(p.y())) + QLatin1Char(' ');
  svg += QStringLiteral(
             "<polyline id=\"scan-trace\" fill=\"none\" stroke=\"#333333\" stroke-width=\"1\" "
             "points=\"%1\"/>\n")
             .arg(polyline.trimmed());
  // Only indices present in both the result and the plan are drawn; extra groups on either side
  // are skipped.
  for (int g = 0; g < in.result.groups.size() && g < in.plan.groups.size(); ++g) {
    const QString name = in.plan.groups[g].name;
    for (int khz : in.result.groups[g].channelsKhz)
      svg += verticalLine(a, khz, colourOf(g), QString(), QStringLiteral("channel"),
                          name + QLatin1Char(' ') + formatMhz(khz) + QStringLiteral(" MHz"));
    for (int khz : in.result.groups[g].backupsKhz)
      svg += verticalLine(a, khz, colourOf(g), QStringLiteral("3 3"), QStringLiteral("backup"),
                          name + QStringLiteral(" backup ") + formatMhz(khz) + QStringLiteral(" MHz"));
  }
  // Fixed frequencies come last so their lines sit above the channel lines.
  for (int khz : in.plan.fixedKhz)
    svg += verticalLine(a, khz, QString::fromLatin1(kFixedColour), QString(), QStringLiteral("fixed"),
                        QStringLiteral("fixed ") + formatMhz(khz) + QStringLiteral(" MHz"));
  svg += QStringLiteral("</svg>\n");
  return svg;
}

QString legend(const Input &in) {
  QString html = QStringLiteral("<p class=\"legend\">");
  for (int g = 0; g < in.plan.groups.size(); ++g)
    html += QStringLiteral("<span style=\"color:%1\">&#9646; %2</span> ").arg(colourOf(g), esc(in.plan.groups[g].name));
  html += QStringLiteral("<span style=\"color:%1\">&#9646; fixed</span> ").arg(QString::fromLatin1(kFixedColour));
  html += QStringLiteral(
      "<span>dashed: backups</span> <span style=\"color:#888\">&#9646; excluded</span> "
      "<span style=\"color:#ff9900\">- - threshold</span></p>\n");
  return html;
}

QString groupTable(const Input &in, int g) {
  const Coordination::Group &group = in.plan.groups[g];
  // A plan group with no matching result group gets an empty result, so its table reports 0
  // channels and has no rows.
  const Coordination::GroupResult found =
      g < in.result.groups.size() ? in.result.groups[g] : Coordination::GroupResult();
  QString html = QStringLiteral(
                     "<h2 style=\"color:%1\">%2</h2>\n<p>%3 of %4 channels, %5&ndash;%6 MHz in %7 kHz "
                     "steps</p>\n<table class=\"group\">\n<tr><th>#</th><th>MHz</th><th>Highest level "
                     "near it (dBm)</th><th>Nearest strong signal</th></tr>\n")
                     .arg(colourOf(g), esc(group.name))
                     .arg(found.channelsKhz.size())
                     .arg(group.count)
                     .arg(formatMhz(group.startKhz), formatMhz(group.stopKhz))
                     .arg(group.stepKhz);
  // Fills rows for a list of frequencies. Channels are numbered from 1, while backups carry the
  // given label instead.
  auto rows = [&](const QVector<int> &khz, const QString &label) {
    const QVector<double> levels = Coordination::windowLevelsDbm(in.scan, khz);
    const QVector<int> margins =
        Coordination::clearancesKhz(in.scan, khz, in.plan.thresholdDbm, Coordination::kClearanceCapKhz);
    for (int i = 0; i < khz.size(); ++i) {
      // A clearance that reaches the cap is shown as at least the cap, since clearancesKhz
      // measures no further than that.
      const QString margin = margins[i] >= Coordination::kClearanceCapKhz
                                 ? QStringLiteral("&ge; %1 MHz").arg(formatMhz(Coordination::kClearanceCapKhz))
                                 : formatMhz(margins[i]) + QStringLiteral(" MHz");
      html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td></tr>\n")
                  .arg(label.isEmpty() ? QString::number(i + 1) : label, formatMhz(khz[i]),
                       std::isnan(levels[i]) ? QStringLiteral("&ndash;") : num(levels[i]), margin);
    }
  };
  rows(found.channelsKhz, QString());
  rows(found.backupsKhz, QStringLiteral("backup"));
  html += QStringLiteral("</table>\n");
  return html;
}

QString rulesTable(const Input &in) {
  QString html =
      QStringLiteral(
          "<h2>Rules</h2>\n<p>A channel lies on its group's grid inside its band, outside every excluded range, and "
          "every "
          "scan point within its window is at or below %1 dBm. Two transmitters are at least the larger of their "
          "spacings apart. No product of two or three transmitters (channels and fixed frequencies) lands within the "
          "guard of the channel it hits: 2a&minus;b within im2, a+b&minus;c within im3, 3a&minus;2b within the fifth "
          "order guard when it is above 0. A product exactly at the guard is allowed. Backups keep every rule beside "
          "the whole set, each as if added alone.</p>\n<table class=\"rules\">\n<tr><th>Group</th><th>Profile</th>"
          "<th>Spacing</th><th>im2 (2a&minus;b)</th><th>im3 (a+b&minus;c)</th><th>Fifth (3a&minus;2b)</th>"
          "<th>Backups</th></tr>\n")
          .arg(num(in.plan.thresholdDbm));
  auto row = [&](const QString &name, const QString &profile, const Coordination::GroupRules &r,
                 const QString &backups) {
    html += QStringLiteral(
                "<tr><td>%1</td><td>%2</td><td>%3 MHz</td><td>%4 MHz</td><td>%5 MHz</td><td>%6</td><td>%7</td></tr>\n")
                .arg(esc(name), esc(profile), formatMhz(r.spacingKhz), formatMhz(r.im2Khz), formatMhz(r.im3Khz),
                     r.fifthKhz > 0 ? formatMhz(r.fifthKhz) + QStringLiteral(" MHz") : QStringLiteral("off"), backups);
  };
  // One row per group, plus a row with fixedRules() only when the plan has fixed frequencies.
  for (const Coordination::Group &g : in.plan.groups) row(g.name, g.profile, g.rules, QString::number(g.backups));
  if (!in.plan.fixedKhz.isEmpty())
    row(QStringLiteral("fixed frequencies"), QString(), Coordination::fixedRules(), QString());
  html += QStringLiteral("</table>\n");
  QStringList fixed, excluded;
  for (int khz : in.plan.fixedKhz) fixed << formatMhz(khz);
  for (const Coordination::KhzRange &r : in.plan.exclude)
    excluded << formatMhz(r.startKhz) + QStringLiteral("&ndash;") + formatMhz(r.stopKhz);
  html += QStringLiteral("<p>Fixed frequencies (MHz): %1</p>\n<p>Excluded (MHz): %2</p>\n")
              .arg(fixed.isEmpty() ? QStringLiteral("none") : fixed.join(QStringLiteral(", ")),
                   excluded.isEmpty() ? QStringLiteral("none") : excluded.join(QStringLiteral(", ")));
  // maximumProven takes precedence over stoppedEarly, so a search stopped by its time limit after
  // reaching every count is reported as complete.
  const QString outcome =
      in.result.maximumProven
          ? QStringLiteral("Every group got its count, or no larger set exists under these rules.")
          : (in.result.stoppedEarly ? QStringLiteral("The search stopped at its time limit: a larger set may exist.")
                                    : QStringLiteral("Not every group got its count; a larger set may exist."));
  html += QStringLiteral("<p>%1 First-fit ascending found %2.</p>\n").arg(outcome).arg(in.result.firstFitCount);
  return html;
}

}  // namespace

QByteArray html(const Input &input) {
  // The same default title is used for both the page title and the heading.
  const QString title = input.title.isEmpty() ? QStringLiteral("Coordination") : input.title;
  QString page =
      QStringLiteral(
          "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
          "<style>body{font-family:sans-serif;margin:24px;color:#222}table{border-collapse:collapse;"
          "margin-bottom:16px}td,th{border:1px solid #ccc;padding:3px 8px;text-align:right}"
          "th{background:#f4f4f4}svg{max-width:100%;height:auto;border:1px solid #ccc}"
          ".legend span{margin-right:12px}</style>\n</head>\n<body>\n<h1>%1</h1>\n<p>%2%3</p>\n")
          .arg(esc(title), input.time.isValid() ? input.time.toString(Qt::ISODate) + QStringLiteral(". ") : QString(),
               input.scanName.isEmpty() ? QString() : QStringLiteral("Scan: ") + esc(input.scanName));
  page += plot(input);
  page += legend(input);
  // One table per plan group, in plan order, with the same indices that choose its colour in the
  // plot.
  for (int g = 0; g < input.plan.groups.size(); ++g) page += groupTable(input, g);
  page += rulesTable(input);
  page += QStringLiteral("</body>\n</html>\n");
  return page.toUtf8();
}

}  // namespace CoordinationReport
