#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// The verification of the downloaded installer, started on the main thread.
// The manifest is read again for the installer's published MD5 and signature
// and the version they belong to; the file's MD5 and SHA-256 are computed on a
// worker of the global thread pool and come back to this object's thread only
// as a queued signal. The file passes when its MD5 is the published one, the
// manifest names a version newer than the running one and the Ed25519
// signature over its SHA-256, name and version matches the trusted key. Every
// outcome is logged; the file itself is left alone. The object must outlive a
// verification it has started.
class UpdateVerification : public QObject {
  Q_OBJECT
public:
  struct Request {
    QString manifestUrl;
    int requestTimeoutMs = 0;
    QString installerName;   // its entry in the manifest, and the file name that is signed
    QString currentVersion;  // the running version: the manifest must name a newer one
    QByteArray publicKey;    // the key the signature must match (raw 32 bytes)
  };

  explicit UpdateVerification(QObject *parent = nullptr);

  // Reads the published digest and starts hashing the file. False when nothing
  // vouches for the file (no digest published): logged, and no signal follows.
  bool verifyFileIntegrity(const QString &path, const Request &request);

signals:
  // Digest and signature match the download; the version it installs.
  void finished(const QString &version);
  // The download is refused (logged).
  void failed();
  // The worker's result, queued to this object's thread.
  void md5CalculationDone(const QString &localMd5, const QString &remoteMd5, bool signatureValid);

private:
  // The digest published for the installer, or empty; notes the newer version
  // and the signature beside it.
  QString getMd5FromServer(const Request &request);
  void onMd5CalculationDone(const QString &localMd5, const QString &remoteMd5, bool signatureValid);

  QString m_installerName;
  QString m_verifiedVersion;  // the manifest's version when it is newer than the running one
  QByteArray m_publishedSignature;
};
