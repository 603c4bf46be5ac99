#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

// One JSON configuration file. It keeps no copy of the content: every read
// goes to the file, and every change is a read-modify-write of the whole
// document on the main thread.
//
// Only a regular file inside the application data directory, of at most
// FileReadWrite::kMaxConfigFileBytes, is read. Anything else at the path (a
// damaged or oversized file, a FIFO, a device, a link leading elsewhere) reads
// as empty, and before the next write replaces it, it is kept beside under a
// time-stamped name, so a damaged file is never silently lost.
class ConfigFile : public QObject {
  Q_OBJECT
public:
  // Makes sure the configuration directory and the file exist (an empty object when new).
  void init();
  // The file's top-level object; empty when it cannot be read or parsed.
  QJsonObject readConfigInfo();
  // Replaces the file's content atomically; false (and the old file kept) on failure.
  bool writeConfigToFile(const QJsonObject &object);

  QString path() const { return m_path; }

signals:
  // A write that did not happen (a full disk, a read-only folder): the old file is whole.
  void writeFailed(const QString &path, const QString &reason);

protected:
  ConfigFile(const QString &path, QObject *parent);
  // Said after every successful write (the user configuration reports its writes).
  virtual void writeSucceeded() {}

private:
  enum class State { Usable, Missing, Directory, Unusable };
  // What is at the path now; for Usable the object, otherwise the reason in errorMessage.
  State inspect(QJsonObject &object, QString &errorMessage) const;

  QString m_path;
};
