#pragma once

// The verifier of a plan's result: decides on its own, independently of the
// searches, whether channels and backups keep every rule of the plan. Every
// test that checks a result runs it.

#include "coordination/Coordination.h"
#include "coordination/Plan.h"
#include "coordination/PlanSolver.h"

namespace Coordination {

// The rules between transmitters alone: spacing, 2a - b, a + b - c and
// 3a - 2b, over the channels of every group and the fixed frequencies
// (combinations of fixed frequencies alone are not judged: nobody can move
// them). `channels` holds per group its channels (kHz). O(n^3 log n).
Verdict checkPlanChannels(const Plan &plan, const QVector<QVector<int>> &channels);

// Everything: the rules above, every channel and backup on its group's grid
// inside its band, outside every exclusion and quiet in the scan, no more
// channels than asked, no channel on a fixed frequency, and each backup
// compatible with the whole set when added alone.
Verdict checkPlanResult(const Plan &plan, const QVector<QPointF> &scan, const PlanResult &result);

}  // namespace Coordination
