#pragma once

#include "common/VariantListModel.h"
#include "results/PresetFormat.h"

#include <QDateTime>
#include <QJsonArray>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QVariantMap>
#include <QVector>

// The preset store: every preset is one JSON file (".dov") in the preset
// directory, and the user configuration keeps their index ("presets"), which
// the list shows without opening the files. Loading or importing a preset
// publishes its points for the spectrum view.
//
// A preset's name stays as given in the file and the index; its file name is
// escaped (PresetFileName), so no name can place a file outside the preset
// directory and no two names share a file. Files and the index are replaced
// atomically.
class PresetModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject *items READ items NOTIFY itemChanged)
public:
  enum ERROR_CODE {
    NO_ERROR = 0,      // preset file written and index updated
    NAME_IS_USED = 1,  // the name is in the index; nothing written
    SAVE_FAILED = 2,   // directory, file or index could not be written; nothing changed
  };
  Q_ENUM(ERROR_CODE)

  // The location fields of an IP-location reply; missing levels read as empty.
  struct LocationInfo {
    explicit LocationInfo(const QVariantMap &reply);

    QString nation;
    QString province;
    QString city;
    QString district;
  };

  // The longest wait for the location service.
  static constexpr int kLocationTimeoutMs = 5000;

  static PresetModel *instance();

  QObject *items();

  bool isNameUsed(const QString &name) const;
  static QJsonArray generalBlands(const QString &startFre, const QString &stopFre);
  static QJsonArray getPoints(const QVector<QPointF> &points);

signals:
  void itemChanged();
  // A preset was loaded or imported: its sweep, and the max-hold it kept (empty
  // in a preset without one) with the time the sweep was measured.
  void pointsChanged(QVector<QPointF> points, QVector<QPointF> maxHold, QDateTime scanTime);

public:
  Q_INVOKABLE QString queryLocation();
  Q_INVOKABLE PresetModel::ERROR_CODE save(const QString &name, const QString &remark, const QString &location,
                                           const QString &startFre, const QString &stopFre, const QString &levelMin,
                                           const QString &levelMax, const QVector<QPointF> &points);
  // The same with what the scan found, as a preset file keeps it beside the sweep.
  ERROR_CODE save(const QString &name, const QString &remark, const QString &location, const QString &startFre,
                  const QString &stopFre, const QString &levelMin, const QString &levelMax,
                  const QVector<QPointF> &points, const PresetFormat::Findings &findings);
  // What the screen shows now: the max-hold, the priority list with its
  // selection, the manual points, when the sweep was measured and its points.
  static PresetFormat::Findings currentFindings(int sweepPoints);
  Q_INVOKABLE bool remove(int index);
  Q_INVOKABLE bool loadData(int index);
  Q_INVOKABLE bool openFile();
  Q_INVOKABLE bool saveFile(int index);
  Q_INVOKABLE bool saveFiles();

private:
  explicit PresetModel(QObject *parent = nullptr);

  void init();
  // Drops the entries that point outside the preset directory and adds back the
  // preset files that no entry names; the index is written when it changed.
  void reconcileIndex(QJsonArray &presets);
  // An index entry for a preset file without one, or false (with a log line) when it is unusable.
  bool entryForOrphan(const QString &path, QJsonObject &entry) const;
  // False, after dropping the entry at index from the index with a log line,
  // when its path leads outside the preset directory.
  bool keepIfInsidePresetDir(int index);
  // Takes the entry at index out of the index and the list; false when the index cannot be written.
  bool removeEntry(int index);
  // A path in the preset directory for the name that no existing file occupies.
  static QString freePresetPath(const QString &name);
  // A preset file's content, when it can be read and passes the checks (else a log line and false).
  // Shows a loaded or imported preset: its sweep and max-hold, and its lists when it kept them.
  void showPreset(const PresetFormat::Preset &preset);
  // The date the library shows for a preset ("2026-12-13 14:05", local time).
  static QString dateText(const QDateTime &time);
  static bool readPresetFile(const QString &path, PresetFormat::Use use, PresetFormat::Preset &preset);
  // A preset file that may be copied out: a regular file of bounded size (else a log line and false).
  static bool isExportable(const QString &path);

  static PresetModel *m_instance;
  VariantListModel m_items;
};
