#pragma once

#include <QString>
#include <QStringList>

// The restart into the installed program through bin/restart.sh, which ends
// this process by its id and starts the program with this process's arguments.
namespace UpdateRestart {

// The script's arguments: this process's id, the program, then the arguments
// this process was started with.
QStringList scriptArguments(const QString &program);

// Runs the script and waits for it to end, at most `waitMs` (it is not ended
// at the limit). False, with the reason, when it could not be started.
bool runScript(const QString &script, const QStringList &arguments, int waitMs, QString *error);

}  // namespace UpdateRestart
