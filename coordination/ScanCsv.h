#pragma once

// Reading of scan files: the program's own CSV export and the layouts other
// analysers and coordination suites write.
//  - Two columns, frequency and level: "," ";" tab or spaces between them
//    (with ";" a decimal comma is understood), a separator at the end of a
//    line allowed; one header line first (a line with letters whose first
//    column is not a number), comments ("#" or ";" first) and blank lines
//    are skipped. The frequency is in MHz, or in Hz when every frequency of
//    the file lies above 100,000 (the analyser's SD-card files and SDR sweep
//    exports), which the result notes.
//  - The semicolon layout of the WSM suite (Receiver; ... Frequency Range
//    [kHz]; ... Frequency;RF level (%);RF level, then "kHz;;dBm" per point):
//    frequencies in kHz, the point lines trusted over the range line.
// Pure, so tests and fuzzers reach it.

#include <QByteArray>
#include <QPointF>
#include <QStringList>
#include <QVector>

namespace ScanCsv {

constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
constexpr int kMaxPoints = 2000000;
constexpr int kMaxReportedErrors = 20;
// A frequency column whose values all lie above this is in Hz.
constexpr double kHzAboveValue = 100000.0;

enum class Layout { Columns, Wsm };
enum class Unit { MHz, kHz, Hz };

struct ReadResult {
  QVector<QPointF> points;  // in file order, MHz and dBm
  QStringList errors;       // "line N: ..." for every bad line (the first kMaxReportedErrors), or why nothing was read
  int badLines = 0;
  Layout layout = Layout::Columns;
  Unit unit = Unit::MHz;
  QString note;  // one line on how the file was read, when it was not plain MHz columns
  bool ok() const { return errors.isEmpty() && !points.isEmpty(); }
  // Why the file was refused, in one line: the first problem and how many more.
  QString summary() const;
};

ReadResult read(const QByteArray &content);

// Reads a file with the size bound. Only a regular file is read (a FIFO or a
// device is refused at once, never waited on); a missing, unreadable,
// oversized or binary file is an error.
ReadResult readFile(const QString &path);

}  // namespace ScanCsv
