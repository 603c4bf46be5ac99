// The preset index at start-up: preset files that no entry names (a damaged
// index, a kill between writing a file and indexing it) are added back from
// their own content, and entries pointing outside the preset folder are
// dropped. The store reads its index once, when it is created, so each case
// starts the store in a child process of this test with a HOME of its own.

#include "common/FileReadWrite.h"
#include "common/UserConfig.h"
#include "results/PresetModel.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <cstdio>

namespace {

// Checks how the preset store rebuilds its index at start-up by running the real start-up code in
// a child copy of this same executable. When main sees kChildOption it runs startTheStore, which
// initialises the user config, creates the preset store and prints each log line it recorded. The
// parent test writes preset files and an index under a fresh home, starts the child with HOME and
// XDG_CONFIG_HOME pointed there, then reads back the index file and filters the child's printed
// lines. init gives each test function its own numbered home, so no case sees another's files.
const char *const kChildOption = "--start-the-store";

// Returns an empty array both when the file cannot be opened and when it is empty, so a comparison
// against expected bytes cannot tell those two apart.
QByteArray readAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, so index and preset paths under a fresh home can be written
// directly; true only if every byte was written.
bool writeAll(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Splices the name into Name, Remark and Location, so "Hall" gives Remark "r-Hall" and Location
// "l-Hall". The frequency and level fields are fixed, so an entry rebuilt from this content has
// freqRange "470.000 - 790.000" and levelRange "-100 - -10". Passing other values lets a case
// supply points the store refuses.
QByteArray presetFile(const QString &name, const QByteArray &values = R"([{"Hz": 470, "Level": -50}])") {
  return QStringLiteral(R"({"Name": "%1", "Remark": "r-%1", "Location": "l-%1", "FreqStart": "470.000",
      "FreqStop": "790.000", "LevelMin": "-100", "LevelMax": "-10", "Values": )")
             .arg(name)
             .toUtf8() +
         values + "}";
}

// The child: creates the store as the application does at start and reports what it logged.
int startTheStore(int argc, char **argv) {
  QApplication app(argc, argv);
  // The recorder exists before the config and store are created, so whatever the store logs while
  // reading its index is captured.
  orvik::test::LogRecorder log;
  UserConfig::instance()->init();
  // Creating the instance is the whole action under test; nothing is called on it afterwards.
  PresetModel::instance();
  // One printed line per log line lets the parent split standard output on newlines.
  for (const QString &line : log.take()) std::printf("%s\n", qPrintable(line));
  return 0;
}

}  // namespace

class TestPresetStartup : public QObject {
  Q_OBJECT

private slots:
  void init();

  void damagedIndex_presetFilesAreIndexedAgainAndTheOldIndexKept();
  void orphansAddedBack_entriesOutsideDropped_filesUntouched();
  void intactIndex_isNotRewritten();

private:
  // Every path is derived from m_home, so the new home set in init moves the index and preset
  // folder with it.
  QString documents() const { return m_home + QStringLiteral("/Documents/Veltro-Orvik"); }
  QString presetDir() const { return documents() + QStringLiteral("/preset"); }
  QString indexPath() const { return documents() + QStringLiteral("/config/Veltro_User.dov"); }
  // Gives an empty array when the index is missing, unreadable, not JSON or has no presets array,
  // so a size check covers all of those.
  QJsonArray index() const {
    return QJsonDocument::fromJson(readAll(indexPath())).object().value(QStringLiteral("presets")).toArray();
  }
  // Starts the store in a child process; its log lines.
  QStringList startTheStoreInAChild();

  // Home folder of the current test function, set by init.
  QString m_home;
  // Counts test functions run, so each gets a distinct folder name.
  int m_run = 0;
};

void TestPresetStartup::init() {
  // The third test function gets homePath()/child-3; starting empty means the child's store finds
  // nothing left by an earlier case.
  m_home = orvik::test::homePath() + QStringLiteral("/child-%1").arg(++m_run);
  // Documents and .config must exist before the child starts, because the child's HOME and
  // XDG_CONFIG_HOME point at them.
  QVERIFY(QDir().mkpath(m_home + QStringLiteral("/Documents")));
  QVERIFY(QDir().mkpath(m_home + QStringLiteral("/.config")));
}

QStringList TestPresetStartup::startTheStoreInAChild() {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Overriding HOME moves the documents folder the store reads, and XDG_CONFIG_HOME moves the user
  // config, into this case's home; the rest of the environment is inherited.
  env.insert(QStringLiteral("HOME"), m_home);
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/.config"));
  child.setProcessEnvironment(env);
  // Standard error is kept apart so only printed log lines arrive on standard output, while the
  // error text stays available for the failure warning.
  child.setProcessChannelMode(QProcess::SeparateChannels);
  // The child is this same test binary; the option makes main run startTheStore instead of the
  // tests.
  child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildOption)});
  // A timeout, a crash or a non-zero exit all return one marker line instead of the child's log.
  if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
    qWarning("child failed: %s", child.readAllStandardError().constData());
    return {QStringLiteral("<child failed>")};
  }
  // SkipEmptyParts drops the empty piece after the final newline.
  return QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestPresetStartup::damagedIndex_presetFilesAreIndexedAgainAndTheOldIndexKept() {
  // The JSON stops inside a string, so the index cannot be parsed at all.
  const QByteArray damaged = R"({"presets": [{"name": "Stage", "path": ")";
  QVERIFY(writeAll(indexPath(), damaged));
  QVERIFY(writeAll(presetDir() + QStringLiteral("/Veltro_Stage.dov"), presetFile(QStringLiteral("Stage"))));
  QVERIFY(writeAll(presetDir() + QStringLiteral("/Veltro_Hall.dov"), presetFile(QStringLiteral("Hall"))));

  const QStringList lines = startTheStoreInAChild();

  const QJsonArray entries = index();
  // Both preset files are indexed although the damaged index named neither usably.
  QCOMPARE(entries.size(), 2);
  // In file name order, each entry built from its file's own content.
  QCOMPARE(entries.at(0).toObject(), (QJsonObject{{"name", "Hall"},
                                                  {"path", presetDir() + "/Veltro_Hall.dov"},
                                                  {"freqRange", "470.000 - 790.000"},
                                                  {"levelRange", "-100 - -10"},
                                                  {"remark", "r-Hall"},
                                                  {"location", "l-Hall"}}));
  QCOMPARE(entries.at(1).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Stage"));
  // One log line for each file added back, Hall and Stage.
  QCOMPARE(lines.filter(QStringLiteral("added back to the index")).size(), 2);
  // The damaged index is kept beside, byte for byte, with a line saying where.
  const QStringList kept =
      QDir(documents() + QStringLiteral("/config")).entryList({QStringLiteral("Veltro_User.dov.kept-*")}, QDir::Files);
  QCOMPARE(kept.size(), 1);
  QCOMPARE(readAll(documents() + QStringLiteral("/config/") + kept.first()), damaged);
  QCOMPARE(lines.filter(QStringLiteral("kept as ")).size(), 1);
}

void TestPresetStartup::orphansAddedBack_entriesOutsideDropped_filesUntouched() {
  // A preset file under the home but outside the preset folder; the index entry pointing at it
  // must be dropped while the file stays as it is.
  const QString secret = m_home + QStringLiteral("/secret.dov");
  QVERIFY(writeAll(secret, presetFile(QStringLiteral("secret"))));
  QVERIFY(writeAll(presetDir() + QStringLiteral("/Veltro_Stage.dov"), presetFile(QStringLiteral("Stage"))));
  // An orphan whose name is taken, one in hertz (refused), one that is not JSON.
  QVERIFY(writeAll(presetDir() + QStringLiteral("/Veltro_Stage~2.dov"), presetFile(QStringLiteral("Stage"))));
  // A level point of 470000000 is refused, as the log line checked below shows.
  QVERIFY(writeAll(presetDir() + QStringLiteral("/Veltro_hertz.dov"),
                   presetFile(QStringLiteral("hertz"), R"([{"Hz": 470000000, "Level": -50}])")));
  // Unterminated JSON, so this file cannot be parsed and is not added.
  QVERIFY(writeAll(presetDir() + QStringLiteral("/Veltro_broken.dov"), "{\"Values\": ["));
  // Entries carry placeholder ranges and empty remark and location; they need not match the files'
  // content.
  const auto entry = [](const QString &name, const QString &path) {
    return QJsonObject{{"name", name},          {"path", path}, {"freqRange", "1 - 2"},
                       {"levelRange", "3 - 4"}, {"remark", ""}, {"location", ""}};
  };
  // Stage is listed properly; the other two entries point outside the preset folder, one under the
  // home and one at an absolute system path.
  QVERIFY(writeAll(indexPath(), QJsonDocument(QJsonObject{{"presets",
                                                           QJsonArray{
                                                               entry("Stage", presetDir() + "/Veltro_Stage.dov"),
                                                               entry("elsewhere", secret),
                                                               entry("passwords", "/etc/passwd"),
                                                           }}})
                                    .toJson()));

  const QStringList lines = startTheStoreInAChild();

  QStringList names;
  for (const QJsonValue &value : index()) names << value.toObject().value(QStringLiteral("name")).toString();
  // Stage keeps its entry, the orphan Veltro_Stage~2.dov whose Name is also Stage is added back as
  // "Stage (2)", both outside entries are gone, and the refused and broken files add nothing.
  QCOMPARE(names, QStringList({"Stage", "Stage (2)"}));
  QCOMPARE(index().at(1).toObject().value(QStringLiteral("path")).toString(),
           presetDir() + QStringLiteral("/Veltro_Stage~2.dov"));
  // Both outside entries are reported; the next check ties one report to the secret file's path in
  // parentheses.
  QCOMPARE(lines.filter(QStringLiteral("points outside the preset folder")).size(), 2);
  QCOMPARE(lines.filter(QStringLiteral("Preset elsewhere points outside the preset folder (%1)").arg(secret)).size(),
           1);
  // The hertz file and the broken file are the two not added.
  QCOMPARE(lines.filter(QStringLiteral("not added to the index")).size(), 2);
  QCOMPARE(lines.filter(QStringLiteral("refused: point 0: 4.7e+08 MHz is outside 450-950 MHz")).size(), 1);
  // Files are never touched: neither the outside one nor the refused ones.
  QCOMPARE(readAll(secret), presetFile(QStringLiteral("secret")));
  QVERIFY(QFile::exists(presetDir() + QStringLiteral("/Veltro_hertz.dov")));
  QVERIFY(QFile::exists(presetDir() + QStringLiteral("/Veltro_broken.dov")));
}

void TestPresetStartup::intactIndex_isNotRewritten() {
  QVERIFY(writeAll(presetDir() + QStringLiteral("/Veltro_Stage.dov"), presetFile(QStringLiteral("Stage"))));
  // The two trailing spaces still parse as JSON, so the index is intact; a rewrite would have to
  // reproduce them exactly to pass the byte comparison below.
  const QByteArray intact = "{\"presets\": [{\"name\": \"Stage\", \"path\": \"" +
                            (presetDir() + QStringLiteral("/Veltro_Stage.dov")).toUtf8() + "\"}]}  ";
  QVERIFY(writeAll(indexPath(), intact));

  const QStringList lines = startTheStoreInAChild();

  QCOMPARE(readAll(indexPath()), intact);
  // No line carrying the reconcile tag is logged when there is nothing to reconcile.
  QCOMPARE(lines.filter(QStringLiteral("[File: reconcileIndex]")).size(), 0);
}

int main(int argc, char **argv) {
  // Child mode is decided first, so the child skips preparePrivateHome and installMessageRecorder
  // and uses the HOME the parent gave it.
  if (argc > 1 && qstrcmp(argv[1], kChildOption) == 0) return startTheStore(argc, argv);
  orvik::test::preparePrivateHome();
  QApplication app(argc, argv);
  orvik::test::installMessageRecorder();
  TestPresetStartup tc;
  return orvik::test::runTests(&tc, argc, argv);
}

#include "tst_presetstartup.moc"
