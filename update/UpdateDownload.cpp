#include "update/UpdateDownload.h"

#include "update/UpdateHttp.h"
#include "update/UpdateManifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Data is handed to the file as it arrives; the network layer buffers no more than this.
constexpr qint64 kDownloadBufferBytes = 1024 * 1024;

QNetworkRequest plainGet(const QUrl &url) {
  QNetworkRequest request(url);
  // A redirect is an answer other than 200 and counts as a failure.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  return request;
}

}  // namespace

UpdateDownload::UpdateDownload(QObject *parent) : QObject(parent) {
  m_stallTimer.setSingleShot(true);
  connect(&m_stallTimer, &QTimer::timeout, this, [this]() {
    if (m_state.inProgress) fail(QStringLiteral("Download timeout"));
  });
}

UpdateDownload::~UpdateDownload() {
  if (m_state.inProgress) {
    m_state.inProgress = false;
    m_reply->disconnect(this);
    m_reply->abort();
    removePartialFile();
  }
  releaseReply();
}

bool UpdateDownload::start(const QUrl &url, const QString &filePath, const Limits &limits) {
  if (m_state.inProgress) {
    m_state.error = QStringLiteral("Download already in progress");
    return false;
  }
  if (!UpdateHttp::isTrustedServerRoot(url)) {
    m_state.error = QStringLiteral("Refusing to download from ") + url.toString() +
                    QStringLiteral(": not https and not a loopback address");
    return false;
  }
  const QString directory = QFileInfo(filePath).absolutePath();
  if (!QDir(directory).exists()) {
    if (!QDir().mkpath(directory)) {
      m_state.error = QStringLiteral("Failed to create directory: ") + directory;
      return false;
    }
    QFile::setPermissions(directory, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }
  // Whatever stands at the path (an old download, or a link planted there) is
  // removed, not followed, and the file is created anew, for the owner only.
  const QFileInfo existing(filePath);
  if (existing.exists() || existing.isSymLink()) QFile::remove(filePath);
  auto file = std::make_unique<QFile>(filePath);
  if (!file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    m_state.error = QStringLiteral("Failed to open file for writing: ") + filePath;
    return false;
  }
  file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  m_file = std::move(file);
  m_state.error.clear();
  m_state.receivedBytes = 0;
  m_state.maxBytes = limits.maxBytes;

  // Each download has a manager of its own, which lives exactly as long as its reply.
  releaseReply();
  m_manager = new QNetworkAccessManager;
  m_reply = m_manager->get(plainGet(url));
  m_reply->setReadBufferSize(kDownloadBufferBytes);
  m_state.inProgress = true;

  connect(m_reply, &QNetworkReply::finished, this, &UpdateDownload::onFinished);
  connect(m_reply, &QNetworkReply::errorOccurred, this, &UpdateDownload::onNetworkError);
  connect(m_reply, &QNetworkReply::metaDataChanged, this, &UpdateDownload::onMetaDataChanged);
  connect(m_reply, &QNetworkReply::readyRead, this, &UpdateDownload::onReadyRead);

  m_stallTimer.setInterval(limits.stallTimeoutMs);
  m_stallTimer.start();
  return true;
}

void UpdateDownload::onMetaDataChanged() {
  if (!m_state.inProgress) return;
  // An announced size over the limit is refused before a byte is written.
  const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
  if (length.isValid() && length.toLongLong() > m_state.maxBytes)
    fail(QStringLiteral("Download refused: %1 bytes announced, at most %2 accepted")
             .arg(length.toLongLong())
             .arg(m_state.maxBytes));
}

void UpdateDownload::onReadyRead() {
  if (!m_state.inProgress || !m_file || !m_file->isOpen()) return;
  const QByteArray data = m_reply->readAll();
  if (data.isEmpty()) return;
  // Data arrived: the download is moving, the stall limit starts again.
  m_stallTimer.start();
  m_state.receivedBytes += data.size();
  if (m_state.receivedBytes > m_state.maxBytes) {
    fail(QStringLiteral("Download refused: larger than %1 bytes").arg(m_state.maxBytes));
    return;
  }
  if (m_file->write(data) != data.size()) {
    fail(QStringLiteral("Download failed: cannot write ") + m_file->fileName() + QStringLiteral(": ") +
         m_file->errorString());
    return;
  }
  const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
  emit progress(m_state.receivedBytes, announced.isValid() ? announced.toLongLong() : -1);
}

void UpdateDownload::onNetworkError() {
  // The reply finishes next, and that reports the failure.
  m_stallTimer.stop();
  m_state.error = m_reply->errorString();
  removePartialFile();
}

void UpdateDownload::onFinished() {
  m_stallTimer.stop();
  if (!m_state.inProgress) return;
  const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (m_reply->error() != QNetworkReply::NoError || status.toInt() != 200) {
    fail(QStringLiteral("Download failed: ") + (m_reply->error() != QNetworkReply::NoError
                                                    ? m_reply->errorString()
                                                    : QStringLiteral("status code ") + QString::number(status.toInt())));
    return;
  }
  onReadyRead();
  if (!m_state.inProgress) return;
  const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
  if (!UpdateManifest::isComplete(m_state.receivedBytes, announced.isValid() ? announced.toLongLong() : -1)) {
    fail(QStringLiteral("Download failed: %1 of %2 bytes received")
             .arg(m_state.receivedBytes)
             .arg(announced.toLongLong()));
    return;
  }
  m_file->close();
  m_state.inProgress = false;
  emit finished(m_file->fileName());
}

void UpdateDownload::fail(const QString &error) {
  if (!m_state.inProgress) return;
  m_stallTimer.stop();
  // Aborting makes the reply report an error and finish at once; the
  // completion step must not report the failure a second time.
  m_state.inProgress = false;
  m_reply->disconnect(this);
  m_reply->abort();
  m_state.error = error;
  removePartialFile();
  emit failed(error);
}

void UpdateDownload::removePartialFile() {
  if (!m_file) return;
  m_file->close();
  m_file->remove();
}

void UpdateDownload::releaseReply() {
  if (!m_reply) return;
  m_reply->disconnect();
  m_reply->deleteLater();
  m_manager->deleteLater();
  m_reply = nullptr;
  m_manager = nullptr;
}
