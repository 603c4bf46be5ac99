#include "coordination/ScanCsv.h"

#include <QFile>
#include <QList>

#include <cmath>

namespace ScanCsv {

namespace {

constexpr int kQuotedChars = 40;
constexpr double kMaxFrequencyMhz = 1e6;

QByteArray shown(const QByteArray &line) {
  return line.size() > kQuotedChars ? line.left(kQuotedChars) + "..." : line;
}

QList<QByteArray> fieldsOf(const QByteArray &line) {
  QList<QByteArray> fields;
  if (line.contains(';')) {
    // Semicolon files often come with a decimal comma.
    QByteArray dotted = line;
    dotted.replace(',', '.');
    fields = dotted.split(';');
  } else if (line.contains(',')) {
    fields = line.split(',');
  } else {
    fields = line.simplified().split(' ');
  }
  for (QByteArray &field : fields) field = field.trimmed();
  // A separator at the end of the line leaves an empty last column.
  if (fields.size() > 2 && fields.last().isEmpty()) fields.removeLast();
  return fields;
}

bool parseLine(const QByteArray &line, QPointF *point) {
  const QList<QByteArray> fields = fieldsOf(line);
  if (fields.size() != 2) return false;
  bool frequencyOk = false;
  bool levelOk = false;
  const double frequency = fields[0].toDouble(&frequencyOk);
  const double level = fields[1].toDouble(&levelOk);
  if (!frequencyOk || !levelOk || !std::isfinite(frequency) || !std::isfinite(level)) return false;
  if (frequency < 0.0 || frequency > kMaxFrequencyMhz) return false;
  *point = QPointF(frequency, level);
  return true;
}

bool hasLetter(const QByteArray &line) {
  for (char c : line) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (static_cast<unsigned char>(c) >= 0x80)) return true;
  }
  return false;
}

}  // namespace

ReadResult read(const QByteArray &content) {
  ReadResult result;
  if (content.size() > kMaxFileBytes) {
    result.errors << QStringLiteral("file larger than %1 bytes").arg(kMaxFileBytes);
    return result;
  }
  QByteArray text = content;
  if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);
  const QList<QByteArray> lines = text.split('\n');
  bool firstContent = true;
  for (int i = 0; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    if (line.isEmpty() || line.startsWith('#') || line.startsWith(';')) continue;
    QPointF point;
    const bool parsed = parseLine(line, &point);
    const bool header = !parsed && firstContent && hasLetter(line);
    firstContent = false;
    if (header) continue;
    if (!parsed) {
      ++result.badLines;
      if (result.errors.size() < kMaxReportedErrors)
        result.errors << QStringLiteral("line %1: expected \"frequency,level\" (MHz, dBm), found \"%2\"")
                             .arg(i + 1)
                             .arg(QString::fromUtf8(shown(line)));
      continue;
    }
    if (result.points.size() >= kMaxPoints) {
      result.errors << QStringLiteral("line %1: more than %2 points").arg(i + 1).arg(kMaxPoints);
      return result;
    }
    result.points.append(point);
  }
  if (result.badLines > kMaxReportedErrors)
    result.errors << QStringLiteral("%1 more bad lines").arg(result.badLines - kMaxReportedErrors);
  if (result.points.isEmpty() && result.errors.isEmpty()) result.errors << QStringLiteral("no scan points");
  return result;
}

ReadResult readFile(const QString &path) {
  ReadResult result;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    result.errors << QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
    return result;
  }
  // Read one byte past the bound, so a file that grows while read is caught too.
  const QByteArray content = file.read(kMaxFileBytes + 1);
  if (content.size() > kMaxFileBytes) {
    result.errors << QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(kMaxFileBytes);
    return result;
  }
  return read(content);
}

}  // namespace ScanCsv
