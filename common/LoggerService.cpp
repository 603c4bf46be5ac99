#include "common/LoggerService.h"

#include "common/FileReadWrite.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutexLocker>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace {

const QString kTimestampFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss ddd");
const QString kAppDataDirName = QStringLiteral("Veltro-Orvik");

// Set while this thread is inside writeMessageToLog, so a message raised by the
// file access itself cannot dead-lock on the (non-recursive) write mutex.
thread_local bool t_writingLog = false;

void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
  LoggerService::instance().outputMessage(type, context, message);
}

// Opens a log file without following a link and without blocking (a FIFO in
// its place would otherwise hold the start for ever); -1 unless what was
// opened is a regular file.
int openLogFile(const QString &path, int flags) {
  const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool writeAll(int fd, const QByteArray &bytes) {
  qint64 written = 0;
  while (written < bytes.size()) {
    const ssize_t now = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
    if (now < 0 && errno == EINTR) continue;
    if (now <= 0) return false;
    written += now;
  }
  return true;
}

}  // namespace

LoggerService &LoggerService::instance() {
  // Never destroyed: messages can still arrive from static destructors at exit.
  static LoggerService *const service = new LoggerService;
  return *service;
}

LoggerService::LoggerService() {
  m_previousHandler = qInstallMessageHandler(messageHandler);
}

void LoggerService::init() {
  ensureLogDirectoryExists();
  const QStringList setAside = setAsideForeignLogFiles();
  rotateLogIfNeeded();
  migrateOldLog();
  rotateCumulativeLogIfNeeded();
  for (const QString &line : setAside) LOG_WARNING(line);
}

QString LoggerService::foreignKind(const QString &path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return QString();
  if (S_ISLNK(info.st_mode)) return QStringLiteral("a link");
  if (S_ISFIFO(info.st_mode)) return QStringLiteral("a FIFO");
  if (S_ISSOCK(info.st_mode)) return QStringLiteral("a socket");
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return QStringLiteral("a device");
  // A directory cannot be opened for writing and is left where it is.
  if (!S_ISREG(info.st_mode)) return QString();
  // A second name elsewhere would carry the log (and its rotation) out of the folder.
  if (info.st_nlink > 1) return QStringLiteral("a file with %1 names").arg(info.st_nlink);
  if (info.st_uid != ::geteuid()) return QStringLiteral("a file of user %1").arg(info.st_uid);
  return QString();
}

QStringList LoggerService::setAsideForeignLogFiles() {
  QStringList lines;
  for (int n = -1; n <= kBackupCount + 1; ++n) {
    const QString path = n < 0 ? getCurrentLogPath() : getBackupLogPath(n);
    const QString kind = foreignKind(path);
    if (kind.isEmpty()) continue;
    const QString kept = FileReadWrite::keepBeside(path);
    if (kept.isEmpty())
      lines.append(QStringLiteral("Log file %1 is %2 and could not be set aside: it is not used").arg(path, kind));
    else
      lines.append(QStringLiteral("Log file %1 was %2, not a log of ours: set aside as %3").arg(path, kind, kept));
  }
  return lines;
}

QString LoggerService::logDirectoryPath() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return QDir(documents).filePath(kAppDataDirName) + QStringLiteral("/logs");
}

void LoggerService::ensureLogDirectoryExists() {
  const QString dir = logDirectoryPath();
  if (!QDir(dir).exists()) QDir().mkpath(dir);
}

void LoggerService::rotateLogIfNeeded() {
  const QString current = getCurrentLogPath();
  const QFileInfo info(current);
  const qint64 size = info.exists() ? info.size() : 0;
  if (size < kSizeLimitBytes) return;
  rotateIntoBackups(current);
}

void LoggerService::rotateCumulativeLogIfNeeded() {
  const QString cumulative = getBackupLogPath(0);
  const QFileInfo info(cumulative);
  if (!info.isFile() || info.size() < kSizeLimitBytes) return;
  rotateIntoBackups(cumulative);
}

void LoggerService::rotateIntoBackups(const QString &path) {
  // Shift every present backup up by one; missing numbers stay missing.
  for (int i = kBackupCount; i >= 2; --i) {
    const QString older = getBackupLogPath(i - 1);
    if (!QFile::exists(older)) continue;
    const QString newer = getBackupLogPath(i);
    if (QFile::exists(newer)) QFile::remove(newer);
    QFile::rename(older, newer);
  }
  const QString first = getBackupLogPath(1);
  if (QFile::exists(first)) QFile::remove(first);
  if (QFile::exists(path)) QFile::rename(path, first);
  const QString beyond = getBackupLogPath(kBackupCount + 1);
  if (QFile::exists(beyond)) QFile::remove(beyond);
}

void LoggerService::migrateOldLog() {
  const QString current = getCurrentLogPath();
  // Only a regular file is read: a FIFO in its place would block the start.
  if (!QFileInfo(current).isFile()) return;
  bool readOk = false;
  const QString content = readOldLogContent(current, &readOk);
  // The earlier run's log is only removed once it is safely in the cumulative
  // file; otherwise it stays and this run appends to it.
  if (!readOk || !writeNewLogContent(getBackupLogPath(0), content)) return;
  QFile::remove(current);
}

void LoggerService::outputMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
  const QString bounded = boundedMessage(message);
  const QString line = QStringLiteral("[ %1 ] - %2: %3").arg(currentTimestamp(), logMessageType(type), bounded);
  writeMessageToLog(line);
  // Called outside the write lock, so a previous handler that logs cannot dead-lock.
  if (m_previousHandler) m_previousHandler(type, context, bounded);
}

QString LoggerService::boundedMessage(const QString &message) {
  // Three bytes per UTF-16 unit at most: short messages need no counting.
  if (message.size() <= kMaxMessageBytes / 3) return message;
  int kept = 0;
  qint64 keptBytes = 0;
  qint64 totalBytes = 0;
  for (int i = 0; i < message.size(); ++i) {
    const ushort unit = message.at(i).unicode();
    const bool pair = QChar::isHighSurrogate(unit) && i + 1 < message.size() && message.at(i + 1).isLowSurrogate();
    const int bytes = pair ? 4 : unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
    totalBytes += bytes;
    if (totalBytes <= kMaxMessageBytes) {
      kept = i + (pair ? 2 : 1);
      keptBytes = totalBytes;
    }
    if (pair) ++i;
  }
  if (totalBytes <= kMaxMessageBytes) return message;
  return message.left(kept) + QStringLiteral(" [... %1 bytes left out]").arg(totalBytes - keptBytes);
}

QString LoggerService::logMessageType(QtMsgType type) {
  switch (type) {
    case QtDebugMsg:
      return QStringLiteral("Debug");
    case QtWarningMsg:
      return QStringLiteral("Warning");
    case QtCriticalMsg:
      return QStringLiteral("Critical");
    case QtFatalMsg:
      return QStringLiteral("Fatal");
    default:
      return QStringLiteral("Unknown");
  }
}

QString LoggerService::currentTimestamp() {
  return QLocale::system().toString(QDateTime::currentDateTime(), kTimestampFormat);
}

QString LoggerService::getCurrentLogPath() {
  return logDirectoryPath() + QStringLiteral("/audio.log");
}

QString LoggerService::getBackupLogPath(int n) {
  if (n == 0) return logDirectoryPath() + QStringLiteral("/audio_backup.log");
  return logDirectoryPath() + QStringLiteral("/audio_backup_%1.log").arg(n);
}

void LoggerService::writeMessageToLog(const QString &line) {
  if (t_writingLog) return;
  t_writingLog = true;
  // Line and line end go out in one unbuffered append, so lines never mix even
  // with another process appending. Binary mode keeps "\r\n" on every platform.
  const QByteArray bytes = (line + QStringLiteral("\r\n")).toUtf8();
  const QString path = getCurrentLogPath();
  {
    QMutexLocker lock(&m_writeMutex);
    const int fd = openLogFile(path, O_WRONLY | O_APPEND | O_CREAT);
    if (fd >= 0) {
      writeAll(fd, bytes);
      ::close(fd);
    }
  }
  t_writingLog = false;
}

QString LoggerService::readOldLogContent(const QString &path, bool *ok) {
  if (ok) *ok = false;
  const int fd = openLogFile(path, O_RDONLY);
  if (fd < 0) return QString();
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return QString();
  }
  // An earlier log is below the size limit (a larger one was rotated); one that
  // grew past it meanwhile is not read whole and stays where it is.
  const QByteArray bytes = file.read(kSizeLimitBytes + 1);
  if (ok) *ok = file.error() == QFileDevice::NoError && bytes.size() <= kSizeLimitBytes;
  // Sized conversion: the QByteArray overload would stop at the first NUL byte.
  return QString::fromUtf8(bytes.constData(), bytes.size());
}

bool LoggerService::writeNewLogContent(const QString &path, const QString &text) {
  const int fd = openLogFile(path, O_WRONLY | O_APPEND | O_CREAT);
  if (fd < 0) return false;
  const bool written = writeAll(fd, text.toUtf8());
  return ::close(fd) == 0 && written;
}

void LoggerService::writeHelperLine(QtMsgType type, const char *function, int line, const QString &message) {
  QString level;
  switch (type) {
    case QtWarningMsg:
      level = QStringLiteral("WARNING");
      break;
    case QtCriticalMsg:
      level = QStringLiteral("ERROE");
      break;
    default:
      level = QStringLiteral("INFO");
      break;
  }
  const QString text = QStringLiteral("[ %1 ] [File: %2] [Line: %3] [%4] - %5")
                           .arg(currentTimestamp(), QString::fromUtf8(function), QString::number(line), level, message);
  // No file, line or function in the context: the text carries them itself.
  const QMessageLogger logger;
  switch (type) {
    case QtWarningMsg:
      logger.warning() << text;
      break;
    case QtCriticalMsg:
      logger.critical() << text;
      break;
    default:
      logger.info() << text;
      break;
  }
}
