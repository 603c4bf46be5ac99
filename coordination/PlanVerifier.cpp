/*
 * Judges a plan's result against every rule on its own, without the searches' counts.
 * transmittersOf turns the fixed frequencies and each group's channels into one flat list.
 * checkTransmitters sorts that list and tests spacing, then every 2a - b and 3a - 2b product, then
 * every a + b - c product, and stops at the first breach with a message naming it. checkPlanResult
 * first checks each group's counts, order and placement, then runs the rule check on the channels
 * alone, then runs it once per backup with that backup added to its group.
 */
#include "coordination/PlanVerifier.h"

#include <algorithm>

namespace Coordination {

namespace {

using i64 = std::int64_t;

struct Tx {
  i64 khz;
  GroupRules rules;
  bool fixed;
  QString name;
};

QString nameOf(const Tx &t) {
  return formatMhz(int(t.khz)) + QStringLiteral(" MHz (") + t.name + QLatin1Char(')');
}

// Checks every product of the transmitters against every one of them.
Verdict checkTransmitters(std::vector<Tx> txs) {
  // Sorting lets victimOf find nearby transmitters by binary search, and makes txs[j].khz -
  // txs[i].khz in the spacing loop never negative for j > i.
  std::sort(txs.begin(), txs.end(), [](const Tx &a, const Tx &b) { return a.khz < b.khz; });
  const size_t n = txs.size();
  int maxGuard = 0;
  // The widest intermodulation guard bounds the search window: a victim must lie strictly within
  // its own guard, so it can never sit farther than maxGuard from the product.
  for (const Tx &t : txs) maxGuard = std::max({maxGuard, t.rules.im2Khz, t.rules.im3Khz, t.rules.fifthKhz});
  std::vector<i64> sorted(n);
  for (size_t i = 0; i < n; ++i) sorted[i] = txs[i].khz;
  auto fail = [](const QString &text) { return Verdict{false, text}; };
  // The victim hit by a product within its own guard, or -1. Makers may be victims too.
  auto victimOf = [&](i64 product, int GroupRules::*guard, std::initializer_list<size_t> makers) -> long {
    // Only transmitters in [product - maxGuard, product + maxGuard] are visited, and each counts
    // only if the distance is below its own guard. Example: 2 x 500000 - 500300 = 499700 hits a
    // transmitter at 499750 whose im2Khz is 100, since 50 < 100. A hit is passed over when the
    // victim and every maker are fixed.
    auto it = std::lower_bound(sorted.begin(), sorted.end(), product - maxGuard);
    for (; it != sorted.end() && *it < product + maxGuard + 1; ++it) {
      const size_t v = size_t(it - sorted.begin());
      const i64 distance = product > *it ? product - *it : *it - product;
      if (distance >= txs[v].rules.*guard) continue;
      bool allFixed = txs[v].fixed;
      for (size_t m : makers) allFixed = allFixed && txs[m].fixed;
      if (!allFixed) return long(v);
    }
    return -1;
  };
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      // Two fixed frequencies are never judged against each other. Equal frequencies give a gap of
      // 0 and fail whenever the larger spacing is above 0.
      if (txs[i].fixed && txs[j].fixed) continue;
      const int spacing = std::max(txs[i].rules.spacingKhz, txs[j].rules.spacingKhz);
      if (txs[j].khz - txs[i].khz < spacing)
        return fail(
            QStringLiteral("%1 and %2 are closer than %3 MHz").arg(nameOf(txs[i]), nameOf(txs[j]), formatMhz(spacing)));
    }
  }
  for (size_t a = 0; a < n; ++a) {
    for (size_t b = 0; b < n; ++b) {
      if (a == b) continue;
      // Both orders of each pair are tried, because 2a - b and 3a - 2b change when a and b swap.
      long v = victimOf(2 * txs[a].khz - txs[b].khz, &GroupRules::im2Khz, {a, b});
      if (v >= 0)
        return fail(
            QStringLiteral("2 x %1 - %2 lands within %3 MHz of %4")
                .arg(nameOf(txs[a]), nameOf(txs[b]), formatMhz(txs[size_t(v)].rules.im2Khz), nameOf(txs[size_t(v)])));
      v = victimOf(3 * txs[a].khz - 2 * txs[b].khz, &GroupRules::fifthKhz, {a, b});
      if (v >= 0)
        return fail(
            QStringLiteral("3 x %1 - 2 x %2 lands within %3 MHz of %4")
                .arg(nameOf(txs[a]), nameOf(txs[b]), formatMhz(txs[size_t(v)].rules.fifthKhz), nameOf(txs[size_t(v)])));
    }
  }
  for (size_t a = 0; a < n; ++a) {
    // Here b > a because a + b - c is the same with a and b swapped. The case a == b would repeat
    // 2a - b, so c must differ from both.
    for (size_t b = a + 1; b < n; ++b) {
      for (size_t c = 0; c < n; ++c) {
        if (c == a || c == b) continue;
        const long v = victimOf(txs[a].khz + txs[b].khz - txs[c].khz, &GroupRules::im3Khz, {a, b, c});
        if (v >= 0)
          return fail(QStringLiteral("%1 + %2 - %3 lands within %4 MHz of %5")
                          .arg(nameOf(txs[a]), nameOf(txs[b]), nameOf(txs[c]), formatMhz(txs[size_t(v)].rules.im3Khz),
                               nameOf(txs[size_t(v)])));
      }
    }
  }
  // Reached only when no check failed.
  return {};
}

std::vector<Tx> transmittersOf(const Plan &plan, const QVector<QVector<int>> &channels) {
  std::vector<Tx> txs;
  // Fixed frequencies come first, with fixedRules() and the name "fixed". Groups beyond
  // channels.size() add nothing, and neither do entries of channels beyond the groups.
  for (int khz : plan.fixedKhz) txs.push_back({khz, fixedRules(), true, QStringLiteral("fixed")});
  for (int g = 0; g < plan.groups.size() && g < channels.size(); ++g) {
    for (int khz : channels[g]) txs.push_back({khz, plan.groups[g].rules, false, plan.groups[g].name});
  }
  return txs;
}

// On the group's grid, inside its band, outside the exclusions, quiet.
QString placeProblem(const Plan &plan, const QVector<QPointF> &scan, const Group &group, int khz) {
  const QString what = formatMhz(khz) + QStringLiteral(" MHz (") + group.name + QLatin1Char(')');
  // The tests run in this order: band, grid, exclusions, scan. The first that fails names the
  // problem, and an empty string means the channel may stand. The grid test widens to 64 bits
  // before subtracting.
  if (khz < group.startKhz || khz > group.stopKhz) return what + QStringLiteral(" lies outside the group's band");
  if ((i64(khz) - group.startKhz) % group.stepKhz != 0) return what + QStringLiteral(" is not on the group's grid");
  for (const KhzRange &range : plan.exclude) {
    if (range.contains(khz)) return what + QStringLiteral(" lies in an excluded range");
  }
  if (!isQuiet(scan, khz, plan.thresholdDbm)) return what + QStringLiteral(" is not quiet in the scan");
  return QString();
}

}  // namespace

Verdict checkPlanChannels(const Plan &plan, const QVector<QVector<int>> &channels) {
  return checkTransmitters(transmittersOf(plan, channels));
}

Verdict checkPlanResult(const Plan &plan, const QVector<QPointF> &scan, const PlanResult &result) {
  auto fail = [](const QString &text) { return Verdict{false, text}; };
  if (result.groups.size() != plan.groups.size()) return fail(QStringLiteral("one result per group expected"));
  QVector<QVector<int>> channels;
  for (int g = 0; g < plan.groups.size(); ++g) {
    const Group &group = plan.groups[g];
    const GroupResult &found = result.groups[g];
    if (found.channelsKhz.size() > group.count)
      return fail(QStringLiteral("%1: more channels than asked").arg(group.name));
    if (!std::is_sorted(found.channelsKhz.begin(), found.channelsKhz.end()))
      return fail(QStringLiteral("%1: channels not ascending").arg(group.name));
    if (found.backupsKhz.size() > group.backups)
      return fail(QStringLiteral("%1: more backups than asked").arg(group.name));
    // Backups face the same placement tests as channels, but only the channels go into the first
    // rule check.
    for (int khz : found.channelsKhz + found.backupsKhz) {
      const QString problem = placeProblem(plan, scan, group, khz);
      if (!problem.isEmpty()) return fail(problem);
    }
    channels.append(found.channelsKhz);
  }
  const Verdict rules = checkPlanChannels(plan, channels);
  if (!rules.ok) return rules;
  // Each backup is checked with the whole set plus itself alone, so two backups that clash only
  // with each other both pass.
  for (int g = 0; g < plan.groups.size(); ++g) {
    for (int backup : result.groups[g].backupsKhz) {
      if (result.groups[g].channelsKhz.contains(backup))
        return fail(QStringLiteral("backup %1 MHz is a channel too").arg(formatMhz(backup)));
      QVector<QVector<int>> withBackup = channels;
      withBackup[g].append(backup);
      const Verdict verdict = checkPlanChannels(plan, withBackup);
      if (!verdict.ok) return fail(QStringLiteral("backup: ") + verdict.reason);
    }
  }
  return {};
}

}  // namespace Coordination
