/*
 * Runs one installation step as the leader of a new process group and waits for it on a local
 * event loop, passing its output to `forward` as it arrives. Because the child calls setsid, its
 * process id is also its group id. Whether the step ends normally, crashes or times out, run
 * signals that whole group, so no descendant is left running after the call.
 */
#include "update/UpdateProcess.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <sys/types.h>
#include <unistd.h>
#include <csignal>

namespace UpdateProcess {

namespace {

// The child leads a new session, and with it a new process group whose id is
// its own process id.
class GroupProcess : public QProcess {
protected:
  // setupChildProcess runs in the child between fork and exec, so the child leads its own session
  // and group before the program starts.
  void setupChildProcess() override { ::setsid(); }
};

bool groupAlive(pid_t group) {
  // Signal 0 delivers nothing. The call succeeds while the group still has a member this process
  // may signal.
  return ::kill(-group, 0) == 0;
}

// Signals the group until nothing of it is left or `waitMs` has passed.
void endGroup(pid_t group, int signal, int waitMs) {
  // kill(-0) would reach the caller's own group and kill(-1) every process, so group ids 0 and 1
  // are never signalled.
  if (group <= 1) return;
  ::kill(-group, signal);
  QElapsedTimer elapsed;
  elapsed.start();
  QEventLoop loop;
  while (groupAlive(group) && elapsed.elapsed() < waitMs) {
    // Polls every 20 ms through a nested event loop rather than a sleep, so the thread keeps
    // handling events; a 3000 ms wait allows about 150 polls.
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
  }
}

}  // namespace

Outcome run(const QString &program, const QStringList &arguments, int timeoutMs, int graceMs,
            const std::function<void(const QByteArray &, const char *)> &forward) {
  Outcome outcome;
  GroupProcess process;
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  timer.setInterval(timeoutMs);
  // Both the process's end and the timer quit the same loop, so the process state after exec tells
  // which came first.
  QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                   [&]() { forward(process.readAllStandardOutput(), "[STDOUT] "); });
  QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                   [&]() { forward(process.readAllStandardError(), "[STDERR] "); });

  process.start(program, arguments, QIODevice::ReadWrite);
  if (!process.waitForStarted(timeoutMs)) {
    outcome.kind = Outcome::NotStarted;
    outcome.error = process.errorString();
    return outcome;
  }
  const pid_t group = pid_t(process.processId());
  timer.start();
  // A process that already ended while starting would send no further finished signal, so the loop
  // is not entered.
  if (process.state() != QProcess::NotRunning) loop.exec();

  // Still running after the loop means the timer ended it.
  if (process.state() != QProcess::NotRunning) {
    endGroup(group, SIGTERM, graceMs);
    if (groupAlive(group) || process.state() != QProcess::NotRunning) {
      ::kill(-group, SIGKILL);
      process.waitForFinished(graceMs);
    }
    outcome.kind = Outcome::TimedOut;
  } else {
    timer.stop();
    // Drains output that arrived after the last readyRead signal.
    forward(process.readAllStandardOutput(), "[STDOUT] ");
    forward(process.readAllStandardError(), "[STDERR] ");
    outcome.exitStatus = int(process.exitStatus());
    outcome.exitCode = process.exitCode();
    outcome.kind = process.exitStatus() == QProcess::NormalExit ? Outcome::Finished : Outcome::Crashed;
  }
  // Whatever the step left running in the background ends with it.
  if (groupAlive(group)) endGroup(group, SIGKILL, graceMs);
  return outcome;
}

}  // namespace UpdateProcess
