#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Runs an installation step as a process group of its own, so that when it
// fails or runs out of time everything it started ends with it (the shell
// and any tar or other child it left running), not only the shell.
namespace UpdateProcess {

struct Outcome {
  enum Kind { Finished, Crashed, TimedOut, NotStarted };
  Kind kind = NotStarted;
  int exitCode = -1;
  int exitStatus = 0;  // QProcess::ExitStatus
  QString error;       // the process's error text when it did not start
};

// `forward` receives the output as it arrives, with "[STDOUT] " or "[STDERR] ".
// On a time-out the group gets TERM, and KILL `graceMs` later. Whatever the
// outcome, no process of the group outlives the call.
Outcome run(const QString &program, const QStringList &arguments, int timeoutMs, int graceMs,
            const std::function<void(const QByteArray &, const char *)> &forward);

}  // namespace UpdateProcess
