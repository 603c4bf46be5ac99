/*
 * Turns the bytes of a scan file into (MHz, dBm) points plus a list of errors. read refuses
 * oversized or binary content, strips a UTF-8 byte order mark, splits the lines and picks the
 * layout: readWsm when one of the first kLayoutLines lines carries a WSM marker, readColumns
 * otherwise. Both readers parse each line through fieldsOf and number, report through badLine and
 * stop at kMaxPoints. readFile adds the file-system checks before handing the bytes to read.
 */
#include "coordination/ScanCsv.h"

#include <QFile>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ScanCsv {

namespace {

// The length of a bad line quoted in an error message, after which "..." is appended.
constexpr int kQuotedChars = 40;
// Upper bounds on a frequency: 1e6 MHz after conversion, and 1e12 for the raw column before its
// unit is known.
constexpr double kMaxFrequencyMhz = 1e6;
constexpr double kMaxFrequencyHz = 1e12;
// The WSM layout is recognised by its first lines.
constexpr int kLayoutLines = 40;

QByteArray shown(const QByteArray &line) {
  return line.size() > kQuotedChars ? line.left(kQuotedChars) + "..." : line;
}

QList<QByteArray> fieldsOf(const QByteArray &line) {
  QList<QByteArray> fields;
  // The comma is a decimal mark only in semicolon lines, so "470,125;-80,5" becomes 470.125 and
  // -80.5. Lines with neither ';' nor ',' are split on runs of whitespace, tabs included, through
  // simplified().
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

bool number(const QByteArray &field, double *value) {
  bool ok = false;
  *value = field.toDouble(&ok);
  return ok && std::isfinite(*value);
}

bool hasLetter(const QByteArray &line) {
  for (char c : line) {
    // Any byte at or above 0x80 counts, so a header with UTF-8 letters outside ASCII is still
    // recognised.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (static_cast<unsigned char>(c) >= 0x80)) return true;
  }
  return false;
}

// A header names the columns: letters, and no number where the frequency goes.
bool isHeader(const QByteArray &line) {
  double value = 0.0;
  const QList<QByteArray> fields = fieldsOf(line);
  return hasLetter(line) && !(fields.isEmpty() || number(fields.first(), &value));
}

bool isText(const QByteArray &content) {
  const int probe = int(std::min<qint64>(content.size(), 65536));
  for (int i = 0; i < probe; ++i) {
    const unsigned char c = static_cast<unsigned char>(content[i]);
    // Only the first 64 KiB are probed. A NUL, or any control byte other than the whitespace ones,
    // marks the content as binary.
    if (c == 0 || (c < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f' && c != '\v')) return false;
  }
  return true;
}

struct Raw {
  double frequency;
  double level;
  int line;
};

void badLine(ReadResult *result, int line, const QString &expected, const QByteArray &text) {
  // Every bad line is counted, even after the message list is full; read then reports the rest as
  // one more error.
  ++result->badLines;
  if (result->errors.size() < kMaxReportedErrors)
    result->errors << QStringLiteral("line %1: expected %2, found \"%3\"")
                          .arg(line)
                          .arg(expected)
                          .arg(QString::fromUtf8(shown(text)));
}

bool isWsm(const QList<QByteArray> &lines) {
  for (int i = 0; i < lines.size() && i < kLayoutLines; ++i) {
    const QByteArray line = lines[i].trimmed();
    // "Frequency Range [kHz];" cannot be taken for the points' header in readWsm, which looks for
    // "Frequency;".
    if (line.startsWith("Frequency Range [kHz];") || line.startsWith("Receiver;") || line.startsWith("RFUnit;"))
      return true;
  }
  return false;
}

// The WSM layout: metadata lines, then "Frequency;RF level (%);RF level", then "kHz;percent;dBm".
void readWsm(const QList<QByteArray> &lines, ReadResult *result) {
  result->layout = Layout::Wsm;
  result->unit = Unit::kHz;
  result->note = QStringLiteral("read as a WSM scan (kHz)");
  bool inPoints = false;
  for (int i = 0; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    if (line.isEmpty()) continue;
    // Everything before the "Frequency;" header, the range line included, is metadata and is
    // skipped, so the range is never compared with the points.
    if (!inPoints) {
      inPoints = line.startsWith("Frequency;");
      continue;
    }
    QList<QByteArray> fields = fieldsOf(line);
    double khz = 0.0, level = 0.0;
    // The middle percent field is not read and may be empty, as wsmScan writes it. The kHz value
    // is capped at 1e9, which keeps the MHz value within kMaxFrequencyMhz.
    const bool ok = fields.size() == 3 && number(fields[0], &khz) && number(fields[2], &level) && khz >= 0.0 &&
                    khz <= kMaxFrequencyMhz * 1000.0;
    if (!ok) {
      badLine(result, i + 1, QStringLiteral("\"kHz;RF level (%);dBm\""), line);
      continue;
    }
    // Reaching the limit ends the reading, and the points already read stay in the result beside
    // the error.
    if (result->points.size() >= kMaxPoints) {
      result->errors << QStringLiteral("line %1: more than %2 points").arg(i + 1).arg(kMaxPoints);
      return;
    }
    result->points.append(QPointF(khz / 1000.0, level));
  }
  if (!inPoints) result->errors << QStringLiteral("a WSM scan without its \"Frequency;RF level (%);RF level\" line");
}

void readColumns(const QList<QByteArray> &lines, ReadResult *result) {
  std::vector<Raw> raw;
  bool firstContent = true;
  const QString expected = QStringLiteral("\"frequency,level\" (MHz or Hz, dBm)");
  for (int i = 0; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    if (line.isEmpty() || line.startsWith('#') || line.startsWith(';')) continue;
    const QList<QByteArray> fields = fieldsOf(line);
    double frequency = 0.0, level = 0.0;
    const bool parsed = fields.size() == 2 && number(fields[0], &frequency) && number(fields[1], &level) &&
                        frequency >= 0.0 && frequency <= kMaxFrequencyHz;
    // Only the first content line can be a header, and only when it does not parse; a later line
    // of text is a bad line.
    const bool header = !parsed && firstContent && isHeader(line);
    firstContent = false;
    if (header) continue;
    if (!parsed) {
      badLine(result, i + 1, expected, line);
      continue;
    }
    if (int(raw.size()) >= kMaxPoints) {
      result->errors << QStringLiteral("line %1: more than %2 points").arg(i + 1).arg(kMaxPoints);
      return;
    }
    raw.push_back({frequency, level, i + 1});
  }
  // The unit is decided over the whole file: Hz only if every value exceeds 100000, and an empty
  // file stays in MHz.
  bool allAbove = !raw.empty();
  for (const Raw &r : raw) allAbove = allAbove && r.frequency > kHzAboveValue;
  const double scale = allAbove ? 1e-6 : 1.0;
  if (allAbove) {
    result->unit = Unit::Hz;
    result->note = QStringLiteral("every frequency lies above 100000: read as Hz");
  }
  result->points.reserve(int(raw.size()));
  for (const Raw &r : raw) {
    const double mhz = r.frequency * scale;
    // The raw values were only checked against 1e12 so far. A file holding both 50 and 470000000
    // stays in MHz, and the 470000000 then lies above 1e6 and becomes a bad line quoted by its
    // number.
    if (mhz > kMaxFrequencyMhz) {
      badLine(result, r.line, expected, QByteArray::number(r.frequency, 'g', 12));
      continue;
    }
    result->points.append(QPointF(mhz, r.level));
  }
}

}  // namespace

QString ReadResult::summary() const {
  if (errors.isEmpty()) return QString();
  // badLines counts only bad lines, so when the errors have other causes the first error is shown
  // alone.
  if (badLines <= 1) return errors.first();
  return QStringLiteral("%1 (and %2 more bad lines)").arg(errors.first()).arg(badLines - 1);
}

ReadResult read(const QByteArray &content) {
  ReadResult result;
  if (content.size() > kMaxFileBytes) {
    result.errors << QStringLiteral("file larger than %1 bytes").arg(kMaxFileBytes);
    return result;
  }
  if (!isText(content)) {
    result.errors << QStringLiteral("not a text file (it holds control or NUL bytes)");
    return result;
  }
  QByteArray text = content;
  // Lines are split on '\n' only; the '\r' left by CRLF files is removed by each reader's
  // trimmed().
  if (text.startsWith("\xEF\xBB\xBF")) text.remove(0, 3);
  const QList<QByteArray> lines = text.split('\n');
  if (isWsm(lines))
    readWsm(lines, &result);
  else
    readColumns(lines, &result);
  if (result.badLines > kMaxReportedErrors)
    result.errors << QStringLiteral("%1 more bad lines").arg(result.badLines - kMaxReportedErrors);
  // "no scan points" is added only when no other error already explains the empty result.
  if (result.points.isEmpty() && result.errors.isEmpty()) result.errors << QStringLiteral("no scan points");
  return result;
}

ReadResult readFile(const QString &path) {
  ReadResult result;
  // Opened without blocking and checked before reading: a FIFO or a device never holds the program.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    result.errors << QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(strerror(errno)));
    return result;
  }
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    result.errors << QStringLiteral("%1 is not a regular file").arg(path);
    return result;
  }
  QFile file;
  // AutoCloseHandle hands the descriptor over to the QFile, which closes it when it is destroyed.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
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
