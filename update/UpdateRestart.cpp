/*
 * Builds the restart script's arguments and starts the script, waiting on a local event loop until
 * it exits, fails to start or the wait runs out. Only a failure to start is reported as an error.
 */
#include "update/UpdateRestart.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace UpdateRestart {

QStringList scriptArguments(const QString &program) {
  // Example: pid 4242, program /opt/x/run, started as "app --log": "4242", "/opt/x/run", "--log".
  // mid(1) drops this program's own path.
  QStringList arguments{QString::number(QCoreApplication::applicationPid()), program};
  arguments += QCoreApplication::arguments().mid(1);
  return arguments;
}

bool runScript(const QString &script, const QStringList &arguments, int waitMs, QString *error) {
  QProcess process;
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
  QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError processError) {
    // Only FailedToStart quits the loop, because a process that never started sends no finished
    // signal.
    if (processError == QProcess::FailedToStart) loop.quit();
  });
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  process.start(script, arguments);
  timer.start(waitMs);
  if (process.state() != QProcess::NotRunning) loop.exec();
  // True as well when the wait ran out with the script still running, or when it crashed.
  if (process.error() != QProcess::FailedToStart) return true;
  *error = QStringLiteral("Failed to start process: ") + process.errorString();
  return false;
}

}  // namespace UpdateRestart
