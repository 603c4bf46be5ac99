// The preset store: files and index written together, names kept as given
// while their file names can never leave the preset directory or meet, and
// import, export and removal with their refusals. File dialogs are Qt's own,
// answered by the test.

#include "analysis/MonitorModel.h"
#include "common/FileReadWrite.h"
#include "common/UserConfig.h"
#include "results/PresetFileName.h"
#include "results/PresetFormat.h"
#include "results/PresetModel.h"
#include "scan/SweepAxis.h"
#include "tests/support/FileDialogAnswer.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSignalSpy>
#include <memory>

using orvik::test::FileDialogAnswer;
using orvik::test::LogRecorder;

// Drives the preset store's single shared instance through its public calls against real files
// below the test home: save, load, remove, import through openFile, and export through saveFile
// and saveFiles. After each operation a test checks that three things still agree: the preset
// files on disk, the "presets" array in the user configuration, and the list model behind items().
// PresetFileName is checked both directly and through the paths the store picks. initTestCase
// writes an index that the store reads, and cleanup empties the store after every test, so only
// the first declared test sees that index; QtTest runs the slots in their declared order. Log
// output is collected by a recorder and counted test by test.
Q_DECLARE_METATYPE(QVector<QPointF>)

namespace {

// These values test exact round trips: 0.1 + 0.2 is not exactly 0.3 as a double, -91.53125 is
// exact in binary, and -1e-9 is tiny. 433.925 lies below the 450-950 MHz band that loading and
// import check, so these points are only saved and read back as JSON, never loaded.
const QVector<QPointF> kPoints = {{433.925, -70.0}, {450.025, -91.53125}, {0.1 + 0.2, -1e-9}};
// Inside the analyser's band, as a preset that loads must be.
const QVector<QPointF> kBandPoints = {{470.025, -70.0}, {450.0, -91.53125}, {949.975, -1e-9}};

// The absolute form, so it compares equal to QFileInfo::absolutePath() in isDirectlyInPresetDir.
QString presetDir() {
  return QDir(FileReadWrite::DEAFULT_PRESET_DIR_PATH).absolutePath();
}

// A missing or unreadable file yields the marker "<missing>" rather than an empty array, so
// comparing an absent file with an empty one fails instead of passing.
QByteArray readAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Parent directories are created first. The result is true only if every byte was written, so a
// short write counts as a failure.
bool writeAll(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Broken or absent JSON gives an empty object, so later value() lookups return undefined values
// and the comparisons on them fail.
QJsonObject readObject(const QString &path) {
  return QJsonDocument::fromJson(readAll(path)).object();
}

// The index as it is stored in the user configuration, read independently of the list model so
// that tests can compare the two.
QJsonArray indexEntries() {
  return UserConfig::instance()->readConfigInfo().value(QStringLiteral("presets")).toArray();
}

// Every file below HOME, so a test sees each file that an operation created.
QSet<QString> homeFiles() {
  QSet<QString> files;
  // Hidden and System are included so that dotfiles and special entries such as FIFOs and symlinks
  // also show up as new files.
  QDirIterator it(orvik::test::homePath(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) files.insert(QFileInfo(it.next()).absoluteFilePath());
  return files;
}

// True only when the file's parent is the preset directory itself, not a subdirectory, and its
// name carries the store's prefix and the .dov extension. A name that escapes with "../" or adds a
// slash fails the parent check.
bool isDirectlyInPresetDir(const QString &path) {
  const QFileInfo info(path);
  return info.absolutePath() == presetDir() && info.fileName().startsWith(QStringLiteral("Veltro_")) &&
         info.fileName().endsWith(QStringLiteral(".dov"));
}

// Takes the first argument of one recorded emission. QSignalSpy can only store it because
// QVector<QPointF> is declared and registered as a metatype.
QVector<QPointF> pointsOf(const QSignalSpy &spy, int emission) {
  return spy.at(emission).at(0).value<QVector<QPointF>>();
}

// Built by appending, so the U+0000 stays inside the string; a C-string literal would stop at it.
QString nameWithNul() {
  QString name = QStringLiteral("nul");
  name += QChar(0);
  name += QStringLiteral("x");
  return name;
}

}  // namespace

// Test slots run in declared order against the single store. The private helpers go through that
// store, or through the user configuration directly where a test needs to bypass the store.
class TestPresetModel : public QObject {
  Q_OBJECT

private slots:
  // initTestCase runs once before all tests; init and cleanup run around every test.
  void initTestCase();
  void init();
  void cleanup();

  void construction_loadsIndexInOrder();

  void save_writesFileAndIndex();
  void save_sameName_isRefusedAndWritesNothing();
  void save_namesDifferingInCase_areDifferentPresets();
  void save_hostileName_staysInPresetDir_data();
  void save_hostileName_staysInPresetDir();
  void save_manyHostileNames_neverShareAFile();
  void save_existingFileWithoutEntry_isNotOverwritten();
  void save_presetDirBlocked_failsAndKeepsIndex();
  void save_indexNotWritable_undoesTheFile();
  void save_zeroPoints_loadsAsEmptyList();
  void generalBlands_wholeHertz_data();
  void generalBlands_wholeHertz();

  void fileName_escaping_data();
  void fileName_escaping();
  void fileName_longNames_stayWithinLimitAndApart();

  void loadData_elementsWithoutLevel_skippedButImportKeepsThem();
  void loadData_outsideIndex_fails_data();
  void loadData_outsideIndex_fails();
  void openFile_withoutValues_isRejected();
  void openFile_usedName_failsAndEmitsNothing();
  void openFile_cancelled_returnsFalse();
  void openFile_invalidJson_isRejected();
  void openFile_hostileName_staysInPresetDir();
  void openFile_contentOutsideTheLimits_isRefused_data();
  void openFile_contentOutsideTheLimits_isRefused();
  void loadData_contentOutsideTheLimits_isRefused();

  void entryPointingElsewhere_isDroppedAndItsFileUntouched_data();
  void entryPointingElsewhere_isDroppedAndItsFileUntouched();
  void entryNamingAFifoOrHugeFile_isRefusedWithoutBlocking_data();
  void entryNamingAFifoOrHugeFile_isRefusedWithoutBlocking();
  void save_danglingLinkInPresetDir_isNotFollowed();

  void remove_outsideList_returnsFalseSilently_data();
  void remove_outsideList_returnsFalseSilently();
  void remove_deletesFileAndEntry();
  void remove_missingFile_keepsEntry();

  void saveFile_cancelled_createsNothing();
  void save_keepsWhatWasFound_andLoadShowsIt();
  void save_fineSweep_loadsBackWhole();
  void saveFile_appendsDovAndCopies_data();
  void saveFile_appendsDovAndCopies();
  void saveFile_existingTarget_isNotOverwritten();
  void saveFile_invalidIndex_fails();
  void saveFiles_twiceIntoOneDirectory();
  void saveFiles_cancelledOrEmpty();

private:
  // Every test shares this one instance, which is why cleanup must leave it empty.
  PresetModel *model() const { return PresetModel::instance(); }
  // Remark, location and both ranges are fixed, so tests vary only the name and the points.
  PresetModel::ERROR_CODE savePreset(const QString &name, const QVector<QPointF> &points = kPoints);
  int itemCount() const;
  QJsonObject item(int index) const;
  void removeAllPresets();
  // An entry added to the index and the list behind the store's back, as a damaged or edited index would hold it.
  void addRawEntry(const QString &name, const QString &path);

  // Log collector. take() returns the lines gathered so far and clears them, so each count covers
  // only the lines since the previous take().
  std::unique_ptr<LogRecorder> m_log;
  // A folder below the test home for files outside the preset folder: import sources, export
  // targets and files the store must not touch.
  QString m_scratch;
};

void TestPresetModel::initTestCase() {
  // The registered name lets QSignalSpy keep pointsChanged arguments as QVariants.
  qRegisterMetaType<QVector<QPointF>>("QVector<QPointF>");
  m_log = std::make_unique<LogRecorder>();
  // The configuration must be initialised before the index is written into it.
  UserConfig::instance()->init();
  m_scratch = orvik::test::homePath() + QStringLiteral("/scratch");

  // An index from an earlier run, read when the store is created.
  QJsonArray presets;
  // "second" comes before "first", so construction_loadsIndexInOrder can tell index order apart
  // from alphabetical order.
  for (const QString &name : {QStringLiteral("second"), QStringLiteral("first")}) {
    const QString path = presetDir() + QStringLiteral("/Veltro_") + name + QStringLiteral(".dov");
    // Each entry points to an existing file holding an empty Values array.
    QVERIFY(writeAll(path, "{\"Values\":[]}"));
    presets.append(QJsonObject{{"name", name},
                               {"path", path},
                               {"freqRange", "450 - 950"},
                               {"levelRange", "-110 - 0"},
                               {"remark", "r"},
                               {"location", "here"}});
  }
  // Replaces the whole configuration with an object that holds only the index.
  QVERIFY(UserConfig::instance()->writeConfigToFile(QJsonObject{{"presets", presets}}));
}

void TestPresetModel::init() {
  // cleanup deletes the scratch folder after every test, so it is recreated here.
  QDir().mkpath(m_scratch);
  // Discards lines logged between tests, so counts start from zero.
  m_log->take();
}

void TestPresetModel::cleanup() {
  // Presets go first, through the store, while the files still exist; the folders are deleted
  // afterwards.
  removeAllPresets();
  QDir(m_scratch).removeRecursively();
  QDir(presetDir()).removeRecursively();
  // save_presetDirBlocked leaves a plain file at the preset directory's path, and
  // removeRecursively does not delete a plain file.
  QFile::remove(presetDir());
}

PresetModel::ERROR_CODE TestPresetModel::savePreset(const QString &name, const QVector<QPointF> &points) {
  // The location string is passed through untouched; save_writesFileAndIndex compares it character
  // for character in the file and in the index.
  return model()->save(name, QStringLiteral("remark"), QStringLiteral("中国广东省深圳市南山区"),
                       QStringLiteral("450.000"), QStringLiteral("950.000"), QStringLiteral("-110"),
                       QStringLiteral("0"), points);
}

int TestPresetModel::itemCount() const {
  // items() hands out a QObject; the cast reaches the list model's count.
  return qobject_cast<VariantListModel *>(model()->items())->count();
}

QJsonObject TestPresetModel::item(int index) const {
  return qobject_cast<VariantListModel *>(model()->items())->at(index).toJsonObject();
}

void TestPresetModel::removeAllPresets() {
  // Through the store itself, so the index and the list stay one; an entry
  // whose file a test deleted gets an empty stand-in first.
  while (itemCount() > 0) {
    // The path of the entry currently at the head of the list, the one the next remove(0) acts on.
    const QString path = item(0).value(QStringLiteral("path")).toString();
    if (!QFile::exists(path) && path.startsWith(orvik::test::homePath())) writeAll(path, "{}");
    // QFAIL stops the test, and the return leaves the loop, so a preset that cannot be removed
    // ends the cleanup instead of looping forever.
    if (!model()->remove(0)) {
      QFAIL(qPrintable(QStringLiteral("cannot remove preset at %1").arg(path)));
      return;
    }
  }
  // Writes an empty configuration, so the next test starts with no index at all.
  UserConfig::instance()->writeConfigToFile(QJsonObject());
}

void TestPresetModel::addRawEntry(const QString &name, const QString &path) {
  // Same members as an entry the store writes, so only the path is unusual.
  const QJsonObject entry{{"name", name},  {"path", path},   {"freqRange", "450 - 950"}, {"levelRange", "-110 - 0"},
                          {"remark", "r"}, {"location", "l"}};
  // Read, modify and write back, so any other configuration members survive.
  QJsonObject config = UserConfig::instance()->readConfigInfo();
  QJsonArray presets = config.value(QStringLiteral("presets")).toArray();
  presets.append(entry);
  config.insert(QStringLiteral("presets"), presets);
  QVERIFY(UserConfig::instance()->writeConfigToFile(config));
  // The list model is updated directly as well, skipping every check that save() applies to names
  // and paths.
  qobject_cast<VariantListModel *>(model()->items())->append(QVariant(entry));
}

void TestPresetModel::construction_loadsIndexInOrder() {
  // The two entries from initTestCase, in index order. This holds only because this slot is
  // declared first; cleanup removes them afterwards.
  QCOMPARE(itemCount(), 2);
  QCOMPARE(item(0).value(QStringLiteral("name")).toString(), QStringLiteral("second"));
  QCOMPARE(item(1).value(QStringLiteral("name")).toString(), QStringLiteral("first"));
  QCOMPARE(item(1).value(QStringLiteral("location")).toString(), QStringLiteral("here"));
  // Only items is a property; QML reads the list through it.
  QCOMPARE(model()->property("items").value<QObject *>(), model()->items());
}

void TestPresetModel::save_writesFileAndIndex() {
  // Created before the save, so its single emission is counted.
  QSignalSpy changed(model(), &PresetModel::itemChanged);
  QCOMPARE(savePreset(QStringLiteral("Site A")), PresetModel::NO_ERROR);
  QCOMPARE(changed.count(), 1);

  // For a plain name the file name is the prefix, the name unchanged (space included) and ".dov".
  const QString path = presetDir() + QStringLiteral("/Veltro_Site A.dov");
  const QJsonObject file = readObject(path);
  QCOMPARE(file.value(QStringLiteral("Name")).toString(), QStringLiteral("Site A"));
  QCOMPARE(file.value(QStringLiteral("Remark")).toString(), QStringLiteral("remark"));
  QCOMPARE(file.value(QStringLiteral("Location")).toString(), QStringLiteral("中国广东省深圳市南山区"));
  QCOMPARE(file.value(QStringLiteral("FreqStart")).toString(), QStringLiteral("450.000"));
  QCOMPARE(file.value(QStringLiteral("FreqStop")).toString(), QStringLiteral("950.000"));
  QCOMPARE(file.value(QStringLiteral("LevelMin")).toString(), QStringLiteral("-110"));
  QCOMPARE(file.value(QStringLiteral("LevelMax")).toString(), QStringLiteral("0"));
  // Frequencys is written as an empty array, not left out.
  QVERIFY(file.value(QStringLiteral("Frequencys")).isArray());
  QVERIFY(file.value(QStringLiteral("Frequencys")).toArray().isEmpty());
  // Blands comes from the range strings: "450.000" MHz becomes 450000000 Hz and "950.000" becomes
  // 950000000.
  QCOMPARE(file.value(QStringLiteral("Blands")).toArray(),
           QJsonArray({QJsonObject{{"Key", 450000000}, {"Value", 950000000}}}));
  const QJsonArray values = file.value(QStringLiteral("Values")).toArray();
  QCOMPARE(values.size(), kPoints.size());
  // Compares each saved point, including 0.1 + 0.2 and -1e-9 from kPoints.
  for (int i = 0; i < kPoints.size(); ++i) {
    // Numbers read back as exactly the values that were saved.
    QCOMPARE(values.at(i).toObject().value(QStringLiteral("Hz")).toDouble(), kPoints.at(i).x());
    QCOMPARE(values.at(i).toObject().value(QStringLiteral("Level")).toDouble(), kPoints.at(i).y());
  }

  const QJsonArray index = indexEntries();
  // The index and the list must hold the same number of entries.
  QCOMPARE(index.size(), itemCount());
  const QJsonObject entry = index.last().toObject();
  // freqRange joins start and stop with " - ", the levels likewise; remark and location are copied
  // into the index.
  QCOMPARE(entry, (QJsonObject{{"name", "Site A"},
                               {"path", path},
                               {"freqRange", "450.000 - 950.000"},
                               {"levelRange", "-110 - 0"},
                               {"remark", "remark"},
                               {"location", "中国广东省深圳市南山区"}}));
  // The newest list item equals the newest index entry exactly.
  QCOMPARE(item(itemCount() - 1), entry);
  // Exactly one log line, naming the written path.
  QCOMPARE(LogRecorder::count(m_log->take(), QStringLiteral("Preset saved to: ") + path), 1);
}

void TestPresetModel::save_sameName_isRefusedAndWritesNothing() {
  QCOMPARE(savePreset(QStringLiteral("dup")), PresetModel::NO_ERROR);
  // Snapshot of every file and of the index bytes, taken after the first save.
  const QSet<QString> before = homeFiles();
  const QByteArray index = readAll(FileReadWrite::DEAFULT_USER_CONFIG_PATH);
  m_log->take();
  QSignalSpy changed(model(), &PresetModel::itemChanged);

  // Different points, so an overwrite of the first file would be detectable.
  QCOMPARE(savePreset(QStringLiteral("dup"), {{1.0, 2.0}}), PresetModel::NAME_IS_USED);

  QCOMPARE(changed.count(), 0);
  QCOMPARE(homeFiles(), before);
  QCOMPARE(readAll(FileReadWrite::DEAFULT_USER_CONFIG_PATH), index);
  // The first file still holds its three kPoints values.
  QCOMPARE(readObject(presetDir() + QStringLiteral("/Veltro_dup.dov")).value(QStringLiteral("Values")).toArray().size(),
           kPoints.size());
  QCOMPARE(LogRecorder::count(m_log->take(), QStringLiteral("Preset name dup is used!")), 1);
}

void TestPresetModel::save_namesDifferingInCase_areDifferentPresets() {
  // Three names that differ only in letter case.
  QCOMPARE(savePreset(QStringLiteral("Stage")), PresetModel::NO_ERROR);
  QCOMPARE(savePreset(QStringLiteral("stage")), PresetModel::NO_ERROR);
  QCOMPARE(savePreset(QStringLiteral("STAGE")), PresetModel::NO_ERROR);
  QSet<QString> paths;
  for (int i = itemCount() - 3; i < itemCount(); ++i) paths.insert(item(i).value(QStringLiteral("path")).toString());
  // Three distinct paths, each with its own file.
  QCOMPARE(paths.size(), 3);
  for (const QString &path : paths) QVERIFY(QFile::exists(path));
}

// Each row is a name that, used directly as a file name, would leave the folder, fail to form a
// file name, or exceed the length limit.
void TestPresetModel::save_hostileName_staysInPresetDir_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("parent of parent") << "../../x";
  QTest::newRow("parent") << "../x";
  QTest::newRow("subdirectory") << "a/b";
  QTest::newRow("absolute path") << "/etc/passwd";
  QTest::newRow("dot dot") << "..";
  QTest::newRow("dot") << ".";
  QTest::newRow("empty") << "";
  QTest::newRow("escaped slash") << "%2F";
  QTest::newRow("backslash") << "a\\b";
  QTest::newRow("NUL") << nameWithNul();
  QTest::newRow("line break") << "line\nbreak";
  QTest::newRow("leading dash") << "-rf";
  QTest::newRow("tilde") << "~";
  // 300 characters plus the 11 of prefix and extension exceed 255 bytes.
  QTest::newRow("long ASCII") << QString(300, QLatin1Char('x'));
  // 120 CJK characters take 3 bytes each in UTF-8, 360 bytes in all.
  QTest::newRow("long Chinese") << QString(120, QChar(0x9891));
  QTest::newRow("long with slashes") << QStringLiteral("../").repeated(100);
  QTest::newRow("very long") << QString(100000, QLatin1Char('y'));
}

void TestPresetModel::save_hostileName_staysInPresetDir() {
  QFETCH(QString, name);
  const QSet<QString> before = homeFiles();

  // kBandPoints are used so that the load at the end of the test passes the band check.
  QCOMPARE(savePreset(name, kBandPoints), PresetModel::NO_ERROR);

  const QJsonObject entry = item(itemCount() - 1);
  QCOMPARE(entry.value(QStringLiteral("name")).toString(), name);
  const QString path = entry.value(QStringLiteral("path")).toString();
  QVERIFY2(isDirectlyInPresetDir(path), qPrintable(path));
  // 255 bytes is the usual limit on a single file-name component.
  QVERIFY(QFileInfo(path).fileName().toUtf8().size() <= 255);
  QCOMPARE(readObject(path).value(QStringLiteral("Name")).toString(), name);
  QCOMPARE(indexEntries().last().toObject().value(QStringLiteral("name")).toString(), name);
  // The only new file is the preset's own.
  const QSet<QString> created = homeFiles() - before;
  QCOMPARE(created, QSet<QString>{QFileInfo(path).absoluteFilePath()});

  QSignalSpy loaded(model(), &PresetModel::pointsChanged);
  // Loads the new preset back through its list row.
  QVERIFY(model()->loadData(itemCount() - 1));
  QCOMPARE(pointsOf(loaded, 0), kBandPoints);
}

void TestPresetModel::save_manyHostileNames_neverShareAFile() {
  const QString longName = QString(300, QLatin1Char('x'));
  // The file name the store gives the 301-character name ending in '1'.
  QString shortenedForm = PresetFileName::fileNameFor(longName + QLatin1Char('1'));
  // Cuts the 7-character prefix and the 4-character ".dov", leaving the shortened stem. Saving
  // that stem as a name must not land on the long name's file.
  shortenedForm = shortenedForm.mid(7, shortenedForm.size() - 7 - 4);
  // Pairs that a naive mapping (replace, drop or truncate) would merge.
  const QStringList names = {
      QStringLiteral("a/b"),   QStringLiteral("a%2Fb"),   QStringLiteral("a%252Fb"),   QStringLiteral("a\\b"),
      QStringLiteral("a%5Cb"), QStringLiteral("a_b"),     QStringLiteral("."),         QStringLiteral("%2E"),
      QStringLiteral(".."),    QStringLiteral("x~2"),     QStringLiteral("x"),         QStringLiteral(""),
      nameWithNul(),           QStringLiteral("nul%00x"), longName + QLatin1Char('1'), longName + QLatin1Char('2'),
      shortenedForm,           QStringLiteral("Abc"),     QStringLiteral("abc")};
  // Row of the first preset this test adds.
  const int first = itemCount();
  for (const QString &name : names) QCOMPARE(savePreset(name), PresetModel::NO_ERROR);

  QSet<QString> paths;
  for (int i = first; i < itemCount(); ++i) {
    const QString path = item(i).value(QStringLiteral("path")).toString();
    QVERIFY2(isDirectlyInPresetDir(path), qPrintable(path));
    // Each file records its own original name, so no save overwrote another.
    QCOMPARE(readObject(path).value(QStringLiteral("Name")).toString(), names.at(i - first));
    paths.insert(path);
  }
  // Nineteen names, nineteen distinct paths.
  QCOMPARE(paths.size(), names.size());
  // One file per preset on disk, none shared and none left over.
  QCOMPARE(QDir(presetDir()).entryList(QDir::Files).size(), first + names.size());
}

void TestPresetModel::save_existingFileWithoutEntry_isNotOverwritten() {
  // A file left without index entry (an earlier crash, a copy by hand) keeps its content.
  const QString orphan = presetDir() + QStringLiteral("/Veltro_orphan.dov");
  // The file name that "orphan" would map to is taken by a file with no index entry.
  QVERIFY(writeAll(orphan, "{\"Name\":\"someone else\",\"Values\":[]}"));

  QCOMPARE(savePreset(QStringLiteral("orphan")), PresetModel::NO_ERROR);

  const QString path = item(itemCount() - 1).value(QStringLiteral("path")).toString();
  // The store chose another file name instead of overwriting.
  QVERIFY(path != orphan);
  QVERIFY(isDirectlyInPresetDir(path));
  QCOMPARE(readAll(orphan), QByteArray("{\"Name\":\"someone else\",\"Values\":[]}"));
  QCOMPARE(readObject(path).value(QStringLiteral("Name")).toString(), QStringLiteral("orphan"));
}

void TestPresetModel::save_presetDirBlocked_failsAndKeepsIndex() {
  QDir(presetDir()).removeRecursively();
  // A plain file takes the directory's place, so the directory cannot be created.
  QVERIFY(writeAll(presetDir(), "not a directory"));
  const QByteArray index = readAll(FileReadWrite::DEAFULT_USER_CONFIG_PATH);
  const int count = itemCount();
  m_log->take();

  // The save fails, and neither the list nor the index changes.
  QCOMPARE(savePreset(QStringLiteral("blocked")), PresetModel::SAVE_FAILED);

  QCOMPARE(itemCount(), count);
  QCOMPARE(readAll(FileReadWrite::DEAFULT_USER_CONFIG_PATH), index);
  QCOMPARE(LogRecorder::count(m_log->take(), QStringLiteral("Failed to create directory: ") + presetDir()), 1);
}

void TestPresetModel::save_indexNotWritable_undoesTheFile() {
  // A directory in the place of the user configuration: the preset file can be
  // written, the index cannot.
  const QString config = FileReadWrite::DEAFULT_USER_CONFIG_PATH;
  // The configuration bytes are kept for restoring.
  const QByteArray saved = readAll(config);
  QVERIFY(QFile::remove(config));
  // With a directory at that path the configuration cannot be written as a file.
  QVERIFY(QDir().mkpath(config));
  const int count = itemCount();

  const PresetModel::ERROR_CODE result = savePreset(QStringLiteral("unindexed"));

  // Restored before any comparison, because a failing QCOMPARE returns from the test and would
  // leave a directory in place of the configuration for later tests.
  QDir(config).removeRecursively();
  QVERIFY(writeAll(config, saved));
  QCOMPARE(result, PresetModel::SAVE_FAILED);
  QCOMPARE(itemCount(), count);
  // The preset file was written and then removed again.
  QVERIFY(!QFile::exists(presetDir() + QStringLiteral("/Veltro_unindexed.dov")));
  // The name is still free.
  QCOMPARE(savePreset(QStringLiteral("unindexed")), PresetModel::NO_ERROR);
}

void TestPresetModel::save_zeroPoints_loadsAsEmptyList() {
  // An empty point list.
  QCOMPARE(savePreset(QStringLiteral("empty"), {}), PresetModel::NO_ERROR);
  const QString path = item(itemCount() - 1).value(QStringLiteral("path")).toString();
  const QJsonValue values = readObject(path).value(QStringLiteral("Values"));
  // Values is still written as an array, just an empty one.
  QVERIFY(values.isArray());
  QVERIFY(values.toArray().isEmpty());

  QSignalSpy loaded(model(), &PresetModel::pointsChanged);
  QVERIFY(model()->loadData(itemCount() - 1));
  // A load emits once even when there are no points.
  QCOMPARE(loaded.count(), 1);
  QVERIFY(pointsOf(loaded, 0).isEmpty());
}

void TestPresetModel::generalBlands_wholeHertz_data() {
  QTest::addColumn<QString>("start");
  QTest::addColumn<QString>("stop");
  QTest::addColumn<int>("startHz");
  QTest::addColumn<int>("stopHz");
  // Values are MHz text; Key and Value are whole hertz.
  QTest::newRow("band") << "450"
                        << "950" << 450000000 << 950000000;
  // 433.925 MHz gives 433925000 Hz and 470.025 MHz gives 470025000 Hz.
  QTest::newRow("three decimals") << "433.925"
                                  << "470.025" << 433925000 << 470025000;
  // 0.0000019 MHz is 1.9 Hz, giving 1; -1.9 Hz gives -1, not -2, so the fraction is dropped toward
  // zero.
  QTest::newRow("truncated toward zero") << "0.0000019"
                                         << "-0.0000019" << 1 << -1;
  // Text that is not a number, or is empty, gives 0 Hz.
  QTest::newRow("not numbers") << "abc"
                               << "" << 0 << 0;
  // 2147.483647 MHz is exactly 2147483647 Hz, the int maximum, and -2147.483648 MHz is the int
  // minimum. The minimum goes through long long because 2147483648 does not fit in int before the
  // minus applies.
  QTest::newRow("largest 32-bit value") << "2147.483647"
                                        << "-2147.483648" << 2147483647 << int(-2147483648LL);
  // 2147.483648 MHz is one hertz above the maximum and -5000 MHz is -5000000000 Hz; both are held
  // at the int limits.
  QTest::newRow("beyond 32 bits is held at the limit") << "2147.483648"
                                                       << "-5000" << 2147483647 << int(-2147483648LL);
}

void TestPresetModel::generalBlands_wholeHertz() {
  QFETCH(QString, start);
  QFETCH(QString, stop);
  QFETCH(int, startHz);
  QFETCH(int, stopHz);
  // Called statically; the result always holds exactly one band object.
  const QJsonArray bands = PresetModel::generalBlands(start, stop);
  QCOMPARE(bands.size(), 1);
  QCOMPARE(bands.at(0).toObject(), (QJsonObject{{"Key", startHz}, {"Value", stopHz}}));
}

void TestPresetModel::fileName_escaping_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("fileName");
  QTest::newRow("plain") << "Site A"
                         << "Veltro_Site A.dov";
  QTest::newRow("Chinese") << "南山"
                           << "Veltro_南山.dov";
  QTest::newRow("slash") << "../../x"
                         << "Veltro_..%2F..%2Fx.dov";
  QTest::newRow("backslash") << "a\\b"
                             << "Veltro_a%5Cb.dov";
  QTest::newRow("percent") << "%2F"
                           << "Veltro_%252F.dov";
  QTest::newRow("tilde") << "x~2"
                         << "Veltro_x%7E2.dov";
  QTest::newRow("NUL") << nameWithNul() << "Veltro_nul%00x.dov";
  QTest::newRow("control") << "a\tb\x7f"
                           << "Veltro_a%09b%7F.dov";
  QTest::newRow("dots are plain inside the prefix") << ".."
                                                    << "Veltro_...dov";
  QTest::newRow("empty") << ""
                         << "Veltro_.dov";
  // An unpaired surrogate is written as %u with its code unit in hex.
  QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << "Veltro_%uD800.dov";
  // A valid surrogate pair is kept as the one character it forms.
  QTest::newRow("surrogate pair kept") << QString::fromUcs4(U"\U0001F3A4") << QStringLiteral("Veltro_\U0001F3A4.dov");
}

void TestPresetModel::fileName_escaping() {
  QFETCH(QString, name);
  QFETCH(QString, fileName);
  QCOMPARE(PresetFileName::fileNameFor(name), fileName);
  // Variant 1 gives the same file name as no variant.
  QCOMPARE(PresetFileName::fileNameFor(name, 1), fileName);
  QVERIFY(!PresetFileName::fileNameFor(name).contains(QLatin1Char('/')));
}

void TestPresetModel::fileName_longNames_stayWithinLimitAndApart() {
  // The stems cover just over 200 ASCII characters, 900 bytes of CJK text, 1000 slashes that
  // escape to 3000 characters, and 100000 characters.
  const QStringList names = {QString(201, QLatin1Char('a')), QString(201, QLatin1Char('a')) + QLatin1Char('b'),
                             QString(300, QChar(0x9891)), QStringLiteral("/").repeated(1000),
                             QString(100000, QLatin1Char('z'))};
  QSet<QString> fileNames;
  for (const QString &name : names) {
    // Variants up to 99999 must still fit within the limit.
    for (int variant : {1, 2, 99999}) {
      const QString fileName = PresetFileName::fileNameFor(name, variant);
      QVERIFY2(fileName.toUtf8().size() <= 255, qPrintable(fileName));
      fileNames.insert(fileName);
    }
  }
  // Five names with three variants each give 15 distinct file names.
  QCOMPARE(fileNames.size(), names.size() * 3);
  // A name that fits is never shortened.
  QCOMPARE(PresetFileName::fileNameFor(QString(200, QLatin1Char('a'))),
           QStringLiteral("Veltro_") + QString(200, QLatin1Char('a')) + QStringLiteral(".dov"));
}

void TestPresetModel::loadData_elementsWithoutLevel_skippedButImportKeepsThem() {
  // The saved file is overwritten below with content edited by hand.
  QCOMPARE(savePreset(QStringLiteral("partial")), PresetModel::NO_ERROR);
  const QString path = item(itemCount() - 1).value(QStringLiteral("path")).toString();
  const QByteArray content = R"({"Name": "partial-import", "Remark": "r", "Location": "l",
      "FreqStart": "470", "FreqStop": "790", "LevelMin": "-100", "LevelMax": "-10",
      "Frequencys": [1, 2], "Blands": [{"Key": 1, "Value": 2}],
      "Values": [{"Hz": 470.0, "Level": -50.5}, {"Hz": 480.0}, {"Level": -3}, {"Hz": 490.0, "Level": -40}]})";
  // Importing reads the missing "Hz" as 0 MHz, outside the band: that element is refused on import (below).
  const QByteArray importable = QByteArray(content).replace(R"({"Level": -3}, )", "");
  // Replaces the saved preset's content; its index entry stays as it was.
  QVERIFY(writeAll(path, content));
  QSignalSpy loaded(model(), &PresetModel::pointsChanged);

  // Loading skips the element without Level and the one without Hz, and keeps the other two.
  QVERIFY(model()->loadData(itemCount() - 1));
  QCOMPARE(pointsOf(loaded, 0), (QVector<QPointF>{{470.0, -50.5}, {490.0, -40.0}}));
  // A load logs the file it read.
  QCOMPARE(LogRecorder::count(m_log->take(), QStringLiteral("Load preset file: ") + path), 1);

  {
    // Scoped so this answer ends before the next one is set up. The import rejects the whole file
    // at point 2, counted from zero, which is the element without "Hz".
    FileDialogAnswer refused(path);
    QVERIFY(!model()->openFile());
    QCOMPARE(
        LogRecorder::count(m_log->take(),
                           QStringLiteral("Preset file %1 refused: point 2: 0 MHz is outside 450-950 MHz").arg(path)),
        1);
  }
  // The same content minus that element.
  QVERIFY(writeAll(path, importable));
  FileDialogAnswer answer(path);
  QVERIFY(model()->openFile());
  // The open dialog's caption and filter are checked as given.
  QCOMPARE(answer.caption(), QStringLiteral("打开 dov"));
  QCOMPARE(answer.nameFilters(), QStringList{QStringLiteral("DOV Files(*.dov)")});
  // One emission from the load above and one from the import.
  QCOMPARE(loaded.count(), 2);
  // On import the element without Level keeps its point, with level 0.
  const QVector<QPointF> imported = {{470.0, -50.5}, {480.0, 0.0}, {490.0, -40.0}};
  QCOMPARE(pointsOf(loaded, 1), imported);
  QCOMPARE(LogRecorder::count(m_log->take(), QStringLiteral("Import preset file %1 result: Success").arg(path)), 1);

  // The import is a new preset in the canonical form.
  const QJsonObject entry = item(itemCount() - 1);
  QCOMPARE(entry.value(QStringLiteral("name")).toString(), QStringLiteral("partial-import"));
  // The range comes from the imported file's FreqStart and FreqStop, not from the earlier save.
  QCOMPARE(entry.value(QStringLiteral("freqRange")).toString(), QStringLiteral("470 - 790"));
  const QJsonObject stored = readObject(entry.value(QStringLiteral("path")).toString());
  // The file's Frequencys [1, 2] is dropped and Blands is rebuilt from "470" and "790" MHz,
  // replacing {1, 2}.
  QVERIFY(stored.value(QStringLiteral("Frequencys")).toArray().isEmpty());
  QCOMPARE(stored.value(QStringLiteral("Blands")).toArray(),
           QJsonArray({QJsonObject{{"Key", 470000000}, {"Value", 790000000}}}));
  QCOMPARE(stored.value(QStringLiteral("Values")).toArray().size(), 3);
}

void TestPresetModel::loadData_outsideIndex_fails_data() {
  QTest::addColumn<int>("offset");
  QTest::newRow("before the first") << -1;
  QTest::newRow("after the last") << 0;
}

void TestPresetModel::loadData_outsideIndex_fails() {
  QFETCH(int, offset);
  QCOMPARE(savePreset(QStringLiteral("only")), PresetModel::NO_ERROR);
  QSignalSpy loaded(model(), &PresetModel::pointsChanged);
  // Offset -1 gives row -1; offset 0 gives itemCount(), one past the last row.
  QVERIFY(!model()->loadData(offset < 0 ? offset : itemCount() + offset));
  QCOMPARE(loaded.count(), 0);
}

void TestPresetModel::openFile_withoutValues_isRejected() {
  const QString path = m_scratch + QStringLiteral("/novalues.dov");
  // No Values member, so the file does not count as a preset.
  QVERIFY(writeAll(path, R"({"Name": "no values", "FreqStart": "450"})"));
  const int count = itemCount();
  const QByteArray index = readAll(FileReadWrite::DEAFULT_USER_CONFIG_PATH);
  QSignalSpy loaded(model(), &PresetModel::pointsChanged);

  FileDialogAnswer answer(path);
  QVERIFY(!model()->openFile());

  QCOMPARE(itemCount(), count);
  QCOMPARE(readAll(FileReadWrite::DEAFULT_USER_CONFIG_PATH), index);
  QCOMPARE(loaded.count(), 0);
  // Nothing changed, and the log names the file with a format error.
  QCOMPARE(LogRecorder::count(m_log->take(), QStringLiteral("Preset file %1 format error!").arg(path)), 1);
}

void TestPresetModel::openFile_usedName_failsAndEmitsNothing() {
  QCOMPARE(savePreset(QStringLiteral("taken")), PresetModel::NO_ERROR);
  const QString path = m_scratch + QStringLiteral("/taken.dov");
  // A valid file whose Name is already taken by a saved preset.
  QVERIFY(writeAll(path, R"({"Name": "taken", "Values": [{"Hz": 470, "Level": -20}]})"));
  const int count = itemCount();
  QSignalSpy loaded(model(), &PresetModel::pointsChanged);

  FileDialogAnswer answer(path);
  QVERIFY(!model()->openFile());

  QCOMPARE(itemCount(), count);
  QCOMPARE(loaded.count(), 0);
  const QStringList lines = m_log->take();
  QCOMPARE(LogRecorder::count(lines, QStringLiteral("Preset name taken is used!")), 1);
  // Both the name clash and the failed import are logged.
  QCOMPARE(LogRecorder::count(lines, QStringLiteral("Import preset file %1 result: Failed").arg(path)), 1);
}

void TestPresetModel::openFile_cancelled_returnsFalse() {
  // An empty answer stands for a cancelled dialog.
  FileDialogAnswer answer{QString()};
  QVERIFY(!model()->openFile());
  // The dialog was shown and answered.
  QVERIFY(answer.answered());
  QCOMPARE(LogRecorder::count(m_log->take(), QStringLiteral("No file selected.")), 1);
}

void TestPresetModel::openFile_invalidJson_isRejected() {
  const QString path = m_scratch + QStringLiteral("/broken.dov");
  // The Values array and the object are never closed.
  QVERIFY(writeAll(path, "{\"Name\": \"broken\", \"Values\": ["));
  const int count = itemCount();
  FileDialogAnswer answer(path);
  QVERIFY(!model()->openFile());
  QCOMPARE(itemCount(), count);
  // Only that some line was logged; its text is not checked.
  QVERIFY(!m_log->take().isEmpty());
}

void TestPresetModel::openFile_hostileName_staysInPresetDir() {
  const QString path = m_scratch + QStringLiteral("/hostile.dov");
  // The name in the file points upward; import keeps it as the name only.
  QVERIFY(writeAll(path, R"({"Name": "../../../escaped", "Values": [{"Hz": 470, "Level": -20}]})"));
  const QSet<QString> before = homeFiles();

  FileDialogAnswer answer(path);
  // The import succeeds, and its file is placed inside the preset folder.
  QVERIFY(model()->openFile());

  const QJsonObject entry = item(itemCount() - 1);
  QCOMPARE(entry.value(QStringLiteral("name")).toString(), QStringLiteral("../../../escaped"));
  const QString stored = entry.value(QStringLiteral("path")).toString();
  QVERIFY2(isDirectlyInPresetDir(stored), qPrintable(stored));
  // The only new file below home is the stored preset.
  QCOMPARE(homeFiles() - before, QSet<QString>{stored});
}

void TestPresetModel::openFile_contentOutsideTheLimits_isRefused_data() {
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<qint64>("sparseSize");  // > 0: the file is grown to this size (sparse); -1: a FIFO instead
  QTest::addColumn<QString>("reason");     // the log line's ending
  // Builds a preset named "hostile", places any extra members after Name, and wraps the given
  // elements in Values.
  const auto preset = [](const QByteArray &values, const QByteArray &extra = QByteArray()) {
    return QByteArray(R"({"Name": "hostile")") + extra + R"(, "Values": [)" + values + "]}";
  };
  // "NaN" is a string and JSON has no NaN, so the value is not a finite number.
  QTest::newRow("NaN as text") << preset(R"({"Hz": "NaN", "Level": -50})") << qint64(0)
                               << R"(point 0: "Hz" is not a finite number)";
  QTest::newRow("Infinity level") << preset(R"({"Hz": 470, "Level": "Infinity"})") << qint64(0)
                                  << R"(point 0: "Level" is not a finite number)";
  QTest::newRow("null level") << preset(R"({"Hz": 470, "Level": -50}, {"Hz": 471, "Level": null})") << qint64(0)
                              << R"(point 1: "Level" is not a finite number)";
  // -1e999 overflows a double, so the JSON parser rejects the text before any field is checked,
  // and the reason is the parser's own message.
  QTest::newRow("number beyond double") << preset(R"({"Hz": 470, "Level": -1e999})") << qint64(0) << "illegal number";
  // 470000000 read as MHz is printed as 4.7e+08 and is far outside the band.
  QTest::newRow("hertz instead of MHz") << preset(R"({"Hz": 470000000, "Level": -50})") << qint64(0)
                                        << "point 0: 4.7e+08 MHz is outside 450-950 MHz";
  QTest::newRow("below the band") << preset(R"({"Hz": 449.9, "Level": -50})") << qint64(0)
                                  << "point 0: 449.9 MHz is outside 450-950 MHz";
  QByteArray many;
  // i runs from 0 to 20001 inclusive, 20002 elements, one more than the limit of 20001.
  for (int i = 0; i <= 20001; ++i) many += (i ? "," : "") + QByteArray(R"({"Hz":500,"Level":-1})");
  QTest::newRow("too many points") << preset(many) << qint64(0) << "20002 points, more than 20001";
  // A whole document rather than preset(); the Name has 129 characters against a limit of 128.
  QTest::newRow("long name") << QByteArray(R"({"Name": ")" + QByteArray(129, 'n') + R"(", "Values": []})") << qint64(0)
                             << R"("Name" has 129 characters, more than 128)";
  QTest::newRow("long remark") << preset("", R"(, "Remark": ")" + QByteArray(1025, 'r') + '"') << qint64(0)
                               << R"("Remark" has 1025 characters, more than 1024)";
  QTest::newRow("long location") << preset("", R"(, "Location": ")" + QByteArray(257, 'l') + '"') << qint64(0)
                                 << R"("Location" has 257 characters, more than 256)";
  QTest::newRow("long range text") << preset("", R"(, "FreqStart": ")" + QByteArray(33, '4') + '"') << qint64(0)
                                   << R"("FreqStart" has 33 characters, more than 32)";
  QTest::newRow("max-hold point not a number")
      << preset(R"({"Hz": 470, "Level": -50})", R"(, "MaxHold": [{"Hz": 470, "Level": "loud"}])") << qint64(0)
      << R"("MaxHold" point 0: "Level" is not a finite number)";
  QTest::newRow("manual point outside the band")
      << preset(R"({"Hz": 470, "Level": -50})", R"(, "Manual": [{"Hz": 1200, "Level": -80}])") << qint64(0)
      << R"("Manual" point 0: 1200 MHz is outside 450-950 MHz)";
  QByteArray priorities;
  // 0 to 1000 inclusive gives 1001 Priority entries, one more than 1000.
  for (int i = 0; i <= 1000; ++i) priorities += (i ? "," : "") + QByteArray(R"({"Hz":500,"Level":-1})");
  QTest::newRow("too many priority entries")
      << preset(R"({"Hz": 470, "Level": -50})", R"(, "Priority": [)" + priorities + "]") << qint64(0)
      << R"("Priority" 1001 points, more than 1000)";
  // 200 × 1024 × 1024 = 209715200 bytes against the limit of 4194304 (4 MiB). The file is grown
  // sparsely, so no such amount is written.
  QTest::newRow("200 MB file") << preset(R"({"Hz": 470, "Level": -50})") << qint64(200) * 1024 * 1024
                               << "is larger than 4194304 bytes";
  // The content is unused: a FIFO is created in place of the file.
  QTest::newRow("FIFO") << QByteArray() << qint64(-1) << "hostile.dov is not a regular file";
}

void TestPresetModel::openFile_contentOutsideTheLimits_isRefused() {
  QFETCH(QByteArray, content);
  QFETCH(qint64, sparseSize);
  QFETCH(QString, reason);
  const QString path = m_scratch + QStringLiteral("/hostile.dov");
  if (sparseSize < 0) {
    // A FIFO is opened for reading only once a writer appears, so reading it would block; the test
    // expects a refusal that returns.
    QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
  } else {
    QVERIFY(writeAll(path, content));
  }
  // Grows the file after writing, leaving valid JSON at its start.
  if (sparseSize > 0) QCOMPARE(::truncate(QFile::encodeName(path).constData(), off_t(sparseSize)), 0);
  const int count = itemCount();
  const QByteArray index = readAll(FileReadWrite::DEAFULT_USER_CONFIG_PATH);
  QSignalSpy loaded(model(), &PresetModel::pointsChanged);

  FileDialogAnswer answer(path);
  QVERIFY(!model()->openFile());

  // openFile returned and the dialog had been answered, so nothing blocked.
  QVERIFY(answer.answered());
  QCOMPARE(itemCount(), count);
  QCOMPARE(readAll(FileReadWrite::DEAFULT_USER_CONFIG_PATH), index);
  QCOMPARE(loaded.count(), 0);
  const QStringList lines = m_log->take();
  // Exactly one line from the file reader. Its end is the reason with double quotes
  // backslash-escaped plus a closing quote, because the line holds the reason inside quotes.
  QVERIFY2(lines.filter(QStringLiteral("[File: readPresetFile]")).size() == 1 &&
               lines.filter(QStringLiteral("[File: readPresetFile]"))
                   .first()
                   .endsWith(QString(reason).replace(QLatin1String("\""), QLatin1String("\\\"")) + QLatin1Char('"')),
           qPrintable(lines.join(QLatin1Char('\n'))));
}

void TestPresetModel::loadData_contentOutsideTheLimits_isRefused() {
  QCOMPARE(savePreset(QStringLiteral("edited")), PresetModel::NO_ERROR);
  const QString path = item(itemCount() - 1).value(QStringLiteral("path")).toString();
  // Edited by hand: a point without its level is skipped as always, one at 0 MHz is refused.
  QVERIFY(writeAll(path, R"({"Values": [{"Hz": 470}, {"Hz": 0, "Level": -40}]})"));
  QSignalSpy loaded(model(), &PresetModel::pointsChanged);
  // The whole load fails on point 1, with no partial emission.
  QVERIFY(!model()->loadData(itemCount() - 1));
  QCOMPARE(loaded.count(), 0);
  QCOMPARE(
      LogRecorder::count(m_log->take(),
                         QStringLiteral("Preset file %1 refused: point 1: 0 MHz is outside 450-950 MHz").arg(path)),
      1);
}

void TestPresetModel::entryPointingElsewhere_isDroppedAndItsFileUntouched_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("action");
  // Four kinds times four actions give sixteen rows.
  for (const char *action : {"load", "remove", "export", "export all"}) {
    QTest::addRow("file outside, %s", action) << "outside" << action;
    QTest::addRow("dot-dot path, %s", action) << "dotdot" << action;
    QTest::addRow("link to an outside file, %s", action) << "link" << action;
    QTest::addRow("link to a zero device, %s", action) << "zero" << action;
  }
}

void TestPresetModel::entryPointingElsewhere_isDroppedAndItsFileUntouched() {
  QFETCH(QString, kind);
  QFETCH(QString, action);
  QCOMPARE(savePreset(QStringLiteral("kept")), PresetModel::NO_ERROR);
  // Somebody's file outside the preset folder, readable and even a valid preset.
  const QString secret = m_scratch + QStringLiteral("/secret.dov");
  const QByteArray secretContent = R"({"Name": "secret", "Values": [{"Hz": 470, "Level": -20}]})";
  QVERIFY(writeAll(secret, secretContent));
  QString path = secret;
  if (kind == QLatin1String("dotdot")) {
    // The path begins inside the preset folder but climbs out of it. The test expects it to
    // resolve to a scratch folder under the documents path, so the same file is placed there.
    path = presetDir() + QStringLiteral("/../../scratch/secret.dov");
    QDir().mkpath(orvik::test::documentsPath() + QStringLiteral("/scratch"));
    QVERIFY(writeAll(orvik::test::documentsPath() + QStringLiteral("/scratch/secret.dov"), secretContent));
  } else if (kind == QLatin1String("link") || kind == QLatin1String("zero")) {
    // A symlink with a name like the store's own inside the preset folder.
    path = presetDir() + QStringLiteral("/Veltro_linked.dov");
    // Reading /dev/zero never ends, so following this link would never finish.
    const QByteArray target = kind == QLatin1String("zero") ? QByteArray("/dev/zero") : QFile::encodeName(secret);
    QCOMPARE(::symlink(target.constData(), QFile::encodeName(path).constData()), 0);
  }
  // The entry goes into the index and the list, bypassing save().
  addRawEntry(QStringLiteral("elsewhere"), path);
  const int count = itemCount();
  const QString exportDir = m_scratch + QStringLiteral("/export");
  QVERIFY(QDir().mkpath(exportDir));
  m_log->take();
  QSignalSpy loaded(model(), &PresetModel::pointsChanged);

  bool result = true;
  if (action == QLatin1String("load")) {
    // The foreign entry is the last row.
    result = model()->loadData(count - 1);
  } else if (action == QLatin1String("remove")) {
    result = model()->remove(count - 1);
  } else if (action == QLatin1String("export")) {
    FileDialogAnswer answer(exportDir + QStringLiteral("/copy"));
    result = model()->saveFile(count - 1);
  } else {
    FileDialogAnswer answer(exportDir);
    // Exporting everything still succeeds for "kept", so true is required and the shared check
    // below is met by setting result to false.
    QVERIFY(model()->saveFiles());
    result = false;
  }

  // Load, remove and single export all fail on the foreign entry.
  QVERIFY(!result);
  QCOMPARE(loaded.count(), 0);
  // The outside file keeps its content under every action, remove included.
  QCOMPARE(readAll(secret), secretContent);
  if (kind == QLatin1String("dotdot"))
    QCOMPARE(readAll(orvik::test::documentsPath() + QStringLiteral("/scratch/secret.dov")), secretContent);
  // Nothing from outside was copied out; only the preset inside the folder was.
  QDirIterator copies(exportDir, QDir::Files, QDirIterator::Subdirectories);
  while (copies.hasNext()) QVERIFY2(readAll(copies.next()) != secretContent, qPrintable(copies.filePath()));
  // The entry is gone from the list and the index, with a line naming it.
  QCOMPARE(itemCount(), count - 1);
  // The index loses the entry as well, not only the list.
  QCOMPARE(indexEntries().size(), count - 1);
  QCOMPARE(
      LogRecorder::count(
          m_log->take(),
          QStringLiteral("Preset elsewhere points outside the preset folder (%1), dropped from the index.").arg(path)),
      1);
  // This folder lies outside the scratch folder, so cleanup does not delete it.
  QDir(orvik::test::documentsPath() + QStringLiteral("/scratch")).removeRecursively();
}

void TestPresetModel::entryNamingAFifoOrHugeFile_isRefusedWithoutBlocking_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("action");
  for (const char *action : {"load", "export"}) {
    QTest::addRow("FIFO, %s", action) << "fifo" << action;
    QTest::addRow("sparse 200 MB file, %s", action) << "huge" << action;
  }
}

void TestPresetModel::entryNamingAFifoOrHugeFile_isRefusedWithoutBlocking() {
  QFETCH(QString, kind);
  QFETCH(QString, action);
  // The preset folder may not exist yet, and mkfifo and the link need it.
  QVERIFY(QDir().mkpath(presetDir()));
  const QString path = presetDir() + QStringLiteral("/Veltro_odd.dov");
  const QByteArray native = QFile::encodeName(path);
  if (kind == QLatin1String("fifo")) {
    QCOMPARE(::mkfifo(native.constData(), 0600), 0);
  } else {
    QVERIFY(writeAll(path, R"({"Values": []})"));
    // Grows the file to 200 MiB, sparsely, behind a valid start.
    QCOMPARE(::truncate(native.constData(), off_t(200) * 1024 * 1024), 0);
  }
  // The path lies inside the folder; only the kind of file is wrong.
  addRawEntry(QStringLiteral("odd"), path);
  const int count = itemCount();
  const QString target = m_scratch + QStringLiteral("/odd");
  QSignalSpy loaded(model(), &PresetModel::pointsChanged);
  m_log->take();

  if (action == QLatin1String("load")) {
    QVERIFY(!model()->loadData(count - 1));
  } else {
    FileDialogAnswer answer(target);
    // The export must refuse before any copy starts.
    QVERIFY(!model()->saveFile(count - 1));
  }

  QCOMPARE(loaded.count(), 0);
  // saveFile appends ".dov" to the chosen name, so this is where a copy would have appeared.
  QVERIFY(!QFileInfo::exists(target + QStringLiteral(".dov")));
  // Inside the folder, so the entry stays (and can be removed).
  QCOMPARE(itemCount(), count);
  const QString reason = kind == QLatin1String("fifo") ? QStringLiteral(" is not a regular file")
                                                       : QStringLiteral(" is larger than 4194304 bytes");
  // One line naming the path together with the reason.
  QCOMPARE(m_log->take().filter(path + reason).size(), 1);
}

void TestPresetModel::save_danglingLinkInPresetDir_isNotFollowed() {
  QVERIFY(QDir().mkpath(presetDir()));
  const QString outside = m_scratch + QStringLiteral("/created-through-a-link");
  // The file name that save would first choose for "dangling" is taken by a link to a path that
  // does not exist.
  const QString link = presetDir() + QStringLiteral("/Veltro_dangling.dov");
  QCOMPARE(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(link).constData()), 0);

  QCOMPARE(savePreset(QStringLiteral("dangling")), PresetModel::NO_ERROR);

  // Writing through the link would have created the outside file.
  QVERIFY(!QFileInfo::exists(outside));
  const QString path = item(itemCount() - 1).value(QStringLiteral("path")).toString();
  // The store chose another file name instead.
  QVERIFY(path != link);
  QVERIFY(isDirectlyInPresetDir(path));
}

void TestPresetModel::remove_outsideList_returnsFalseSilently_data() {
  QTest::addColumn<int>("offset");
  // Rows -1, one past the last, and five past the last.
  QTest::newRow("negative") << -1;
  QTest::newRow("count") << 0;
  QTest::newRow("beyond") << 5;
}

void TestPresetModel::remove_outsideList_returnsFalseSilently() {
  QFETCH(int, offset);
  QCOMPARE(savePreset(QStringLiteral("kept")), PresetModel::NO_ERROR);
  m_log->take();
  QSignalSpy changed(model(), &PresetModel::itemChanged);
  // Non-negative offsets are added to itemCount(), so 0 means one past the last row.
  QVERIFY(!model()->remove(offset < 0 ? offset : itemCount() + offset));
  QCOMPARE(changed.count(), 0);
  // Out of range is refused without any log line.
  QVERIFY(m_log->take().isEmpty());
  // The existing preset's file is untouched.
  QVERIFY(QFile::exists(item(itemCount() - 1).value(QStringLiteral("path")).toString()));
}

void TestPresetModel::remove_deletesFileAndEntry() {
  QCOMPARE(savePreset(QStringLiteral("one")), PresetModel::NO_ERROR);
  QCOMPARE(savePreset(QStringLiteral("two")), PresetModel::NO_ERROR);
  const int count = itemCount();
  // The second-to-last row is "one".
  const QString path = item(count - 2).value(QStringLiteral("path")).toString();
  QSignalSpy changed(model(), &PresetModel::itemChanged);

  // Removes "one" while "two" stays behind it.
  QVERIFY(model()->remove(count - 2));

  QCOMPARE(changed.count(), 1);
  QVERIFY(!QFile::exists(path));
  QCOMPARE(itemCount(), count - 1);
  // "two" moves up into the freed row.
  QCOMPARE(item(count - 2).value(QStringLiteral("name")).toString(), QStringLiteral("two"));
  const QJsonArray index = indexEntries();
  QCOMPARE(index.size(), count - 1);
  // The index shrinks in the same way and ends with "two".
  QCOMPARE(index.last().toObject().value(QStringLiteral("name")).toString(), QStringLiteral("two"));
}

void TestPresetModel::remove_missingFile_keepsEntry() {
  QCOMPARE(savePreset(QStringLiteral("vanished")), PresetModel::NO_ERROR);
  const int count = itemCount();
  const QString path = item(count - 1).value(QStringLiteral("path")).toString();
  // The file is deleted behind the store's back.
  QVERIFY(QFile::remove(path));
  m_log->take();

  // Removal fails and keeps the entry, so the list, the index and the disk agree on what was
  // there.
  QVERIFY(!model()->remove(count - 1));

  QCOMPARE(itemCount(), count);
  QCOMPARE(indexEntries().size(), count);
  // The log names the missing file.
  QCOMPARE(LogRecorder::count(m_log->take(), QStringLiteral("File does not exist: ") + path), 1);
}

void TestPresetModel::saveFile_cancelled_createsNothing() {
  QCOMPARE(savePreset(QStringLiteral("export")), PresetModel::NO_ERROR);
  // Snapshot before the cancelled export.
  const QSet<QString> before = homeFiles();
  m_log->take();
  FileDialogAnswer answer{QString()};
  QVERIFY(!model()->saveFile(itemCount() - 1));
  QVERIFY(answer.answered());
  // A cancelled export creates no file anywhere below home.
  QCOMPARE(homeFiles(), before);
  QCOMPARE(LogRecorder::count(m_log->take(), QStringLiteral("No file selected.")), 1);
}

void TestPresetModel::saveFile_appendsDovAndCopies_data() {
  QTest::addColumn<QString>("chosen");
  QTest::addColumn<QString>("written");
  QTest::newRow("plain name") << "survey"
                              << "survey.dov";
  QTest::newRow("name with the extension") << "survey.dov"
                                           << "survey.dov.dov";
}

void TestPresetModel::saveFile_appendsDovAndCopies() {
  QFETCH(QString, chosen);
  QFETCH(QString, written);
  QCOMPARE(savePreset(QStringLiteral("export")), PresetModel::NO_ERROR);
  const QString source = item(itemCount() - 1).value(QStringLiteral("path")).toString();
  // Where the copy must appear, from the written column.
  const QString target = m_scratch + QLatin1Char('/') + written;
  m_log->take();

  FileDialogAnswer answer(m_scratch + QLatin1Char('/') + chosen);
  QVERIFY(model()->saveFile(itemCount() - 1));

  // The save dialog's caption is checked as given, and it must be a save dialog.
  QCOMPARE(answer.caption(), QStringLiteral("保存 dov"));
  QCOMPARE(answer.acceptMode(), QFileDialog::AcceptSave);
  // The export is a byte-for-byte copy of the preset file.
  QCOMPARE(readAll(target), readAll(source));
  QCOMPARE(LogRecorder::count(m_log->take(), QStringLiteral("Preset file saved to: ") + target), 1);
}

void TestPresetModel::saveFile_existingTarget_isNotOverwritten() {
  QCOMPARE(savePreset(QStringLiteral("export")), PresetModel::NO_ERROR);
  const QString target = m_scratch + QStringLiteral("/mine.dov");
  // The path that "mine" plus ".dov" resolves to is already taken.
  QVERIFY(writeAll(target, "keep me"));
  m_log->take();

  FileDialogAnswer answer(m_scratch + QStringLiteral("/mine"));
  // The copy fails instead of replacing the file.
  QVERIFY(!model()->saveFile(itemCount() - 1));

  QCOMPARE(readAll(target), QByteArray("keep me"));
  QCOMPARE(LogRecorder::count(m_log->take(), QStringLiteral("Failed to copy preset file %1!").arg(target)), 1);
}

void TestPresetModel::saveFile_invalidIndex_fails() {
  FileDialogAnswer answer(m_scratch + QStringLiteral("/nothing"));
  // itemCount() is one past the last row.
  QVERIFY(!model()->saveFile(itemCount()));
  // No file appears under the answered name.
  QVERIFY(!QFile::exists(m_scratch + QStringLiteral("/nothing.dov")));
  QCOMPARE(LogRecorder::count(m_log->take(), QStringLiteral("Invalid index.")), 1);
}

void TestPresetModel::saveFiles_twiceIntoOneDirectory() {
  QCOMPARE(savePreset(QStringLiteral("north")), PresetModel::NO_ERROR);
  // A name that needs escaping, so an escaped file name gets copied too.
  QCOMPARE(savePreset(QStringLiteral("a/b")), PresetModel::NO_ERROR);
  // The export goes into this subdirectory of the chosen folder.
  const QString target = m_scratch + QStringLiteral("/Veltro-Orvik");
  m_log->take();

  {
    FileDialogAnswer answer(m_scratch);
    QVERIFY(model()->saveFiles());
    // The dialog asks for a directory only.
    QVERIFY(answer.showsDirsOnly());
  }
  for (int i = 0; i < itemCount(); ++i) {
    const QString source = item(i).value(QStringLiteral("path")).toString();
    // Each copy keeps its preset's file name.
    QCOMPARE(readAll(target + QLatin1Char('/') + QFileInfo(source).fileName()), readAll(source));
  }
  // One file per preset, nothing more.
  QCOMPARE(QDir(target).entryList(QDir::Files).size(), itemCount());
  QStringList lines = m_log->take();
  QCOMPARE(LogRecorder::count(lines, QStringLiteral("All preset files saved to: ") + target), 1);

  {
    // A second export into the same folder, where every target already exists.
    FileDialogAnswer answer(m_scratch);
    QVERIFY(model()->saveFiles());
  }
  lines = m_log->take();
  for (int i = 0; i < itemCount(); ++i) {
    const QString source = item(i).value(QStringLiteral("path")).toString();
    // Each copy fails on its existing target instead of overwriting it.
    QCOMPARE(LogRecorder::count(lines, QStringLiteral("Failed to copy preset file %1!").arg(source)), 1);
  }
  // The call still returns true and logs the summary line.
  QCOMPARE(LogRecorder::count(lines, QStringLiteral("All preset files saved to: ") + target), 1);
}

void TestPresetModel::saveFiles_cancelledOrEmpty() {
  {
    FileDialogAnswer answer{QString()};
    // Cancelling logs the reason and returns false.
    QVERIFY(!model()->saveFiles());
    QCOMPARE(LogRecorder::count(m_log->take(), QStringLiteral("No directory selected.")), 1);
  }
  // Empties the store so nothing is left to export.
  removeAllPresets();
  m_log->take();
  {
    FileDialogAnswer answer(m_scratch);
    // With no presets, export fails even after a directory was chosen.
    QVERIFY(!model()->saveFiles());
    QCOMPARE(LogRecorder::count(m_log->take(), QStringLiteral("No preset to save.")), 1);
  }
  // The export subdirectory is not created when there is nothing to copy.
  QVERIFY(!QFileInfo::exists(m_scratch + QStringLiteral("/Veltro-Orvik")));
}

// A preset keeps what the scan found beside its sweep, and loading shows it
// again; a preset without those members (an older one) loads as it always did
// and leaves the lists on screen alone.
void TestPresetModel::save_keepsWhatWasFound_andLoadShowsIt() {
  // Sets up the monitor state that save reads besides the given points: the latest sweep with its
  // time, the max-hold points, and the priority and manual lists.
  MonitorModel *monitor = MonitorModel::instance();
  // A fixed offset, so the conversion to local time is exercised.
  const QDateTime measured = QDateTime::fromString(QStringLiteral("2026-12-13T14:05:09+01:00"), Qt::ISODate);
  monitor->setLatestPoints(kBandPoints, measured);
  const QVector<QPointF> held = {{470.025, -60.0}, {450.0, -80.0}, {949.975, 0.0}};
  monitor->setPeakPoints(held);
  // Two priority points with their selection flags, then one manual point.
  monitor->restoreLists({{612.35, -95.0}, {640.1, -97.5}}, {true, false}, {{700.0, -88.0}});
  QCOMPARE(savePreset(QStringLiteral("found"), kBandPoints), PresetModel::NO_ERROR);
  const int row = itemCount() - 1;
  const QString path = item(row).value(QStringLiteral("path")).toString();
  // The index entry carries the scan time as local time, to the minute.
  QCOMPARE(item(row).value(QStringLiteral("date")).toString(),
           measured.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));

  PresetFormat::Preset stored;
  QString reason;
  // Parses the stored bytes as an import would, with the same limits.
  QCOMPARE(PresetFormat::read(readAll(path), PresetFormat::Use::Import, stored, reason), PresetFormat::Status::Ok);
  PresetFormat::Findings expected;
  expected.maxHold = held;
  expected.priority = {{612.35, -95.0, true}, {640.1, -97.5, false}};
  expected.manual = {{700.0, -88.0}};
  expected.scanTime = measured;
  // The sweep held 3 points.
  expected.sweepPoints = kBandPoints.size();
  QVERIFY(stored.findings == expected);

  // Something else on screen, then the preset loaded: all of it is back.
  monitor->restoreLists({}, {}, {});
  // The screen is cleared first, so a load that restored nothing would be seen.
  monitor->setPeakPoints({});
  QSignalSpy loaded(model(), &PresetModel::pointsChanged);
  QVERIFY(model()->loadData(row));
  QCOMPARE(pointsOf(loaded, 0), kBandPoints);
  // The second and third signal arguments carry the max-hold points and the scan time.
  QCOMPARE(loaded.at(0).at(1).value<QVector<QPointF>>(), held);
  QCOMPARE(loaded.at(0).at(2).toDateTime(), measured);
  QVector<bool> selected;
  // priorityPoints writes the selection flags through the pointer.
  QCOMPARE(monitor->priorityPoints(&selected), (QVector<QPointF>{{612.35, -95.0}, {640.1, -97.5}}));
  QCOMPARE(selected, (QVector<bool>{true, false}));
  QCOMPARE(monitor->manualPoints(), (QVector<QPointF>{{700.0, -88.0}}));

  // The same preset as an older version wrote it.
  QJsonObject older = readObject(path);
  // Drops every member that holds findings, leaving the sweep alone.
  for (const char *member : {"MaxHold", "Priority", "Manual", "ScanTime", "SweepPoints"})
    older.remove(QLatin1String(member));
  QVERIFY(writeAll(path, QJsonDocument(older).toJson()));
  QVERIFY(model()->loadData(row));
  QCOMPARE(pointsOf(loaded, 1), kBandPoints);
  // Missing members give an empty max-hold list and an invalid time.
  QVERIFY(loaded.at(1).at(1).value<QVector<QPointF>>().isEmpty());
  QVERIFY(!loaded.at(1).at(2).toDateTime().isValid());
  // The priority list loaded just before is left as it was.
  QCOMPARE(monitor->priorityPoints().size(), 2);

  // Resets the shared monitor so later tests start without these lists.
  monitor->restoreLists({}, {}, {});
  monitor->setPeakPoints({});
  monitor->setLatestPoints({}, QDateTime());
}

// A fine sweep of 20000 points (the 25 kHz grid over 450-950 MHz) is kept and
// loaded back whole, every frequency and level as it was.
void TestPresetModel::save_fineSweep_loadsBackWhole() {
  // 500 MHz over 20000 points is a step of 0.025 MHz, 25 kHz.
  const QVector<double> frequencies = SweepAxis::xValues(450.0, 950.0, 20000);
  QVector<QPointF> sweep;
  // Levels cycle through -100 to -40, so neighbouring points differ.
  for (int i = 0; i < frequencies.size(); ++i) sweep.append(QPointF(frequencies[i], -100.0 + i % 61));
  // The last point is 450 + 19999 × 0.025 = 949.975, inside the band.
  QCOMPARE(sweep.last().x(), 949.975);
  // 20000 points is within the 20001-point limit seen in the import refusals.
  QCOMPARE(savePreset(QStringLiteral("fine"), sweep), PresetModel::NO_ERROR);
  QSignalSpy loaded(model(), &PresetModel::pointsChanged);
  QVERIFY(model()->loadData(itemCount() - 1));
  // Every point must compare equal after the round trip.
  QCOMPARE(pointsOf(loaded, 0), sweep);
}

ORVIK_TEST_MAIN(TestPresetModel)
#include "tst_presetmodel.moc"
