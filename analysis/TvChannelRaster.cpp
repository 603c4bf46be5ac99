/*
 * Parses the raster table. parse() checks that the document is a JSON object, reads each entry of
 * "regions" with readRegion(), and refuses a repeated id or an empty list. readRegion() expands
 * each block into channels of the region's width and reads its forbidden ranges with readRange().
 * The first broken rule stops the whole parse and leaves its message in error.
 */
#include "analysis/TvChannelRaster.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>

namespace TvChannelRaster {
namespace {

// NaN and infinity fail std::isfinite, and the -1 that a missing field reads as fails the
// positivity test.
bool finitePositive(double value) { return std::isfinite(value) && value > 0; }

bool readRange(const QJsonObject &object, Range *range, QString *error) {
  // A missing or non-numeric value reads as -1 and so fails the check below.
  range->lowMhz = object.value(QStringLiteral("lowMhz")).toDouble(-1);
  range->highMhz = object.value(QStringLiteral("highMhz")).toDouble(-1);
  range->label = object.value(QStringLiteral("label")).toString();
  range->source = object.value(QStringLiteral("source")).toString();
  // An equal low and high is refused as well, so every range has a width.
  if (!finitePositive(range->lowMhz) || !finitePositive(range->highMhz) || range->highMhz <= range->lowMhz) {
    *error = QStringLiteral("a forbidden range needs 0 < lowMhz < highMhz");
    return false;
  }
  if (range->source.isEmpty()) {
    *error = QStringLiteral("a forbidden range needs its source");
    return false;
  }
  return true;
}

bool readRegion(const QJsonObject &object, Region *region, QString *error) {
  region->id = object.value(QStringLiteral("id")).toString();
  region->name = object.value(QStringLiteral("name")).toString();
  region->channelWidthMhz = object.value(QStringLiteral("channelWidthMhz")).toDouble(-1);
  region->source = object.value(QStringLiteral("source")).toString();
  // The label is the one field left unchecked; it may be empty.
  if (region->id.isEmpty() || region->name.isEmpty() || region->source.isEmpty()) {
    *error = QStringLiteral("a region needs an id, a name and its source");
    return false;
  }
  if (!finitePositive(region->channelWidthMhz)) {
    *error = QStringLiteral("region %1: channelWidthMhz must be positive").arg(region->id);
    return false;
  }
  // A missing "blocks" reads as an empty array; the region then has no channels and is refused
  // below.
  for (const QJsonValue &value : object.value(QStringLiteral("blocks")).toArray()) {
    const QJsonObject block = value.toObject();
    // A missing "first" or "last" reads as -1 and fails the check below.
    const int first = block.value(QStringLiteral("first")).toInt(-1);
    const int last = block.value(QStringLiteral("last")).toInt(-1);
    const double lowMhz = block.value(QStringLiteral("lowMhz")).toDouble(-1);
    const QString prefix = block.value(QStringLiteral("prefix")).toString();
    // The block holds last - first + 1 channels. With first 21, last 220 gives 200 channels and is
    // accepted, while last 221 is refused.
    if (first < 0 || last < first || last - first >= kMaxChannelsPerBlock || !finitePositive(lowMhz)) {
      *error = QStringLiteral("region %1: a block needs 0 <= first <= last (at most %2 channels) and lowMhz")
                   .arg(region->id)
                   .arg(kMaxChannelsPerBlock);
      return false;
    }
    for (int number = first; number <= last; ++number) {
      Channel channel;
      channel.name = prefix + QString::number(number);
      // For example, a block starting at channel 21 at 470 MHz with 8 MHz width puts channel 23 at
      // 486 to 494 MHz.
      channel.lowMhz = lowMhz + (number - first) * region->channelWidthMhz;
      channel.highMhz = channel.lowMhz + region->channelWidthMhz;
      // Each channel must start no lower than the previous one ends, with 1e-9 MHz allowed for
      // rounding. Channels may therefore touch but not overlap. The last channel may come from an
      // earlier block, so this also orders the blocks.
      if (!region->channels.isEmpty() && channel.lowMhz < region->channels.last().highMhz - 1e-9) {
        *error = QStringLiteral("region %1: blocks overlap or are not ascending").arg(region->id);
        return false;
      }
      region->channels.append(channel);
    }
  }
  if (region->channels.isEmpty()) {
    *error = QStringLiteral("region %1: no channels").arg(region->id);
    return false;
  }
  for (const QJsonValue &value : object.value(QStringLiteral("forbidden")).toArray()) {
    Range range;
    if (!readRange(value.toObject(), &range, error)) {
      *error = QStringLiteral("region %1: %2").arg(region->id, *error);
      return false;
    }
    region->forbidden.append(range);
  }
  return true;
}

}  // namespace

bool parse(const QByteArray &json, QVector<Region> *regions, QString *error) {
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
  if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
    *error = QStringLiteral("not a JSON object: %1").arg(parseError.errorString());
    return false;
  }
  // Regions gather in a local list, so *regions is left untouched on every failure.
  QVector<Region> read;
  for (const QJsonValue &value : document.object().value(QStringLiteral("regions")).toArray()) {
    Region region;
    if (!readRegion(value.toObject(), &region, error))
      return false;
    // Only the regions read so far are searched, so a repeated id is refused where it appears the
    // second time.
    if (find(read, region.id)) {
      *error = QStringLiteral("region %1 twice").arg(region.id);
      return false;
    }
    read.append(region);
  }
  if (read.isEmpty()) {
    *error = QStringLiteral("no regions");
    return false;
  }
  *regions = read;
  return true;
}

// Linear search that returns the first match; the pointer points into the vector and lasts only
// while the vector is unchanged.
const Region *find(const QVector<Region> &regions, const QString &id) {
  for (const Region &region : regions) {
    if (region.id == id)
      return &region;
  }
  return nullptr;
}

}  // namespace TvChannelRaster
