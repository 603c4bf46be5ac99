#pragma once

// The coordination report a coordinator hands to the production: one HTML
// page with no outside resources. An inline SVG plot of the scan with the
// threshold, each group's band, the channels, backups, fixed frequencies and
// excluded ranges drawn on it; a table per group; the rules used. Pure: the
// command line writes it, the application can call it the same way.

#include "coordination/Plan.h"
#include "coordination/PlanSolver.h"

#include <QByteArray>
#include <QDateTime>
#include <QPointF>
#include <QString>
#include <QVector>

namespace CoordinationReport {

struct Input {
  Coordination::Plan plan;
  QVector<QPointF> scan;
  Coordination::PlanResult result;
  QString title;     // e.g. the show's name; "Coordination" when empty
  QString scanName;  // where the scan came from
  QDateTime time;
};

// At most this many points of the scan are drawn (the highest level of each
// stretch), so a report stays small whatever the scan.
constexpr int kMaxPlotPoints = 2000;

QByteArray html(const Input &input);

}  // namespace CoordinationReport
