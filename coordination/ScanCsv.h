#pragma once

// Reading of two-column scan files, "frequency,level" (MHz, dBm): the
// program's own CSV export and the scan files other analysers and
// coordination suites write. A header line, comments ("#" or ";" first) and
// blank lines are skipped; "," ";" tab or spaces separate the columns (with
// ";" a decimal comma is understood). Pure, so tests and fuzzers reach it.

#include <QByteArray>
#include <QPointF>
#include <QStringList>
#include <QVector>

namespace ScanCsv {

constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
constexpr int kMaxPoints = 2000000;
constexpr int kMaxReportedErrors = 20;

struct ReadResult {
  QVector<QPointF> points;  // in file order
  QStringList errors;       // "line N: ..." for every bad line (the first kMaxReportedErrors), or why nothing was read
  int badLines = 0;
  bool ok() const { return errors.isEmpty() && !points.isEmpty(); }
};

ReadResult read(const QByteArray &content);

// Reads a file with the size bound; a missing, unreadable or oversized file is an error.
ReadResult readFile(const QString &path);

}  // namespace ScanCsv
