/*
 * Holds the single coordination plan, turns it into editor texts and JSON and back, and solves it
 * per sweep on the thread pool. solve() packs the plan and scan into a Job stamped with the
 * current generation. If a solve is already running, that job replaces the waiting one. Otherwise
 * start() hands it to the pool, and the worker stores an Outcome under m_doneLock, notifies
 * m_doneChanged and emits solveEnded, which is queued to onFinished() on the main thread.
 * onFinished() chains the waiting job, drops outcomes from an older generation and keeps the rest
 * as the result. setPlan() and clearPlan() bump the generation through discardPending(), so a late
 * outcome from an older plan is never shown.
 */
#include "analysis/PlanModel.h"

#include "common/LoggerService.h"
#include "common/PoolTask.h"
#include "common/UserNotice.h"
#include "coordination/Coordination.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QVariantMap>

PlanModel *PlanModel::m_instance = nullptr;

namespace {

const QString kUnsavedName = QStringLiteral("未保存的方案");

QString mhzText(int khz) {
  return Coordination::formatMhz(khz);
}

// "600-608, 610.5 - 611" as JSON ranges; false with the piece that is not one.
bool rangesFrom(const QString &text, QJsonArray *ranges, QString *bad) {
  // Spaces are not separators here, because a range may have spaces around its dash; full-width
  // commas and semicolons and newlines are.
  static const QRegularExpression separators(QStringLiteral("[,;，；\\n]+"));
  // Only unsigned decimals are matched, so "610.5 - 611" gives start 610.5 and stop 611, while a
  // negative number or a lone frequency is refused.
  static const QRegularExpression range(QStringLiteral("^\\s*(\\d+(?:\\.\\d*)?)\\s*[-~]\\s*(\\d+(?:\\.\\d*)?)\\s*$"));
  for (const QString &piece : text.split(separators, Qt::SkipEmptyParts)) {
    // A piece made only of spaces, as between ", ,", is skipped rather than refused.
    if (piece.trimmed().isEmpty()) continue;
    const QRegularExpressionMatch match = range.match(piece);
    if (!match.hasMatch()) {
      *bad = piece.trimmed();
      return false;
    }
    ranges->append(QJsonObject{{QStringLiteral("start"), match.captured(1).toDouble()},
                               {QStringLiteral("stop"), match.captured(2).toDouble()}});
  }
  return true;
}

bool frequenciesFrom(const QString &text, QJsonArray *frequencies, QString *bad) {
  // Unlike ranges, whitespace separates as well, so "612.35 614.1" gives two frequencies.
  static const QRegularExpression separators(QStringLiteral("[,;，；\\s]+"));
  for (const QString &piece : text.split(separators, Qt::SkipEmptyParts)) {
    bool ok = false;
    const double mhz = piece.toDouble(&ok);
    // For example, "612.35, abc" appends 612.35 and then stops with bad = "abc".
    if (!ok) {
      *bad = piece;
      return false;
    }
    frequencies->append(mhz);
  }
  return true;
}

// A number typed into the editor; the plan reader checks its range.
QJsonValue numberOf(const QVariant &value) {
  bool ok = false;
  const double number = value.toString().trimmed().toDouble(&ok);
  // Text that is not a number goes on as a string, so the plan reader reports it rather than
  // reading zero.
  return ok ? QJsonValue(number) : QJsonValue(value.toString());
}

}  // namespace

PlanModel *PlanModel::instance() {
  // Created on the first call.
  if (!m_instance) m_instance = new PlanModel;
  return m_instance;
}

PlanModel::PlanModel() : QObject(nullptr) {
  // Emitted on the worker, run on the main thread.
  connect(this, &PlanModel::solveEnded, this, &PlanModel::onFinished, Qt::QueuedConnection);
}

PlanModel::~PlanModel() {
  // The worker lambda captures this, so the destructor blocks until no solve is left running or
  // waiting.
  waitForIdle();
}

QVariantList PlanModel::groups() const {
  QVariantList list;
  for (const Coordination::Group &group : m_plan.groups) {
    QVariantMap entry;
    entry.insert(QStringLiteral("name"), group.name);
    entry.insert(QStringLiteral("count"), group.count);
    entry.insert(QStringLiteral("start"), mhzText(group.startKhz));
    entry.insert(QStringLiteral("stop"), mhzText(group.stopKhz));
    entry.insert(QStringLiteral("stepKhz"), group.stepKhz);
    entry.insert(QStringLiteral("profile"), group.profile);
    // The rule distances are kept in kHz and shown as MHz texts, like the band edges.
    entry.insert(QStringLiteral("spacing"), mhzText(group.rules.spacingKhz));
    entry.insert(QStringLiteral("im2"), mhzText(group.rules.im2Khz));
    entry.insert(QStringLiteral("im3"), mhzText(group.rules.im3Khz));
    entry.insert(QStringLiteral("fifth"), mhzText(group.rules.fifthKhz));
    entry.insert(QStringLiteral("backups"), group.backups);
    list.append(entry);
  }
  return list;
}

QString PlanModel::excludeText() const {
  QStringList pieces;
  for (const Coordination::KhzRange &range : m_plan.exclude)
    pieces << mhzText(range.startKhz) + QLatin1Char('-') + mhzText(range.stopKhz);
  return pieces.join(QStringLiteral(", "));
}

QString PlanModel::fixedText() const {
  QStringList pieces;
  for (int khz : m_plan.fixedKhz) pieces << mhzText(khz);
  return pieces.join(QStringLiteral(", "));
}

QStringList PlanModel::profileNames() const {
  QStringList names;
  for (const Coordination::Profile &profile : Coordination::equipmentProfiles()) names << profile.name;
  return names;
}

QString PlanModel::summary() const {
  if (!m_hasPlan) return QString();
  QStringList pieces;
  for (const Coordination::Group &group : m_plan.groups)
    pieces << group.name + QLatin1Char(' ') + QString::number(group.count);
  return pieces.join(QStringLiteral(" · "));
}

void PlanModel::setPlan(const Coordination::Plan &plan, const QString &name) {
  m_plan = plan;
  m_hasPlan = true;
  m_planName = name;
  // Bumping the generation here means a solve of the previous plan that finishes later is dropped
  // in onFinished().
  discardPending();
  emit planChanged();
}

void PlanModel::setPlanName(const QString &name) {
  // An unchanged name emits nothing.
  if (m_planName == name) return;
  m_planName = name;
  emit planChanged();
}

bool PlanModel::loadJson(const QByteArray &json, const QString &name) {
  const Coordination::PlanParse parsed = Coordination::parsePlan(json);
  // On failure m_plan, its name and any pending solve stay as they were.
  if (!parsed.ok()) {
    LOG_WARNING(QStringLiteral("Coordination plan %1 refused: %2").arg(name, parsed.error));
    UserNotice::instance()->say(QStringLiteral("协调方案无法读取：%1").arg(parsed.error), UserNotice::Warning);
    return false;
  }
  setPlan(parsed.plan, name);
  LOG_INFO(QStringLiteral("Coordination plan %1 loaded: %2 groups, %3 channels asked.")
               .arg(name)
               .arg(m_plan.groups.size())
               .arg(m_plan.totalCount()));
  return true;
}

QByteArray PlanModel::toJson() const {
  return Coordination::planToJson(m_plan);
}

QString PlanModel::applyEdits(const QVariantList &groups, double thresholdDbm, const QString &exclude,
                              const QString &fixed) {
  // Builds the same JSON shape a plan file has and runs it through Coordination::parsePlan, so
  // edits meet the same checks and messages as a file. The exclude text is checked first, then the
  // fixed text, and the first bad piece ends the call.
  QJsonObject root;
  root.insert(QStringLiteral("thresholdDbm"), thresholdDbm);
  QJsonArray ranges;
  QString bad;
  if (!rangesFrom(exclude, &ranges, &bad)) return QStringLiteral("排除频段无法识别：%1（例如 600-608）").arg(bad);
  // Empty lists are left out of the JSON rather than written as empty arrays.
  if (!ranges.isEmpty()) root.insert(QStringLiteral("exclude"), ranges);
  QJsonArray frequencies;
  if (!frequenciesFrom(fixed, &frequencies, &bad)) return QStringLiteral("固定频率无法识别：%1").arg(bad);
  if (!frequencies.isEmpty()) root.insert(QStringLiteral("fixed"), frequencies);
  QJsonArray groupArray;
  for (const QVariant &value : groups) {
    const QVariantMap entry = value.toMap();
    QJsonObject group{{QStringLiteral("name"), entry.value(QStringLiteral("name")).toString().trimmed()},
                      {QStringLiteral("count"), numberOf(entry.value(QStringLiteral("count")))},
                      {QStringLiteral("start"), numberOf(entry.value(QStringLiteral("start")))},
                      {QStringLiteral("stop"), numberOf(entry.value(QStringLiteral("stop")))},
                      {QStringLiteral("stepKhz"), numberOf(entry.value(QStringLiteral("stepKhz")))},
                      {QStringLiteral("backups"), numberOf(entry.value(QStringLiteral("backups")))}};
    const QString profile = entry.value(QStringLiteral("profile")).toString();
    // A named profile drops the group's own rule numbers; without one, only the rule keys the
    // editor actually sent are passed on.
    if (!profile.isEmpty()) {
      group.insert(QStringLiteral("profile"), profile);
    } else {
      for (const char *rule : {"spacing", "im2", "im3", "fifth"}) {
        const QString key = QString::fromLatin1(rule);
        if (entry.contains(key)) group.insert(key, numberOf(entry.value(key)));
      }
    }
    groupArray.append(group);
  }
  root.insert(QStringLiteral("groups"), groupArray);
  const Coordination::PlanParse parsed = Coordination::parsePlan(QJsonDocument(root).toJson());
  if (!parsed.ok()) {
    LOG_INFO(QStringLiteral("Coordination plan edits refused: %1").arg(parsed.error));
    return QStringLiteral("方案无效：%1").arg(parsed.error);
  }
  // Only a plan that passes the reader replaces the current one, and it is renamed to the unsaved
  // name.
  setPlan(parsed.plan, kUnsavedName);
  LOG_INFO(QStringLiteral("Coordination plan edited: %1 groups, %2 channels asked.")
               .arg(m_plan.groups.size())
               .arg(m_plan.totalCount()));
  return QString();
}

void PlanModel::clearPlan() {
  // Clearing without a plan emits nothing.
  if (!m_hasPlan) return;
  m_hasPlan = false;
  m_plan = Coordination::Plan();
  m_planName.clear();
  discardPending();
  // Unlike setPlan(), the last result is dropped too, so listEntries() returns nothing afterwards.
  m_hasResult = false;
  m_result = Coordination::PlanResult();
  LOG_INFO(QStringLiteral("Coordination plan cleared."));
  emit planChanged();
}

void PlanModel::discardPending() {
  // Every job stamped before this, whether running or waiting, now counts as stale. The waiting
  // one is dropped outright, and clearing m_lastTold lets the same problem be told again in the
  // next scan.
  ++m_generation;
  m_hasWaiting = false;
  m_lastTold.clear();
}

void PlanModel::solve(const QVector<QPointF> &scan) {
  // Without a plan or with an empty scan, nothing is queued and any waiting job stays.
  if (!m_hasPlan || scan.isEmpty()) return;
  // The job holds the plan and scan by value, so edits made during the solve do not reach it.
  Job job{m_plan, scan, m_generation};
  if (m_running) {
    // At most one job waits: a newer sweep overwrites the older waiting job, so the last max-hold
    // is the one solved next.
    m_waiting = std::move(job);
    m_hasWaiting = true;
    return;
  }
  start(std::move(job));
}

void PlanModel::start(Job job) {
  // m_running is set on the main thread before the worker starts, so solve() and waitForIdle() see
  // the solve at once.
  m_running = true;
  emit solvingChanged();
  PoolTask::run([this, job = std::move(job)]() {
    Outcome outcome = run(job);
    {
      std::lock_guard<std::mutex> guard(m_doneLock);
      m_done = std::move(outcome);
      m_hasDone = true;
    }
    // The notify comes after the lock is released, and the outcome is taken by whichever runs
    // first: waitForIdle() or the queued onFinished().
    m_doneChanged.notify_all();
    // Emitted on the worker thread; the queued connection made in the constructor runs
    // onFinished() on the main thread.
    emit solveEnded();
  });
}

// Static, so the worker reads only the job and never the model's members.
PlanModel::Outcome PlanModel::run(Job job) {
  QElapsedTimer timer;
  timer.start();
  Coordination::SolveOptions options;
  // The search gets the same share as the one-band set of a sweep; the time
  // limit only bounds a plan far larger than the scan can carry.
  options.searchBudget = Coordination::kPerSweepSearchBudget;
  options.perturbations = Coordination::kPerSweepPerturbations;
  options.exactBudget = Coordination::kPerSweepExactBudget;
  options.timeLimitMs = kSolveTimeLimitMs;
  Outcome outcome;
  outcome.result = Coordination::solvePlan(job.plan, job.scan, options);
  outcome.job = std::move(job);
  outcome.elapsedMs = timer.elapsed();
  return outcome;
}

void PlanModel::onFinished() {
  // waitForIdle() may have taken this result already.
  Outcome outcome;
  {
    std::lock_guard<std::mutex> guard(m_doneLock);
    if (!m_running || !m_hasDone) return;
    outcome = std::move(m_done);
    m_done = Outcome();
    m_hasDone = false;
  }
  // The waiting job starts before this outcome is looked at, so m_running stays true across the
  // hand-over and solvingChanged is emitted only when nothing follows.
  if (m_hasWaiting) {
    m_hasWaiting = false;
    start(std::move(m_waiting));
  } else {
    m_running = false;
    emit solvingChanged();
  }
  // Stale outcomes are dropped only after chaining, so a waiting job from the new generation still
  // runs.
  if (outcome.job.generation != m_generation) return;
  const Coordination::PlanResult &result = outcome.result;
  LOG_INFO(QStringLiteral("Coordination plan solved in %1 ms: %2 of %3 channels (first-fit %4)%5.")
               .arg(outcome.elapsedMs)
               .arg(result.channelCount())
               .arg(outcome.job.plan.totalCount())
               .arg(result.firstFitCount)
               .arg(result.stoppedEarly ? QStringLiteral(", stopped by the time limit") : QString()));
  if (!result.error.isEmpty() && result.error != m_lastTold) {
    // Said once per scan, not at every sweep.
    m_lastTold = result.error;
    LOG_WARNING(QStringLiteral("Coordination plan not solved: %1").arg(result.error));
    UserNotice::instance()->say(QStringLiteral("协调方案无法计算：%1").arg(result.error), UserNotice::Warning);
  }
  // The plan and scan solved are kept with the result, so listEntries() names groups as they were
  // then, even after later edits.
  m_resultPlan = outcome.job.plan;
  m_resultScan = outcome.job.scan;
  m_result = result;
  m_hasResult = true;
  emit solved();
}

QVariantList PlanModel::listEntries(bool selected) const {
  QVariantList entries;
  if (!m_hasResult) return entries;
  // Both sizes bound the loop, so a result with more groups than its plan never indexes past the
  // plan.
  for (int g = 0; g < m_result.groups.size() && g < m_resultPlan.groups.size(); ++g) {
    const Coordination::GroupResult &group = m_result.groups[g];
    const QString name = m_resultPlan.groups[g].name;
    // Per group, all channels come first, then all backups.
    for (bool backup : {false, true}) {
      const QVector<int> &khz = backup ? group.backupsKhz : group.channelsKhz;
      const QVector<double> levels = Coordination::windowLevelsDbm(m_resultScan, khz);
      for (int i = 0; i < khz.size(); ++i) {
        QVariantMap entry;
        entry.insert(QStringLiteral("fre"), Coordination::formatMhz(khz[i]));
        entry.insert(QStringLiteral("strength"), levels[i]);
        entry.insert(QStringLiteral("select"), selected);
        entry.insert(QStringLiteral("group"), name);
        entry.insert(QStringLiteral("backup"), backup);
        entries.append(entry);
      }
    }
  }
  return entries;
}

void PlanModel::waitForIdle() {
  // This loops because onFinished() may start the waiting job, so the call returns only when no
  // solve runs and none waits.
  while (m_running) {
    {
      std::unique_lock<std::mutex> lock(m_doneLock);
      // The predicate covers an outcome stored before the wait began and spurious wakeups; the
      // lock is released before onFinished() takes it again.
      m_doneChanged.wait(lock, [this] { return m_hasDone; });
    }
    onFinished();
  }
}
