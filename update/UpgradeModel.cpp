#include "update/UpgradeModel.h"

#include "common/ConfigService.h"
#include "common/FileReadWrite.h"
#include "common/LoggerService.h"
#include "common/SystemConfig.h"
#include "common/ThreadHandoff.h"
#include "update/UpdateHttp.h"
#include "update/UpdateInstallStep.h"
#include "update/UpdateManifest.h"
#include "update/UpdatePlatform.h"
#include "update/UpdateProcess.h"
#include "update/UpdateSignature.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QProcess>
#include <QRunnable>
#include <QThreadPool>

namespace {

const QString kVersionManifestPath = QStringLiteral("/update.json");
const QString kUpdateDirectoryName = QStringLiteral("update");
const QString kInstallScript = QStringLiteral("bin/installApp.sh");
const QString kRestartScript = QStringLiteral("bin/restart.sh");

// Optional members of the system configuration file that point the update at
// another server, or shorten its stall limit, without a rebuild.
const QString kServerRootKey = QStringLiteral("updateServerRoot");
const QString kDownloadPageKey = QStringLiteral("downloadPage");
const QString kStallTimeoutKey = QStringLiteral("updateStallTimeoutMs");
// Data is handed to the file as it arrives; the network layer buffers no more than this.
constexpr qint64 kDownloadBufferBytes = 1024 * 1024;

QString configuredText(const QString &key, const QString &fallback) {
  const QString value = SystemConfig::instance()->readConfigInfo().value(key).toString();
  return value.isEmpty() ? fallback : value;
}

QNetworkRequest plainGet(const QUrl &url) {
  QNetworkRequest request(url);
  // A redirect is an answer other than 200 and counts as a failure.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  return request;
}

// Runs the job on a worker of the global thread pool. The job is complete
// before it is handed over and the worker takes it over before touching it:
// the pool's own locking is invisible to ThreadSanitizer.
void runOnPool(std::function<void()> job) {
  QRunnable *task = QRunnable::create([job = std::move(job)]() {
    ThreadHandoff::acquire();
    job();
  });
  ThreadHandoff::release();
  QThreadPool::globalInstance()->start(task);
}

}  // namespace

UpgradeModel *UpgradeModel::s_instance = nullptr;

UpgradeModel *UpgradeModel::instance() {
  if (!s_instance) s_instance = new UpgradeModel;
  return s_instance;
}

UpgradeModel::UpgradeModel()
    : QObject(nullptr),
      m_scriptDirectory(QCoreApplication::applicationDirPath()),
      m_applicationDirectory(QCoreApplication::applicationDirPath()),
      m_publicKey(UpdateSignature::builtInPublicKey()) {
  qRegisterMetaType<UpgradeModel::UpgradeState>("UpgradeModel::UpgradeState");
  qRegisterMetaType<UpgradeModel::ErrorCode>("UpgradeModel::ErrorCode");
  LOG_INFO(QStringLiteral("UpgradeModel initialized"));
  LOG_INFO(versionManifestUrl());
  if (UpdateSignature::builtInKeyIsTestKey())
    LOG_INFO(QStringLiteral("Update signing key: the test key of this build (not for a release)"));
  const QString refusal = selfUpdateRefusal();
  if (!refusal.isEmpty()) LOG_INFO(QStringLiteral("Self-update not offered: ") + refusal);
  initEventTable();
  m_downloadState = std::make_shared<DownloadState>();
  m_downloadState->timer.setSingleShot(true);
  m_resetTimer.setSingleShot(true);
  connect(&m_resetTimer, &QTimer::timeout, this, &UpgradeModel::resetStatus);
  connect(this, &UpgradeModel::md5CalculationDone, this, &UpgradeModel::onMd5CalculationDone);
  connect(this, &UpgradeModel::installDone, this, &UpgradeModel::onInstallDone, Qt::QueuedConnection);
  connect(this, &UpgradeModel::startNextState, this, &UpgradeModel::onNextState, Qt::QueuedConnection);
}

// ---- locations --------------------------------------------------------------

QString UpgradeModel::rootUrl() {
  const QString serverRoot = configuredText(kServerRootKey, QStringLiteral(ORVIK_UPDATE_SERVER_ROOT));
  QString root = serverRoot;
  while (root.endsWith(QLatin1Char('/'))) root.chop(1);
  return root + UpdatePlatform::installerArtifact().platformDirectory;
}

QString UpgradeModel::versionManifestUrl() {
  return rootUrl() + kVersionManifestPath;
}

QString UpgradeModel::installerDownloadUrl() {
  return rootUrl() + QLatin1Char('/') + UpdatePlatform::installerArtifact().fileName;
}

QString UpgradeModel::installerFilePath() {
  // DEAFULT_DIR_PATH is the "config" directory inside the application data directory.
  const QString dataDir = QFileInfo(FileReadWrite::DEAFULT_DIR_PATH).absolutePath();
  return dataDir + QLatin1Char('/') + kUpdateDirectoryName + QLatin1Char('/') +
         UpdatePlatform::installerArtifact().fileName;
}

UpdateInstallPlan::Plan UpgradeModel::installPlan() const {
  return UpdateInstallPlan::planInstallation(UpdateInstallPlan::factsFor(m_applicationDirectory, QDir::homePath()));
}

QString UpgradeModel::selfUpdateRefusal() const {
  if (m_publicKey.size() != UpdateSignature::kPublicKeyBytes)
    return QStringLiteral("this build has no update signing key, so no download can be trusted");
  return installPlan().reason;
}

void UpgradeModel::setApplicationDirectory(const QString &directory) {
  m_applicationDirectory = directory;
  emit selfUpdatePossibleChanged();
}

void UpgradeModel::setTrustedPublicKey(const QByteArray &key) {
  m_publicKey = key;
  emit selfUpdatePossibleChanged();
}

QString UpgradeModel::restartProgram() const {
  if (!m_installedRoot.isEmpty()) return UpdateInstallPlan::launcher(m_installedRoot);
  return QCoreApplication::applicationFilePath();
}

QString UpgradeModel::downloadPageUrl() const {
  return configuredText(kDownloadPageKey, QStringLiteral(ORVIK_DOWNLOAD_PAGE));
}

// ---- state flow -------------------------------------------------------------

void UpgradeModel::initEventTable() {
  m_stack.addTransition(IDLE, CHECKING, [this](const QByteArray &) {
    setUpgradeState(CHECKING);
    const bool need = isNeededUpdate();
    setVersionStatus(need ? VERSION_LASTED : VERSION_LATEST);
    emit needToUpdate(need);
    setUpgradeState(CHECKED);
  });
  m_stack.addTransition(CHECKING, CHECKED, [this](const QByteArray &) {
    if (m_versionStatus == VERSION_LATEST) {
      LOG_INFO(QStringLiteral("No update needed, current version is the latest."));
      m_resetTimer.start(kNoUpdateResetDelayMs);
      return;
    }
    setCurrentState(CHECKED);
    command(DOWNLOADING);
  });
  m_stack.addTransition(CHECKED, DOWNLOADING, [this](const QByteArray &) {
    LOG_INFO(QStringLiteral("Starting download..."));
    setUpgradeState(DOWNLOADING);
    m_installerPath = installerFilePath();
    if (!startDownload(m_downloadState, QUrl(installerDownloadUrl()), m_installerPath)) {
      LOG_INFO(QStringLiteral("Download failed"));
      setUpgradeState(ERROR);
    }
  });
  m_stack.addTransition(DOWNLOADING, MD5_VERIFYING, [this](const QByteArray &) {
    LOG_INFO(QStringLiteral("MD5 verification started..."));
    setUpgradeState(MD5_VERIFYING);
    setCurrentState(MD5_VERIFYING);
    verifyFileIntegrity(m_installerPath);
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
  setUpgradeState(CHECKING);
  command(CHECKING);
}

void UpgradeModel::startUpgrade() {
  LOG_INFO(QStringLiteral("Starting upgrade process"));
  const QString refusal = selfUpdateRefusal();
  if (!refusal.isEmpty() && m_versionStatus == VERSION_LASTED) {
    LOG_INFO(QStringLiteral("Self-update refused: ") + refusal);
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
  if (code != NO_ERROR) {
    setCurrentState(ERROR);
    command(IDLE);
  } else {
    command(state);
  }
}

// ---- version check ----------------------------------------------------------

QByteArray UpgradeModel::executeHttpRequest(const QUrl &url, int timeoutMs) {
  return UpdateHttp::boundedGet(url, timeoutMs, UpdateManifest::kMaxManifestBytes);
}

QVariantMap UpgradeModel::parseUpdateInfoFromResponse(const QByteArray &body) {
  return QJsonDocument::fromJson(body).object().toVariantMap();
}

QString UpgradeModel::extractVersionFromUpdateInfo(const QVariantMap &updateInfo) {
  if (updateInfo.isEmpty()) {
    LOG_INFO(QStringLiteral("Update info is empty"));
    return QString();
  }
  return updateInfo.value(QStringLiteral("version")).toString();
}

QString UpgradeModel::fetchManifestVersion() {
  const QString url = versionManifestUrl();
  LOG_INFO(url);
  if (!UpdateHttp::isTrustedServerRoot(QUrl(url))) {
    LOG_INFO(QStringLiteral("Update server refused: not https and not a loopback address: ") + rootUrl());
    return QString();
  }
  const QByteArray body = executeHttpRequest(QUrl(url), m_requestTimeoutMs);
  if (body.isEmpty()) return QString();
  const QVariantMap updateInfo = parseUpdateInfoFromResponse(body);
  if (updateInfo.isEmpty()) return QString();
  const UpdateManifest::Manifest manifest =
      UpdateManifest::readManifest(body, UpdatePlatform::installerArtifact().fileName);
  if (manifest.versionTooLong) {
    LOG_INFO(QStringLiteral("Version text refused: longer than %1 characters").arg(UpdateManifest::kMaxVersionChars));
    return QString();
  }
  return extractVersionFromUpdateInfo(updateInfo).left(UpdateManifest::kMaxVersionChars);
}

QString UpgradeModel::getVersionFromServer() {
  return fetchManifestVersion();
}

UpgradeModel::Version UpgradeModel::parseVersion(const QString &text) {
  return VersionCompare::parseVersion(text);
}

bool UpgradeModel::isLatestVersion(const QString &current, const QString &latest) {
  LOG_INFO(QStringLiteral("curent Version: ") + current + QStringLiteral(" latest Version: ") + latest);
  if (!VersionCompare::isLatestVersion(current, latest)) {
    LOG_INFO(QStringLiteral("Update needed."));
    return false;
  }
  LOG_INFO(QStringLiteral("No update required; you already have the latest version."));
  return true;
}

bool UpgradeModel::isNeededUpdate() {
  return !isLatestVersion(ConfigService::instance()->version(), getVersionFromServer());
}

// ---- download ---------------------------------------------------------------

bool UpgradeModel::startDownload(const std::shared_ptr<DownloadState> &state, const QUrl &url,
                                 const QString &filePath) {
  if (state->inProgress) {
    state->error = QStringLiteral("Download already in progress");
    return false;
  }
  if (!UpdateHttp::isTrustedServerRoot(url)) {
    state->error = QStringLiteral("Refusing to download from ") + url.toString() +
                   QStringLiteral(": not https and not a loopback address");
    return false;
  }
  const QString directory = QFileInfo(filePath).absolutePath();
  if (!QDir(directory).exists()) {
    if (!QDir().mkpath(directory)) {
      state->error = QStringLiteral("Failed to create directory: ") + directory;
      return false;
    }
    QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  // Whatever stands at the path (an old download, or a link planted there) is
  // removed, not followed, and the file is created anew, for the owner only.
  const QFileInfo existing(filePath);
  if (existing.exists() || existing.isSymLink()) QFile::remove(filePath);
  auto file = std::make_shared<QFile>(filePath);
  if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    state->error = QStringLiteral("Failed to open file for writing: ") + filePath;
    return false;
  }
  file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  state->file = file;
  state->error.clear();
  state->receivedBytes = 0;
  state->maxBytes = m_maxInstallerBytes;

  // The manager lives exactly as long as its reply: both go when the state lets go of the reply.
  auto *manager = new QNetworkAccessManager;
  QNetworkReply *rawReply = manager->get(plainGet(url));
  rawReply->setReadBufferSize(kDownloadBufferBytes);
  state->reply = std::shared_ptr<QNetworkReply>(rawReply, [manager](QNetworkReply *reply) {
    reply->disconnect();
    reply->deleteLater();
    manager->deleteLater();
  });
  state->inProgress = true;

  const std::weak_ptr<DownloadState> weak = state;
  connect(rawReply, &QNetworkReply::finished, this, [this, weak]() {
    if (const auto locked = weak.lock()) onDownloadFinished(locked.get());
  });
  connect(rawReply, &QNetworkReply::errorOccurred, this, [this, weak](QNetworkReply::NetworkError code) {
    const auto locked = weak.lock();
    if (!locked) return;
    if (locked == m_downloadState) {
      handleNetworkError(code);
    } else {
      locked->timer.stop();
      locked->error = locked->reply ? locked->reply->errorString() : QString();
      removePartialFile(locked.get());
    }
  });
  connect(rawReply, &QNetworkReply::metaDataChanged, this, [this, weak]() {
    const auto locked = weak.lock();
    if (!locked || !locked->inProgress || !locked->reply) return;
    // An announced size over the cap is refused before a byte is written.
    const QVariant length = locked->reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > locked->maxBytes)
      failDownload(locked.get(), QStringLiteral("Download refused: %1 bytes announced, at most %2 accepted")
                                     .arg(length.toLongLong())
                                     .arg(locked->maxBytes));
  });
  connect(rawReply, &QNetworkReply::readyRead, this, [this, weak]() {
    if (const auto locked = weak.lock()) onDownloadReadyRead(locked.get());
  });

  DownloadState *raw = state.get();
  state->timer.disconnect();
  state->timer.setSingleShot(true);
  connect(&state->timer, &QTimer::timeout, this, [this, raw]() { onDownloadTimeout(raw); });
  const int configuredStall = SystemConfig::instance()->readConfigInfo().value(kStallTimeoutKey).toInt();
  state->timer.setInterval(configuredStall > 0 ? qMin(configuredStall, m_downloadStallTimeoutMs)
                                               : m_downloadStallTimeoutMs);
  state->timer.start();
  return true;
}

void UpgradeModel::onDownloadReadyRead(DownloadState *state) {
  if (!state->inProgress || !state->reply || !state->file || !state->file->isOpen()) return;
  const QByteArray data = state->reply->readAll();
  if (data.isEmpty()) return;
  // Data arrived: the download is moving, the stall limit starts again.
  state->timer.start();
  state->receivedBytes += data.size();
  if (state->receivedBytes > state->maxBytes) {
    failDownload(state, QStringLiteral("Download refused: larger than %1 bytes").arg(state->maxBytes));
    return;
  }
  if (state->file->write(data) != data.size())
    failDownload(state, QStringLiteral("Download failed: cannot write ") + state->file->fileName() +
                            QStringLiteral(": ") + state->file->errorString());
}

void UpgradeModel::onDownloadFinished(DownloadState *state) {
  state->timer.stop();
  QNetworkReply *reply = state->reply.get();
  if (!reply || !state->inProgress) return;
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (reply->error() != QNetworkReply::NoError || status.toInt() != 200) {
    // A failed download ends the update; without this the flow would stay in DOWNLOADING.
    failDownload(state, QStringLiteral("Download failed: ") +
                            (reply->error() != QNetworkReply::NoError
                                 ? reply->errorString()
                                 : QStringLiteral("status code ") + QString::number(status.toInt())));
    return;
  }
  onDownloadReadyRead(state);
  if (!state->inProgress) return;
  const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
  if (!UpdateManifest::isComplete(state->receivedBytes, announced.isValid() ? announced.toLongLong() : -1)) {
    failDownload(state, QStringLiteral("Download failed: %1 of %2 bytes received")
                            .arg(state->receivedBytes)
                            .arg(announced.toLongLong()));
    return;
  }
  QString fileName;
  if (state->file) {
    state->file->close();
    fileName = state->file->fileName();
  }
  state->inProgress = false;
  setCurrentState(DOWNLOADING);
  command(MD5_VERIFYING);
  LOG_INFO(QStringLiteral("Download finished successfully: ") + fileName);
}

void UpgradeModel::onDownloadTimeout(DownloadState *state) {
  if (!state->inProgress) return;
  failDownload(state, QStringLiteral("Download timeout"));
}

void UpgradeModel::failDownload(DownloadState *state, const QString &error) {
  if (!state->inProgress) return;
  state->timer.stop();
  // Aborting makes the reply report an error and finish at once; the
  // completion step must not report the failure a second time.
  state->inProgress = false;
  if (state->reply) {
    state->reply->disconnect(this);
    state->reply->abort();
  }
  state->error = error;
  removePartialFile(state);
  LOG_INFO(error);
  emit startNextState(ERROR, NETWORK_ERROR);
}

void UpgradeModel::handleNetworkError(QNetworkReply::NetworkError code) {
  Q_UNUSED(code)
  DownloadState *state = m_downloadState.get();
  state->timer.stop();
  state->error = state->reply ? state->reply->errorString() : QString();
  removePartialFile(state);
}

void UpgradeModel::removePartialFile(DownloadState *state) {
  if (!state->file) return;
  state->file->close();
  state->file->remove();
}

void UpgradeModel::removeDownloadedInstaller() {
  if (!m_installerPath.isEmpty() && QFileInfo(m_installerPath).isFile()) QFile::remove(m_installerPath);
}

// ---- verification -----------------------------------------------------------

QString UpgradeModel::getMd5FromServer() {
  m_verifiedVersion.clear();
  m_publishedSignature.clear();
  const QString url = versionManifestUrl();
  LOG_INFO(url);
  if (!UpdateHttp::isTrustedServerRoot(QUrl(url))) return QString();
  const QByteArray body = executeHttpRequest(QUrl(url), m_requestTimeoutMs);
  if (body.isEmpty()) return QString();
  const UpdateManifest::Manifest manifest =
      UpdateManifest::readManifest(body, UpdatePlatform::installerArtifact().fileName);
  if (!manifest.installer.found) return QString();
  m_verifiedVersion = VersionCompare::isLatestVersion(ConfigService::instance()->version(), manifest.version)
                          ? QString()
                          : manifest.version;
  m_publishedSignature = manifest.installer.signature;
  LOG_INFO(QStringLiteral("Md5: ") + UpdateManifest::shortened(manifest.installer.md5, 64));
  return manifest.installer.md5;
}

bool UpgradeModel::verifyFileIntegrity(const QString &path) {
  const QString remoteMd5 = getMd5FromServer();
  if (remoteMd5.isEmpty()) {
    // Without a published digest nothing vouches for the file: refuse it.
    LOG_INFO(QStringLiteral("No MD5 published for ") + UpdatePlatform::installerArtifact().fileName);
    LOG_INFO(QStringLiteral("MD5 verification failed"));
    removeDownloadedInstaller();
    emit startNextState(ERROR, FILE_INTEGRITY_ERROR);
    return false;
  }
  const QByteArray key = m_publicKey;
  const QByteArray signature = m_publishedSignature;
  const QString version = m_verifiedVersion;
  const QString fileName = UpdatePlatform::installerArtifact().fileName;
  {
    QMutexLocker lock(&m_verdictMutex);
    m_signatureValid = false;
  }
  runOnPool([this, path, remoteMd5, key, signature, version, fileName]() {
    const UpdateSignature::FileDigests digests = UpdateSignature::digestsOfFile(path);
    const bool valid =
        !digests.sha256.isEmpty() && !version.isEmpty() &&
        UpdateSignature::verify(key, UpdateSignature::signedMessage(digests.sha256, fileName, version), signature);
    {
      QMutexLocker lock(&m_verdictMutex);
      m_signatureValid = valid;
    }
    if (digests.sha256.isEmpty()) {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) LOG_INFO(QStringLiteral("无法打开文件进行读取：") + file.errorString());
    }
    ThreadHandoff::release();
    emit md5CalculationDone(digests.md5Hex, remoteMd5);
  });
  return true;
}

QString UpgradeModel::calculateMd5(const QString &path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    LOG_INFO(QStringLiteral("无法打开文件进行读取：") + file.errorString());
    return QString();
  }
  QCryptographicHash hash(QCryptographicHash::Md5);
  if (!hash.addData(&file)) return QString();
  return QString::fromLatin1(hash.result().toHex());
}

void UpgradeModel::onMd5CalculationDone(const QString &localMd5, const QString &remoteMd5) {
  ThreadHandoff::acquire();
  LOG_INFO(QStringLiteral("Local Md5: ") + localMd5);
  LOG_INFO(QStringLiteral("Remote Md5: ") + UpdateManifest::shortened(remoteMd5, 64));
  if (localMd5.isEmpty() || localMd5 != remoteMd5) {
    LOG_INFO(QStringLiteral("MD5 verification failed"));
    removeDownloadedInstaller();
    emit startNextState(ERROR, FILE_INTEGRITY_ERROR);
    return;
  }
  bool signatureValid = false;
  {
    QMutexLocker lock(&m_verdictMutex);
    signatureValid = m_signatureValid;
  }
  if (!signatureValid) {
    // Refused exactly like a wrong digest: nothing unsigned is ever installed.
    if (m_verifiedVersion.isEmpty())
      LOG_INFO(QStringLiteral("Signature verification failed: the manifest names no newer version"));
    else if (m_publishedSignature.isEmpty())
      LOG_INFO(QStringLiteral("Signature verification failed: no signature published for ") +
               UpdatePlatform::installerArtifact().fileName);
    else
      LOG_INFO(QStringLiteral("Signature verification failed: the signature does not match the download"));
    removeDownloadedInstaller();
    emit startNextState(ERROR, FILE_INTEGRITY_ERROR);
    return;
  }
  LOG_INFO(QStringLiteral("MD5 verification passed"));
  LOG_INFO(QStringLiteral("Signature verification passed for version ") + m_verifiedVersion);
  emit startNextState(INSTALLING, NO_ERROR);
}

// ---- installation and restart -----------------------------------------------

void UpgradeModel::installSoftwareAsync() {
  const UpdateInstallPlan::Plan plan = installPlan();
  QString error;
  if (!plan.selfUpdate)
    error = plan.reason;
  else if (!UpdateInstallPlan::isUsableVersionDirectory(m_verifiedVersion))
    error = QStringLiteral("the version cannot name a directory: ") + UpdateManifest::shortened(m_verifiedVersion, 64);
  else
    UpdateInstallStep::prepareInstallRoot(plan.installRoot, &error);
  if (!error.isEmpty()) {
    LOG_INFO(QStringLiteral("Error Msg: ") + error);
    removeDownloadedInstaller();
    emit installDone(false);
    return;
  }
  UpdateInstallStep::Job job;
  job.script = QDir(m_scriptDirectory).filePath(kInstallScript);
  job.archive = m_installerPath;
  job.root = plan.installRoot;
  job.version = m_verifiedVersion;
  job.staging = plan.installRoot +
                QStringLiteral("/.staging-%1-%2").arg(QCoreApplication::applicationPid()).arg(++m_installCounter);
  // An earlier update may not have been restarted into: the version this
  // program runs from stays, whatever else is pruned.
  const QFileInfo running(m_applicationDirectory);
  if (QFileInfo(running.canonicalFilePath()).absolutePath() == QFileInfo(plan.installRoot).canonicalFilePath())
    job.running = QFileInfo(running.canonicalFilePath()).fileName();
  job.timeoutMs = m_installTimeoutMs;
  job.limits = m_archiveLimits;
  job.inspectArchive = UpdatePlatform::installerArtifact().isTarGz;
  runOnPool([this, job]() { runInstallation(job); });
}

void UpgradeModel::runInstallation(const UpdateInstallStep::Job &job) {
  const UpdateInstallStep::Result result = UpdateInstallStep::run(job);
  QFile::remove(job.archive);
  if (result == UpdateInstallStep::Installed) {
    QMutexLocker lock(&m_verdictMutex);
    m_installedRoot = job.root;
  }
  ThreadHandoff::release();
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
    program = restartProgram();
  }
  QStringList arguments{QString::number(QCoreApplication::applicationPid()), program};
  arguments += QCoreApplication::arguments().mid(1);

  QProcess process;
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop, &QEventLoop::quit);
  connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) loop.quit();
  });
  connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  process.start(script, arguments);
  timer.start(kRestartWaitMs);
  if (process.state() != QProcess::NotRunning) loop.exec();
  if (process.error() == QProcess::FailedToStart)
    LOG_INFO(QStringLiteral("Error Msg: ") + QStringLiteral("Failed to start process: ") + process.errorString());
}
