#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

// The download of the installer to a file, on the thread that starts it (the
// main thread): a GET without redirects whose body goes to the file as it
// arrives, refused when it is larger than a limit (announced or counted), and
// given up when nothing has arrived for a while (a stall limit, not a limit on
// the whole download). A download that fails in any way removes its partial
// file and reports once, with the reason; one that ends whole reports the file.
class UpdateDownload : public QObject {
  Q_OBJECT
public:
  struct Limits {
    qint64 maxBytes = 0;
    // It fails when nothing has arrived for this long; one that keeps receiving runs to its end.
    int stallTimeoutMs = 0;
  };

  // The one download in progress, or the last one.
  struct State {
    bool inProgress = false;
    QString error;  // the last failure, for the log and the tests
    qint64 receivedBytes = 0;
    qint64 maxBytes = 0;
  };

  explicit UpdateDownload(QObject *parent = nullptr);
  // A download still running is aborted and its partial file removed, without a report.
  ~UpdateDownload() override;

  const State &state() const { return m_state; }
  // The request of the download in progress, or of the last one; null before the first.
  QNetworkReply *reply() const { return m_reply; }

  // Creates the file (and its directory, for the owner only) and sends the
  // request. False when nothing was started: a download in progress, a server
  // that is neither https nor loopback, a file that cannot be created; the
  // state's error says why and no signal follows.
  bool start(const QUrl &url, const QString &filePath, const Limits &limits);

signals:
  // Bytes written so far and the size the server announced (-1: none).
  void progress(qint64 receivedBytes, qint64 announcedBytes);
  // The whole body is in the file, which is closed.
  void finished(const QString &filePath);
  // The download is over and its partial file removed.
  void failed(const QString &reason);

private:
  void onReadyRead();
  void onFinished();
  void onNetworkError();
  void onMetaDataChanged();
  void fail(const QString &error);
  void removePartialFile();
  // Lets go of the request and its network manager (both deleted later).
  void releaseReply();

  State m_state;
  QNetworkAccessManager *m_manager = nullptr;
  QNetworkReply *m_reply = nullptr;
  std::unique_ptr<QFile> m_file;
  QTimer m_stallTimer;  // restarted whenever data arrives
};
