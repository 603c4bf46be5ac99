// libFuzzer harness for the scan-file reader behind orvik-coordinate:
// arbitrary bytes as a "frequency,level" file.
//
// Invariants: every point read is finite with a frequency from 0 to 1e6 MHz;
// points and bad lines together never outnumber the lines; every reported
// line number lies inside the file; the error list stays bounded; a result
// with points and no errors is ok.

#include "coordination/ScanCsv.h"
#include "tests/fuzz/FuzzRequire.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using fuzz::require;


extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray content(reinterpret_cast<const char *>(data), int(size));
  const ScanCsv::ReadResult result = ScanCsv::read(content);
  const int lines = content.count('\n') + 1;
  for (const QPointF &p : result.points) {
    require(std::isfinite(p.x()) && std::isfinite(p.y()), "finite point");
    require(p.x() >= 0.0 && p.x() <= 1e6, "frequency in range");
  }
  require(result.points.size() + result.badLines <= lines, "no more entries than lines");
  require(result.errors.size() <= ScanCsv::kMaxReportedErrors + 1, "bounded error list");
  static const QRegularExpression lineNumber(QStringLiteral("^line (\\d+): "));
  for (const QString &error : result.errors) {
    const QRegularExpressionMatch match = lineNumber.match(error);
    if (match.hasMatch()) {
      const int number = match.captured(1).toInt();
      require(number >= 1 && number <= lines, "line number inside the file");
    }
  }
  require(result.ok() == (result.errors.isEmpty() && !result.points.isEmpty()), "ok as documented");
  return 0;
}
