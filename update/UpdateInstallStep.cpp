/*
 * Runs one update installation and prepares the root it installs into. run goes in a fixed order.
 * It checks that the script exists, inspects the archive, and notes whether the version directory
 * already existed. Only then does it run the script as a separate process with a time limit. On
 * any failure after the script started, it removes the staging tree and any version directory this
 * run created, unless the current link points to it. prepareInstallRoot accepts a root only if it
 * is empty or holds the root marker.
 */
#include "update/UpdateInstallStep.h"

#include "common/LoggerService.h"
#include "update/UpdateInstallPlan.h"
#include "update/UpdateProcess.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace UpdateInstallStep {

namespace {

// Writes the script's output as plain messages, so that it reaches the log file.
void forwardOutput(const QByteArray &data, const char *prefix) {
  if (data.isEmpty()) return;
  // Decoded up to the first zero byte, as a C string.
  const QString text = QString::fromUtf8(data.constData());
  qInfo().noquote() << QString::fromLatin1(prefix) + text;
}

}  // namespace

bool prepareInstallRoot(const QString &root, QString *error) {
  const QString marker = root + QLatin1Char('/') + QLatin1String(UpdateInstallPlan::kRootMarker);
  QDir dir(root);
  if (dir.exists()) {
    // QDir::exists follows links, so a link to a directory is caught only by this explicit check.
    if (QFileInfo(root).isSymLink()) {
      *error = QStringLiteral("the installation root is a link: ") + root;
      return false;
    }
    // Hidden entries count, so a directory holding only dot files is not treated as empty and must
    // carry the marker.
    const bool empty = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty();
    if (!empty && !QFileInfo::exists(marker)) {
      *error = QStringLiteral("the installation root holds files the installer did not make: ") + root;
      return false;
    }
  } else if (!QDir().mkpath(root)) {
    *error = QStringLiteral("cannot create the installation root: ") + root;
    return false;
  }
  // An empty or new root gets its marker here, so a later run recognises it as the installer's
  // own.
  if (!QFileInfo::exists(marker)) {
    QFile file(marker);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      *error = QStringLiteral("cannot mark the installation root: ") + file.errorString();
      return false;
    }
    file.write("Installations of Veltro Orvik made by its self-update.\n");
  }
  return true;
}

Result run(const Job &job) {
  if (!QFileInfo::exists(job.script)) {
    LOG_INFO(QStringLiteral("Error Msg: ") + QStringLiteral("Installation script not found: ") + job.script);
    return Failed;
  }
  // Looked at before anything of it is written: size, number of entries, paths.
  const UpdateArchive::Inspection inspection = job.inspectArchive ? UpdateArchive::inspectTarGz(job.archive, job.limits)
                                                                  : UpdateArchive::Inspection{true, 0, 0, QString()};
  if (!inspection.ok) {
    LOG_INFO(QStringLiteral("Error Msg: ") + QStringLiteral("Archive refused: ") + inspection.error);
    return ArchiveRefused;
  }
  const QString versionDir = UpdateInstallPlan::versionDirectory(job.root, job.version);
  // The script receives its arguments by position (archive, root, version, staging, then the
  // running version directory only when it is known).
  QStringList arguments{job.archive, job.root, job.version, job.staging};
  if (!job.running.isEmpty()) arguments << job.running;
  // Recorded before the script runs, so the cleanup below removes a version directory only if this
  // run created it.
  const bool versionDirExisted = QFileInfo::exists(versionDir);

  const UpdateProcess::Outcome outcome =
      UpdateProcess::run(job.script, arguments, job.timeoutMs, kTerminateGraceMs,
                         [](const QByteArray &data, const char *prefix) { forwardOutput(data, prefix); });

  bool installed = false;
  switch (outcome.kind) {
    // Nothing ran, so there is nothing to clean up and the step returns at once.
    case UpdateProcess::Outcome::NotStarted:
      LOG_INFO(QStringLiteral("Error Msg: ") + QStringLiteral("Failed to start process: ") + outcome.error);
      return NotStarted;
    case UpdateProcess::Outcome::TimedOut:
      LOG_INFO(QStringLiteral("Error Msg: ") + QStringLiteral("Process timed out after ") +
               QString::number(job.timeoutMs) + QStringLiteral(" ms"));
      break;
    case UpdateProcess::Outcome::Crashed:
      LOG_INFO(QStringLiteral("Error Msg: ") + QStringLiteral("Process did not exit normally: ") +
               QString::number(outcome.exitStatus));
      break;
    case UpdateProcess::Outcome::Finished:
      if (outcome.exitCode == 0) {
        LOG_INFO(QStringLiteral("Installation completed successfully"));
        installed = true;
      } else {
        LOG_INFO(QStringLiteral("Installation failed with code: ") + QString::number(outcome.exitCode));
      }
      break;
  }
  if (!installed) {
    // Everything the step wrote goes: its staging tree, and the version it
    // unpacked unless the current link already points there.
    QDir(job.staging).removeRecursively();
    // canonicalFilePath is empty for a path that does not exist. With no current link, the new
    // version directory never equals it and is removed. If current already resolves to that
    // directory, it is kept so the installation in use stays intact.
    const QString current = QFileInfo(UpdateInstallPlan::currentLink(job.root)).canonicalFilePath();
    if (!versionDirExisted && QFileInfo::exists(versionDir) && current != QFileInfo(versionDir).canonicalFilePath())
      QDir(versionDir).removeRecursively();
  }
  return installed ? Installed : Failed;
}

}  // namespace UpdateInstallStep
