#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Paths of the application data directory and the file helpers used by the
// configuration store and the presets. Every helper reports failure through its
// boolean result and, in the cases stated, an error text.
//
// Reads take regular files only, opened without blocking and read up to a
// stated size: a FIFO, a device, a socket or an oversized file is refused
// before a byte is read, so no file can hang or flood the program.
//
// Writes replace a file atomically (a temporary file renamed over the old one),
// so a failed or interrupted write always leaves the previous content intact,
// and never go through a link to a file outside the application data directory.
//
// The path constants are set up during static initialisation from the Documents
// location of that moment; do not use them in other static initialisers.
namespace FileReadWrite {

extern const QString CONFIG_DIR;
extern const QString PRESET_DIR;
extern const QString DEAFULT_SYSTEM_CONFIG_NAME;
extern const QString DEAFULT_USER_CONFIG_NAME;
// The application data directory ("<Documents>/Veltro-Orvik").
extern const QString APP_DATA_DIR_PATH;
extern const QString DEAFULT_DIR_PATH;
extern const QString DEAFULT_SYSTEM_CONFIG_PATH;
extern const QString DEAFULT_USER_CONFIG_PATH;
extern const QString DEAFULT_PRESET_DIR_PATH;

// The largest configuration file read or written (the index of a few thousand presets fits).
constexpr qint64 kMaxConfigFileBytes = 4 * 1024 * 1024;

// Writes the object as an indented JSON document; on failure errorMessage holds the file's error text.
bool writeJsonFile(const QString &path, const QJsonObject &object, QString &errorMessage);
// Reads the top-level object (empty for a top-level array) of a regular file of
// at most maxBytes; on failure errorMessage holds the reason or the parser's error text.
bool readJsonFile(const QString &path, QJsonObject &object, QString &errorMessage,
                  qint64 maxBytes = kMaxConfigFileBytes);
// Parses a JSON document held in memory: its top-level object, an empty one for an array.
bool parseJsonObject(const QByteArray &bytes, QJsonObject &object, QString &errorMessage);
// An existing directory sets "<path> is exit" and succeeds; otherwise the
// directory is created with its parents ("Failed to create directory: <path>" on failure).
bool createDir(const QString &path, QString &errorMessage);

// Removes what a write killed between linking its finished temporary file
// into the folder and renaming it over the target leaves behind: regular files
// named "<name>.dov.XXXXXX" (the atomic writer's pattern). Returns their paths.
QStringList removeUnfinishedSaves(const QString &dir);
// Reads a regular file of at most maxBytes without ever blocking; anything else is refused.
bool readFile(const QString &path, QByteArray &bytes, QString &errorMessage, qint64 maxBytes = kMaxConfigFileBytes);
// Replaces the file atomically; refuses a link whose target lies outside the application data directory.
bool writeFile(const QString &path, const QByteArray &bytes, QString &errorMessage);
// Replaces the file atomically, wherever it is (an export the user chose): the
// bytes go to a temporary file that is written, flushed and synced, each step
// checked, and renamed over the old file only when all of them succeeded. On
// failure the old file is untouched and errorMessage names the step and the
// system's reason ("No space left on device").
bool replaceFile(const QString &path, const QByteArray &bytes, QString &errorMessage);

// True when path, with every link resolved, names an entry inside folder (at
// any depth). A path that does not exist is judged by its text alone; a
// dangling link is never inside, since where it would lead cannot be known.
bool isInsideFolder(const QString &path, const QString &folder);
// A symbolic link, dangling or not (QFileInfo::exists says false for a dangling one).
bool isSymLink(const QString &path);
// Renames whatever is at path (a file, a link, a FIFO...) to path + ".kept-<time>"
// without following links; the new path, or empty when nothing could be kept.
QString keepBeside(const QString &path);

}  // namespace FileReadWrite
