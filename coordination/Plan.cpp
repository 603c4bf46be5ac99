/*
 * Turns a plan's JSON into a Plan, checks it, and writes a Plan back out; it also loads the
 * equipment profiles once from a Qt resource. Reader wraps one JSON object and backs all the
 * checks. readRange and readGroup build on it for each range and group, and parsePlan walks the
 * root in a fixed order: threshold, exclusions, fixed frequencies, groups, then the total count.
 * Every reader writes into the same error text, and only the first problem is kept there, so the
 * message names the earliest failing member by its dotted path.
 */
#include "coordination/Plan.h"

#include "coordination/Coordination.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>

// Q_INIT_RESOURCE must be used outside a namespace; the profiles live in this static library.
static void initCoordinationResources() {
  // Registers the resource that holds profiles.json; equipmentProfiles calls this before it opens
  // the file.
  Q_INIT_RESOURCE(coordination);
}

namespace Coordination {

namespace {

// The members allowed at the root. knownMembers refuses any other key, so a misspelt member is
// reported instead of being silently ignored.
const QSet<QString> kPlanMembers{QStringLiteral("thresholdDbm"), QStringLiteral("exclude"), QStringLiteral("fixed"),
                                 QStringLiteral("groups"), QStringLiteral("comment")};
// A group may give its rule numbers, a profile, or both. readGroup applies the profile first, so
// the numbers given beside it win.
const QSet<QString> kGroupMembers{QStringLiteral("name"),    QStringLiteral("count"),   QStringLiteral("start"),
                                  QStringLiteral("stop"),    QStringLiteral("stepKhz"), QStringLiteral("spacing"),
                                  QStringLiteral("im2"),     QStringLiteral("im3"),     QStringLiteral("fifth"),
                                  QStringLiteral("backups"), QStringLiteral("profile"), QStringLiteral("comment")};
const QSet<QString> kRangeMembers{QStringLiteral("start"), QStringLiteral("stop"), QStringLiteral("comment")};

// Reads members of one JSON object and remembers the first problem, named by its path.
class Reader {
public:
  Reader(const QJsonObject &object, QString path, QString *error)
      : m_object(object), m_path(std::move(path)), m_error(error) {}

  QString where(const QString &member) const { return m_path.isEmpty() ? member : m_path + '.' + member; }

  // Records the error only while it is still empty, so the first failure found is the one
  // reported. It always returns false, so callers can write `return fail(...)`.
  bool fail(const QString &member, const QString &text) {
    if (m_error->isEmpty()) *m_error = where(member) + QStringLiteral(": ") + text;
    return false;
  }

  // Stops at the first unknown key it meets and reports that key.
  bool knownMembers(const QSet<QString> &known) {
    for (auto it = m_object.begin(); it != m_object.end(); ++it) {
      if (!known.contains(it.key())) return fail(it.key(), QStringLiteral("unknown member"));
    }
    return true;
  }

  bool has(const QString &member) const { return m_object.contains(member); }

  // The range is inclusive at both ends. An absent optional member returns true and leaves *value
  // untouched, so the caller's default stays in place.
  bool number(const QString &member, double low, double high, double *value, bool required) {
    if (!m_object.contains(member)) return required ? fail(member, QStringLiteral("missing")) : true;
    const QJsonValue v = m_object.value(member);
    if (!v.isDouble() || !std::isfinite(v.toDouble())) return fail(member, QStringLiteral("needs a number"));
    if (v.toDouble() < low || v.toDouble() > high)
      return fail(member, QStringLiteral("needs a number from %1 to %2").arg(low).arg(high));
    *value = v.toDouble();
    return true;
  }

  bool whole(const QString &member, int low, int high, int *value, bool required) {
    // Seeds d with the current value, so an absent optional member passes the whole-number test
    // and writes back the same default. For example, a missing stepKhz keeps 25. A value such as
    // 2.5 is refused.
    double d = *value;
    if (!number(member, low, high, &d, required)) return false;
    if (d != std::floor(d)) return fail(member, QStringLiteral("needs a whole number"));
    *value = int(d);
    return true;
  }

  bool mhz(const QString &member, int *khz, bool required) {
    // Seeds d the same way as whole does, so an absent optional member leaves *khz at its prior
    // value after the conversion back to kHz.
    double d = *khz / 1000.0;
    if (!number(member, 0.0, kMaxPlanFrequencyMhz, &d, required)) return false;
    *khz = toKhz(d);
    return true;
  }

  // A rule distance in MHz; `positive` refuses 0.
  bool distance(const QString &member, int *khz, bool positive) {
    // An absent rule member leaves *khz as it is: the struct default, or the profile's value when
    // a profile was read first.
    if (!m_object.contains(member)) return true;
    double d = 0.0;
    if (!number(member, 0.0, kMaxRuleKhz / 1000.0, &d, true)) return false;
    // The test runs after the conversion to kHz, so a positive MHz value that converts to 0 kHz is
    // refused as well as 0 itself.
    if (positive && toKhz(d) <= 0) return fail(member, QStringLiteral("needs a distance above 0 MHz"));
    *khz = toKhz(d);
    return true;
  }

  bool text(const QString &member, QString *value, bool required) {
    if (!m_object.contains(member)) return required ? fail(member, QStringLiteral("missing")) : true;
    if (!m_object.value(member).isString()) return fail(member, QStringLiteral("needs a text"));
    *value = m_object.value(member).toString();
    return true;
  }

private:
  const QJsonObject m_object;
  const QString m_path;
  QString *m_error;
};

bool readRange(const QJsonValue &value, const QString &path, KhzRange *range, QString *error) {
  if (!value.isObject()) {
    *error = path + QStringLiteral(": needs an object with start and stop (MHz)");
    return false;
  }
  Reader reader(value.toObject(), path, error);
  if (!reader.knownMembers(kRangeMembers) || !reader.mhz(QStringLiteral("start"), &range->startKhz, true) ||
      !reader.mhz(QStringLiteral("stop"), &range->stopKhz, true))
    return false;
  // start equal to stop is allowed, giving a range of one frequency.
  if (range->startKhz > range->stopKhz) return reader.fail(QStringLiteral("start"), QStringLiteral("lies above stop"));
  return true;
}

bool readGroup(const QJsonValue &value, const QString &path, Group *group, QString *error) {
  if (!value.isObject()) {
    *error = path + QStringLiteral(": needs an object");
    return false;
  }
  Reader reader(value.toObject(), path, error);
  if (!reader.knownMembers(kGroupMembers) || !reader.text(QStringLiteral("name"), &group->name, true)) return false;
  // The name must hold something besides whitespace and may not contain a line break, because
  // errors and the duplicate check quote it.
  if (group->name.trimmed().isEmpty() || group->name.contains('\n'))
    return reader.fail(QStringLiteral("name"), QStringLiteral("needs a name on one line"));
  if (!reader.whole(QStringLiteral("count"), 1, kMaxGroupCount, &group->count, true) ||
      !reader.mhz(QStringLiteral("start"), &group->startKhz, true) ||
      !reader.mhz(QStringLiteral("stop"), &group->stopKhz, true) ||
      !reader.whole(QStringLiteral("stepKhz"), 1, kMaxStepKhz, &group->stepKhz, false) ||
      !reader.whole(QStringLiteral("backups"), 0, kMaxBackups, &group->backups, false))
    return false;
  if (group->startKhz > group->stopKhz) return reader.fail(QStringLiteral("start"), QStringLiteral("lies above stop"));
  // The profile is applied before the distances are read, so any spacing, im2, im3 or fifth given
  // in the group overrides the profile's value.
  if (reader.has(QStringLiteral("profile"))) {
    if (!reader.text(QStringLiteral("profile"), &group->profile, true)) return false;
    // The loop does not break on a match, so if two profiles shared a name, the later one's rules
    // would be used.
    bool found = false;
    for (const Profile &profile : equipmentProfiles()) {
      if (profile.name == group->profile) {
        group->rules = profile.rules;
        found = true;
      }
    }
    if (!found)
      return reader.fail(QStringLiteral("profile"), QStringLiteral("no profile named \"%1\"").arg(group->profile));
  }
  // Only spacing must be above 0. A guard of 0 for im2, im3 or fifth switches that rule off for
  // the group.
  return reader.distance(QStringLiteral("spacing"), &group->rules.spacingKhz, true) &&
         reader.distance(QStringLiteral("im2"), &group->rules.im2Khz, false) &&
         reader.distance(QStringLiteral("im3"), &group->rules.im3Khz, false) &&
         reader.distance(QStringLiteral("fifth"), &group->rules.fifthKhz, false);
}

int lineOf(const QByteArray &json, int offset) {
  return json.left(offset).count('\n') + 1;
}

}  // namespace

// Each count is at most kMaxGroupCount and there are at most kMaxGroups groups, so the sum stays
// within 320000 and fits an int.
int Plan::totalCount() const {
  int total = 0;
  for (const Group &group : groups) total += group.count;
  return total;
}

GroupRules fixedRules() {
  return GroupRules{kDefaultSpacingKhz, kDefaultThirdOrderTwoKhz, kDefaultThirdOrderThreeKhz, 0};
}

PlanParse parsePlan(const QByteArray &json) {
  PlanParse result;
  // The size limit is checked before parsing, so an oversized input never reaches the JSON parser.
  if (json.size() > kMaxPlanBytes) {
    result.error = QStringLiteral("plan larger than %1 bytes").arg(kMaxPlanBytes);
    return result;
  }
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
  if (parseError.error != QJsonParseError::NoError) {
    result.error = QStringLiteral("line %1: %2").arg(lineOf(json, parseError.offset)).arg(parseError.errorString());
    return result;
  }
  if (!document.isObject()) {
    result.error = QStringLiteral("the plan needs to be a JSON object");
    return result;
  }
  const QJsonObject root = document.object();
  Plan &plan = result.plan;
  Reader reader(root, QString(), &result.error);
  // thresholdDbm is optional; when it is absent, the Plan default of -90 stays.
  if (!reader.knownMembers(kPlanMembers) ||
      !reader.number(QStringLiteral("thresholdDbm"), -200.0, 0.0, &plan.thresholdDbm, false))
    return result;
  const QJsonValue exclude = root.value(QStringLiteral("exclude"));
  // A missing exclude is allowed. toArray on an undefined value gives an empty array, so the loop
  // below then runs zero times.
  if (!exclude.isUndefined() && (!exclude.isArray() || exclude.toArray().size() > kMaxExclusions)) {
    reader.fail(QStringLiteral("exclude"), QStringLiteral("needs a list of at most %1 ranges").arg(kMaxExclusions));
    return result;
  }
  for (int i = 0; i < exclude.toArray().size(); ++i) {
    KhzRange range;
    if (!readRange(exclude.toArray().at(i), QStringLiteral("exclude[%1]").arg(i), &range, &result.error)) return result;
    plan.exclude.append(range);
  }
  const QJsonValue fixed = root.value(QStringLiteral("fixed"));
  if (!fixed.isUndefined() && (!fixed.isArray() || fixed.toArray().size() > kMaxFixed)) {
    reader.fail(QStringLiteral("fixed"), QStringLiteral("needs a list of at most %1 frequencies (MHz)").arg(kMaxFixed));
    return result;
  }
  for (int i = 0; i < fixed.toArray().size(); ++i) {
    const QJsonValue v = fixed.toArray().at(i);
    // The negated test also refuses any value that fails both comparisons. Fixed frequencies need
    // not be whole kHz values before toKhz converts them.
    if (!v.isDouble() || !(v.toDouble() >= 0.0 && v.toDouble() <= kMaxPlanFrequencyMhz)) {
      result.error = QStringLiteral("fixed[%1]: needs a frequency in MHz").arg(i);
      return result;
    }
    plan.fixedKhz.append(toKhz(v.toDouble()));
  }
  const QJsonValue groups = root.value(QStringLiteral("groups"));
  // groups is the only required root member, and it must hold at least one group.
  if (!groups.isArray() || groups.toArray().isEmpty() || groups.toArray().size() > kMaxGroups) {
    reader.fail(QStringLiteral("groups"), QStringLiteral("needs a list of 1 to %1 groups").arg(kMaxGroups));
    return result;
  }
  QSet<QString> names;
  for (int i = 0; i < groups.toArray().size(); ++i) {
    Group group;
    const QString path = QStringLiteral("groups[%1]").arg(i);
    if (!readGroup(groups.toArray().at(i), path, &group, &result.error)) return result;
    // Names are compared exactly as written, so names that differ only in case or surrounding
    // spaces count as distinct.
    if (names.contains(group.name)) {
      result.error = path + QStringLiteral(".name: \"%1\" is used twice").arg(group.name);
      return result;
    }
    names.insert(group.name);
    plan.groups.append(group);
  }
  // This check comes last. The plan is filled in by then, but the error makes ok() false.
  if (plan.totalCount() > kMaxTotalCount)
    result.error = QStringLiteral("groups: more than %1 channels asked in all").arg(kMaxTotalCount);
  return result;
}

QVector<Profile> equipmentProfiles() {
  // The function-local static is built once, on first call, and every later call returns a copy of
  // it. If the resource cannot be opened, the list stays empty for the rest of the run.
  static const QVector<Profile> profiles = [] {
    initCoordinationResources();
    QVector<Profile> list;
    QFile file(QStringLiteral(":/coordination/profiles.json"));
    if (!file.open(QIODevice::ReadOnly)) return list;
    const QJsonArray array =
        QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("profiles")).toArray();
    for (const QJsonValue &value : array) {
      // Malformed entries are not checked here. A missing number reads as 0, which switches that
      // rule off, and a missing spacing also becomes 0.
      const QJsonObject o = value.toObject();
      Profile profile;
      profile.name = o.value(QStringLiteral("name")).toString();
      profile.description = o.value(QStringLiteral("description")).toString();
      profile.rules.spacingKhz = toKhz(o.value(QStringLiteral("spacing")).toDouble());
      profile.rules.im2Khz = toKhz(o.value(QStringLiteral("im2")).toDouble());
      profile.rules.im3Khz = toKhz(o.value(QStringLiteral("im3")).toDouble());
      profile.rules.fifthKhz = toKhz(o.value(QStringLiteral("fifth")).toDouble());
      list.append(profile);
    }
    return list;
  }();
  return profiles;
}

QByteArray planToJson(const Plan &plan) {
  auto mhz = [](int khz) { return formatMhz(khz).toDouble(); };
  QJsonObject root;
  root.insert(QStringLiteral("thresholdDbm"), plan.thresholdDbm);
  QJsonArray exclude;
  for (const KhzRange &range : plan.exclude)
    exclude.append(
        QJsonObject{{QStringLiteral("start"), mhz(range.startKhz)}, {QStringLiteral("stop"), mhz(range.stopKhz)}});
  root.insert(QStringLiteral("exclude"), exclude);
  QJsonArray fixed;
  for (int khz : plan.fixedKhz) fixed.append(mhz(khz));
  root.insert(QStringLiteral("fixed"), fixed);
  QJsonArray groups;
  for (const Group &g : plan.groups) {
    // Every rule number is written, even when a profile is named, so reading the file back
    // reproduces the same rules whatever the profile list holds by then.
    QJsonObject group{{QStringLiteral("name"), g.name},
                              {QStringLiteral("count"), g.count},
                              {QStringLiteral("start"), mhz(g.startKhz)},
                              {QStringLiteral("stop"), mhz(g.stopKhz)},
                              {QStringLiteral("stepKhz"), g.stepKhz},
                              {QStringLiteral("spacing"), mhz(g.rules.spacingKhz)},
                              {QStringLiteral("im2"), mhz(g.rules.im2Khz)},
                              {QStringLiteral("im3"), mhz(g.rules.im3Khz)},
                              {QStringLiteral("fifth"), mhz(g.rules.fifthKhz)},
                      {QStringLiteral("backups"), g.backups}};
    // The profile's name beside its numbers: read back, the numbers win and
    // the group still names the equipment it was planned for.
    if (!g.profile.isEmpty())
      group.insert(QStringLiteral("profile"), g.profile);
    groups.append(group);
  }
  root.insert(QStringLiteral("groups"), groups);
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

}  // namespace Coordination
