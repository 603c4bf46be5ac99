#pragma once

// The television channel rasters the chart can draw over the spectrum, and
// the ranges a region has taken from wireless microphones for mobile
// networks, read from a JSON table (qrc:/data/tv_rasters.json; each region
// and range names the document it rests on). Pure: the bytes in, the tables
// out, every rule of the format checked.

#include <QByteArray>
#include <QString>
#include <QVector>

namespace TvChannelRaster {

struct Channel {
  QString name;  // as the region numbers it ("21", "DS13")
  double lowMhz = 0;
  double highMhz = 0;
};

struct Range {
  double lowMhz = 0;
  double highMhz = 0;
  QString label;
  QString source;
};

struct Region {
  QString id;    // stored in the configuration ("cn", "eu", "us", "jp", "au")
  QString name;  // shown in the plot panel
  double channelWidthMhz = 0;
  QString source;
  QVector<Channel> channels;  // ascending
  QVector<Range> forbidden;   // ascending
};

// At most this many channels in a block, to keep a damaged table bounded.
constexpr int kMaxChannelsPerBlock = 200;

// The regions of a table; false with the reason when the table breaks a rule
// (then nothing is returned).
bool parse(const QByteArray &json, QVector<Region> *regions, QString *error);

// The region with this id, or null.
const Region *find(const QVector<Region> &regions, const QString &id);

}  // namespace TvChannelRaster
