#include "common/FileReadWrite.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace FileReadWrite {
namespace {

QString appDataDirPath() {
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Veltro-Orvik");
}

QString systemError(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

// Closes a descriptor on every way out.
class Descriptor {
public:
  explicit Descriptor(int fd) : m_fd(fd) {}
  ~Descriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;
  int get() const { return m_fd; }

private:
  int m_fd;
};

QString notRegularText(const QString &path) {
  return QStringLiteral("%1 is not a regular file").arg(path);
}

QString tooLargeText(const QString &path, qint64 maxBytes) {
  return QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes);
}

}  // namespace

// Defined in dependency order: within one translation unit they are initialised top to bottom.
const QString CONFIG_DIR = QStringLiteral("config");
const QString PRESET_DIR = QStringLiteral("preset");
const QString DEAFULT_SYSTEM_CONFIG_NAME = QStringLiteral("Veltro_Orvik.dov");
const QString DEAFULT_USER_CONFIG_NAME = QStringLiteral("Veltro_User.dov");
const QString APP_DATA_DIR_PATH = appDataDirPath();
const QString DEAFULT_DIR_PATH = APP_DATA_DIR_PATH + QLatin1Char('/') + CONFIG_DIR;
const QString DEAFULT_SYSTEM_CONFIG_PATH = DEAFULT_DIR_PATH + QLatin1Char('/') + DEAFULT_SYSTEM_CONFIG_NAME;
const QString DEAFULT_USER_CONFIG_PATH = DEAFULT_DIR_PATH + QLatin1Char('/') + DEAFULT_USER_CONFIG_NAME;
const QString DEAFULT_PRESET_DIR_PATH = APP_DATA_DIR_PATH + QLatin1Char('/') + PRESET_DIR;

bool writeJsonFile(const QString &path, const QJsonObject &object, QString &errorMessage) {
  return writeFile(path, QJsonDocument(object).toJson(QJsonDocument::Indented), errorMessage);
}

bool parseJsonObject(const QByteArray &bytes, QJsonObject &object, QString &errorMessage) {
  QJsonParseError parseError;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
  if (document.isNull()) {
    errorMessage = parseError.errorString();
    return false;
  }
  object = document.object();
  return true;
}

bool readJsonFile(const QString &path, QJsonObject &object, QString &errorMessage, qint64 maxBytes) {
  QByteArray bytes;
  if (!readFile(path, bytes, errorMessage, maxBytes)) return false;
  return parseJsonObject(bytes, object, errorMessage);
}

bool createDir(const QString &path, QString &errorMessage) {
  if (QDir(path).exists()) {
    errorMessage = QStringLiteral("%1 is exit").arg(path);
    return true;
  }
  if (!QDir().mkpath(path)) {
    errorMessage = QStringLiteral("Failed to create directory: %1").arg(path);
    return false;
  }
  return true;
}

bool readFile(const QString &path, QByteArray &bytes, QString &errorMessage, qint64 maxBytes) {
  const QByteArray native = QFile::encodeName(path);
  // Looked at before opening: opening a device can have effects of its own.
  struct stat before {};
  if (::stat(native.constData(), &before) != 0) {
    errorMessage = systemError(errno);
    return false;
  }
  if (!S_ISREG(before.st_mode)) {
    errorMessage = notRegularText(path);
    return false;
  }
  if (before.st_size > maxBytes) {
    errorMessage = tooLargeText(path, maxBytes);
    return false;
  }
  // Non-blocking, in case the entry was swapped for a FIFO since it was looked at.
  const Descriptor fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    errorMessage = systemError(errno);
    return false;
  }
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
    errorMessage = notRegularText(path);
    return false;
  }
  // One byte more than allowed tells a file that grew past the limit.
  QByteArray buffer(int(std::min<qint64>(opened.st_size, maxBytes) + 1), Qt::Uninitialized);
  qint64 total = 0;
  for (;;) {
    if (total == buffer.size()) {
      if (total > maxBytes) {
        errorMessage = tooLargeText(path, maxBytes);
        return false;
      }
      buffer.resize(int(std::min<qint64>(qint64(buffer.size()) * 2, maxBytes + 1)));
    }
    const ssize_t got = ::read(fd.get(), buffer.data() + total, size_t(buffer.size() - total));
    if (got < 0) {
      if (errno == EINTR) continue;
      errorMessage = systemError(errno);
      return false;
    }
    if (got == 0) break;
    total += got;
  }
  if (total > maxBytes) {
    errorMessage = tooLargeText(path, maxBytes);
    return false;
  }
  buffer.resize(int(total));
  bytes = buffer;
  return true;
}

bool writeFile(const QString &path, const QByteArray &bytes, QString &errorMessage) {
  // QSaveFile writes through a link to its target; outside our directory that
  // target is somebody else's file.
  if (isSymLink(path) && !isInsideFolder(path, APP_DATA_DIR_PATH)) {
    errorMessage = QStringLiteral("%1 is a link to a file outside %2").arg(path, APP_DATA_DIR_PATH);
    return false;
  }
  return replaceFile(path, bytes, errorMessage);
}

bool replaceFile(const QString &path, const QByteArray &bytes, QString &errorMessage) {
  // The new content goes to a temporary file that replaces the old one only
  // when it is complete: a crash, a full disk or a short write keeps the old file.
  // Unbuffered, so the write itself meets a full disk: Qt's QSaveFile does not
  // notice when the flush of its buffer fails inside commit(), and would rename
  // an empty file over the old one.
  QSaveFile file(path);
  const auto fail = [&](const QString &step, const QString &reason) {
    errorMessage = QStringLiteral("Writing %1 failed at %2: %3").arg(path, step, reason);
    file.cancelWriting();
    return false;
  };
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return fail(QStringLiteral("open"), file.errorString());
  qint64 written = 0;
  while (written < bytes.size()) {
    errno = 0;
    const qint64 now = file.write(bytes.constData() + written, bytes.size() - written);
    if (now <= 0) {
      // An unbuffered QFileDevice reports a failed write without the system's reason.
      const int error = errno;
      return fail(QStringLiteral("write"), error != 0 ? systemError(error) : file.errorString());
    }
    written += now;
  }
  if (!file.flush()) return fail(QStringLiteral("flush"), file.errorString());
  // On the disk before the rename, so a power cut cannot leave an empty file
  // under the old name. File systems that cannot sync (EINVAL) have nothing to lose.
  if (::fsync(file.handle()) != 0) {
    const int error = errno;
    if (error != EINVAL && error != EROFS) return fail(QStringLiteral("sync"), systemError(error));
  }
  if (!file.commit()) {
    errorMessage = QStringLiteral("Writing %1 failed at commit: %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

QStringList removeUnfinishedSaves(const QString &dir) {
  static const QRegularExpression unfinished(QStringLiteral("^.+\\.dov\\.[A-Za-z0-9]{6}$"));
  QStringList removed;
  const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  for (const QFileInfo &entry : entries) {
    if (entry.isSymLink() || !unfinished.match(entry.fileName()).hasMatch()) continue;
    if (QFile::remove(entry.absoluteFilePath())) removed.append(entry.absoluteFilePath());
  }
  return removed;
}

bool isSymLink(const QString &path) {
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool isInsideFolder(const QString &path, const QString &folder) {
  if (path.isEmpty()) return false;
  const QString cleanFolder = QDir::cleanPath(QDir(folder).absolutePath());
  const QString cleanPath = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  if (!cleanPath.startsWith(cleanFolder + QLatin1Char('/'))) return false;
  const QFileInfo info(path);
  if (!info.exists()) return !isSymLink(path);
  // Links anywhere on the way (the file itself, a directory) are resolved on both sides.
  const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
  const QString canonicalPath = info.canonicalFilePath();
  return !canonicalFolder.isEmpty() && canonicalPath.startsWith(canonicalFolder + QLatin1Char('/'));
}

QString keepBeside(const QString &path) {
  const QByteArray source = QFile::encodeName(path);
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
  for (int attempt = 1; attempt <= 100; ++attempt) {
    QString target = path + QStringLiteral(".kept-") + stamp;
    if (attempt > 1) target += QLatin1Char('-') + QString::number(attempt);
    struct stat existing {};
    if (::lstat(QFile::encodeName(target).constData(), &existing) == 0) continue;
    // rename() moves the directory entry itself: a link stays a link, its target untouched.
    if (::rename(source.constData(), QFile::encodeName(target).constData()) == 0) return target;
    return QString();
  }
  return QString();
}

}  // namespace FileReadWrite
