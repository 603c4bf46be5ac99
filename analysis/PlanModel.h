#pragma once

#include "coordination/Plan.h"
#include "coordination/PlanSolver.h"

#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVector>
#include <condition_variable>
#include <mutex>

// The coordination plan the one-click scan's "互调兼容" mode works to: several
// groups of transmitters, each with its band, grid, rules and backups, plus
// frequencies already on air and ranges to keep clear (coordination/Plan.h).
// Without a plan the mode proposes one band's set, as it always did.
//
// Per sweep the plan is solved on the scan's max-hold on a worker thread
// of the global thread pool (common/PoolTask.h): a plan may ask for thousands of channels, and the main
// thread keeps its per-sweep budget. One solve runs at a time; a sweep that
// arrives meanwhile replaces any waiting one, so the last hold is always
// solved. The result comes back to the main thread as `solved()`.
class PlanModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool hasPlan READ hasPlan NOTIFY planChanged)
  // The file the plan came from (its base name), or "未保存的方案" after edits.
  Q_PROPERTY(QString planName READ planName NOTIFY planChanged)
  // Per group a map: name, count, start, stop (MHz texts), stepKhz, profile
  // ("" for own numbers), spacing, im2, im3, fifth (MHz texts), backups.
  Q_PROPERTY(QVariantList groups READ groups NOTIFY planChanged)
  Q_PROPERTY(double thresholdDbm READ thresholdDbm NOTIFY planChanged)
  // "600.000-608.000, 610.000-611.000" and "612.350, 614.100", as the editor shows them.
  Q_PROPERTY(QString excludeText READ excludeText NOTIFY planChanged)
  Q_PROPERTY(QString fixedText READ fixedText NOTIFY planChanged)
  Q_PROPERTY(QStringList profileNames READ profileNames CONSTANT)
  // A one-line summary for the one-click dialog: "IEM 8 · HH 12".
  Q_PROPERTY(QString summary READ summary NOTIFY planChanged)
  Q_PROPERTY(bool solving READ solving NOTIFY solvingChanged)
public:
  // A solve may take at most this long, whatever the plan (the search then
  // returns the best sets found so far).
  static constexpr int kSolveTimeLimitMs = 3000;

  static PlanModel *instance();
  ~PlanModel() override;

  bool hasPlan() const { return m_hasPlan; }
  const Coordination::Plan &plan() const { return m_plan; }
  QString planName() const { return m_planName; }
  QVariantList groups() const;
  double thresholdDbm() const { return m_plan.thresholdDbm; }
  QString excludeText() const;
  QString fixedText() const;
  QStringList profileNames() const;
  QString summary() const;
  bool solving() const { return m_running; }

  // Reads a plan file's content; a bad plan keeps the current one, is logged
  // and told to the user naming the member. `name` is shown as the plan's name.
  bool loadJson(const QByteArray &json, const QString &name);
  QByteArray toJson() const;
  void setPlanName(const QString &name);

  // The editor's content as a plan: checked by the plan reader, so the
  // same rules and messages apply as to a file. Empty on success, otherwise
  // the reason in one line (also logged); the current plan is kept then.
  Q_INVOKABLE QString applyEdits(const QVariantList &groups, double thresholdDbm, const QString &exclude,
                                 const QString &fixed);
  Q_INVOKABLE void clearPlan();

  // Solves the plan on `scan` (the max-hold of the running scan) on the worker.
  void solve(const QVector<QPointF> &scan);
  // Drops results of solves started before (a new scan begins).
  void discardPending();
  // Waits for a running solve (tests, shutdown).
  void waitForIdle();

  // The last result and what it was solved from (the plan as it was then).
  bool hasResult() const { return m_hasResult; }
  const Coordination::Plan &resultPlan() const { return m_resultPlan; }
  const QVector<QPointF> &resultScan() const { return m_resultScan; }
  const Coordination::PlanResult &result() const { return m_result; }
  // The last result as automatic-list entries: per group its channels
  // (ascending), then its backups (quietest first); each with "fre",
  // "strength" (the highest level near it), "select", "group" and "backup".
  QVariantList listEntries(bool selected) const;

signals:
  void planChanged();
  void solvingChanged();
  // A new result for the current scan is ready (main thread).
  void solved();
  // A solve ended on the worker (delivered queued to the main thread).
  void solveEnded();

private:
  struct Job {
    Coordination::Plan plan;
    QVector<QPointF> scan;
    quint64 generation = 0;
  };
  struct Outcome {
    Job job;
    Coordination::PlanResult result;
    qint64 elapsedMs = 0;
  };

  PlanModel();
  void setPlan(const Coordination::Plan &plan, const QString &name);
  void start(Job job);
  void onFinished();
  static Outcome run(Job job);

  static PlanModel *m_instance;

  bool m_hasPlan = false;
  Coordination::Plan m_plan;
  QString m_planName;

  // The outcome of the solve on the worker, handed over under the lock.
  std::mutex m_doneLock;
  std::condition_variable m_doneChanged;
  bool m_hasDone = false;  // guarded by m_doneLock
  Outcome m_done;          // guarded by m_doneLock
  bool m_running = false;
  bool m_hasWaiting = false;
  Job m_waiting;
  quint64 m_generation = 0;
  QString m_lastTold;  // the last problem told to the user during this scan

  bool m_hasResult = false;
  Coordination::Plan m_resultPlan;
  QVector<QPointF> m_resultScan;
  Coordination::PlanResult m_result;
};
