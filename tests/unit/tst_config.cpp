/*
 * Tests the configuration store against real files in the test's own documents folder: the system
 * and user configuration singletons are started, read and written, and the file helpers beneath
 * them are called directly. A message handler installed once records every log line, so each test
 * can count the lines one action produced. init wipes the application folder and drains the record
 * before each test, so every test begins from a first start. WriteFailure makes a write fail
 * through folder permissions, a lowered file size limit or a small tmpfs mounted over the folder,
 * and undoes it on release or destruction. Raw byte helpers let checks see exactly what the store
 * left on disk, including copies kept beside a replaced file.
 */
#include "common/ConfigService.h"
#include "common/FileReadWrite.h"
#include "common/SystemConfig.h"
#include "common/UserConfig.h"
#include "tests/support/TestSupport.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaProperty>
#include <QMutex>
#include <QMutexLocker>
#include <QSignalSpy>
#include <csignal>
#include <cstring>

namespace {

// Records the text of every message (the configuration store logs through the
// LOG_* helpers) and passes it on.
QMutex g_messagesMutex;
// Every message text since the last takeMessages, guarded by g_messagesMutex because a message
// handler can be called from any thread that logs.
QStringList g_messages;
// The handler installed before capturingHandler; null until initTestCase runs, then called for
// each message so output still reaches the test framework.
QtMessageHandler g_nextHandler = nullptr;

// The lock is released before forwarding, so the next handler runs without holding the mutex.
void capturingHandler(QtMsgType type, const QMessageLogContext &context, const QString &text) {
  {
    QMutexLocker lock(&g_messagesMutex);
    g_messages.append(text);
  }
  if (g_nextHandler) g_nextHandler(type, context, text);
}

// Swaps the record for an empty list under the lock, so each call returns only what was logged
// since the previous call; tests call it to discard setup noise before the action under test.
QStringList takeMessages() {
  QMutexLocker lock(&g_messagesMutex);
  QStringList taken;
  taken.swap(g_messages);
  return taken;
}

// How many recorded helper lines end in exactly this message. The helpers send
// their line as a quoted string, so it ends with the message and a quote.
int countLogged(const QStringList &messages, const QString &message) {
  // For message X the ending is `] - X"`, so a line ending in `] - X"` counts while one ending in
  // `] - X and more"` does not.
  const QString ending = QStringLiteral("] - ") + message + QLatin1Char('"');
  int count = 0;
  for (const QString &text : messages) count += text.endsWith(ending) ? 1 : 0;
  return count;
}

// The application folder under the test's documents path; init removes it recursively before every
// test.
QString appDataPath() {
  return orvik::test::documentsPath() + QStringLiteral("/Veltro-Orvik");
}

// Empty bytes both for an empty file and for one that cannot be opened, so callers compare against
// expected content rather than testing for failure.
QByteArray readAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only if the file opened, was truncated and every byte was written; a short write counts as
// failure.
bool writeAll(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// ok is false for unparseable bytes and for valid JSON whose top level is an array; the object
// returned is then empty.
QJsonObject parseObject(const QByteArray &bytes, bool *ok) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  *ok = !document.isNull() && document.isObject();
  return document.object();
}

// One way of making a write fail for real; restores the situation when it goes out of scope.
class WriteFailure {
public:
  // ReadOnlyDirectory removes write permission from the folder, FileSizeLimit and FailedFlush
  // lower RLIMIT_FSIZE to different sizes, and FullFileSystem mounts a tmpfs with no spare room
  // over the folder.
  enum Kind { ReadOnlyDirectory, FileSizeLimit, FailedFlush, FullFileSystem };

  // Nothing changes until arm; the destructor's release does nothing while m_armed is false.
  WriteFailure(Kind kind, const QString &dir) : m_kind(kind), m_dir(dir) {}
  ~WriteFailure() { release(); }

  // The file size limit of the kind: a write of more than four times this breaks off.
  static rlim_t fileSizeLimit(Kind kind) { return kind == FileSizeLimit ? kFileSizeLimitBytes : kSmallFileSizeLimitBytes; }

  // False with a reason when this failure cannot be produced here.
  bool arm(QString &reason) {
    // Permissions are saved before being cut to owner read and search, and m_armed is set at once
    // so release restores them even when the probe shows they have no effect.
    if (m_kind == ReadOnlyDirectory) {
      m_permissions = QFile(m_dir).permissions();
      QFile::setPermissions(m_dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
      m_armed = true;
      const QString probe = m_dir + QStringLiteral("/probe");
      QFile probeFile(probe);
      // A process that can still create a file here ignores folder permissions, so the failure
      // cannot be produced; the probe is removed and the caller skips.
      if (probeFile.open(QIODevice::WriteOnly)) {
        probeFile.close();
        QFile::remove(probe);
        reason = QStringLiteral("directory permissions do not apply to this user (root)");
        return false;
      }
      return true;
    }
    if (m_kind == FullFileSystem) return mountFullFileSystem(reason);
    // Writing past RLIMIT_FSIZE fails with EFBIG: a short write in the middle of
    // the file, or (FailedFlush: the whole file fits the writer's buffer) when
    // the buffer is flushed at the end.
    if (getrlimit(RLIMIT_FSIZE, &m_limit) != 0) {
      reason = QStringLiteral("no file size limit available");
      return false;
    }
    // SIGXFSZ would otherwise end the process when a write passes the limit; ignored, the write
    // returns an error instead. The previous disposition is kept for release.
    m_oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = m_limit;
    // Only the soft limit is lowered, to 4096 bytes for FileSizeLimit and 64 for FailedFlush; the
    // hard limit stays, so release can raise the soft limit back.
    lowered.rlim_cur = fileSizeLimit(m_kind);
    if (setrlimit(RLIMIT_FSIZE, &lowered) != 0) {
      // The signal is restored here because m_armed stays false and release would not do it.
      std::signal(SIGXFSZ, m_oldSignal);
      reason = QStringLiteral("file size limit cannot be lowered");
      return false;
    }
    m_armed = true;
    return true;
  }

  // m_armed is cleared first, so a second call, the explicit release in the test and then the
  // destructor's, does nothing.
  void release() {
    if (!m_armed) return;
    m_armed = false;
    // Undoes exactly what arm set up for the kind; for FullFileSystem the lazy unmount drops the
    // tmpfs and its content, uncovering the folder beneath.
    if (m_kind == ReadOnlyDirectory) {
      QFile::setPermissions(m_dir, m_permissions);
    } else if (m_kind == FullFileSystem) {
      ::umount2(QFile::encodeName(m_dir).constData(), MNT_DETACH);
    } else {
      setrlimit(RLIMIT_FSIZE, &m_limit);
      std::signal(SIGXFSZ, m_oldSignal);
    }
  }

  // The remark written in the failure test is four times the limit: 16384 characters against 4096,
  // or 256 against 64.
  static constexpr rlim_t kFileSizeLimitBytes = 4096;
  static constexpr rlim_t kSmallFileSizeLimitBytes = 64;

private:
  // A real, full file system in the directory's place: a tmpfs just large
  // enough for the files already there (copied in), in a mount namespace of
  // this test's own, so nothing outside the process sees it.
  bool mountFullFileSystem(QString &reason) {
    // Mounting needs root; other users get a reason and the test skips.
    if (::geteuid() != 0) {
      reason = QStringLiteral("mounting a small file system needs root");
      return false;
    }
    // unshare gives the process a mount namespace of its own, and making / recursively private
    // keeps the later mount from propagating out of it.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      reason = QStringLiteral("no mount namespace of its own: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
      return false;
    }
    // The folder's current files are read before the mount hides them, to be copied into the
    // tmpfs.
    QList<QPair<QString, QByteArray>> files;
    const long page = ::sysconf(_SC_PAGESIZE);
    qint64 pages = 0;
    for (const QFileInfo &entry : QDir(m_dir).entryInfoList(QDir::Files | QDir::Hidden)) {
      QFile file(entry.absoluteFilePath());
      if (!file.open(QIODevice::ReadOnly)) continue;
      files.append({entry.fileName(), file.readAll()});
      // Each file is rounded up to whole pages: with 4096-byte pages, files of 30 and 5000 bytes
      // need 1 + 2 = 3 pages.
      pages += (files.last().second.size() + page - 1) / page;
    }
    // At least one page, so an empty folder still gets a mountable size; the total leaves no whole
    // page free for a new file.
    const QByteArray options = "size=" + QByteArray::number(qMax<qint64>(pages, 1) * page);
    if (::mount("tmpfs", QFile::encodeName(m_dir).constData(), "tmpfs", 0, options.constData()) != 0) {
      reason = QStringLiteral("tmpfs cannot be mounted: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
      return false;
    }
    // Armed before the copies, so a failed copy still leads to the unmount on release.
    m_armed = true;
    for (const auto &file : files) {
      // The copies go through the new mount, so the store finds its old files in place while the
      // file system is full.
      if (!writeAll(m_dir + QLatin1Char('/') + file.first, file.second)) {
        reason = QStringLiteral("the small file system does not hold the files it should");
        return false;
      }
    }
    return true;
  }

  // Fixed at construction; chooses what arm sets up and what release undoes.
  Kind m_kind;
  QString m_dir;
  // Set only once something has been changed that release must undo.
  bool m_armed = false;
  // The folder's permissions before arm, used only by ReadOnlyDirectory.
  QFileDevice::Permissions m_permissions;
  // The file size limits before arm, restored on release.
  rlimit m_limit{};
  // The SIGXFSZ disposition before arm, restored on release.
  void (*m_oldSignal)(int) = SIG_DFL;
};

// Kept copies of the file at path ("<path>.kept-<time>"), as entry paths.
QStringList keptCopies(const QString &path) {
  // Matches the wildcard in the file's own folder and includes links and special entries, since a
  // kept copy stays the kind of entry it was.
  const QFileInfo info(path);
  QStringList kept;
  for (const QString &name :
       QDir(info.absolutePath())
           .entryList({info.fileName() + QStringLiteral(".kept-*")}, QDir::AllEntries | QDir::System | QDir::Hidden))
    kept << info.absolutePath() + QLatin1Char('/') + name;
  return kept;
}

// lstat looks at the entry itself without following it, so a dangling link still counts as a link.
bool isSymLinkEntry(const QString &path) {
  struct stat info {};
  return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
}

}  // namespace

// Lets the failure kind be a column of the data-driven write test.
Q_DECLARE_METATYPE(WriteFailure::Kind)

class TestConfig : public QObject {
  Q_OBJECT

private slots:
  // A write killed between linking its finished temporary file into the folder
  // and renaming it over the target leaves "<name>.dov.XXXXXX": removed at the
  // next start; nothing else is touched.
  void unfinishedSaves_areRemovedAndNothingElse() {
    // The expected lists show the rule: only the configuration name followed by ".dov." and a
    // six-character suffix is removed; the plain file, the .bak, the kept copy and the link stay.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto make = [&](const QString &name) {
      QFile file(dir.filePath(name));
      QVERIFY(file.open(QIODevice::WriteOnly));
      // Half a JSON object, so every entry looks like an interrupted write.
      file.write("{\"half\":");
    };
    make(QStringLiteral("Veltro_Orvik.dov.Ab3xY9"));
    make(QStringLiteral("Veltro_Orvik.dov"));
    make(QStringLiteral("notes.dov.bak"));
    make(QStringLiteral("Veltro_User.dov.kept-20261212-101010"));
    // A symbolic link whose name fits the unfinished pattern is still left in place.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("Veltro_Orvik.dov")), dir.filePath(QStringLiteral("x.dov.Qw12er"))));
    const QStringList removed = FileReadWrite::removeUnfinishedSaves(dir.path());
    QCOMPARE(removed, QStringList{dir.filePath(QStringLiteral("Veltro_Orvik.dov.Ab3xY9"))});
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System, QDir::Name),
             (QStringList{"Veltro_Orvik.dov", "Veltro_User.dov.kept-20261212-101010", "notes.dov.bak", "x.dov.Qw12er"}));
  }

  void initTestCase();
  void init();

  void configService_publishesBuildFactsAndClock();
  void constants_pointIntoPrivateDocuments();
  void init_firstStart_createsDirectoryAndEmptyFiles();
  void init_secondStart_keepsFiles();
  void readConfigInfo_unusableFile_readsEmptyAndNextWriteReplacesIt_data();
  void readConfigInfo_unusableFile_readsEmptyAndNextWriteReplacesIt();
  void readConfigInfo_missingFile_readsEmpty();
  void hostileEntry_readsEmptyAndIsKeptBesideOnWrite_data();
  void hostileEntry_readsEmptyAndIsKeptBesideOnWrite();
  void writeConfigToFile_oversizedObject_isRefused();
  void readFile_regularFilesOnlyWithinTheCap();
  void changingOneMember_keepsAllOthers();
  void userConfig_write_logsSuccessAndPath();
  void writeConfigToFile_failedWrite_keepsOldFile_data();
  void writeConfigToFile_failedWrite_keepsOldFile();
  void writeJsonFile_targetIsDirectory_fails();
  void createDir_reportsExistingCreatedAndFailed_data();
  void createDir_reportsExistingCreatedAndFailed();

private:
  // Runs both singletons' init, as a program start does.
  static void startUp();
};

void TestConfig::initTestCase() {
  // In front of the recorder and the test framework, which it calls in turn.
  g_nextHandler = qInstallMessageHandler(capturingHandler);
}

void TestConfig::init() {
  // Every test starts from a first start: no application folder and no recorded messages.
  QDir(appDataPath()).removeRecursively();
  takeMessages();
}

void TestConfig::startUp() {
  SystemConfig::instance()->init();
  UserConfig::instance()->init();
}

void TestConfig::configService_publishesBuildFactsAndClock() {
  ConfigService *service = ConfigService::instance();
  QSignalSpy changed(service, &ConfigService::statusChanged);
  // Before the first clock tick the time text is empty.
  QVERIFY(service->currentTime().isEmpty());
  QCOMPARE(service->property("version").toString(), QStringLiteral("1.0.7"));
  QCOMPARE(service->property("commitid").toString(), QStringLiteral("6685a19"));
  QCOMPARE(service->property("compileTime").toString(), QStringLiteral("2510281502"));

  // QML binds to all four through the one shared change signal and may not write them.
  const QMetaObject *meta = service->metaObject();
  for (const char *name : {"version", "commitid", "compileTime", "currentTime"}) {
    const QMetaProperty property = meta->property(meta->indexOfProperty(name));
    QVERIFY2(property.isValid() && !property.isWritable(), name);
    QCOMPARE(property.notifySignal().name(), QByteArray("statusChanged"));
  }

  const QDateTime before = QDateTime::currentDateTime();
  // Waits up to one second for a clock tick.
  QVERIFY(changed.wait(1000));
  const QDateTime after = QDateTime::currentDateTime();
  const QString text = service->property("currentTime").toString();
  QDateTime shown = QDateTime::fromString(text, QStringLiteral("yy-MM-dd HH:mm:ss"));
  shown = shown.addYears(100);  // two-digit years parse into the 1900s
  QVERIFY2(shown.isValid(), qPrintable(text));
  // The lower bound drops before's milliseconds because the text shows whole seconds: at
  // 10:00:00.700 the earliest accepted value is 10:00:00.000.
  QVERIFY2(shown >= before.addMSecs(-before.time().msec()) && shown <= after, qPrintable(text));

  const int ticks = changed.count();
  // Setting the text emits once even though it equals the current text.
  service->setCurrentTime(text);
  QCOMPARE(changed.count(), ticks + 1);
}

void TestConfig::constants_pointIntoPrivateDocuments() {
  // Set up before main: they must still land in the test's own home.
  const QString base = orvik::test::documentsPath() + QStringLiteral("/Veltro-Orvik/");
  QCOMPARE(FileReadWrite::DEAFULT_DIR_PATH, base + QStringLiteral("config"));
  QCOMPARE(FileReadWrite::DEAFULT_SYSTEM_CONFIG_PATH, base + QStringLiteral("config/Veltro_Orvik.dov"));
  QCOMPARE(FileReadWrite::DEAFULT_USER_CONFIG_PATH, base + QStringLiteral("config/Veltro_User.dov"));
  QCOMPARE(FileReadWrite::DEAFULT_PRESET_DIR_PATH, base + QStringLiteral("preset"));
}

void TestConfig::init_firstStart_createsDirectoryAndEmptyFiles() {
  // init has removed the folder, so this start is a first start.
  QVERIFY(!QFileInfo::exists(orvik::test::documentsPath() + QStringLiteral("/Veltro-Orvik")));

  startUp();

  QVERIFY(QFileInfo(FileReadWrite::DEAFULT_DIR_PATH).isDir());
  for (const QString &path : {FileReadWrite::DEAFULT_SYSTEM_CONFIG_PATH, FileReadWrite::DEAFULT_USER_CONFIG_PATH}) {
    bool ok = false;
    const QJsonObject object = parseObject(readAll(path), &ok);
    QVERIFY2(ok, qPrintable(path));
    QVERIFY(object.isEmpty());
  }
  // One line per created file, system and user.
  QCOMPARE(countLogged(takeMessages(), QStringLiteral("Success To Create Default Conifg")), 2);
  QVERIFY(SystemConfig::instance()->readConfigInfo().isEmpty());
  QVERIFY(UserConfig::instance()->readConfigInfo().isEmpty());
}

void TestConfig::init_secondStart_keepsFiles() {
  startUp();
  // Layouts of our own: any rewrite would show as changed bytes.
  const QByteArray system = "{\"startFreq\":\"470.000\",   \"markSwitch\":true}";
  const QByteArray user = "{\"presets\":[]}\n\n";
  QVERIFY(writeAll(FileReadWrite::DEAFULT_SYSTEM_CONFIG_PATH, system));
  QVERIFY(writeAll(FileReadWrite::DEAFULT_USER_CONFIG_PATH, user));
  takeMessages();

  startUp();

  // Byte-for-byte equal: a second start neither rewrites nor reformats an existing file.
  QCOMPARE(readAll(FileReadWrite::DEAFULT_SYSTEM_CONFIG_PATH), system);
  QCOMPARE(readAll(FileReadWrite::DEAFULT_USER_CONFIG_PATH), user);
  const QStringList messages = takeMessages();
  QCOMPARE(countLogged(messages,
                       QStringLiteral("Config file already exists at: ") + FileReadWrite::DEAFULT_SYSTEM_CONFIG_PATH),
           1);
  QCOMPARE(countLogged(messages,
                       QStringLiteral("Config file already exists at: ") + FileReadWrite::DEAFULT_USER_CONFIG_PATH),
           1);
  QCOMPARE(countLogged(messages, QStringLiteral("Success To Create Default Conifg")), 0);
}

void TestConfig::readConfigInfo_unusableFile_readsEmptyAndNextWriteReplacesIt_data() {
  QTest::addColumn<QByteArray>("content");
  // parseErrorLogged says whether the parser rejects the bytes and so logs its error text.
  QTest::addColumn<bool>("parseErrorLogged");
  QTest::newRow("truncated object") << QByteArray("{\"startFreq\": \"450.000\", \"stopFr") << true;
  QTest::newRow("empty file") << QByteArray() << true;
  QTest::newRow("binary garbage") << QByteArray("\x00\xff\x7b\x7d\x01", 5) << true;
  QTest::newRow("trailing garbage") << QByteArray("{\"markSwitch\": true} }") << true;
  // Valid JSON but not an object: read as empty with no log line, and not kept aside on the next
  // write.
  QTest::newRow("top-level array") << QByteArray("[{\"startFreq\": \"450.000\"}]") << false;
}

void TestConfig::readConfigInfo_unusableFile_readsEmptyAndNextWriteReplacesIt() {
  QFETCH(QByteArray, content);
  QFETCH(bool, parseErrorLogged);
  startUp();
  QVERIFY(writeAll(FileReadWrite::DEAFULT_SYSTEM_CONFIG_PATH, content));
  takeMessages();

  QJsonObject object = SystemConfig::instance()->readConfigInfo();
  QVERIFY(object.isEmpty());
  const QStringList messages = takeMessages();
  if (parseErrorLogged) {
    QJsonParseError error;
    // The same bytes are parsed here to get the exact error text the store is expected to log.
    QVERIFY(QJsonDocument::fromJson(content, &error).isNull());
    QCOMPARE(countLogged(messages, error.errorString()), 1);
  } else {
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
  }
  // The file was only read, never repaired.
  QCOMPARE(readAll(FileReadWrite::DEAFULT_SYSTEM_CONFIG_PATH), content);
  QVERIFY(keptCopies(FileReadWrite::DEAFULT_SYSTEM_CONFIG_PATH).isEmpty());

  object.insert(QStringLiteral("peakSwitch"), true);
  QVERIFY(SystemConfig::instance()->writeConfigToFile(object));
  // A file that could not be parsed is kept beside before the write replaces it.
  const QStringList kept = keptCopies(FileReadWrite::DEAFULT_SYSTEM_CONFIG_PATH);
  // A kept copy exists only for content the parser rejected; the array file is simply replaced.
  QCOMPARE(kept.size(), parseErrorLogged ? 1 : 0);
  if (parseErrorLogged) {
    QCOMPARE(readAll(kept.first()), content);
    QCOMPARE(takeMessages().filter(QStringLiteral("kept as ") + kept.first()).size(), 1);
    QFile::remove(kept.first());
  }
  bool ok = false;
  const QJsonObject written = parseObject(readAll(FileReadWrite::DEAFULT_SYSTEM_CONFIG_PATH), &ok);
  QVERIFY(ok);
  // Only the inserted member: the unusable content contributed nothing.
  QCOMPARE(written, QJsonObject({{QStringLiteral("peakSwitch"), true}}));
  QCOMPARE(SystemConfig::instance()->readConfigInfo(), written);
}

void TestConfig::readConfigInfo_missingFile_readsEmpty() {
  startUp();
  // The file is removed after init created it, so the read meets a missing file.
  QVERIFY(QFile::remove(FileReadWrite::DEAFULT_USER_CONFIG_PATH));
  takeMessages();

  QVERIFY(UserConfig::instance()->readConfigInfo().isEmpty());
  const QStringList messages = takeMessages();
  // Exactly one message, tagged with the reading function.
  QCOMPARE(messages.size(), 1);
  QVERIFY2(messages.first().contains(QStringLiteral("[File: readConfigInfo]")), qPrintable(messages.first()));
}

void TestConfig::changingOneMember_keepsAllOthers() {
  startUp();
  const QJsonObject before{
      {QStringLiteral("startFreq"), QStringLiteral("470.000")},
      {QStringLiteral("stopFreq"), QStringLiteral("862.125")},
      {QStringLiteral("lowerDbmStr"), QStringLiteral("-100")},
      {QStringLiteral("markSwitch"), true},
      {QStringLiteral("priorityFreqNum"), 12},
      {QStringLiteral("monitorStatus"), QStringLiteral("manual")},
      {QStringLiteral("serialPort"),
       QJsonObject{{QStringLiteral("portName"), QStringLiteral("/dev/ttyACM0")}, {QStringLiteral("baud"), 115200}}}};
  QVERIFY(SystemConfig::instance()->writeConfigToFile(before));

  // The users' pattern: read the whole document, replace one (nested) member, write it all back.
  QJsonObject object = SystemConfig::instance()->readConfigInfo();
  QJsonObject port = object.value(QStringLiteral("serialPort")).toObject();
  port.insert(QStringLiteral("portName"), QStringLiteral("/dev/ttyACM1"));
  object.insert(QStringLiteral("serialPort"), port);
  QVERIFY(SystemConfig::instance()->writeConfigToFile(object));

  QJsonObject expected = before;
  QJsonObject expectedPort = before.value(QStringLiteral("serialPort")).toObject();
  expectedPort.insert(QStringLiteral("portName"), QStringLiteral("/dev/ttyACM1"));
  expected.insert(QStringLiteral("serialPort"), expectedPort);
  // Compared whole: every other member, nested or not, survives the read, change and write.
  QCOMPARE(SystemConfig::instance()->readConfigInfo(), expected);
  // The user configuration is a separate file and stays as it was.
  QVERIFY(UserConfig::instance()->readConfigInfo().isEmpty());
}

void TestConfig::userConfig_write_logsSuccessAndPath() {
  startUp();
  takeMessages();
  const QJsonObject index{
      {QStringLiteral("presets"),
       QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Hall A")},
                              {QStringLiteral("freqRange"), QStringLiteral("470.000 - 698.000")}}}}};
  QVERIFY(UserConfig::instance()->writeConfigToFile(index));
  QCOMPARE(UserConfig::instance()->readConfigInfo(), index);
  const QStringList messages = takeMessages();
  // One success line and one line naming the path for a single write.
  QCOMPARE(countLogged(messages, QStringLiteral("Success To Write User Config")), 1);
  QCOMPARE(countLogged(messages, QStringLiteral("User Config File Path: ") + FileReadWrite::DEAFULT_USER_CONFIG_PATH),
           1);
}

void TestConfig::writeConfigToFile_failedWrite_keepsOldFile_data() {
  QTest::addColumn<WriteFailure::Kind>("failure");
  QTest::addColumn<bool>("userFile");
  QTest::newRow("read-only directory, system file") << WriteFailure::ReadOnlyDirectory << false;
  QTest::newRow("read-only directory, user file") << WriteFailure::ReadOnlyDirectory << true;
  QTest::newRow("short write, system file") << WriteFailure::FileSizeLimit << false;
  QTest::newRow("short write, user file") << WriteFailure::FileSizeLimit << true;
  // The whole document fits the writer's buffer: the failure comes at its flush.
  QTest::newRow("failed flush, system file") << WriteFailure::FailedFlush << false;
  QTest::newRow("failed flush, user file") << WriteFailure::FailedFlush << true;
  QTest::newRow("full file system, system file") << WriteFailure::FullFileSystem << false;
  QTest::newRow("full file system, user file") << WriteFailure::FullFileSystem << true;
}

void TestConfig::writeConfigToFile_failedWrite_keepsOldFile() {
  QFETCH(WriteFailure::Kind, failure);
  QFETCH(bool, userFile);
  startUp();
  const QString path = userFile ? FileReadWrite::DEAFULT_USER_CONFIG_PATH : FileReadWrite::DEAFULT_SYSTEM_CONFIG_PATH;
  const QJsonObject old{{QStringLiteral("startFreq"), QStringLiteral("450.000")},
                        {QStringLiteral("presets"), QJsonArray{QStringLiteral("kept")}}};
  QVERIFY(userFile ? UserConfig::instance()->writeConfigToFile(old) : SystemConfig::instance()->writeConfigToFile(old));
  // The exact bytes, compared after the failure to show the old file was left as it was.
  const QByteArray oldBytes = readAll(path);
  takeMessages();

  // Larger than the lowered file size limit, so the write breaks off part-way.
  QJsonObject replacement = old;
  replacement.insert(QStringLiteral("remark"), QString(int(WriteFailure::fileSizeLimit(failure)) * 4, QLatin1Char('r')));

  ConfigFile *file = userFile ? static_cast<ConfigFile *>(UserConfig::instance())
                              : static_cast<ConfigFile *>(SystemConfig::instance());
  QSignalSpy failures(file, &ConfigFile::writeFailed);
  // Armed after the spy and the old file are in place, so only the replacement write meets the
  // failure.
  WriteFailure broken(failure, FileReadWrite::DEAFULT_DIR_PATH);
  QString reason;
  // Skipped rather than failed where the failure cannot be produced, such as without root or where
  // permissions are ignored.
  if (!broken.arm(reason)) QSKIP(qPrintable(reason));
  const bool written = file->writeConfigToFile(replacement);

  // Checked while the failure lasts: a full file system's content is gone once it is unmounted.
  QVERIFY(!written);
  QCOMPARE(readAll(path), oldBytes);
  // Only the system and user files remain: no temporary file is left beside them.
  QCOMPARE(QDir(FileReadWrite::DEAFULT_DIR_PATH).entryList(QDir::Files | QDir::Hidden).size(), 2);
  const QStringList messages = takeMessages();
  // One line from writeConfigToFile and no success line.
  QCOMPARE(messages.size(), 1);
  QVERIFY2(messages.first().contains(QStringLiteral("[File: writeConfigToFile]")), qPrintable(messages.first()));
  QCOMPARE(countLogged(messages, QStringLiteral("Success To Write User Config")), 0);
  QCOMPARE(failures.size(), 1);
  // writeFailed carries the path of the file whose write failed.
  QCOMPARE(failures.first().at(0).toString(), path);
  // Released here so the retry below runs with writing restored; the destructor then does nothing.
  broken.release();

  // Once writing works again the next change goes through.
  QVERIFY(userFile ? UserConfig::instance()->writeConfigToFile(replacement)
                   : SystemConfig::instance()->writeConfigToFile(replacement));
  QCOMPARE(userFile ? UserConfig::instance()->readConfigInfo() : SystemConfig::instance()->readConfigInfo(),
           replacement);
}

void TestConfig::hostileEntry_readsEmptyAndIsKeptBesideOnWrite_data() {
  QTest::addColumn<QString>("kind");
  // Each kind puts either an entry other than a regular file or a regular file too large at the
  // system file's path.
  QTest::newRow("FIFO") << "fifo";
  QTest::newRow("link to a zero device") << "zero";
  QTest::newRow("link to a file outside") << "outside";
  QTest::newRow("dangling link") << "dangling";
  QTest::newRow("sparse 2 GiB file") << "huge";
}

void TestConfig::hostileEntry_readsEmptyAndIsKeptBesideOnWrite() {
  QFETCH(QString, kind);
  startUp();
  const QString path = FileReadWrite::DEAFULT_SYSTEM_CONFIG_PATH;
  // A shell start-up file of the user's, outside the application folder, that happens to be JSON.
  const QString outside = orvik::test::homePath() + QStringLiteral("/.profile.json");
  const QByteArray outsideContent = "{\"keep\": \"me\"}";
  QVERIFY(writeAll(outside, outsideContent));
  // The file made by startUp is removed so the odd entry can take its name.
  QVERIFY(QFile::remove(path));
  const QByteArray native = QFile::encodeName(path);
  if (kind == QLatin1String("fifo")) {
    QCOMPARE(::mkfifo(native.constData(), 0600), 0);
  } else if (kind == QLatin1String("zero")) {
    QCOMPARE(::symlink("/dev/zero", native.constData()), 0);
  } else if (kind == QLatin1String("outside")) {
    QCOMPARE(::symlink(QFile::encodeName(outside).constData(), native.constData()), 0);
  } else if (kind == QLatin1String("dangling")) {
    QCOMPARE(::symlink(QFile::encodeName(outside + QStringLiteral(".gone")).constData(), native.constData()), 0);
  } else {
    QVERIFY(writeAll(path, "{}"));
    // truncate extends the two-byte file to 2 × 1024³ = 2147483648 bytes without writing data, so
    // the file is sparse.
    QCOMPARE(::truncate(native.constData(), off_t(2) * 1024 * 1024 * 1024), 0);
  }
  takeMessages();

  // Read without blocking and without reading the device or the huge file: empty, one line.
  QVERIFY(SystemConfig::instance()->readConfigInfo().isEmpty());
  // One line tagged with the reading function for each kind.
  QCOMPARE(takeMessages().filter(QStringLiteral("[File: readConfigInfo]")).size(), 1);

  // The write succeeds despite the odd entry, which is moved aside rather than written through.
  QVERIFY(SystemConfig::instance()->writeConfigToFile(QJsonObject{{QStringLiteral("markSwitch"), true}}));

  // The outside file is untouched; the odd entry is kept beside as it was (a
  // link stays a link); a regular file with the new content took its place.
  QCOMPARE(readAll(outside), outsideContent);
  // The dangling link's target was not created by the write.
  QVERIFY(!QFileInfo::exists(outside + QStringLiteral(".gone")));
  const QStringList kept = keptCopies(path);
  QCOMPARE(kept.size(), 1);
  // The three link kinds stay links when kept; the FIFO and the huge file are not links.
  QCOMPARE(isSymLinkEntry(kept.first()),
           kind == QLatin1String("zero") || kind == QLatin1String("outside") || kind == QLatin1String("dangling"));
  QVERIFY(!isSymLinkEntry(path));
  QVERIFY(QFileInfo(path).isFile());
  QCOMPARE(SystemConfig::instance()->readConfigInfo(), (QJsonObject{{QStringLiteral("markSwitch"), true}}));
  const QStringList messages = takeMessages();
  QCOMPARE(messages.filter(QStringLiteral("kept as ") + kept.first()).size(), 1);
  QFile::remove(kept.first());
}

void TestConfig::writeConfigToFile_oversizedObject_isRefused() {
  startUp();
  const QJsonObject small{{QStringLiteral("startFreq"), QStringLiteral("470.000")}};
  QVERIFY(SystemConfig::instance()->writeConfigToFile(small));
  const QByteArray before = readAll(FileReadWrite::DEAFULT_SYSTEM_CONFIG_PATH);
  QJsonObject big = small;
  // A remark of kMaxConfigFileBytes characters alone makes the serialised document larger than the
  // cap.
  big.insert(QStringLiteral("remark"), QString(int(FileReadWrite::kMaxConfigFileBytes), QLatin1Char('r')));
  takeMessages();

  // What could not be read back is not written.
  QVERIFY(!SystemConfig::instance()->writeConfigToFile(big));
  // The refused write left the earlier bytes untouched.
  QCOMPARE(readAll(FileReadWrite::DEAFULT_SYSTEM_CONFIG_PATH), before);
  QCOMPARE(takeMessages().filter(QStringLiteral("[File: writeConfigToFile]")).size(), 1);
}

void TestConfig::readFile_regularFilesOnlyWithinTheCap() {
  QVERIFY(QDir().mkpath(appDataPath()));
  const QString path = appDataPath() + QStringLiteral("/cap.bin");
  QVERIFY(writeAll(path, QByteArray(100, 'x')));
  QByteArray bytes;
  QString error;
  // A file of exactly the cap is read: 100 bytes against a cap of 100 pass, against 99 they fail
  // with the message below.
  QVERIFY(FileReadWrite::readFile(path, bytes, error, 100));
  QCOMPARE(bytes, QByteArray(100, 'x'));
  QVERIFY(!FileReadWrite::readFile(path, bytes, error, 99));
  QCOMPARE(error, path + QStringLiteral(" is larger than 99 bytes"));
  // The folder itself, with the default cap, is refused as not a regular file.
  QVERIFY(!FileReadWrite::readFile(appDataPath(), bytes, error));
  QCOMPARE(error, appDataPath() + QStringLiteral(" is not a regular file"));
  // /dev/null is a character device, so it is refused too.
  QVERIFY(!FileReadWrite::readFile(QStringLiteral("/dev/null"), bytes, error));
  QVERIFY(!FileReadWrite::readFile(path + QStringLiteral(".missing"), bytes, error));
  QVERIFY(!error.isEmpty());
}

void TestConfig::writeJsonFile_targetIsDirectory_fails() {
  const QString path = appDataPath() + QStringLiteral("/config/Veltro_Orvik.dov");
  // A directory stands where the system file would be.
  QVERIFY(QDir().mkpath(path));
  QString error;
  QVERIFY(!FileReadWrite::writeJsonFile(path, QJsonObject{{QStringLiteral("a"), 1}}, error));
  QVERIFY(!error.isEmpty());
  // The failed write left the directory in place.
  QVERIFY(QFileInfo(path).isDir());

  error.clear();
  // Preset content; only the failure and its error text are checked.
  QJsonObject object{{QStringLiteral("untouched"), true}};
  QVERIFY(!FileReadWrite::readJsonFile(path, object, error));
  QVERIFY(!error.isEmpty());
}

void TestConfig::createDir_reportsExistingCreatedAndFailed_data() {
  QTest::addColumn<QString>("relativePath");
  QTest::addColumn<bool>("result");
  QTest::addColumn<QString>("messageTemplate");  // "" = message left untouched
  // createDir on an existing folder returns true and fills the message.
  QTest::newRow("existing directory") << "Veltro-Orvik" << true << "%1 is exit";
  // Creating a folder together with its missing parents leaves the message unchanged.
  QTest::newRow("missing parents are created") << "Veltro-Orvik/preset/a/b" << true << "";
  QTest::newRow("below a regular file") << "Veltro-Orvik/file/sub" << false << "Failed to create directory: %1";
  QTest::newRow("a regular file in the way") << "Veltro-Orvik/file" << false << "Failed to create directory: %1";
}

void TestConfig::createDir_reportsExistingCreatedAndFailed() {
  QFETCH(QString, relativePath);
  QFETCH(bool, result);
  QFETCH(QString, messageTemplate);
  QVERIFY(QDir().mkpath(appDataPath()));
  // A regular file named "file" in the application folder blocks both making it a directory and
  // creating anything below it.
  QVERIFY(writeAll(appDataPath() + QStringLiteral("/file"), "not a directory"));
  const QString path = orvik::test::documentsPath() + QLatin1Char('/') + relativePath;

  QString message = QStringLiteral("untouched");
  QCOMPARE(FileReadWrite::createDir(path, message), result);
  QCOMPARE(message, messageTemplate.isEmpty() ? QStringLiteral("untouched") : messageTemplate.arg(path));
  // The path is a directory exactly when createDir reported success.
  QCOMPARE(QFileInfo(path).isDir(), result);
}

ORVIK_TEST_MAIN(TestConfig)
#include "tst_config.moc"
