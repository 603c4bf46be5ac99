#pragma once

#include <QByteArray>
#include <QString>

// Reading the IP-location service's reply body: the one reader behind the
// location lookup. Texts taken from the reply are cut to the length a preset
// keeps (PresetFormat::kMaxLocationChars).
namespace LocationReply {

// A body larger than this is not read at all (a real reply is under 1 KiB).
constexpr qint64 kMaxBodyBytes = 64 * 1024;

struct Result {
  // "status" 0 (or missing or not a number): text is the location, nation +
  // province + city + district; otherwise text is the service's "message".
  bool located = true;
  QString text;
};

// A body that is not a JSON object reads as a location with an empty text.
Result read(const QByteArray &body);

}  // namespace LocationReply
