/*
 * Opens Qt's non-native file dialogs and reads or writes the one folder they share. startFolder()
 * reads "lastFolder" from SystemConfig. Each dialog then passes its result to rememberFolderOf(),
 * which writes the folder back only when it changed.
 */
#include "results/FileDialogs.h"

#include "common/LoggerService.h"
#include "common/SystemConfig.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonObject>
#include <QStandardPaths>

namespace FileDialogs {

namespace {

const QString kLastFolderKey = QStringLiteral("lastFolder");

}  // namespace

QString startFolder() {
  const QString remembered = SystemConfig::instance()->readConfigInfo().value(kLastFolderKey).toString();
  // A remembered folder is used only while it still exists as a directory.
  if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
    return remembered;
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void rememberFolderOf(const QString &path, bool isFolder) {
  if (path.isEmpty())
    return;
  // For a chosen folder, the folder itself; for a file, the directory holding it.
  const QString folder = isFolder ? QDir(path).absolutePath() : QFileInfo(path).absolutePath();
  QJsonObject config = SystemConfig::instance()->readConfigInfo();
  // Skips the write when the folder is unchanged, so repeated dialogs in one folder leave the
  // configuration file alone.
  if (config.value(kLastFolderKey).toString() == folder)
    return;
  config.insert(kLastFolderKey, folder);
  // A failed write is only logged; the dialog's path is still returned.
  if (!SystemConfig::instance()->writeConfigToFile(config))
    LOG_INFO(QStringLiteral("The folder of the last file dialog was not remembered: %1").arg(folder));
}

QString saveFileName(const QString &title, const QString &proposedName, const QString &filter) {
  // The proposed name is joined to the start folder, so the dialog opens there with the name
  // already filled in.
  const QString proposed = QDir(startFolder()).filePath(proposedName);
  const QString path =
      QFileDialog::getSaveFileName(nullptr, title, proposed, filter, nullptr, QFileDialog::DontUseNativeDialog);
  rememberFolderOf(path);
  return path;
}

QString openFileName(const QString &title, const QString &filter) {
  const QString path =
      QFileDialog::getOpenFileName(nullptr, title, startFolder(), filter, nullptr, QFileDialog::DontUseNativeDialog);
  rememberFolderOf(path);
  return path;
}

QString existingFolder(const QString &title) {
  const QString path = QFileDialog::getExistingDirectory(
      nullptr, title, startFolder(), QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  rememberFolderOf(path, true);
  return path;
}

}  // namespace FileDialogs
