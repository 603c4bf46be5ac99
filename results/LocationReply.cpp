#include "results/LocationReply.h"

#include "results/PresetFormat.h"

#include <QJsonDocument>
#include <QVariantMap>

namespace LocationReply {

Result read(const QByteArray &body) {
  Result result;
  if (body.size() > kMaxBodyBytes) return result;
  // Read as variants, as the reply's fields always were: missing levels are
  // empty maps, missing values empty texts, a missing status 0.
  const QVariantMap reply = QJsonDocument::fromJson(body).toVariant().toMap();
  if (reply.value(QStringLiteral("status")).toInt() != 0) {
    result.located = false;
    result.text = reply.value(QStringLiteral("message")).toString();
  } else {
    const QVariantMap adInfo = reply.value(QStringLiteral("result")).toMap().value(QStringLiteral("ad_info")).toMap();
    for (const char *key : {"nation", "province", "city", "district"})
      result.text += adInfo.value(QLatin1String(key)).toString();
  }
  result.text.truncate(PresetFormat::kMaxLocationChars);
  return result;
}

}  // namespace LocationReply
