#pragma once

#include <QString>

// The file dialogs of the exports, recordings and presets: Qt's own dialog,
// the same on every platform (it asks before replacing a file), opening in
// the folder the user last saved to or opened from. That folder is kept in
// the system configuration ("lastFolder"); the first time, or when it is
// gone, the dialog opens in the user's documents folder. An empty result is a
// cancelled dialog and changes nothing.
namespace FileDialogs {

// The folder the next dialog opens in.
QString startFolder();
// Remembers the folder of a chosen file, or the chosen folder itself.
void rememberFolderOf(const QString &path, bool isFolder = false);

QString saveFileName(const QString &title, const QString &proposedName, const QString &filter);
QString openFileName(const QString &title, const QString &filter);
QString existingFolder(const QString &title);

}  // namespace FileDialogs
