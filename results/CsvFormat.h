#pragma once

#include <QDateTime>
#include <QPointF>
#include <QString>
#include <QVector>

// The CSV layout of exported spectra and the time-stamped default file names.
// Pure functions, so the exact bytes can be checked without a file dialog.
namespace CsvFormat {

// "frequency,level": both in fixed notation with exactly three decimals, "." as decimal point.
QString formatLine(const QPointF &point);

// One line per point in the given order, each ended by "\n" (the last one included); no header, no quoting.
QString formatPoints(const QVector<QPointF> &points);

// A frequency list as receivers and coordination suites import it: one
// frequency in MHz a line, three decimals, each line ended by "\n".
QString formatFrequencyList(const QVector<double> &frequenciesMhz);

// The pattern's %1 replaced by the time formatted "yyyy-MM-dd_hh-mm-ss".
QString defaultFileName(const QString &pattern, const QDateTime &time);

}  // namespace CsvFormat
