#pragma once

// Writing the files coordinators exchange, and reading the frequency lists
// back. Scans are read by ScanCsv.h (every layout below included).
//  - Workbench scan: no header, "MHz,dBm" a line (three or more decimals,
//    the level with one decimal).
//  - WSM scan: "Receiver;", "Date/Time;", "RFUnit;dBm", metadata lines,
//    "Frequency Range [kHz];start;stop;points", "Frequency;RF level (%);RF level",
//    then "kHz;;dBm" a line.
//  - Workbench inclusion list: one frequency a line, MHz with three decimals.
//  - WSM frequency list: "name;type;frequency;tolerance;minfrequency;
//    maxfrequency;priority;squelchlevel" a line, frequencies in kHz, type 0 (one frequency).
// Where each layout comes from is in docs/COORDINATION.md. Pure functions.

#include <QByteArray>
#include <QDateTime>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>

namespace ScanFormats {

QByteArray workbenchScan(const QVector<QPointF> &points);
QByteArray wsmScan(const QVector<QPointF> &points, const QString &receiver, const QDateTime &time,
                   const QString &scanName);

// A frequency in MHz as Workbench writes it: at least three decimals, more
// only when the frequency needs them (to the Hz).
QByteArray workbenchMhz(double mhz);

struct ListEntry {
  QString name;
  int khz = 0;
};

QByteArray workbenchFrequencyList(const QVector<int> &khz);
QByteArray wsmFrequencyList(const QVector<ListEntry> &entries);

struct ListRead {
  QVector<ListEntry> entries;  // names empty in a Workbench list
  QString error;               // one line, naming the line
  bool ok() const { return error.isEmpty(); }
};

// Either layout, told apart by its separator (";" is WSM's).
ListRead readFrequencyList(const QByteArray &content);

}  // namespace ScanFormats
