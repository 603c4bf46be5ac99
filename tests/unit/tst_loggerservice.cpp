/*
 * Tests LoggerService, which receives Qt messages, writes each as one CRLF-terminated line to the
 * current log and hands the message on to the handler installed before it. initTestCase puts
 * sinkHandler in that earlier place, so each test can read the log file and also take what was
 * forwarded. init wipes the application data directory before each slot, so every check starts
 * from an empty log. The slots cover the line format, the LOG_ helper macros, the size limit on
 * one message, writes from several threads, and what init does with logs left by earlier runs:
 * appending to a cumulative file, numbered rotation, and setting aside entries that are not plain
 * files.
 */
#include "common/LoggerService.h"
#include "tests/support/TestSupport.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// One message as the sink received it: the raw text, not the formatted log line.
struct ForwardedMessage {
  QtMsgType type;
  QString text;
};

// Stands behind the log service as its "previous handler": records what is
// passed on and, unless quiet, hands it to the handlers installed before.
// A std::mutex, so that the thread sanitizer sees its hand-overs.
std::mutex g_sinkMutex;
// Filled by sinkHandler, possibly from several threads at once, and emptied by takeForwarded. Both
// hold g_sinkMutex while they do so.
QList<ForwardedMessage> g_forwarded;
// Set around sends whose output should not reach the framework's handler, such as the fatal
// message. It is atomic because the logging threads read it.
std::atomic<bool> g_sinkQuiet{false};
// The handler that was installed when the sink took its place. It stays null if there was none.
QtMessageHandler g_frameworkHandler = nullptr;

void sinkHandler(QtMsgType type, const QMessageLogContext &context, const QString &text) {
  {
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    g_forwarded.append({type, text});
  }
  // Forwarding happens after the lock is released, so the framework's handler never runs while
  // g_sinkMutex is held.
  if (!g_sinkQuiet && g_frameworkHandler) g_frameworkHandler(type, context, text);
}

QList<ForwardedMessage> takeForwarded() {
  std::lock_guard<std::mutex> lock(g_sinkMutex);
  QList<ForwardedMessage> taken;
  // The swap hands over the recorded list and leaves an empty one under the lock, so messages
  // arriving later are kept for the next call.
  taken.swap(g_forwarded);
  return taken;
}

QString appDataPath() {
  return orvik::test::documentsPath() + QStringLiteral("/Veltro-Orvik");
}
QString logDirPath() {
  return appDataPath() + QStringLiteral("/logs");
}

// A missing or unopenable file gives an empty array, so callers that must tell it apart from an
// empty file check QFile::exists first.
QByteArray readAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  // Truncates first, and succeeds only if every byte was written.
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Splits the log into lines; false unless every line, the last included, ends
// with "\r\n" and no other carriage return or line feed occurs.
bool splitCrLfLines(const QByteArray &content, QStringList &lines) {
  lines.clear();
  // An empty log holds no lines and counts as well formed.
  if (content.isEmpty()) return true;
  if (!content.endsWith("\r\n")) return false;
  // Example: "a\r\nb\r\n" loses its final CRLF and splits at LF into "a\r" and "b". Every part
  // except the last then gives up its CR, leaving "a" and "b".
  const QList<QByteArray> parts = content.left(content.size() - 2).split('\n');
  for (int i = 0; i < parts.size(); ++i) {
    QByteArray part = parts.at(i);
    const bool isLast = i == parts.size() - 1;
    if (!isLast) {
      if (!part.endsWith('\r')) return false;
      part.chop(1);
    }
    // Any CR left at this point stood alone inside a line.
    if (part.contains('\r')) return false;
    lines.append(QString::fromUtf8(part));
  }
  return true;
}

// Groups: 1 the date and time, 2 the weekday, 3 the type word, 4 the message text.
const QRegularExpression kLogLine(
    QStringLiteral(R"(^\[ (\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}) (\S+) \] - (\w+): (.*)$)"));
// Matches the text of a LOG_ helper line: a quoted body with its own timestamp and weekday, then
// the function name in the File field, the line number, the level word and the escaped message, as
// groups 1 to 6.
const QRegularExpression kHelperBody(QStringLiteral(
    R"re(^"\[ (\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}) (\S+) \] \[File: ([^\]]+)\] \[Line: (\d+)\] \[(\w+)\] - (.*)"$)re"));

// The timestamp lies in [before, after] (whole seconds) and carries the weekday of the system locale.
bool timestampFits(const QString &dateTime, const QString &weekday, const QDateTime &before, const QDateTime &after) {
  // The log has whole seconds only, so before is cut down to its second. A send at 10:00:05.730
  // gives from = 10:00:05.000, which a stamp of 10:00:05 passes.
  const QDateTime stamp = QDateTime::fromString(dateTime, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  const QDateTime from = before.addMSecs(-before.time().msec());
  return stamp.isValid() && stamp >= from && stamp <= after &&
         weekday == QLocale::system().dayName(stamp.date().dayOfWeek(), QLocale::ShortFormat);
}

QByteArray earlierLogContent(qint64 size) {
  const QByteArray pattern = "[ 2025-10-27 09:15:02 Mon ] - Unknown: \"earlier run ÄÖ\"\r\n";
  // Repeats the pattern often enough to cover size, then cuts it to exactly size bytes, possibly
  // inside a line or a UTF-8 sequence. The tests compare bytes only.
  QByteArray data = pattern.repeated(int(size / pattern.size()) + 1);
  data.truncate(int(size));
  return data;
}

QByteArray backupContent(int n) {
  // "backup 3\r\n" for n = 3, so each backup's content tells which number it started under.
  return QByteArrayLiteral("backup ") + QByteArray::number(n) + "\r\n";
}

// Sends one message through Qt's message functions, as any code of the process does.
void sendQtMessage(QtMsgType type, const QString &text) {
  // A default-constructed logger carries no file, line or function. noquote keeps QDebug from
  // adding quotes, so the log must show the text exactly as given.
  const QMessageLogger logger;
  switch (type) {
    case QtDebugMsg:
      logger.debug().noquote() << text;
      break;
    case QtInfoMsg:
      logger.info().noquote() << text;
      break;
    case QtWarningMsg:
      logger.warning().noquote() << text;
      break;
    // Any type not listed above, critical included, is sent as critical.
    default:
      logger.critical().noquote() << text;
      break;
  }
}

// Logs from inside a constructor, to check which name the helper writes there.
struct HelperInConstructor {
  HelperInConstructor() { LOG_INFO(QStringLiteral("from a constructor")); }
};

}  // namespace

class TestLoggerService : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();
  void init();

  void qtMessage_writesOneLineWithTypeWord_data();
  void qtMessage_writesOneLineWithTypeWord();
  void outputMessage_fatalIsWrittenAndPassedOn();
  void logHelpers_writeQuotedLineWithFunctionAndLine_data();
  void logHelpers_writeQuotedLineWithFunctionAndLine();
  void logHelpers_nameLambdaAndConstructor();
  void init_rotatesOrMigratesEarlierLogs_data();
  void init_rotatesOrMigratesEarlierLogs();
  void init_cumulativeFileUnwritable_keepsEarlierLog();
  void init_cumulativeLogAtTheLimit_isRotatedLikeTheCurrentLog_data();
  void init_cumulativeLogAtTheLimit_isRotatedLikeTheCurrentLog();
  void longMessage_isCutWithTheNumberOfBytesLeftOut_data();
  void longMessage_isCutWithTheNumberOfBytesLeftOut();
  void concurrentLogging_writesWholeLinesOnly();
  void init_foreignLogEntry_isSetAsideAndNeverFollowed_data();
  void init_foreignLogEntry_isSetAsideAndNeverFollowed();
};

void TestLoggerService::initTestCase() {
  // Chain: log service -> sink -> the recorder and test framework installed before.
  // The recorder is not installed again in front: it would then call the log
  // service, which calls the recorder, without end.
  g_frameworkHandler = qInstallMessageHandler(sinkHandler);
  // The first call to instance(). The path checks place the current log, the cumulative log at
  // backup 0 and the numbered backups from 1 in the logs directory.
  LoggerService::instance();
  QCOMPARE(LoggerService::getCurrentLogPath(), logDirPath() + QStringLiteral("/audio.log"));
  QCOMPARE(LoggerService::getBackupLogPath(0), logDirPath() + QStringLiteral("/audio_backup.log"));
  QCOMPARE(LoggerService::getBackupLogPath(3), logDirPath() + QStringLiteral("/audio_backup_3.log"));
}

void TestLoggerService::init() {
  // Removes every log so each slot reads only its own lines. ensureLogDirectoryExists recreates
  // the directory that the writes need.
  QDir(appDataPath()).removeRecursively();
  LoggerService::instance().ensureLogDirectoryExists();
  // Drops what earlier slots forwarded, so the counts below start at zero.
  takeForwarded();
}

void TestLoggerService::qtMessage_writesOneLineWithTypeWord_data() {
  QTest::addColumn<int>("type");
  QTest::addColumn<QString>("word");
  QTest::addColumn<QString>("text");
  QTest::newRow("debug") << int(QtDebugMsg) << "Debug"
                         << "port list refreshed";
  QTest::newRow("info has no word of its own") << int(QtInfoMsg) << "Unknown"
                                               << "sweep decoded";
  QTest::newRow("warning") << int(QtWarningMsg) << "Warning"
                           << "frame too short";
  QTest::newRow("critical") << int(QtCriticalMsg) << "Critical"
                            << "device lost";
  // %1, %2, %3 and the lone % must reach the log unchanged.
  QTest::newRow("placeholders stay literal") << int(QtInfoMsg) << "Unknown"
                                             << "level %1 at %2 MHz, 100% %3";
  QTest::newRow("non-ASCII text") << int(QtWarningMsg) << "Warning" << QString::fromUtf8("频率 450.000 MHz µ");
}

void TestLoggerService::qtMessage_writesOneLineWithTypeWord() {
  QFETCH(int, type);
  QFETCH(QString, word);
  QFETCH(QString, text);

  const QDateTime before = QDateTime::currentDateTime();
  sendQtMessage(QtMsgType(type), text);
  const QDateTime after = QDateTime::currentDateTime();

  QStringList lines;
  QVERIFY(splitCrLfLines(readAll(LoggerService::getCurrentLogPath()), lines));
  // Exactly one line, because init emptied the log before this slot.
  QCOMPARE(lines.size(), 1);
  const QRegularExpressionMatch match = kLogLine.match(lines.first());
  QVERIFY2(match.hasMatch(), qPrintable(lines.first()));
  QVERIFY2(timestampFits(match.captured(1), match.captured(2), before, after), qPrintable(lines.first()));
  QCOMPARE(match.captured(3), word);
  QCOMPARE(match.captured(4), text);

  // The previous handler gets the message itself, not the formatted line.
  const QList<ForwardedMessage> forwarded = takeForwarded();
  QCOMPARE(forwarded.size(), 1);
  QCOMPARE(int(forwarded.first().type), type);
  QCOMPARE(forwarded.first().text, text);
}

void TestLoggerService::outputMessage_fatalIsWrittenAndPassedOn() {
  // Sent directly: through qFatal the test process would end.
  g_sinkQuiet = true;
  // g_sinkQuiet keeps the fatal message away from the framework's handler, while the sink still
  // records it.
  LoggerService::instance().outputMessage(QtFatalMsg, QMessageLogContext(), QStringLiteral("out of memory"));
  g_sinkQuiet = false;

  QStringList lines;
  QVERIFY(splitCrLfLines(readAll(LoggerService::getCurrentLogPath()), lines));
  QCOMPARE(lines.size(), 1);
  const QRegularExpressionMatch match = kLogLine.match(lines.first());
  QVERIFY2(match.hasMatch(), qPrintable(lines.first()));
  QCOMPARE(match.captured(3), QStringLiteral("Fatal"));
  QCOMPARE(match.captured(4), QStringLiteral("out of memory"));
  const QList<ForwardedMessage> forwarded = takeForwarded();
  QCOMPARE(forwarded.size(), 1);
  QCOMPARE(forwarded.first().type, QtFatalMsg);
}

// Helpers 0, 1 and 2 select LOG_INFO, LOG_WARNING and LOG_ERROR. typeWord is the Qt type word of
// the outer line and level is the word inside the body, each spelled as the service writes it.
void TestLoggerService::logHelpers_writeQuotedLineWithFunctionAndLine_data() {
  QTest::addColumn<int>("helper");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("typeWord");
  QTest::addColumn<QString>("level");
  QTest::addColumn<QString>("writtenMessage");
  QTest::newRow("info") << 0 << "Success To Create Default Conifg"
                        << "Unknown"
                        << "INFO"
                        << "Success To Create Default Conifg";
  QTest::newRow("warning") << 1 << "port busy"
                           << "Warning"
                           << "WARNING"
                           << "port busy";
  QTest::newRow("error") << 2 << "write failed"
                         << "Critical"
                         << "ERROE"
                         << "write failed";
  // Quotes and backslashes get a backslash in front, so the body stays one quoted string.
  QTest::newRow("quotes and backslashes are escaped") << 0 << R"(name "A\B")"
                                                      << "Unknown"
                                                      << "INFO"
                                                      << R"(name \"A\\B\")";
  // Newline, CR and tab are written as \n, \r and \t, so splitCrLfLines still finds a single line.
  QTest::newRow("line breaks stay inside the line") << 0 << "first\nsecond\r\tend"
                                                    << "Unknown"
                                                    << "INFO"
                                                    << R"(first\nsecond\r\tend)";
  QTest::newRow("placeholders stay literal") << 2 << "%1 of %2 points"
                                             << "Critical"
                                             << "ERROE"
                                             << "%1 of %2 points";
}

void TestLoggerService::logHelpers_writeQuotedLineWithFunctionAndLine() {
  QFETCH(int, helper);
  QFETCH(QString, message);
  QFETCH(QString, typeWord);
  QFETCH(QString, level);
  QFETCH(QString, writtenMessage);

  const QDateTime before = QDateTime::currentDateTime();
  int line = 0;
  g_sinkQuiet = true;
  switch (helper) {
    case 0:
      // __LINE__ + 1 is the line of the helper call below, which the body must report.
      line = __LINE__ + 1;
      LOG_INFO(message);
      break;
    case 1:
      line = __LINE__ + 1;
      LOG_WARNING(message);
      break;
    default:
      line = __LINE__ + 1;
      LOG_ERROR(message);
      break;
  }
  g_sinkQuiet = false;
  const QDateTime after = QDateTime::currentDateTime();

  QStringList lines;
  QVERIFY(splitCrLfLines(readAll(LoggerService::getCurrentLogPath()), lines));
  QCOMPARE(lines.size(), 1);
  const QRegularExpressionMatch outer = kLogLine.match(lines.first());
  QVERIFY2(outer.hasMatch(), qPrintable(lines.first()));
  QCOMPARE(outer.captured(3), typeWord);
  const QRegularExpressionMatch body = kHelperBody.match(outer.captured(4));
  QVERIFY2(body.hasMatch(), qPrintable(outer.captured(4)));
  QVERIFY2(timestampFits(body.captured(1), body.captured(2), before, after), qPrintable(lines.first()));
  // The File field holds the calling function's bare name, without a path or a class qualifier.
  QCOMPARE(body.captured(3), QStringLiteral("logHelpers_writeQuotedLineWithFunctionAndLine"));
  QCOMPARE(body.captured(4).toInt(), line);
  QCOMPARE(body.captured(5), level);
  QCOMPARE(body.captured(6), writtenMessage);
}

void TestLoggerService::logHelpers_nameLambdaAndConstructor() {
  g_sinkQuiet = true;
  const auto lambda = [] { LOG_INFO(QStringLiteral("from a lambda")); };
  lambda();
  HelperInConstructor fixture;
  Q_UNUSED(fixture)
  g_sinkQuiet = false;

  QStringList lines;
  QVERIFY(splitCrLfLines(readAll(LoggerService::getCurrentLogPath()), lines));
  QCOMPARE(lines.size(), 2);
  // Inside a lambda the File field holds operator(); inside a constructor it holds the class name.
  QVERIFY2(lines.at(0).contains(QStringLiteral("[File: operator()] ")), qPrintable(lines.at(0)));
  QVERIFY2(lines.at(1).contains(QStringLiteral("[File: HelperInConstructor] ")), qPrintable(lines.at(1)));
}

void TestLoggerService::init_rotatesOrMigratesEarlierLogs_data() {
  QTest::addColumn<qint64>("currentSize");  // -1: no "audio.log"
  QTest::addColumn<QList<int>>("backups");
  QTest::addColumn<bool>("cumulativeBefore");
  // Backups 1..6 afterwards: the content each holds, "log" for the earlier audio.log, "" for absent.
  QTest::addColumn<QStringList>("expected");
  // True when the earlier audio.log should end up appended to the cumulative file.
  QTest::addColumn<bool>("migrated");

  // As the rows show, an earlier log at or above this size is rotated into backup 1, and a smaller
  // one is migrated.
  constexpr qint64 limit = LoggerService::kSizeLimitBytes;
  const QList<int> allFive{1, 2, 3, 4, 5};
  QTest::newRow("no earlier files") << qint64(-1) << QList<int>{} << false << QStringList{"", "", "", "", "", ""}
                                    << false;
  // Even a zero-byte log is migrated, which creates the cumulative file.
  QTest::newRow("empty log migrates") << qint64(0) << QList<int>{} << false << QStringList{"", "", "", "", "", ""}
                                      << true;
  QTest::newRow("small log appends to cumulative file")
      << qint64(5000) << QList<int>{2} << true << QStringList{"", "b2", "", "", "", ""} << true;
  QTest::newRow("one byte below limit migrates, backups untouched")
      << limit - 1 << allFive << false << QStringList{"b1", "b2", "b3", "b4", "b5", ""} << true;
  // Backups 1 to 4 each move up one number, backup 5 is dropped, and the earlier log becomes
  // backup 1.
  QTest::newRow("at limit with five backups: oldest dropped")
      << limit << allFive << true << QStringList{"log", "b1", "b2", "b3", "b4", ""} << false;
  QTest::newRow("above limit without backups")
      << limit + 1 << QList<int>{} << false << QStringList{"log", "", "", "", "", ""} << false;
  // Each existing backup moves up one even across gaps: 1 to 2 and 3 to 4.
  QTest::newRow("gaps 1 and 3 move along")
      << limit << QList<int>{1, 3} << false << QStringList{"log", "b1", "", "b3", "", ""} << false;
  // 2 moves to 3, but 5 stays because no backup 4 takes its place.
  QTest::newRow("gaps 2 and 5: backup 5 kept")
      << limit << QList<int>{2, 5} << false << QStringList{"log", "", "b2", "", "b5", ""} << false;
  // Rotation removes a backup numbered 6, which lies beyond the five that are kept.
  QTest::newRow("stray sixth backup removed on rotation")
      << limit << QList<int>{1, 2, 3, 4, 5, 6} << false << QStringList{"log", "b1", "b2", "b3", "b4", ""} << false;
  QTest::newRow("stray sixth backup left without rotation")
      << qint64(10) << QList<int>{6} << false << QStringList{"", "", "", "", "", "b6"} << true;
}

void TestLoggerService::init_rotatesOrMigratesEarlierLogs() {
  QFETCH(qint64, currentSize);
  QFETCH(QList<int>, backups);
  QFETCH(bool, cumulativeBefore);
  QFETCH(QStringList, expected);
  QFETCH(bool, migrated);

  const QByteArray cumulativeOld = "[ 2025-10-20 08:00:00 Mon ] - Debug: earlier runs\r\n";
  const QByteArray earlier = currentSize >= 0 ? earlierLogContent(currentSize) : QByteArray();
  // With no file to prepare, the whole application directory is removed as well, so init must also
  // create the logs directory.
  const bool noEarlierFiles = currentSize < 0 && backups.isEmpty() && !cumulativeBefore;
  if (noEarlierFiles) QVERIFY(QDir(appDataPath()).removeRecursively());
  if (currentSize >= 0) QVERIFY(writeAll(LoggerService::getCurrentLogPath(), earlier));
  for (int n : backups) QVERIFY(writeAll(LoggerService::getBackupLogPath(n), backupContent(n)));
  if (cumulativeBefore) QVERIFY(writeAll(LoggerService::getBackupLogPath(0), cumulativeOld));

  LoggerService::instance().init();

  // In every row init leaves no audio.log, because the earlier log was either migrated or rotated.
  QVERIFY(!QFile::exists(LoggerService::getCurrentLogPath()));
  for (int n = 1; n <= 6; ++n) {
    const QString path = LoggerService::getBackupLogPath(n);
    const QString tag = expected.at(n - 1);
    if (tag.isEmpty()) {
      QVERIFY2(!QFile::exists(path), qPrintable(path));
      continue;
    }
    // "b3" stands for backupContent(3), and "log" for the earlier audio.log.
    const QByteArray want = tag == QLatin1String("log") ? earlier : backupContent(tag.midRef(1).toInt());
    const QByteArray have = readAll(path);
    QVERIFY2(
        have == want,
        qPrintable(
            QStringLiteral("backup %1: %2 bytes, expected %3 (%4)").arg(n).arg(have.size()).arg(want.size()).arg(tag)));
  }

  const QString cumulativePath = LoggerService::getBackupLogPath(0);
  // The cumulative file exists only if it existed before or this run migrated into it. Its content
  // is the old part followed by the migrated log.
  QCOMPARE(QFile::exists(cumulativePath), cumulativeBefore || migrated);
  const QByteArray wantCumulative =
      (cumulativeBefore ? cumulativeOld : QByteArray()) + (migrated ? earlier : QByteArray());
  const QByteArray haveCumulative = readAll(cumulativePath);
  QVERIFY2(haveCumulative == wantCumulative,
           qPrintable(QStringLiteral("%1 bytes, expected %2").arg(haveCumulative.size()).arg(wantCumulative.size())));

  if (noEarlierFiles) {
    QVERIFY(QDir(logDirPath()).exists());
    // With nothing to migrate or rotate, init creates no file at all.
    QVERIFY(QDir(logDirPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
  }
}

void TestLoggerService::init_cumulativeFileUnwritable_keepsEarlierLog() {
  const QByteArray earlier = earlierLogContent(2000);
  QVERIFY(writeAll(LoggerService::getCurrentLogPath(), earlier));
  // A directory in its place makes appending to the cumulative file fail.
  QVERIFY(QDir().mkpath(LoggerService::getBackupLogPath(0)));

  LoggerService::instance().init();

  // The failed append leaves audio.log in place with all its bytes, so the earlier log is not
  // lost.
  QCOMPARE(readAll(LoggerService::getCurrentLogPath()), earlier);
  QVERIFY(QFileInfo(LoggerService::getBackupLogPath(0)).isDir());
}

void TestLoggerService::init_cumulativeLogAtTheLimit_isRotatedLikeTheCurrentLog_data() {
  QTest::addColumn<qint64>("cumulativeSize");
  QTest::addColumn<qint64>("currentSize");  // -1: no "audio.log"
  QTest::addColumn<bool>("rotated");
  constexpr qint64 limit = LoggerService::kSizeLimitBytes;
  QTest::newRow("below the limit stays") << limit - 100 << qint64(-1) << false;
  QTest::newRow("at the limit") << limit << qint64(-1) << true;
  // Rotation depends on the cumulative size after this run's migration: limit - 100 plus 100
  // reaches the limit.
  QTest::newRow("reaches the limit with this run's migration") << limit - 100 << qint64(100) << true;
  QTest::newRow("far beyond the limit") << 50 * limit << qint64(10) << true;
}

void TestLoggerService::init_cumulativeLogAtTheLimit_isRotatedLikeTheCurrentLog() {
  QFETCH(qint64, cumulativeSize);
  QFETCH(qint64, currentSize);
  QFETCH(bool, rotated);
  const QString cumulative = LoggerService::getBackupLogPath(0);
  // Sparse: large without costing the disk or the time to write it.
  QVERIFY(writeAll(cumulative, "start of the cumulative log\r\n"));
  // Extends the file to cumulativeSize bytes without writing them. The checks compare the sizes
  // and the beginning of such a file, not its whole content.
  QCOMPARE(::truncate(QFile::encodeName(cumulative).constData(), off_t(cumulativeSize)), 0);
  // Backups 1, 2 and 5, so a rotation moves 1 and 2 and leaves 5 behind the gap at 4.
  for (int n : {1, 2, 5}) QVERIFY(writeAll(LoggerService::getBackupLogPath(n), backupContent(n)));
  if (currentSize >= 0) QVERIFY(writeAll(LoggerService::getCurrentLogPath(), earlierLogContent(currentSize)));

  LoggerService::instance().init();

  // The sizes add up because migration appends the whole earlier log. With no audio.log the size
  // is unchanged.
  const qint64 expectedSize = cumulativeSize + qMax<qint64>(currentSize, 0);
  if (!rotated) {
    QCOMPARE(QFileInfo(cumulative).size(), expectedSize);
    QCOMPARE(readAll(LoggerService::getBackupLogPath(1)), backupContent(1));
    return;
  }
  // The cumulative log is backup 1 now and the numbered backups moved along;
  // the next run starts a new cumulative log.
  QVERIFY(!QFile::exists(cumulative));
  QCOMPARE(QFileInfo(LoggerService::getBackupLogPath(1)).size(), expectedSize);
  QVERIFY(readAll(LoggerService::getBackupLogPath(1)).startsWith("start of the cumulative log"));
  QCOMPARE(readAll(LoggerService::getBackupLogPath(2)), backupContent(1));
  QCOMPARE(readAll(LoggerService::getBackupLogPath(3)), backupContent(2));
  // Gaps move along as in every rotation: 5 stays where no 4 pushes it out.
  QVERIFY(!QFile::exists(LoggerService::getBackupLogPath(4)));
  QCOMPARE(readAll(LoggerService::getBackupLogPath(5)), backupContent(5));
  QVERIFY(!QFile::exists(LoggerService::getBackupLogPath(6)));
}

void TestLoggerService::longMessage_isCutWithTheNumberOfBytesLeftOut_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("written");
  constexpr int cap = LoggerService::kMaxMessageBytes;
  // The cap counts UTF-8 bytes, and the marker gives how many bytes were cut, e.g. 1 for cap + 1
  // ASCII characters.
  QTest::newRow("at the cap, unchanged") << QString(cap, QLatin1Char('a')) << QString(cap, QLatin1Char('a'));
  QTest::newRow("one byte over") << QString(cap + 1, QLatin1Char('a'))
                                 << QString(cap, QLatin1Char('a')) + QStringLiteral(" [... 1 bytes left out]");
  QTest::newRow("30 MB reply as one line")
      << QString(30 * 1000 * 1000, QLatin1Char('z'))
      << QString(cap, QLatin1Char('z')) + QStringLiteral(" [... %1 bytes left out]").arg(30 * 1000 * 1000 - cap);
  // Three bytes each in UTF-8: cut between characters, never inside one.
  QTest::newRow("Chinese") << QString(5000, QChar(0x9891))
                           << QString(cap / 3, QChar(0x9891)) +
                                  QStringLiteral(" [... %1 bytes left out]").arg(15000 - cap / 3 * 3);
  // A four-byte UTF-8 character made of two UTF-16 units: 3000 of them are 12000 bytes, of which
  // cap / 4 whole characters are kept.
  QTest::newRow("surrogate pairs stay whole")
      << QString::fromUcs4(U"\U0001F3A4").repeated(3000)
      << QString::fromUcs4(U"\U0001F3A4").repeated(cap / 4) +
             QStringLiteral(" [... %1 bytes left out]").arg(12000 - cap / 4 * 4);
}

void TestLoggerService::longMessage_isCutWithTheNumberOfBytesLeftOut() {
  QFETCH(QString, message);
  QFETCH(QString, written);
  sendQtMessage(QtDebugMsg, message);
  // Releases the message, up to 30 MB, before the log is read back.
  message.clear();

  QStringList lines;
  QVERIFY(splitCrLfLines(readAll(LoggerService::getCurrentLogPath()), lines));
  QCOMPARE(lines.size(), 1);
  const QRegularExpressionMatch line = kLogLine.match(lines.first());
  QVERIFY(line.hasMatch());
  // QVERIFY rather than QCOMPARE, so a mismatch does not print texts of up to 30 MB.
  QVERIFY(line.captured(4) == written);
  // What is handed on is the same bounded text.
  const QList<ForwardedMessage> forwarded = takeForwarded();
  QCOMPARE(forwarded.size(), 1);
  QVERIFY(forwarded.first().text == written);
}

void TestLoggerService::concurrentLogging_writesWholeLinesOnly() {
  constexpr int threadCount = 6;
  constexpr int messagesPerThread = 300;
  // Long lines make torn or interleaved writes likely if appends were not serialised.
  const QString padding(400, QLatin1Char('x'));

  g_sinkQuiet = true;
  // Each thread counts itself ready and waits until all have, so the threads log at the same time
  // instead of one after another.
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t) {
    threads.emplace_back([t, &padding, &ready] {
      ++ready;
      while (ready.load() < threadCount) std::this_thread::yield();
      for (int k = 0; k < messagesPerThread; ++k)
        LOG_INFO(QStringLiteral("thread %1 message %2 %3").arg(t).arg(k).arg(padding));
    });
  }
  for (std::thread &thread : threads) thread.join();
  g_sinkQuiet = false;
  // Every message reached the sink exactly once.
  QCOMPARE(takeForwarded().size(), threadCount * messagesPerThread);

  QStringList lines;
  QVERIFY(splitCrLfLines(readAll(LoggerService::getCurrentLogPath()), lines));
  QCOMPARE(lines.size(), threadCount * messagesPerThread);
  const QRegularExpression payload(QStringLiteral("^thread (\\d+) message (\\d+) (x+)$"));
  QSet<QString> seen;
  for (const QString &line : qAsConst(lines)) {
    const QRegularExpressionMatch outer = kLogLine.match(line);
    QVERIFY2(outer.hasMatch(), qPrintable(line));
    const QRegularExpressionMatch body = kHelperBody.match(outer.captured(4));
    QVERIFY2(body.hasMatch(), qPrintable(line));
    const QRegularExpressionMatch message = payload.match(body.captured(6));
    // The full padding shows that no line was cut short or mixed with another.
    QVERIFY2(message.hasMatch() && message.captured(3) == padding, qPrintable(line));
    seen.insert(message.captured(1) + QLatin1Char('/') + message.captured(2));
  }
  // Each thread and message pair appears once, so no line is missing or written twice.
  QCOMPARE(seen.size(), threadCount * messagesPerThread);
}

void TestLoggerService::init_foreignLogEntry_isSetAsideAndNeverFollowed_data() {
  QTest::addColumn<int>("entry");  // -1: "audio.log", n >= 0: getBackupLogPath(n)
  QTest::addColumn<QString>("kind");
  QTest::newRow("audio.log is a FIFO") << -1 << "fifo";
  QTest::newRow("audio_backup.log is a FIFO") << 0 << "fifo";
  QTest::newRow("audio.log links to a file elsewhere") << -1 << "link";
  QTest::newRow("audio_backup.log links to a file elsewhere") << 0 << "link";
  QTest::newRow("audio_backup_2.log links to a file elsewhere") << 2 << "link";
  // A hard link gives the same file a second name in the logs directory, which a regular-file
  // check alone does not reveal.
  QTest::newRow("audio_backup.log is a second name of a file elsewhere") << 0 << "hardlink";
}

// A FIFO in a log's place once hung the start; a link made the start-up append
// the earlier log to a file elsewhere, or copy that file into the backups.
void TestLoggerService::init_foreignLogEntry_isSetAsideAndNeverFollowed() {
  QFETCH(int, entry);
  QFETCH(QString, kind);
  const QString path = entry < 0 ? LoggerService::getCurrentLogPath() : LoggerService::getBackupLogPath(entry);
  // A file outside the logs directory that the start-up must leave untouched.
  const QString outside = orvik::test::homePath() + QStringLiteral("/outside.txt");
  const QByteArray outsideContent = "somebody else's file\n";
  QVERIFY(writeAll(outside, outsideContent));
  const QByteArray native = QFile::encodeName(path);
  if (kind == QLatin1String("fifo"))
    QCOMPARE(::mkfifo(native.constData(), 0600), 0);
  else if (kind == QLatin1String("link"))
    QCOMPARE(::symlink(QFile::encodeName(outside).constData(), native.constData()), 0);
  else
    QCOMPARE(::link(QFile::encodeName(outside).constData(), native.constData()), 0);
  // An earlier run's log, so the start-up migrates it into the cumulative log.
  const QByteArray earlier = earlierLogContent(500);
  // For backup entries an audio.log is written so that init migrates it. For audio.log itself, the
  // foreign entry occupies that name.
  if (entry >= 0) QVERIFY(writeAll(LoggerService::getCurrentLogPath(), earlier));
  struct stat before {};
  // lstat describes the entry itself, not what a link points to. Its inode identifies the entry
  // after the rename.
  QCOMPARE(::lstat(native.constData(), &before), 0);

  LoggerService::instance().init();
  // Logged after init, so the new current log must exist and accept writes.
  LOG_INFO(QStringLiteral("after the start-up"));

  QCOMPARE(readAll(outside), outsideContent);
  // The entry itself lies beside under a new name, untouched (a link still a link).
  const QStringList kept = QDir(logDirPath()).entryList({QFileInfo(path).fileName() + QStringLiteral(".kept-*")},
                                                        QDir::AllEntries | QDir::System | QDir::Hidden);
  // Exactly one entry carries the original name with a .kept- suffix. The matching inode shows it
  // was renamed, not copied or replaced.
  QCOMPARE(kept.size(), 1);
  struct stat keptInfo {};
  QCOMPARE(::lstat(QFile::encodeName(logDirPath() + QLatin1Char('/') + kept.first()).constData(), &keptInfo), 0);
  QCOMPARE(keptInfo.st_ino, before.st_ino);
  // The new log is a regular file of its own that says what was set aside.
  struct stat current {};
  QCOMPARE(::lstat(QFile::encodeName(LoggerService::getCurrentLogPath()).constData(), &current), 0);
  QVERIFY(S_ISREG(current.st_mode));
  // A single link shows the new log is not the outside file under another name.
  QCOMPARE(current.st_nlink, nlink_t(1));
  const QByteArray log = readAll(LoggerService::getCurrentLogPath());
  // The new log names the path of the entry it set aside.
  QVERIFY2(log.contains(native + " was ") && log.contains("set aside as"), log.constData());
  QVERIFY(log.contains("after the start-up"));
  // Setting an entry aside does not stop the earlier log from being migrated into the cumulative
  // file.
  if (entry >= 0) QVERIFY(readAll(LoggerService::getBackupLogPath(0)).contains(earlier));
}

ORVIK_TEST_MAIN(TestLoggerService)
#include "tst_loggerservice.moc"
