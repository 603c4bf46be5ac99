#pragma once

#include "common/Fsm.h"
#include "update/UpdateArchive.h"
#include "update/UpdateDownload.h"
#include "update/UpdateInstallPlan.h"
#include "update/UpdateInstallStep.h"
#include "update/UpdateVerification.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

// The self-update: asks the update server for the latest version, tells the
// interface whether an update is available and, when the user agrees, walks
// through download, MD5 verification and installation. The steps are chained
// by a transition table on a state stack; each step reports its end either by
// a command on the stack or by startNextState (queued, so it always runs after
// the current callback has returned, on the main thread).
//
// Server locations come from the build and the system configuration file
// (UpdateLocations).
//
// Nothing is installed unless it is signed with the key compiled into the
// build (UpdateSignature) and its MD5 matches; installations go to a per-user
// location of the program's own (UpdateInstallPlan), never over the running
// tree. The pieces with rules of their own are pure functions beside this
// class: UpdateLocations, UpdateCheck, UpdateManifest, UpdateSignature,
// UpdateArchive, UpdateInstallPlan, UpdateHttp, UpdateProcess, UpdateRestart;
// the download is UpdateDownload and the verification UpdateVerification,
// which the model starts and whose end it waits for.
class UpgradeModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(UpgradeState upgradeState READ upgradeState NOTIFY upgradeStateChanged)
  Q_PROPERTY(VersionStatus versionStatus READ versionStatus NOTIFY versionStatusChanged)
  // False when this program cannot replace itself (a package or a build tree,
  // or a build without an update key): the interface offers the download page.
  Q_PROPERTY(bool selfUpdatePossible READ selfUpdatePossible NOTIFY selfUpdatePossibleChanged)
public:
  // The values are also the state names on the state stack.
  enum UpgradeState {
    IDLE = 0,
    CHECKING = 1,
    CHECKED = 2,
    DOWNLOADING = 3,
    MD5_VERIFYING = 4,
    INSTALLING = 5,
    COMPLETED = 6,
    ERROR = 7
  };
  Q_ENUM(UpgradeState)

  enum VersionStatus { CHECKING_PASSED = 0, CHECKING_FAILED = 1, VERSION_LASTED = 2, VERSION_LATEST = 3 };
  Q_ENUM(VersionStatus)

  enum ErrorCode {
    NO_ERROR = 0,
    NETWORK_ERROR = 1,
    FILE_SAVE_ERROR = 2,
    FILE_INTEGRITY_ERROR = 3,
    EXTRACTION_ERROR = 4,
    INSTALLATION_ERROR = 5,
    GET_UPDATE_INFO_ERROR = 6,
    UNKNOWN_ERROR = 7
  };
  Q_ENUM(ErrorCode)

  using DownloadState = UpdateDownload::State;

  static constexpr int kRequestTimeoutMs = 30000;
  // A download fails when nothing has arrived for this long; one that keeps
  // receiving runs to its end.
  static constexpr int kDownloadStallTimeoutMs = 30000;
  static constexpr qint64 kMaxInstallerBytes = 512LL * 1024 * 1024;
  static constexpr int kInstallTimeoutMs = 30000;
  static constexpr int kTerminateGraceMs = UpdateInstallStep::kTerminateGraceMs;
  static constexpr int kRestartWaitMs = 30000;
  static constexpr int kNoUpdateResetDelayMs = 2000;

  static UpgradeModel *instance();

  UpgradeState upgradeState() const { return m_upgradeState; }
  VersionStatus versionStatus() const { return m_versionStatus; }
  bool selfUpdatePossible() const { return selfUpdateRefusal().isEmpty(); }
  // Why this program does not replace itself; empty when it may.
  Q_INVOKABLE QString selfUpdateRefusal() const;

  Q_INVOKABLE void queryUpdate();
  Q_INVOKABLE void restartSoftware();
  Q_INVOKABLE void resetStatus();
  Q_INVOKABLE void startUpgrade();
  // The maker's download page, opened by the interface in the system's browser.
  Q_INVOKABLE QString downloadPageUrl() const;

  // Where the installer is downloaded to (UpdateLocations::installerFilePath).
  static QString installerFilePath();
  // Where and whether updates are installed, from where the program runs.
  UpdateInstallPlan::Plan installPlan() const;

  // The version the manifest names, or empty: a server root that is neither
  // https nor loopback, or any failure of UpdateCheck::fetchManifestVersion.
  QString fetchManifestVersion();

  // The installer's download and what it is doing (whether one runs, why the last one failed).
  const UpdateDownload &download() const { return m_download; }
  const DownloadState *downloadState() const { return &m_download.state(); }
  // Starts the download with the model's limits (the stall limit shortened by
  // the configuration); true when the request has been sent, otherwise the
  // state's error says why.
  bool startDownload(const QUrl &url, const QString &filePath);
  void installSoftwareAsync();

  // The directory below which "bin/installApp.sh" and "bin/restart.sh" are
  // found; the executable's directory unless a test points it elsewhere.
  QString scriptDirectory() const { return m_scriptDirectory; }
  void setScriptDirectory(const QString &directory) { m_scriptDirectory = directory; }
  // Where the program counts as running from (the install plan's input); the
  // executable's directory unless a test points it elsewhere.
  QString applicationDirectory() const { return m_applicationDirectory; }
  void setApplicationDirectory(const QString &directory);
  // The public key updates must be signed with (raw 32 bytes; empty: none).
  // The built-in key unless a test sets another.
  QByteArray trustedPublicKey() const { return m_publicKey; }
  void setTrustedPublicKey(const QByteArray &key);
  // Time limits of the requests, the download (a stall limit) and the
  // installation script; size limits of the download and of the archive.
  void setRequestTimeoutMs(int timeoutMs) { m_requestTimeoutMs = timeoutMs; }
  void setDownloadStallTimeoutMs(int timeoutMs) { m_downloadStallTimeoutMs = timeoutMs; }
  void setInstallTimeoutMs(int timeoutMs) { m_installTimeoutMs = timeoutMs; }
  void setMaxInstallerBytes(qint64 bytes) { m_maxInstallerBytes = bytes; }
  void setArchiveLimits(const UpdateArchive::Limits &limits) { m_archiveLimits = limits; }
  // The program the restart starts: the per-user launcher once an update has
  // been installed, otherwise this executable.
  QString restartProgram() const;

signals:
  void upgradeStateChanged();
  void versionStatusChanged();
  void installDone(bool status);
  void startNextState(UpgradeModel::UpgradeState state, UpgradeModel::ErrorCode code);
  void needToUpdate(bool status);
  void selfUpdatePossibleChanged();

private slots:
  // The installation script did not start: reported from the worker without
  // arguments, so nothing crosses the threads but the call itself.
  void reportInstallationNotStarted();
  // The archive was refused before anything of it was unpacked.
  void reportArchiveRefused();

private:
  UpgradeModel();

  void initEventTable();
  void setUpgradeState(UpgradeState state);
  void setVersionStatus(VersionStatus status);
  void setCurrentState(UpgradeState state) { m_stack.setCurrentState(Fsm::state(state)); }
  bool command(UpgradeState state) { return m_stack.command(Fsm::state(state)); }

  void onNextState(UpgradeState state, ErrorCode code);
  void onInstallDone(bool status);
  void onDownloadFinished(const QString &filePath);
  void onDownloadFailed(const QString &reason);
  // What the verification needs: the manifest, its time limit, the installer's
  // name, the running version and the trusted key.
  UpdateVerification::Request verificationRequest() const;
  void onVerificationFinished(const QString &version);
  // The download is refused: removed, and the flow ends in ERROR.
  void onVerificationFailed();
  void removeDownloadedInstaller();
  // Runs on a worker thread of the global pool.
  void runInstallation(const UpdateInstallStep::Job &job);

  static UpgradeModel *s_instance;

  UpgradeState m_upgradeState = IDLE;
  VersionStatus m_versionStatus = CHECKING_PASSED;
  Fsm::stack m_stack{Fsm::state(Fsm::kNull)};
  QTimer m_resetTimer;
  UpdateDownload m_download;
  UpdateVerification m_verification;
  QString m_installerPath;
  QString m_scriptDirectory;
  QString m_applicationDirectory;
  QByteArray m_publicKey;
  // The version the verification vouched for, for the installation.
  QString m_verifiedVersion;
  mutable QMutex m_verdictMutex;  // guards m_installedRoot, written on the installation's worker
  QString m_installedRoot;        // set once an installation has completed
  int m_requestTimeoutMs = kRequestTimeoutMs;
  int m_downloadStallTimeoutMs = kDownloadStallTimeoutMs;
  int m_installTimeoutMs = kInstallTimeoutMs;
  qint64 m_maxInstallerBytes = kMaxInstallerBytes;
  UpdateArchive::Limits m_archiveLimits;
  int m_installCounter = 0;
};
