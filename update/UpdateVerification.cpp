/*
 * Verifies a downloaded installer in two phases. getMd5FromServer fetches the manifest
 * synchronously on the caller's thread and records the installer name, the published signature
 * and, when it is newer than the running version, the manifest's version. verifyFileIntegrity then
 * hashes the file and checks the signature on a pool worker. The queued md5CalculationDone carries
 * the result to onMd5CalculationDone, which compares the digests and emits finished or failed.
 * That slot reads the members set by the latest manifest fetch for its log lines and for the
 * version it reports.
 */
#include "update/UpdateVerification.h"

#include "common/LoggerService.h"
#include "common/ThreadHandoff.h"
#include "update/UpdateHttp.h"
#include "update/UpdateManifest.h"
#include "update/UpdateSignature.h"
#include "update/UpdateWorker.h"
#include "update/VersionCompare.h"

#include <QFile>
#include <QUrl>

UpdateVerification::UpdateVerification(QObject *parent) : QObject(parent) {
  // Queued, so the signal emitted on the pool thread is handled on this object's thread.
  connect(this, &UpdateVerification::md5CalculationDone, this, &UpdateVerification::onMd5CalculationDone,
          Qt::QueuedConnection);
}

QString UpdateVerification::getMd5FromServer(const Request &request) {
  // Cleared first, so a fetch that fails early leaves no version or signature from an earlier
  // request.
  m_verifiedVersion.clear();
  m_publishedSignature.clear();
  m_installerName = request.installerName;
  const QString url = request.manifestUrl;
  LOG_INFO(url);
  // An untrusted server root, or an empty, failed or oversized answer, all yield an empty digest.
  if (!UpdateHttp::isTrustedServerRoot(QUrl(url))) return QString();
  const QByteArray body =
      UpdateHttp::boundedGet(QUrl(url), request.requestTimeoutMs, UpdateManifest::kMaxManifestBytes);
  if (body.isEmpty()) return QString();
  const UpdateManifest::Manifest manifest = UpdateManifest::readManifest(body, request.installerName);
  if (!manifest.installer.found) return QString();
  m_verifiedVersion =
      VersionCompare::isLatestVersion(request.currentVersion, manifest.version) ? QString() : manifest.version;
  m_publishedSignature = manifest.installer.signature;
  LOG_INFO(QStringLiteral("Md5: ") + UpdateManifest::shortened(manifest.installer.md5, 64));
  return manifest.installer.md5;
}

bool UpdateVerification::verifyFileIntegrity(const QString &path, const Request &request) {
  const QString remoteMd5 = getMd5FromServer(request);
  if (remoteMd5.isEmpty()) {
    // Without a published digest nothing vouches for the file: refuse it.
    LOG_INFO(QStringLiteral("No MD5 published for ") + request.installerName);
    LOG_INFO(QStringLiteral("MD5 verification failed"));
    return false;
  }
  // Copied into locals so the lambda holds values rather than members that a later
  // getMd5FromServer call rewrites.
  const QByteArray key = request.publicKey;
  const QByteArray signature = m_publishedSignature;
  const QString version = m_verifiedVersion;
  const QString fileName = request.installerName;
  UpdateWorker::runOnPool([this, path, remoteMd5, key, signature, version, fileName]() {
    const UpdateSignature::FileDigests digests = UpdateSignature::digestsOfFile(path);
    const bool valid =
        !digests.sha256.isEmpty() && !version.isEmpty() &&
        UpdateSignature::verify(key, UpdateSignature::signedMessage(digests.sha256, fileName, version), signature);
    if (digests.sha256.isEmpty()) {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) LOG_INFO(QStringLiteral("无法打开文件进行读取：") + file.errorString());
    }
    // Paired with the acquire at the start of onMd5CalculationDone, and done before the signal
    // that queues that call.
    ThreadHandoff::release();
    emit md5CalculationDone(digests.md5Hex, remoteMd5, valid);
  });
  return true;
}

void UpdateVerification::onMd5CalculationDone(const QString &localMd5, const QString &remoteMd5, bool signatureValid) {
  ThreadHandoff::acquire();
  LOG_INFO(QStringLiteral("Local Md5: ") + localMd5);
  LOG_INFO(QStringLiteral("Remote Md5: ") + UpdateManifest::shortened(remoteMd5, 64));
  // A missing local digest (an unreadable file) fails the same way as a mismatch.
  if (localMd5.isEmpty() || localMd5 != remoteMd5) {
    LOG_INFO(QStringLiteral("MD5 verification failed"));
    emit failed();
    return;
  }
  if (!signatureValid) {
    // Refused exactly like a wrong digest: nothing unsigned is ever installed.
    if (m_verifiedVersion.isEmpty())
      LOG_INFO(QStringLiteral("Signature verification failed: the manifest names no newer version"));
    else if (m_publishedSignature.isEmpty())
      LOG_INFO(QStringLiteral("Signature verification failed: no signature published for ") + m_installerName);
    else
      LOG_INFO(QStringLiteral("Signature verification failed: the signature does not match the download"));
    emit failed();
    return;
  }
  LOG_INFO(QStringLiteral("MD5 verification passed"));
  LOG_INFO(QStringLiteral("Signature verification passed for version ") + m_verifiedVersion);
  // The reported version is the one that was signed, and it is the only version the installation
  // receives.
  emit finished(m_verifiedVersion);
}
