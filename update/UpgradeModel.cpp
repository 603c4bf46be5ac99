/*
 * Drives the self-update as a chain of states held in m_stack: check the manifest version,
 * download the installer, verify its digest and signature, install it on a pool worker, then
 * restart through a script. initEventTable registers one handler per pair of states. Before each
 * command the code places the stack with setCurrentState, so the pair matches a registered
 * handler. Results from the download, the verification and the worker come back as signals,
 * several of them queued, and onNextState turns each into the next command or into ERROR.
 * m_installedRoot is written by the worker and read by restartSoftware under m_verdictMutex.
 */
#include "update/UpgradeModel.h"

#include "common/ConfigService.h"
#include "common/LoggerService.h"
#include "common/ThreadHandoff.h"
#include "update/UpdateCheck.h"
#include "update/UpdateHttp.h"
#include "update/UpdateInstallStep.h"
#include "update/UpdateLocations.h"
#include "update/UpdateManifest.h"
#include "update/UpdatePlatform.h"
#include "update/UpdateRestart.h"
#include "update/UpdateSignature.h"
#include "update/UpdateWorker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

const QString kInstallScript = QStringLiteral("bin/installApp.sh");
const QString kRestartScript = QStringLiteral("bin/restart.sh");

}  // namespace

UpgradeModel *UpgradeModel::s_instance = nullptr;

UpgradeModel *UpgradeModel::instance() {
  // Created on the first call, without a parent.
  if (!s_instance) s_instance = new UpgradeModel;
  return s_instance;
}

UpgradeModel::UpgradeModel()
    : QObject(nullptr),
      m_scriptDirectory(QCoreApplication::applicationDirPath()),
      m_applicationDirectory(QCoreApplication::applicationDirPath()),
      m_publicKey(UpdateSignature::builtInPublicKey()) {
  // Registered by name so the enums can pass through the queued startNextState connection.
  qRegisterMetaType<UpgradeModel::UpgradeState>("UpgradeModel::UpgradeState");
  qRegisterMetaType<UpgradeModel::ErrorCode>("UpgradeModel::ErrorCode");
  LOG_INFO(QStringLiteral("UpgradeModel initialized"));
  LOG_INFO(UpdateLocations::versionManifestUrl());
  if (UpdateSignature::builtInKeyIsTestKey())
    LOG_INFO(QStringLiteral("Update signing key: the test key of this build (not for a release)"));
  const QString refusal = selfUpdateRefusal();
  // A refusal is only logged here; startUpgrade applies it.
  if (!refusal.isEmpty()) LOG_INFO(QStringLiteral("Self-update not offered: ") + refusal);
  initEventTable();
  // The download runs on this thread: its end is taken up at once, inside the reply's own finish.
  connect(&m_download, &UpdateDownload::finished, this, &UpgradeModel::onDownloadFinished);
  connect(&m_download, &UpdateDownload::failed, this, &UpgradeModel::onDownloadFailed);
  // The verification hashes on a worker and reports here, after its result came back queued.
  connect(&m_verification, &UpdateVerification::finished, this, &UpgradeModel::onVerificationFinished);
  connect(&m_verification, &UpdateVerification::failed, this, &UpgradeModel::onVerificationFailed);
  m_resetTimer.setSingleShot(true);
  connect(&m_resetTimer, &QTimer::timeout, this, &UpgradeModel::resetStatus);
  // Queued so these run later on this object's thread; installDone is emitted from a pool worker.
  connect(this, &UpgradeModel::installDone, this, &UpgradeModel::onInstallDone, Qt::QueuedConnection);
  connect(this, &UpgradeModel::startNextState, this, &UpgradeModel::onNextState, Qt::QueuedConnection);
}

// ---- locations --------------------------------------------------------------

QString UpgradeModel::installerFilePath() {
  return UpdateLocations::installerFilePath();
}

UpdateInstallPlan::Plan UpgradeModel::installPlan() const {
  return UpdateInstallPlan::planInstallation(UpdateInstallPlan::factsFor(m_applicationDirectory, QDir::homePath()));
}

QString UpgradeModel::selfUpdateRefusal() const {
  // Checked before the plan, because without a 32-byte key no verification could pass.
  if (m_publicKey.size() != UpdateSignature::kPublicKeyBytes)
    return QStringLiteral("this build has no update signing key, so no download can be trusted");
  return installPlan().reason;
}

void UpgradeModel::setApplicationDirectory(const QString &directory) {
  m_applicationDirectory = directory;
  // selfUpdateRefusal depends on this directory, so listeners re-read it.
  emit selfUpdatePossibleChanged();
}

void UpgradeModel::setTrustedPublicKey(const QByteArray &key) {
  m_publicKey = key;
  emit selfUpdatePossibleChanged();
}

QString UpgradeModel::restartProgram() const {
  // After a successful install the restart starts the new tree's launcher; otherwise it starts
  // this same executable.
  if (!m_installedRoot.isEmpty()) return UpdateInstallPlan::launcher(m_installedRoot);
  return QCoreApplication::applicationFilePath();
}

QString UpgradeModel::downloadPageUrl() const {
  return UpdateLocations::downloadPageUrl();
}

// ---- state flow -------------------------------------------------------------

void UpgradeModel::initEventTable() {
  m_stack.addTransition(IDLE, CHECKING, [this](const QByteArray &) {
    setUpgradeState(CHECKING);
    // A synchronous request: the calling thread waits up to m_requestTimeoutMs.
    const QString latest = fetchManifestVersion();
    const bool newer = !UpdateCheck::isLatestVersion(ConfigService::instance()->version(), latest);
    if (latest.isEmpty()) {
      // No version from the server (unreachable, silent, an unusable answer):
      // the check failed, which is not the same as "no newer version".
      LOG_INFO(QStringLiteral("Update check failed: no version from the update server."));
      setVersionStatus(CHECKING_FAILED);
    } else {
      // When the server gave a version, newer selects VERSION_LASTED and otherwise VERSION_LATEST.
      setVersionStatus(newer ? VERSION_LASTED : VERSION_LATEST);
    }
    emit needToUpdate(newer && !latest.isEmpty());
    setUpgradeState(CHECKED);
  });
  m_stack.addTransition(CHECKING, CHECKED, [this](const QByteArray &) {
    if (m_versionStatus == VERSION_LATEST || m_versionStatus == CHECKING_FAILED) {
      if (m_versionStatus == VERSION_LATEST)
        LOG_INFO(QStringLiteral("No update needed, current version is the latest."));
      // Returns to IDLE after kNoUpdateResetDelayMs, both when the version is current and when the
      // check failed.
      m_resetTimer.start(kNoUpdateResetDelayMs);
      return;
    }
    setCurrentState(CHECKED);
    // A newer version is known, so the download starts at once from CHECKED.
    command(DOWNLOADING);
  });
  m_stack.addTransition(CHECKED, DOWNLOADING, [this](const QByteArray &) {
    LOG_INFO(QStringLiteral("Starting download..."));
    setUpgradeState(DOWNLOADING);
    m_installerPath = installerFilePath();
    // A download that cannot start goes straight to ERROR; one that fails later reports through
    // onDownloadFailed.
    if (!startDownload(QUrl(UpdateLocations::installerDownloadUrl()), m_installerPath)) {
      LOG_INFO(QStringLiteral("Download failed"));
      setUpgradeState(ERROR);
    }
  });
  m_stack.addTransition(DOWNLOADING, MD5_VERIFYING, [this](const QByteArray &) {
    LOG_INFO(QStringLiteral("MD5 verification started..."));
    setUpgradeState(MD5_VERIFYING);
    setCurrentState(MD5_VERIFYING);
    // Cleared so a version from an earlier run cannot reach the installation if this verification
    // fails.
    m_verifiedVersion.clear();
    // False means no digest was published and no signal will follow, so the failure is handled
    // here.
    if (!m_verification.verifyFileIntegrity(m_installerPath, verificationRequest())) onVerificationFailed();
  });
  m_stack.addTransition(MD5_VERIFYING, INSTALLING, [this](const QByteArray &) {
    LOG_INFO(QStringLiteral("Installation started..."));
    setUpgradeState(INSTALLING);
    setCurrentState(INSTALLING);
    installSoftwareAsync();
  });
  m_stack.addTransition(INSTALLING, COMPLETED, [this](const QByteArray &) {
    LOG_INFO(QStringLiteral("Installation completed successfully"));
    setUpgradeState(COMPLETED);
  });
  // The pair's name notwithstanding, the flow stays in ERROR until resetStatus.
  m_stack.addTransition(ERROR, IDLE, [this](const QByteArray &) {
    LOG_INFO(QStringLiteral("Upgrade failed"));
    setUpgradeState(ERROR);
  });
  // Places the stack at the current upgrade state.
  setCurrentState(m_upgradeState);
}

void UpgradeModel::setUpgradeState(UpgradeState state) {
  m_upgradeState = state;
  emit upgradeStateChanged();
}

void UpgradeModel::setVersionStatus(VersionStatus status) {
  m_versionStatus = status;
  emit versionStatusChanged();
}

void UpgradeModel::queryUpdate() {
  // Shown at once; the transition sets it again.
  setUpgradeState(CHECKING);
  command(CHECKING);
}

void UpgradeModel::startUpgrade() {
  LOG_INFO(QStringLiteral("Starting upgrade process"));
  const QString refusal = selfUpdateRefusal();
  // The refusal is applied only when the check found VERSION_LASTED.
  if (!refusal.isEmpty() && m_versionStatus == VERSION_LASTED) {
    LOG_INFO(QStringLiteral("Self-update refused: ") + refusal);
    // Sent through the queued startNextState, so the refusal takes the same error path as any
    // other failure.
    emit startNextState(ERROR, INSTALLATION_ERROR);
    return;
  }
  // After a check the stack still stands at IDLE.
  setCurrentState(CHECKING);
  command(CHECKED);
}

void UpgradeModel::resetStatus() {
  setUpgradeState(IDLE);
  setVersionStatus(CHECKING_PASSED);
  setCurrentState(IDLE);
}

void UpgradeModel::onNextState(UpgradeState state, ErrorCode code) {
  ThreadHandoff::acquire();
  LOG_INFO(QStringLiteral("Transitioning to next state: ") + QString::number(int(state)));
  setUpgradeState(state);
  // On any error the visible state is set and the ERROR to IDLE handler runs, which logs and
  // leaves ERROR in place until resetStatus.
  if (code != NO_ERROR) {
    setCurrentState(ERROR);
    command(IDLE);
  } else {
    // The stack still stands at the previous state, for example MD5_VERIFYING, so
    // command(INSTALLING) runs the matching handler.
    command(state);
  }
}

// ---- version check ----------------------------------------------------------

QString UpgradeModel::fetchManifestVersion() {
  const QString url = UpdateLocations::versionManifestUrl();
  LOG_INFO(url);
  // Nothing is fetched from a refused root; the empty result counts as a failed check.
  if (!UpdateHttp::isTrustedServerRoot(QUrl(url))) {
    LOG_INFO(QStringLiteral("Update server refused: not https and not a loopback address: ") +
             UpdateLocations::rootUrl());
    return QString();
  }
  return UpdateCheck::fetchManifestVersion(QUrl(url), m_requestTimeoutMs);
}

// ---- download ---------------------------------------------------------------

bool UpgradeModel::startDownload(const QUrl &url, const QString &filePath) {
  UpdateDownload::Limits limits;
  limits.maxBytes = m_maxInstallerBytes;
  // The configured stall time-out is passed through UpdateLocations::stallTimeoutMs before use.
  limits.stallTimeoutMs = UpdateLocations::stallTimeoutMs(m_downloadStallTimeoutMs);
  return m_download.start(url, filePath, limits);
}

void UpgradeModel::onDownloadFinished(const QString &filePath) {
  setCurrentState(DOWNLOADING);
  // Runs the DOWNLOADING to MD5_VERIFYING handler synchronously, inside the download's finish
  // handler.
  command(MD5_VERIFYING);
  LOG_INFO(QStringLiteral("Download finished successfully: ") + filePath);
}

void UpgradeModel::onDownloadFailed(const QString &reason) {
  // A failed download ends the update; without this the flow would stay in DOWNLOADING.
  LOG_INFO(reason);
  emit startNextState(ERROR, NETWORK_ERROR);
}

void UpgradeModel::removeDownloadedInstaller() {
  // Only a regular file is removed, so an empty path or a directory is left alone.
  if (!m_installerPath.isEmpty() && QFileInfo(m_installerPath).isFile()) QFile::remove(m_installerPath);
}

// ---- verification -----------------------------------------------------------

UpdateVerification::Request UpgradeModel::verificationRequest() const {
  UpdateVerification::Request request;
  request.manifestUrl = UpdateLocations::versionManifestUrl();
  request.requestTimeoutMs = m_requestTimeoutMs;
  // The platform artifact's file name is both the manifest entry and the name inside the signed
  // text.
  request.installerName = UpdatePlatform::installerArtifact().fileName;
  request.currentVersion = ConfigService::instance()->version();
  request.publicKey = m_publicKey;
  return request;
}

void UpgradeModel::onVerificationFinished(const QString &version) {
  m_verifiedVersion = version;
  emit startNextState(INSTALLING, NO_ERROR);
}

void UpgradeModel::onVerificationFailed() {
  // A refused download is deleted before the error is reported.
  removeDownloadedInstaller();
  emit startNextState(ERROR, FILE_INTEGRITY_ERROR);
}

// ---- installation and restart -----------------------------------------------

void UpgradeModel::installSoftwareAsync() {
  const UpdateInstallPlan::Plan plan = installPlan();
  QString error;
  // Three checks in order: the plan must allow a self-update, the version must work as a directory
  // name, and the root must be prepared. The first error wins.
  if (!plan.selfUpdate)
    error = plan.reason;
  else if (!UpdateInstallPlan::isUsableVersionDirectory(m_verifiedVersion))
    error = QStringLiteral("the version cannot name a directory: ") + UpdateManifest::shortened(m_verifiedVersion, 64);
  else
    UpdateInstallStep::prepareInstallRoot(plan.installRoot, &error);
  if (!error.isEmpty()) {
    LOG_INFO(QStringLiteral("Error Msg: ") + error);
    // The archive is removed, and the queued installDone(false) leads to INSTALLATION_ERROR.
    removeDownloadedInstaller();
    emit installDone(false);
    return;
  }
  UpdateInstallStep::Job job;
  job.script = QDir(m_scriptDirectory).filePath(kInstallScript);
  job.archive = m_installerPath;
  job.root = plan.installRoot;
  job.version = m_verifiedVersion;
  // Unique per process and attempt: pid 4242 on its second install stages in root/.staging-4242-2.
  job.staging = plan.installRoot +
                QStringLiteral("/.staging-%1-%2").arg(QCoreApplication::applicationPid()).arg(++m_installCounter);
  // An earlier update may not have been restarted into: the version this
  // program runs from stays, whatever else is pruned.
  const QFileInfo running(m_applicationDirectory);
  // Example: running from root/2.0 gives a parent equal to root, so job.running becomes "2.0".
  // Canonical paths make symlinked spellings compare equal.
  if (QFileInfo(running.canonicalFilePath()).absolutePath() == QFileInfo(plan.installRoot).canonicalFilePath())
    job.running = QFileInfo(running.canonicalFilePath()).fileName();
  job.timeoutMs = m_installTimeoutMs;
  job.limits = m_archiveLimits;
  job.inspectArchive = UpdatePlatform::installerArtifact().isTarGz;
  // The job is copied into the lambda; runInstallation runs on a pool thread.
  UpdateWorker::runOnPool([this, job]() { runInstallation(job); });
}

void UpgradeModel::runInstallation(const UpdateInstallStep::Job &job) {
  const UpdateInstallStep::Result result = UpdateInstallStep::run(job);
  // The archive is removed whatever the result.
  QFile::remove(job.archive);
  if (result == UpdateInstallStep::Installed) {
    // Written under the mutex because restartSoftware reads it on the main thread.
    QMutexLocker lock(&m_verdictMutex);
    m_installedRoot = job.root;
  }
  ThreadHandoff::release();
  // ArchiveRefused and NotStarted get their own reports through queued calls by name, which need
  // the methods to be invokable. Every other result goes through installDone.
  switch (result) {
    case UpdateInstallStep::ArchiveRefused:
      QMetaObject::invokeMethod(this, "reportArchiveRefused", Qt::QueuedConnection);
      break;
    case UpdateInstallStep::NotStarted:
      QMetaObject::invokeMethod(this, "reportInstallationNotStarted", Qt::QueuedConnection);
      break;
    default:
      emit installDone(result == UpdateInstallStep::Installed);
  }
}

void UpgradeModel::reportInstallationNotStarted() {
  ThreadHandoff::acquire();
  // Gives the same error code as a failed install, without the "Installation failed" log line.
  emit startNextState(ERROR, INSTALLATION_ERROR);
}

void UpgradeModel::reportArchiveRefused() {
  ThreadHandoff::acquire();
  LOG_INFO(QStringLiteral("Installation failed"));
  emit startNextState(ERROR, EXTRACTION_ERROR);
}

void UpgradeModel::onInstallDone(bool status) {
  ThreadHandoff::acquire();
  if (status) {
    LOG_INFO(QStringLiteral("Installation completed successfully"));
    emit startNextState(COMPLETED, NO_ERROR);
  } else {
    LOG_INFO(QStringLiteral("Installation failed"));
    // A failed run gives INSTALLATION_ERROR; a refused archive went to reportArchiveRefused
    // instead.
    emit startNextState(ERROR, INSTALLATION_ERROR);
  }
}

void UpgradeModel::restartSoftware() {
  LOG_INFO(QStringLiteral("Starting software restart"));
  const QString script = QDir(m_scriptDirectory).filePath(kRestartScript);
  LOG_INFO(QStringLiteral("Restart command: ") + script);
  // The script ends this process by its id and starts the installed program
  // with the arguments this one was started with.
  QString program;
  {
    QMutexLocker lock(&m_verdictMutex);
    // Read under the mutex shared with the worker that sets m_installedRoot.
    program = restartProgram();
  }
  QString error;
  // Waits at most kRestartWaitMs. Only a failure to start is logged; a script still running at the
  // limit is not an error.
  if (!UpdateRestart::runScript(script, UpdateRestart::scriptArguments(program), kRestartWaitMs, &error))
    LOG_INFO(QStringLiteral("Error Msg: ") + error);
}
