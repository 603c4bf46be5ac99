/*
 * Keeps the index of saved presets, a list model that mirrors the "presets" array in the user
 * configuration. Each entry holds a name, a path inside the preset folder, range texts, remark,
 * location and an optional date. Construction reconciles the index with the folder. save writes
 * the file before adding the entry to the configuration and then the list, while remove updates
 * the configuration before deleting the file. Loading and importing read through PresetFormat and
 * show the result via pointsChanged and MonitorModel. Export copies indexed files out. Code that
 * edits the configuration finds entries by name, and loadData takes the configuration and list as
 * holding the same entries in the same order.
 */
#include "results/PresetModel.h"

#include "analysis/MonitorModel.h"
#include "common/FileReadWrite.h"
#include "common/LoggerService.h"
#include "common/UserConfig.h"
#include "common/UserNotice.h"
#include "results/FileDialogs.h"
#include "results/LocationQuery.h"
#include "results/LocationReply.h"
#include "results/PresetFileName.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <cmath>
#include <limits>

namespace {

const QString kPresetsKey = QStringLiteral("presets");
const QString kDovFilter = QStringLiteral("DOV Files(*.dov)");
const QString kNoNetworkText = QStringLiteral("请检查网络是否连接!!!");
constexpr double kHzPerMHz = 1000000.0;
// Enough alternatives for any case-folding file system; the loop only ends early.
constexpr int kMaxFileNameVariants = 10000;

// MHz text to whole hertz, truncated toward zero and held within 32 bits (the
// file's "Key" and "Value" are 32-bit integers).
int megahertzTextToHz(const QString &text) {
  // "433.92" gives 433920000 Hz. A non-number gives 0. "5000" gives 5e9, which clamps to
  // 2147483647, and "-0.0000015" gives -1.5, truncated to -1.
  const double hz = text.toDouble() * kHzPerMHz;
  if (std::isnan(hz)) return 0;
  if (hz >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (hz <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return int(std::trunc(hz));
}

QJsonObject entryAt(const VariantListModel &items, int index) {
  return items.at(index).toJsonObject();
}

}  // namespace

PresetModel *PresetModel::m_instance = nullptr;

// Names come from "result" then "ad_info". Any missing level gives empty strings.
PresetModel::LocationInfo::LocationInfo(const QVariantMap &reply) {
  const QVariantMap adInfo = reply.value(QStringLiteral("result")).toMap().value(QStringLiteral("ad_info")).toMap();
  nation = adInfo.value(QStringLiteral("nation")).toString();
  province = adInfo.value(QStringLiteral("province")).toString();
  city = adInfo.value(QStringLiteral("city")).toString();
  district = adInfo.value(QStringLiteral("district")).toString();
}

// Created on first use without a parent; that first call runs init, which may rewrite the
// configuration.
PresetModel *PresetModel::instance() {
  if (!m_instance) m_instance = new PresetModel();
  return m_instance;
}

PresetModel::PresetModel(QObject *parent) : QObject(parent) {
  // Registered under this name before any signal carries the type, as pointsChanged does.
  qRegisterMetaType<QVector<QPointF>>("QVector<QPointF>");
  init();
}

void PresetModel::init() {
  QJsonArray presets = UserConfig::instance()->readConfigInfo().value(kPresetsKey).toArray();
  // Reconciled before the list is filled, so the list starts with exactly the entries the
  // configuration holds, in the same order.
  reconcileIndex(presets);
  for (const QJsonValue &entry : presets) m_items.append(QVariant(entry.toObject()));
}

void PresetModel::reconcileIndex(QJsonArray &presets) {
  const QString dir = FileReadWrite::DEAFULT_PRESET_DIR_PATH;
  // Unfinished saves are removed before the folder is listed, so they are never taken for orphans.
  for (const QString &path : FileReadWrite::removeUnfinishedSaves(dir))
    LOG_INFO(QStringLiteral("Unfinished save removed: %1").arg(path));
  bool changed = false;
  QSet<QString> named;
  QSet<QString> names;
  // Walking backwards lets removeAt drop an entry without skipping the next one. named collects
  // the paths of the kept entries and names collects their names.
  for (int i = presets.size() - 1; i >= 0; --i) {
    const QJsonObject entry = presets.at(i).toObject();
    const QString path = entry.value(QStringLiteral("path")).toString();
    if (!FileReadWrite::isInsideFolder(path, dir)) {
      LOG_INFO(QStringLiteral("Preset %1 points outside the preset folder (%2), dropped from the index.")
                   .arg(entry.value(QStringLiteral("name")).toString(), path));
      presets.removeAt(i);
      changed = true;
      continue;
    }
    // The path is cleaned and made absolute, as the listing's paths are below, so "dir/./a.dov"
    // and "dir/a.dov" match.
    named.insert(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    names.insert(entry.value(QStringLiteral("name")).toString());
  }

  // A damaged index, or a kill between writing a preset file and indexing it,
  // leaves files that no entry names: they are added back, in name order.
  const QFileInfoList files =
      QDir(dir).entryInfoList({QStringLiteral("*.dov")}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  for (const QFileInfo &file : files) {
    const QString path = QDir::cleanPath(file.absoluteFilePath());
    // Symbolic links and non-regular files are never indexed.
    if (file.isSymLink() || !file.isFile() || named.contains(path)) continue;
    QJsonObject entry;
    if (!entryForOrphan(path, entry)) continue;
    QString name = entry.value(QStringLiteral("name")).toString();
    // A file with no name inside takes its base name: "scan.v2.dov" becomes "scan.v2".
    if (name.isEmpty()) name = file.completeBaseName();
    const QString base = name;
    // Names stay unique: if "Scan" is taken, "Scan (2)" is tried, then "Scan (3)". Each try is
    // built from base, so suffixes never stack.
    for (int n = 2; names.contains(name); ++n) name = QStringLiteral("%1 (%2)").arg(base).arg(n);
    entry.insert(QStringLiteral("name"), name);
    names.insert(name);
    presets.append(entry);
    changed = true;
    LOG_INFO(QStringLiteral("Preset file %1 added back to the index as %2").arg(path, name));
  }

  // The configuration is rewritten only when an entry was dropped or added.
  if (!changed) return;
  QJsonObject config = UserConfig::instance()->readConfigInfo();
  config.insert(kPresetsKey, presets);
  UserConfig::instance()->writeConfigToFile(config);
}

// Reads as an import, so text lengths are checked. The entry gets the same keys save writes, with
// "date" only when the file has a scan time.
bool PresetModel::entryForOrphan(const QString &path, QJsonObject &entry) const {
  PresetFormat::Preset preset;
  if (!readPresetFile(path, PresetFormat::Use::Import, preset)) {
    LOG_INFO(QStringLiteral("Preset file %1 not added to the index.").arg(path));
    return false;
  }
  entry.insert(QStringLiteral("name"), preset.name);
  entry.insert(QStringLiteral("path"), path);
  entry.insert(QStringLiteral("freqRange"), QStringLiteral("%1 - %2").arg(preset.freqStart, preset.freqStop));
  entry.insert(QStringLiteral("levelRange"), QStringLiteral("%1 - %2").arg(preset.levelMin, preset.levelMax));
  entry.insert(QStringLiteral("remark"), preset.remark);
  entry.insert(QStringLiteral("location"), preset.location);
  if (preset.findings.scanTime.isValid())
    entry.insert(QStringLiteral("date"), dateText(preset.findings.scanTime));
  return true;
}

// Returns true for an entry inside the preset folder; otherwise drops it from the configuration
// and the list through removeEntry and returns false.
bool PresetModel::keepIfInsidePresetDir(int index) {
  const QJsonObject entry = entryAt(m_items, index);
  const QString path = entry.value(QStringLiteral("path")).toString();
  if (FileReadWrite::isInsideFolder(path, FileReadWrite::DEAFULT_PRESET_DIR_PATH)) return true;
  LOG_INFO(QStringLiteral("Preset %1 points outside the preset folder (%2), dropped from the index.")
               .arg(entry.value(QStringLiteral("name")).toString(), path));
  removeEntry(index);
  return false;
}

// Removes the first configuration entry with this name; names are unique through isNameUsed and
// the suffixing in reconcileIndex. The list changes only after the configuration is written, so a
// failed write leaves both unchanged.
bool PresetModel::removeEntry(int index) {
  const QString name = entryAt(m_items, index).value(QStringLiteral("name")).toString();
  QJsonObject config = UserConfig::instance()->readConfigInfo();
  QJsonArray presets = config.value(kPresetsKey).toArray();
  for (int i = 0; i < presets.size(); ++i) {
    if (presets.at(i).toObject().value(QStringLiteral("name")).toString() == name) {
      presets.removeAt(i);
      break;
    }
  }
  config.insert(kPresetsKey, presets);
  if (!UserConfig::instance()->writeConfigToFile(config)) return false;
  m_items.remove(index);
  emit itemChanged();
  return true;
}

QObject *PresetModel::items() {
  // The list model stays owned by this object.
  return &m_items;
}

bool PresetModel::isNameUsed(const QString &name) const {
  for (int i = 0; i < m_items.count(); ++i) {
    // Exact, case-sensitive comparison over the whole list.
    if (entryAt(m_items, i).value(QStringLiteral("name")).toString() == name) return true;
  }
  return false;
}

// One band {"Key": start Hz, "Value": stop Hz}; "450" and "950" give 450000000 and 950000000.
QJsonArray PresetModel::generalBlands(const QString &startFre, const QString &stopFre) {
  QJsonObject band;
  band.insert(QStringLiteral("Key"), megahertzTextToHz(startFre));
  band.insert(QStringLiteral("Value"), megahertzTextToHz(stopFre));
  return QJsonArray{band};
}

// Same {"Hz", "Level"} shape that PresetFormat reads for "Values".
QJsonArray PresetModel::getPoints(const QVector<QPointF> &points) {
  QJsonArray values;
  for (const QPointF &point : points) {
    QJsonObject value;
    value.insert(QStringLiteral("Hz"), point.x());
    value.insert(QStringLiteral("Level"), point.y());
    values.append(value);
  }
  return values;
}

// Returns an empty path when all kMaxFileNameVariants alternatives are taken; save treats that as
// a failed save.
QString PresetModel::freePresetPath(const QString &name) {
  const QDir dir(FileReadWrite::DEAFULT_PRESET_DIR_PATH);
  // The escaped name is unique as a string; an existing file of that name (left
  // without index entry, or a different name on a file system that ignores
  // letter case) is never overwritten, the next alternative is taken instead.
  for (int variant = 1; variant <= kMaxFileNameVariants; ++variant) {
    const QString path = dir.filePath(PresetFileName::fileNameFor(name, variant));
    // A dangling link is taken too: writing would follow it.
    if (!QFileInfo::exists(path) && !FileReadWrite::isSymLink(path)) return path;
  }
  return QString();
}

// Blocks in a local event loop until the reply finishes, the timeout fires or the body grows too
// large. It returns an empty text when no key is set or the reply is too large, kNoNetworkText on
// timeout or network error, and otherwise LocationReply's text.
QString PresetModel::queryLocation() {
  if (LocationQuery::currentKey().isEmpty()) {
    // The service refuses every request without a key: none is sent.
    LOG_INFO(QStringLiteral("No location key configured, location left empty."));
    return QString();
  }
  QNetworkAccessManager manager;
  QNetworkRequest request(QUrl(LocationQuery::currentRequestUrl(), QUrl::TolerantMode));
  QNetworkReply *reply = manager.get(request);
  // The body is held to one byte more than a reply may have, so an endless
  // reply costs no memory and is told apart from a full-sized one.
  reply->setReadBufferSize(LocationReply::kMaxBodyBytes + 1);

  QTimer timer;
  timer.setSingleShot(true);
  // A coarse timer may fire up to 5 % early or late; the limit is meant exactly.
  timer.setTimerType(Qt::PreciseTimer);
  QEventLoop loop;
  bool tooLarge = false;
  const auto checkSize = [reply, &tooLarge, &loop]() {
    // A missing Content-Length reads as 0 and passes; the buffered byte count is checked as well.
    const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (announced > LocationReply::kMaxBodyBytes || reply->bytesAvailable() > LocationReply::kMaxBodyBytes) {
      tooLarge = true;
      loop.quit();
    }
  };
  // The timer is single-shot, so after it fires it is inactive; the timer check below uses that to
  // tell a timeout from a finished reply.
  connect(&timer, &QTimer::timeout, &loop, [&loop]() { loop.quit(); });
  connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  connect(reply, &QNetworkReply::metaDataChanged, &loop, checkSize);
  connect(reply, &QNetworkReply::readyRead, &loop, checkSize);
  timer.start(kLocationTimeoutMs);
  // A reply that has already finished will not emit finished again, and the loop would otherwise
  // wait for the timeout.
  if (!reply->isFinished()) loop.exec();

  // Bytes that arrived without a readyRead check reaching them are caught here.
  if (!tooLarge && reply->isFinished() && reply->bytesAvailable() > LocationReply::kMaxBodyBytes) tooLarge = true;
  if (tooLarge) {
    timer.stop();
    reply->abort();
    reply->deleteLater();
    LOG_INFO(QStringLiteral("Location reply larger than %1 bytes, ignored.").arg(LocationReply::kMaxBodyBytes));
    return QString();
  }
  // The timer already fired: the loop ended by timeout, not by a finished reply.
  if (!timer.isActive()) {
    reply->abort();
    reply->deleteLater();
    LOG_INFO(QStringLiteral("Error: %1").arg(reply->errorString()));
    return kNoNetworkText;
  }
  timer.stop();
  if (reply->error() != QNetworkReply::NoError) {
    LOG_INFO(QStringLiteral("Error: %1").arg(reply->errorString()));
    reply->deleteLater();
    return kNoNetworkText;
  }
  // The size checks above keep this at most kMaxBodyBytes.
  const QByteArray body = reply->read(LocationReply::kMaxBodyBytes + 1);
  reply->deleteLater();
  const LocationReply::Result result = LocationReply::read(body);
  // An unlocated result returns its text without a log line.
  if (!result.located) return result.text;
  LOG_INFO(QStringLiteral("Location: %1").arg(result.text));
  return result.text;
}

// Snapshots the monitor's lists and latest time. selected[i] is read for each priority point, so
// priorityPoints must give one flag per point.
PresetFormat::Findings PresetModel::currentFindings(int sweepPoints) {
  const MonitorModel *monitor = MonitorModel::instance();
  PresetFormat::Findings findings;
  findings.maxHold = monitor->peakPoints();
  QVector<bool> selected;
  const QVector<QPointF> priority = monitor->priorityPoints(&selected);
  for (int i = 0; i < priority.size(); ++i)
    findings.priority.append({priority[i].x(), priority[i].y(), selected[i]});
  findings.manual = monitor->manualPoints();
  // Whole seconds, as the file keeps them.
  QDateTime measured = monitor->latestTime();
  if (measured.isValid())
    measured = measured.addMSecs(-measured.time().msec());
  findings.scanTime = measured;
  findings.sweepPoints = sweepPoints;
  return findings;
}

PresetModel::ERROR_CODE PresetModel::save(const QString &name, const QString &remark, const QString &location,
                                          const QString &startFre, const QString &stopFre, const QString &levelMin,
                                          const QString &levelMax, const QVector<QPointF> &points) {
  // A fresh save takes the monitor's current findings and counts the saved points as the sweep's
  // points.
  return save(name, remark, location, startFre, stopFre, levelMin, levelMax, points,
              currentFindings(points.size()));
}

// Order: name check, building the JSON, creating the folder, picking a free path, writing the
// file, then the configuration, then the list. A failure at any step returns before the later
// ones.
PresetModel::ERROR_CODE PresetModel::save(const QString &name, const QString &remark, const QString &location,
                                          const QString &startFre, const QString &stopFre, const QString &levelMin,
                                          const QString &levelMax, const QVector<QPointF> &points,
                                          const PresetFormat::Findings &findings) {
  if (isNameUsed(name)) {
    LOG_INFO(QStringLiteral("Preset name %1 is used!").arg(name));
    return NAME_IS_USED;
  }

  QJsonObject preset;
  preset.insert(QStringLiteral("Name"), name);
  preset.insert(QStringLiteral("Remark"), remark);
  preset.insert(QStringLiteral("Location"), location);
  preset.insert(QStringLiteral("FreqStart"), startFre);
  preset.insert(QStringLiteral("FreqStop"), stopFre);
  preset.insert(QStringLiteral("LevelMin"), levelMin);
  preset.insert(QStringLiteral("LevelMax"), levelMax);
  // PresetFormat::read reads neither "Frequencys" nor "Blands"; they are written for the file
  // format only.
  preset.insert(QStringLiteral("Frequencys"), QJsonArray());
  preset.insert(QStringLiteral("Blands"), generalBlands(startFre, stopFre));
  preset.insert(QStringLiteral("Values"), getPoints(points));
  PresetFormat::writeFindings(findings, preset);

  QString errorMessage;
  if (!FileReadWrite::createDir(FileReadWrite::DEAFULT_PRESET_DIR_PATH, errorMessage)) {
    LOG_INFO(errorMessage);
    return SAVE_FAILED;
  }
  const QString path = freePresetPath(name);
  if (path.isEmpty()) {
    LOG_INFO(QStringLiteral("No free file name for preset %1.").arg(name));
    return SAVE_FAILED;
  }
  if (!FileReadWrite::writeJsonFile(path, preset, errorMessage)) {
    LOG_INFO(errorMessage);
    return SAVE_FAILED;
  }
  LOG_INFO(QStringLiteral("Preset saved to: %1").arg(path));

  QJsonObject entry;
  entry.insert(QStringLiteral("name"), name);
  entry.insert(QStringLiteral("path"), path);
  entry.insert(QStringLiteral("freqRange"), QStringLiteral("%1 - %2").arg(startFre, stopFre));
  entry.insert(QStringLiteral("levelRange"), QStringLiteral("%1 - %2").arg(levelMin, levelMax));
  entry.insert(QStringLiteral("remark"), remark);
  entry.insert(QStringLiteral("location"), location);
  if (findings.scanTime.isValid())
    entry.insert(QStringLiteral("date"), dateText(findings.scanTime));

  QJsonObject config = UserConfig::instance()->readConfigInfo();
  QJsonArray presets = config.value(kPresetsKey).toArray();
  presets.append(entry);
  config.insert(kPresetsKey, presets);
  if (!UserConfig::instance()->writeConfigToFile(config)) {
    // A file that no index entry names would be invisible and would hold its
    // name's file forever: the save is undone and reported as failed.
    QFile::remove(path);
    LOG_INFO(QStringLiteral("Preset index not written, preset %1 not saved.").arg(name));
    return SAVE_FAILED;
  }

  // Appended last to both, so the list and the configuration keep the same order.
  m_items.append(QVariant(entry));
  emit itemChanged();
  return NO_ERROR;
}

// The index bounds are checked before anything else, and entries pointing outside the preset
// folder are dropped rather than deleted from disk.
bool PresetModel::remove(int index) {
  if (index < 0 || index >= m_items.count()) return false;
  if (!keepIfInsidePresetDir(index)) return false;
  const QJsonObject entry = entryAt(m_items, index);
  const QString path = entry.value(QStringLiteral("path")).toString();
  // A dangling link counts as present, so the link itself is removed.
  if (!QFile::exists(path) && !FileReadWrite::isSymLink(path)) {
    LOG_INFO(QStringLiteral("File does not exist: %1").arg(path));
    return false;
  }

  // The index is updated first and restored if the file stays, so the index
  // never names a preset whose file is already gone.
  const QJsonObject oldConfig = UserConfig::instance()->readConfigInfo();
  QJsonObject config = oldConfig;
  QJsonArray presets = config.value(kPresetsKey).toArray();
  const QString name = entry.value(QStringLiteral("name")).toString();
  for (int i = 0; i < presets.size(); ++i) {
    if (presets.at(i).toObject().value(QStringLiteral("name")).toString() == name) {
      presets.removeAt(i);
      break;
    }
  }
  config.insert(kPresetsKey, presets);
  if (!UserConfig::instance()->writeConfigToFile(config)) {
    LOG_INFO(QStringLiteral("Preset index not written, preset %1 kept.").arg(name));
    return false;
  }
  if (!QFile::remove(path)) {
    LOG_INFO(QStringLiteral("Failed to remove file: %1").arg(path));
    // The old configuration is written back so the index names the file that stayed.
    UserConfig::instance()->writeConfigToFile(oldConfig);
    return false;
  }

  m_items.remove(index);
  emit itemChanged();
  return true;
}

bool PresetModel::readPresetFile(const QString &path, PresetFormat::Use use, PresetFormat::Preset &preset) {
  QByteArray bytes;
  QString errorMessage;
  // The byte limit is passed to readFile so no file larger than kMaxFileBytes is read into memory.
  if (!FileReadWrite::readFile(path, bytes, errorMessage, PresetFormat::kMaxFileBytes)) {
    LOG_INFO(errorMessage);
    return false;
  }
  QString reason;
  // Only Ok gives true; each failure is logged with the path or the parser's text.
  switch (PresetFormat::read(bytes, use, preset, reason)) {
    case PresetFormat::Status::Ok:
      return true;
    case PresetFormat::Status::NotJson:
      LOG_INFO(reason);
      return false;
    case PresetFormat::Status::NoValues:
      LOG_INFO(QStringLiteral("Preset file %1 format error!").arg(path));
      return false;
    case PresetFormat::Status::Refused:
      LOG_INFO(QStringLiteral("Preset file %1 refused: %2").arg(path, reason));
      return false;
  }
  // Reached only for a value outside the enumerators.
  return false;
}

// QFileInfo follows links, so a link to a regular file passes. Size is checked against the same
// limit the reader applies.
bool PresetModel::isExportable(const QString &path) {
  const QFileInfo info(path);
  if (!info.isFile()) {
    LOG_INFO(QStringLiteral("Preset file %1 is not a regular file.").arg(path));
    return false;
  }
  if (info.size() > PresetFormat::kMaxFileBytes) {
    LOG_INFO(QStringLiteral("Preset file %1 is larger than %2 bytes.").arg(path).arg(PresetFormat::kMaxFileBytes));
    return false;
  }
  return true;
}

bool PresetModel::loadData(int index) {
  // Indexed through the configuration's array, not the list.
  const QJsonObject config = UserConfig::instance()->readConfigInfo();
  if (!config.contains(kPresetsKey)) return false;
  const QJsonArray presets = config.value(kPresetsKey).toArray();
  if (index < 0 || index >= presets.size()) return false;
  const QString path = presets.at(index).toObject().value(QStringLiteral("path")).toString();
  LOG_INFO(QStringLiteral("Load preset file: %1").arg(path));
  if (!FileReadWrite::isInsideFolder(path, FileReadWrite::DEAFULT_PRESET_DIR_PATH)) {
    // The list and the configuration hold the same entries in the same order.
    if (index >= m_items.count() || keepIfInsidePresetDir(index))
      LOG_INFO(QStringLiteral("Preset file %1 lies outside the preset folder, not loaded.").arg(path));
    return false;
  }

  PresetFormat::Preset preset;
  // Load does not check text lengths and skips incomplete points.
  if (!readPresetFile(path, PresetFormat::Use::Load, preset)) return false;
  showPreset(preset);
  return true;
}

// The scan time may be invalid when the file has none.
void PresetModel::showPreset(const PresetFormat::Preset &preset) {
  const PresetFormat::Findings &findings = preset.findings;
  emit pointsChanged(preset.points, findings.maxHold, findings.scanTime);
  // A preset of an older version keeps no lists: the lists on screen stay.
  if (findings.priority.isEmpty() && findings.manual.isEmpty())
    return;
  QVector<QPointF> priority;
  QVector<bool> selected;
  for (const PresetFormat::PriorityEntry &entry : findings.priority) {
    priority.append(QPointF(entry.mhz, entry.level));
    selected.append(entry.selected);
  }
  MonitorModel::instance()->restoreLists(priority, selected, findings.manual);
}

QString PresetModel::dateText(const QDateTime &time) {
  // Shown in local time to the minute; seconds are dropped.
  return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Reads the chosen file with import checks and saves it into the preset folder under its own name
// with its own findings, then shows it. A name already in use is a warning; any other failure is
// an error.
bool PresetModel::openFile() {
  const QString path =
      FileDialogs::openFileName(tr("打开 %1").arg(QStringLiteral("dov")), kDovFilter);
  if (path.isEmpty()) {
    LOG_INFO(QStringLiteral("No file selected."));
    return false;
  }
  const QString fileName = QFileInfo(path).fileName();
  PresetFormat::Preset preset;
  if (!readPresetFile(path, PresetFormat::Use::Import, preset)) {
    UserNotice::instance()->say(QStringLiteral("导入失败：%1 不是可用的预设文件").arg(fileName), UserNotice::Error);
    return false;
  }
  const QVector<QPointF> &points = preset.points;
  // The file's own findings are kept rather than the monitor's current ones.
  const ERROR_CODE result = save(preset.name, preset.remark, preset.location, preset.freqStart, preset.freqStop,
                                 preset.levelMin, preset.levelMax, points, preset.findings);
  LOG_INFO(QStringLiteral("Import preset file %1 result: %2")
               .arg(path, result == NO_ERROR ? QStringLiteral("Success") : QStringLiteral("Failed")));
  if (result == NAME_IS_USED) {
    UserNotice::instance()->say(QStringLiteral("导入失败：已有名为“%1”的预设").arg(preset.name), UserNotice::Warning);
    return false;
  }
  if (result != NO_ERROR) {
    UserNotice::instance()->say(QStringLiteral("导入失败：预设无法保存"), UserNotice::Error);
    return false;
  }
  UserNotice::instance()->say(QStringLiteral("导入成功：%1").arg(preset.name), UserNotice::Succeeded);
  showPreset(preset);
  return true;
}

bool PresetModel::saveFile(int index) {
  const QString chosen =
      FileDialogs::saveFileName(tr("保存 %1").arg(QStringLiteral("dov")), QString(), kDovFilter);
  if (chosen.isEmpty()) {
    LOG_INFO(QStringLiteral("No file selected."));
    return false;
  }
  // The chosen path always gets ".dov" appended.
  const QString target = chosen + QStringLiteral(".dov");
  if (index < 0 || index >= m_items.count()) {
    LOG_INFO(QStringLiteral("Invalid index."));
    return false;
  }
  const QString source = entryAt(m_items, index).value(QStringLiteral("path")).toString();
  if (source.isEmpty()) {
    LOG_INFO(QStringLiteral("Invalid file path."));
    return false;
  }
  // An entry outside the preset folder is dropped instead of copied.
  if (!keepIfInsidePresetDir(index)) return false;
  if (!QFile::exists(source)) {
    LOG_INFO(QStringLiteral("Preset file %1 does not exist!").arg(source));
    return false;
  }
  // Checked after existence, so a missing file is logged as missing rather than as not regular.
  if (!isExportable(source)) return false;
  // QFile::copy never replaces an existing target.
  if (!QFile::copy(source, target)) {
    LOG_INFO(QStringLiteral("Failed to copy preset file %1!").arg(target));
    return false;
  }
  LOG_INFO(QStringLiteral("Preset file saved to: %1").arg(target));
  return true;
}

// Copies every indexed file into a "Veltro-Orvik" folder under the chosen directory. A failing
// file is logged and skipped, and the result is true once the folder exists, even if some copies
// failed.
bool PresetModel::saveFiles() {
  const QString chosen = FileDialogs::existingFolder(QString());
  if (chosen.isEmpty()) {
    LOG_INFO(QStringLiteral("No directory selected."));
    return false;
  }
  if (m_items.count() == 0) {
    LOG_INFO(QStringLiteral("No preset to save."));
    return false;
  }
  if (!QDir(chosen).exists()) {
    LOG_INFO(QStringLiteral("Directory %1 does not exist.").arg(chosen));
    return false;
  }
  const QString targetDir = chosen + QStringLiteral("/Veltro-Orvik");
  QString errorMessage;
  if (!FileReadWrite::createDir(targetDir, errorMessage)) {
    LOG_INFO(QStringLiteral("Failed to create directory %1.").arg(targetDir));
    return false;
  }
  for (int i = 0; i < m_items.count(); ++i) {
    const QString path = entryAt(m_items, i).value(QStringLiteral("path")).toString();
    if (path.isEmpty()) {
      LOG_INFO(QStringLiteral("Invalid file path."));
      continue;
    }
    if (!keepIfInsidePresetDir(i)) {
      --i;  // the next entry moved into this place
      continue;
    }
    // A missing file is passed on to the copy, which fails and logs it; an existing one must pass
    // isExportable.
    if (QFile::exists(path) && !isExportable(path)) continue;
    // QFile::copy never replaces a file already in the target folder, so such a file is logged as
    // a failed copy.
    if (!QFile::copy(path, targetDir + QLatin1Char('/') + QFileInfo(path).fileName()))
      LOG_INFO(QStringLiteral("Failed to copy preset file %1!").arg(path));
  }
  LOG_INFO(QStringLiteral("All preset files saved to: %1").arg(targetDir));
  return true;
}
