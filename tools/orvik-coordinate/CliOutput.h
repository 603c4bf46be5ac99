#pragma once

// What orvik-coordinate prints and writes: the result as text or JSON, and
// the files (report, scan, frequency list) saved atomically.

#include "coordination/Plan.h"
#include "coordination/PlanSolver.h"

#include <QByteArray>
#include <QString>

namespace CliOutput {

// One line per channel, "<group> <MHz>", then "<group> backup <MHz>" per backup.
QByteArray text(const Coordination::Plan &plan, const Coordination::PlanResult &result);
// Bare MHz lines: the single-band request's output.
QByteArray bareList(const Coordination::PlanResult &result);
// {"groups": [{"name", "asked", "channels", "backups"}], "fixed": [...]}, MHz with three decimals.
QByteArray json(const Coordination::Plan &plan, const Coordination::PlanResult &result);

// Writes the whole file or nothing; false with *error set on failure.
bool save(const QString &path, const QByteArray &content, QString *error);

}  // namespace CliOutput
