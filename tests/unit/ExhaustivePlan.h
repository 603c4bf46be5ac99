#pragma once

// The largest number of channels a plan's rules allow, by trying every
// compatible subset of the quiet candidates and asking the plan verifier for
// each: the reference the exact searches are compared with (small plans only).

#include "coordination/Coordination.h"
#include "coordination/Plan.h"
#include "coordination/PlanVerifier.h"

#include <QPointF>
#include <QVector>

#include <algorithm>
#include <functional>

namespace ExhaustivePlan {

inline int maximum(const Coordination::Plan &plan, const QVector<QPointF> &scan) {
  using namespace Coordination;
  struct Cand {
    int group;
    int khz;
  };
  QVector<Cand> candidates;
  for (int g = 0; g < plan.groups.size(); ++g) {
    const Group &group = plan.groups[g];
    for (int khz = group.startKhz; khz <= group.stopKhz; khz += group.stepKhz) {
      bool excluded = false;
      for (const KhzRange &r : plan.exclude) excluded = excluded || r.contains(khz);
      if (!excluded && isQuiet(scan, khz, plan.thresholdDbm)) candidates.append({g, khz});
    }
  }
  QVector<QVector<int>> chosen(plan.groups.size());
  int best = 0;
  std::function<void(int, int)> walk = [&](int from, int size) {
    best = std::max(best, size);
    for (int i = from; i < candidates.size(); ++i) {
      QVector<int> &list = chosen[candidates[i].group];
      if (list.size() >= plan.groups[candidates[i].group].count) continue;
      list.append(candidates[i].khz);
      if (checkPlanChannels(plan, chosen).ok) walk(i + 1, size + 1);
      list.removeLast();
    }
  };
  walk(0, 0);
  return best;
}

}  // namespace ExhaustivePlan
