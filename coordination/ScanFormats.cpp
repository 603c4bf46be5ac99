/*
 * Writes scans and frequency lists in two exchange layouts and reads frequency lists back. Every
 * writer ends its lines with CRLF, and names pass through wsmName so that a ';' or line feed
 * inside them cannot add fields or lines. wsmScan leaves the percent column empty, which ScanCsv's
 * WSM reader accepts, and readFrequencyList accepts exactly the eight-field lines that
 * wsmFrequencyList writes.
 */
#include "coordination/ScanFormats.h"

#include "coordination/Coordination.h"

#include <QList>

#include <cmath>

namespace ScanFormats {

namespace {

constexpr int kMaxListEntries = 100000;
constexpr double kMaxListMhz = 1e6;
// WSM's frequency list: tolerance 0, the frequency as its own range, no priority, squelch 0.
const char *const kWsmListHeader = "name;type;frequency;tolerance;minfrequency;maxfrequency;priority;squelchlevel";

// Every level is written with one decimal.
QByteArray level(double dbm) {
  return QByteArray::number(dbm, 'f', 1);
}

QByteArray wsmName(const QString &name) {
  QString clean = name;
  clean.replace(QLatin1Char(';'), QLatin1Char(',')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  return clean.toUtf8();
}

}  // namespace

QByteArray workbenchMhz(double mhz) {
  QByteArray text = QByteArray::number(mhz, 'f', 6);
  // Trailing zeros go, down to three decimals.
  while (text.endsWith('0') && text.size() - text.indexOf('.') > 4) text.chop(1);
  return text;
}

QByteArray workbenchScan(const QVector<QPointF> &points) {
  QByteArray out;
  out.reserve(points.size() * 20);
  for (const QPointF &p : points) out += workbenchMhz(p.x()) + ',' + level(p.y()) + "\r\n";
  return out;
}

QByteArray wsmScan(const QVector<QPointF> &points, const QString &receiver, const QDateTime &time,
                   const QString &scanName) {
  QByteArray out;
  out.reserve(points.size() * 20 + 512);
  out += "Receiver;" + wsmName(receiver) + "\r\n";
  out += "Date/Time;" + time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8() + "\r\n";
  out += "RFUnit;dBm\r\n";
  out += "Owner;\r\n";
  out += "ScanName;" + wsmName(scanName) + "\r\n";
  out += "\r\n";
  // Rounding to whole kHz makes every point and range value an integer.
  auto khzOf = [](double mhz) { return QByteArray::number(qint64(std::llround(mhz * 1000.0))); };
  // The range line takes the first and last points as given, not their minimum and maximum, and an
  // empty scan gives "0;0;0".
  const QByteArray start = points.isEmpty() ? "0" : khzOf(points.first().x());
  const QByteArray stop = points.isEmpty() ? "0" : khzOf(points.last().x());
  out += "Frequency Range [kHz];" + start + ';' + stop + ';' + QByteArray::number(points.size()) + "\r\n";
  out += "Frequency;RF level (%);RF level\r\n";
  for (const QPointF &p : points) out += khzOf(p.x()) + ";;" + level(p.y()) + "\r\n";
  return out;
}

QByteArray workbenchFrequencyList(const QVector<int> &khz) {
  QByteArray out;
  for (int f : khz) out += Coordination::formatMhz(f).toLatin1() + "\r\n";
  return out;
}

QByteArray wsmFrequencyList(const QVector<ListEntry> &entries) {
  QByteArray out = QByteArray(kWsmListHeader) + "\r\n";
  for (const ListEntry &entry : entries) {
    const QByteArray khz = QByteArray::number(entry.khz);
    // Eight fields, matching the header: type 0, the kHz value as frequency, minimum and maximum,
    // and 0 for tolerance, priority and squelch.
    out += wsmName(entry.name) + ";0;" + khz + ";0;" + khz + ';' + khz + ";0;0\r\n";
  }
  return out;
}

ListRead readFrequencyList(const QByteArray &content) {
  ListRead result;
  const QList<QByteArray> lines = content.split('\n');
  for (int i = 0; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    // The header line is skipped wherever it appears, and so are blank lines and lines starting
    // with '#'.
    if (line.isEmpty() || line.startsWith('#') || line.startsWith(kWsmListHeader)) continue;
    if (result.entries.size() >= kMaxListEntries) {
      result.error = QStringLiteral("line %1: more than %2 frequencies").arg(i + 1).arg(kMaxListEntries);
      return result;
    }
    bool ok = false;
    ListEntry entry;
    if (line.contains(';')) {
      const QList<QByteArray> fields = line.split(';');
      // The frequency is the third field, in kHz, and the line must hold exactly eight fields.
      // Capping at 1e9 kHz keeps the rounded value within an int.
      const double khz = fields.size() >= 3 ? fields[2].trimmed().toDouble(&ok) : 0.0;
      ok = ok && fields.size() == 8 && std::isfinite(khz) && khz >= 0.0 && khz <= kMaxListMhz * 1000.0;
      entry.name = QString::fromUtf8(fields.value(0));
      entry.khz = int(std::llround(khz));
    } else {
      // Without ';', the whole line must be a single number in MHz.
      const double mhz = line.toDouble(&ok);
      ok = ok && std::isfinite(mhz) && mhz >= 0.0 && mhz <= kMaxListMhz;
      entry.khz = Coordination::toKhz(mhz);
    }
    // The first bad line ends the reading, and the entries read before it stay in the result.
    if (!ok) {
      result.error = QStringLiteral("line %1: expected a frequency (MHz) or a WSM list line, found \"%2\"")
                         .arg(i + 1)
                         .arg(QString::fromUtf8(line.left(40)));
      return result;
    }
    result.entries.append(entry);
  }
  return result;
}

}  // namespace ScanFormats
