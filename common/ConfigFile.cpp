/*
 * Keeps one JSON configuration file on disk and reads or writes the whole document on each call.
 * init prepares the configuration directory, deletes leftover temporary saves and creates an empty
 * object file when nothing is at the path. inspect sorts whatever is at the path into Usable,
 * Missing, Directory or Unusable. readConfigInfo turns anything but Usable into an empty object.
 * writeConfigToFile checks the size first, moves an Unusable entry aside and then replaces the
 * file atomically, reporting failure through writeFailed and success through the writeSucceeded
 * hook.
 */
#include "common/ConfigFile.h"

#include "common/FileReadWrite.h"
#include "common/LoggerService.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

ConfigFile::ConfigFile(const QString &path, QObject *parent) : QObject(parent), m_path(path) {}

void ConfigFile::init() {
  QString errorMessage;
  if (!QDir(FileReadWrite::DEAFULT_DIR_PATH).exists() &&
      !FileReadWrite::createDir(FileReadWrite::DEAFULT_DIR_PATH, errorMessage))
    LOG_INFO(errorMessage);
  // This cleanup runs before the existence check, so leftover temporary saves are removed on every
  // init, even when the configuration already exists.
  for (const QString &path : FileReadWrite::removeUnfinishedSaves(FileReadWrite::DEAFULT_DIR_PATH))
    LOG_INFO(QStringLiteral("Unfinished save removed: %1").arg(path));

  // A dangling link counts as present: it is judged (and kept) like any other odd entry.
  if (QFileInfo::exists(m_path) || FileReadWrite::isSymLink(m_path)) {
    LOG_INFO(QStringLiteral("Config file already exists at: %1").arg(m_path));
    return;
  }
  // A new file holds an empty JSON object, which inspect later reads as Usable.
  if (FileReadWrite::writeJsonFile(m_path, QJsonObject(), errorMessage)) {
    LOG_INFO(QStringLiteral("Success To Create Default Conifg"));
  } else {
    LOG_INFO(errorMessage);
    emit writeFailed(m_path, errorMessage);
  }
}

ConfigFile::State ConfigFile::inspect(QJsonObject &object, QString &errorMessage) const {
  const bool link = FileReadWrite::isSymLink(m_path);
  const QFileInfo info(m_path);
  // Missing and Directory are not Unusable, so writeConfigToFile never moves them aside: a missing
  // file is simply created.
  if (!link && !info.exists()) {
    // Read as usual for the error text ("No such file or directory").
    QByteArray none;
    FileReadWrite::readFile(m_path, none, errorMessage, 0);
    return State::Missing;
  }
  if (!link && info.isDir()) {
    errorMessage = QStringLiteral("%1 is a directory").arg(m_path);
    return State::Directory;
  }
  // A link that stays inside the data directory falls through and is read through to its target,
  // since readFile uses stat.
  if (link && !FileReadWrite::isInsideFolder(m_path, FileReadWrite::APP_DATA_DIR_PATH)) {
    errorMessage = QStringLiteral("%1 is a link to a file outside %2").arg(m_path, FileReadWrite::APP_DATA_DIR_PATH);
    return State::Unusable;
  }
  QByteArray bytes;
  // readFile refuses anything that is not a regular file, or is larger than kMaxConfigFileBytes,
  // so such an entry is moved aside by the next write.
  if (!FileReadWrite::readFile(m_path, bytes, errorMessage, FileReadWrite::kMaxConfigFileBytes)) return State::Unusable;
  if (!FileReadWrite::parseJsonObject(bytes, object, errorMessage)) return State::Unusable;
  return State::Usable;
}

QJsonObject ConfigFile::readConfigInfo() {
  QJsonObject object;
  QString errorMessage;
  if (inspect(object, errorMessage) != State::Usable) {
    LOG_INFO(errorMessage);
    return QJsonObject();
  }
  return object;
}

bool ConfigFile::writeConfigToFile(const QJsonObject &object) {
  QString errorMessage;
  const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
  // The size is checked before inspect, so content that is too large never causes the old file to
  // be moved aside.
  if (bytes.size() > FileReadWrite::kMaxConfigFileBytes) {
    // It could not be read back: the old file stays.
    LOG_INFO(QStringLiteral("Configuration for %1 is larger than %2 bytes, not written")
                 .arg(m_path)
                 .arg(FileReadWrite::kMaxConfigFileBytes));
    return false;
  }

  QJsonObject current;
  QString reason;
  // current is only filled in for the check and then discarded; reason is kept separate so it can
  // be logged and emitted if moving the entry aside fails.
  if (inspect(current, reason) == State::Unusable) {
    // Whatever could not be read (a damaged file, a link leading elsewhere, a
    // FIFO) is moved aside, never overwritten or written through.
    const QString kept = FileReadWrite::keepBeside(m_path);
    if (kept.isEmpty()) {
      LOG_INFO(
          QStringLiteral("Unreadable configuration %1 could not be kept aside, not replaced (%2)").arg(m_path, reason));
      emit writeFailed(m_path, reason);
      return false;
    }
    LOG_INFO(QStringLiteral("Unreadable configuration %1 kept as %2 (%3)").arg(m_path, kept, reason));
  }

  // writeFile checks the link again, because a link inside the data directory is written through
  // rather than moved aside.
  if (!FileReadWrite::writeFile(m_path, bytes, errorMessage)) {
    LOG_INFO(errorMessage);
    emit writeFailed(m_path, errorMessage);
    return false;
  }
  // The hook runs only after the commit has succeeded, never after a refused or failed write.
  writeSucceeded();
  return true;
}
