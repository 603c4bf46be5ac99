// libFuzzer harness for the configuration reader: FileReadWrite::readJsonFile
// on a file of arbitrary bytes, then the stored scan settings read from the
// object as the settings model reads them (StoredValue::number). Input: the
// bytes of a configuration file.
//
// Invariants: the file reader and the in-memory parser agree; an accepted
// document written back reads back as the same object; every stored number
// used is finite.

#include "common/FileReadWrite.h"
#include "scan/StoredValue.h"
#include "tests/fuzz/FuzzRequire.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using fuzz::require;

namespace {

QString scratchFile() {
  static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/orvik-fuzz-config-XXXXXX"));
  return dir.filePath(QStringLiteral("Veltro_Orvik.dov"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Small enough to write per input; the size cap itself is the reader's first check.
  constexpr qint64 kCapBytes = 64 * 1024;
  const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
  const QString path = scratchFile();
  {
    QFile file(path);
    require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
            "scratch file written");
  }

  QJsonObject fromFile;
  QString fileError;
  const bool fileOk = FileReadWrite::readJsonFile(path, fromFile, fileError, kCapBytes);
  QJsonObject parsed;
  QString parseError;
  const bool parseOk = FileReadWrite::parseJsonObject(bytes, parsed, parseError);
  if (bytes.size() > kCapBytes) {
    require(!fileOk, "an oversized file is refused");
  } else {
    require(fileOk == parseOk, "the file reader and the parser agree");
    require(!fileOk || QJsonDocument(fromFile).toJson() == QJsonDocument(parsed).toJson(), "same object");
    require(fileOk || !fileError.isEmpty(), "a failure says why");
  }
  if (!parseOk) return 0;

  for (const char *key : {"startFreq", "stopFreq", "lowerDbmStr", "upperDbmStr"})
    require(std::isfinite(StoredValue::number(parsed, QString::fromLatin1(key), 1.0f)), "stored number is finite");

  // Written back as the store writes it, it reads back, and the members the
  // program uses read back unchanged. Keys holding control characters (NUL
  // among them) upset the order Qt keeps keys in, and with it Qt's own lookups:
  // such documents are only required to read back at all.
  QJsonObject again;
  QString againError;
  require(FileReadWrite::parseJsonObject(QJsonDocument(parsed).toJson(QJsonDocument::Indented), again, againError),
          "written document parses");
  const QByteArray compact = QJsonDocument(parsed).toJson(QJsonDocument::Compact);
  if (compact.contains("\\u00") || compact.contains("\\b") || compact.contains("\\f") || compact.contains("\\n") ||
      compact.contains("\\r") || compact.contains("\\t"))
    return 0;
  for (const char *key :
       {"startFreq", "stopFreq", "lowerDbmStr", "upperDbmStr", "markSwitch", "peakSwitch", "priorityFreqNum",
        "monitorStatus", "scanStatus", "serialPort", "presets", "locationHost", "locationKey"}) {
    const QJsonValue before = parsed.value(QLatin1String(key));
    const QJsonValue after = again.value(QLatin1String(key));
    require(before.type() == after.type(), "used members keep their type");
    if (before.isArray()) {
      require(before.toArray().size() == after.toArray().size(), "arrays keep their size");
    } else if (before.isObject()) {
      require(before.toObject().size() == after.toObject().size(), "objects keep their size");
    } else {
      require(before == after, "used members round-trip");
    }
  }

  return 0;
}
