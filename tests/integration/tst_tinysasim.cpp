// The analyser simulator, seen from a client on its pseudo-terminal (as the
// application's serial port sees it), plus the scene library's promises that
// a pty client cannot observe reliably (chunk sizes, timing).

#include "tests/support/TestSupport.h"
#include "tools/tinysa-sim/SimFaults.h"
#include "tools/tinysa-sim/SimFrame.h"
#include "tools/tinysa-sim/SimScene.h"
#include "tools/tinysa-sim/SimShell.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <memory>

using namespace tinysasim;

namespace {

// Default limit for process start and exit, port reads and waiting for a hang-up. A step that hits
// it fails instead of hanging the run.
constexpr int kDeadlineMs = 5000;
constexpr int kSilenceMs = 500;   // how long "nothing arrives" is watched
constexpr int kClockGrainMs = 2;  // both sides count whole milliseconds
// The band and point count most scans use. 1000 points make a frame of 3 * 1000 + 2 = 3002 bytes.
constexpr qint64 kBandStartHz = 450000000;
constexpr qint64 kBandStopHz = 950000000;
constexpr int kBandPoints = 1000;
// What a client reads right after opening the port, before sending anything.
const QByteArray kGreeting = QByteArray(kShellBanner) + kPrompt;

// Nanoseconds on the monotonic clock (seconds times 1e9 plus the fraction), the form the timing
// log is compared against.
qint64 monotonicNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// ORVIK_TINYSA_SIM, when set, names the binary directly; otherwise the binary is looked up under
// ORVIK_BINARY_DIR. initTestCase fails with the path if nothing executable is there.
QString simulatorPath() {
  const QByteArray fromEnvironment = qgetenv("ORVIK_TINYSA_SIM");
  if (!fromEnvironment.isEmpty()) return QString::fromLocal8Bit(fromEnvironment);
  return QString::fromLocal8Bit(qgetenv("ORVIK_BINARY_DIR")) + QStringLiteral("/tinysa-sim");
}

// Where the simulator places its link; badOption_exitsWithTwoAndPlacesNoLink expects it empty.
QString devicesDir() {
  return orvik::test::documentsPath() + QStringLiteral("/Veltro-Orvik/devices");
}

// For example, (450000000, 950000000, 1000) gives "scanraw 450000000 950000000 1000\r\n", 34
// bytes, which is also the length of its echo.
QByteArray scanCommand(qint64 startHz, qint64 stopHz, int points) {
  return "scanraw " + QByteArray::number(startHz) + ' ' + QByteArray::number(stopHz) + ' ' +
         QByteArray::number(points) + "\r\n";
}

// The raw values of a received frame, read by position (3 bytes a point), so a
// data byte that looks like "x" or "}" cannot fool the check.
QVector<quint16> rawsOfFrame(const QByteArray &frame) {
  // Records start after the "{", and the loop stops before the last byte. Values are
  // little-endian: bytes 0x00 0x0D give 3328, which is 3328 / 32 - 128 = -24 dBm.
  QVector<quint16> raws;
  for (int offset = 1; offset + 3 <= frame.size() - 1; offset += 3)
    raws.append(quint16(quint8(frame[offset + 1]) | (quint8(frame[offset + 2]) << 8)));
  return raws;
}

// Whether the frame has the layout "{" ("x" lo hi)* "}".
bool hasFrameLayout(const QByteArray &frame) {
  // Only each record's first byte is checked, so data bytes may take any value. "{}", a frame of
  // no records, passes.
  if (frame.size() < 2 || frame.front() != '{' || frame.back() != '}' || (frame.size() - 2) % 3 != 0) return false;
  for (int offset = 1; offset < frame.size() - 1; offset += 3) {
    if (frame[offset] != 'x') return false;
  }
  return true;
}

// What a SimShell hands out, write by write, with the time it fell due.
struct ShellWrite {
  qint64 atMs = 0;
  QByteArray bytes;
};

// Runs the shell from fromMs to toMs, from one of its events to the next.
QVector<ShellWrite> runShell(SimShell &shell, qint64 fromMs, qint64 toMs) {
  // Time jumps straight to the next event, and at least 1 ms forward so an event reported for the
  // current millisecond cannot stall the loop. A negative nextEventMs means nothing is pending and
  // ends the run early.
  QVector<ShellWrite> writes;
  for (qint64 nowMs = fromMs; nowMs <= toMs;) {
    for (const QByteArray &bytes : shell.takeDue(nowMs)) writes.append(ShellWrite{nowMs, bytes});
    const qint64 nextMs = shell.nextEventMs(nowMs);
    if (nextMs < 0) break;
    nowMs = std::max(nextMs, nowMs + 1);
  }
  return writes;
}

QByteArray joined(const QVector<ShellWrite> &writes) {
  QByteArray bytes;
  for (const ShellWrite &write : writes) bytes += write.bytes;
  return bytes;
}

// The frames of `count` sweeps from `first` on, of a tinySA on its low input (where it starts).
QByteArray lowInputFrames(quint64 first, quint64 count, qint64 startHz, qint64 stopHz, int points) {
  // Library tests drive SimShell without the "mode high input" a pty client sends, so their frames
  // come from the low-input scene.
  SceneConfig scene;
  scene.lowInput = true;
  QByteArray frames;
  for (quint64 sweep = first; sweep < first + count; ++sweep)
    frames += encodeFrame(sceneRawValues(scene, sweep, startHz, stopHz, points));
  return frames;
}

// Drops "{", each record's "x" and "}", leaving only the value bytes. Special-byte checks
// therefore see data and never the frame's own markers.
QByteArray dataBytesOf(const QByteArray &frame) {
  QByteArray bytes;
  for (int offset = 1; offset + 3 <= frame.size() - 1; offset += 3) bytes += frame.mid(offset + 1, 2);
  return bytes;
}

// A client of the simulator's port in raw mode, reading with deadlines.
class PortClient {
public:
  ~PortClient() { close(); }

  // Non-blocking so a read never stalls, since fill polls first; O_NOCTTY keeps the pty from
  // becoming the test's controlling terminal. Raw mode stops echo, line editing and CR/LF
  // translation, so bytes arrive as sent. If the settings cannot be read, the port is used as it
  // is.
  bool open(const QString &path) {
    close();
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) return false;
    termios settings{};
    if (::tcgetattr(m_fd, &settings) == 0) {
      ::cfmakeraw(&settings);
      ::cfsetspeed(&settings, B115200);
      ::tcsetattr(m_fd, TCSANOW, &settings);
    }
    return true;
  }

  // Read-ahead bytes are dropped too, so a reopened port starts with none from the previous
  // connection.
  void close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_pending.clear();
  }

  // Keeps writing until every byte is out. EAGAIN and EINTR are retried at once; any other error
  // fails the whole write.
  bool write(const QByteArray &bytes) {
    int offset = 0;
    while (offset < bytes.size()) {
      const ssize_t count = ::write(m_fd, bytes.constData() + offset, size_t(bytes.size() - offset));
      if (count < 0 && errno != EAGAIN && errno != EINTR) return false;
      offset += int(std::max<ssize_t>(count, 0));
    }
    return true;
  }

  // Exactly `count` bytes, or fewer when the deadline passes or the port hangs up.
  QByteArray readExactly(int count, int timeoutMs = kDeadlineMs) {
    QElapsedTimer timer;
    timer.start();
    while (m_pending.size() < count && fill(int(std::max<qint64>(0, timeoutMs - timer.elapsed())))) {
    }
    const QByteArray bytes = m_pending.left(count);
    m_pending.remove(0, bytes.size());
    return bytes;
  }

  // Everything that arrives within `ms`.
  QByteArray readFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms && fill(int(ms - timer.elapsed()))) {
    }
    QByteArray bytes;
    bytes.swap(m_pending);
    return bytes;
  }

  // Whether the port hangs up (the device went away) within the deadline.
  bool waitForHangUp(int timeoutMs = kDeadlineMs) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
      pollfd entry{m_fd, POLLIN, 0};
      if (::poll(&entry, 1, int(timeoutMs - timer.elapsed())) <= 0) continue;
      if (entry.revents & (POLLHUP | POLLERR)) return true;
      char buffer[4096];
      const ssize_t count = ::read(m_fd, buffer, sizeof(buffer));
      if (count == 0 || (count < 0 && errno == EIO)) return true;
    }
    return false;
  }

private:
  // Waits up to timeoutMs for bytes; false on time-out or hang-up.
  bool fill(int timeoutMs) {
    pollfd entry{m_fd, POLLIN, 0};
    if (::poll(&entry, 1, timeoutMs) <= 0 || !(entry.revents & POLLIN)) return false;
    char buffer[4096];
    const ssize_t count = ::read(m_fd, buffer, sizeof(buffer));
    if (count <= 0) return count < 0 && errno == EAGAIN;
    m_pending.append(buffer, int(count));
    return true;
  }

  int m_fd = -1;
  QByteArray m_pending;  // read ahead of what was asked for
};

// One simulator process and the lines it printed.
class SimProcess {
public:
  ~SimProcess() { stop(); }

  // The simulator prints its link line, then its pty line, and the "link: " (6 bytes) and "pty: "
  // (5 bytes) prefixes are cut off. Because waitForLine skips earlier lines, the pty line has to
  // follow the link line. A missing line leaves a path empty and start fails.
  bool start(const QStringList &arguments) {
    m_process.setProgram(simulatorPath());
    m_process.setArguments(arguments);
    m_process.start();
    if (!m_process.waitForStarted(kDeadlineMs)) return false;
    const QByteArray link = waitForLine("link: ");
    const QByteArray pty = waitForLine("pty: ");
    m_linkPath = QFile::decodeName(link.mid(6));
    m_ptyPath = QFile::decodeName(pty.mid(5));
    return !m_linkPath.isEmpty() && !m_ptyPath.isEmpty();
  }

  // The next stdout line starting with `prefix` (earlier lines are skipped); empty on time-out.
  QByteArray waitForLine(const QByteArray &prefix, int timeoutMs = kDeadlineMs) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
      int end;
      while ((end = m_output.indexOf('\n')) >= 0) {
        const QByteArray line = m_output.left(end);
        m_output.remove(0, end + 1);
        if (line.startsWith(prefix)) return line;
      }
      if (timer.elapsed() >= timeoutMs || m_process.state() == QProcess::NotRunning) return QByteArray();
      m_process.waitForReadyRead(int(std::max<qint64>(1, timeoutMs - timer.elapsed())));
      m_output += m_process.readAllStandardOutput();
    }
  }

  // Fails on time-out or a crash, and writes exitCode only on a normal exit.
  bool finish(int *exitCode, int timeoutMs = kDeadlineMs) {
    if (!m_process.waitForFinished(timeoutMs) || m_process.exitStatus() != QProcess::NormalExit) return false;
    *exitCode = m_process.exitCode();
    return true;
  }

  // Terminates first so the simulator can remove its link on the signal, as
  // stopSignal_removesLinkAndExitsZero expects. It kills only if the process has not finished
  // within the deadline.
  void stop() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    if (!m_process.waitForFinished(kDeadlineMs)) {
      m_process.kill();
      m_process.waitForFinished(kDeadlineMs);
    }
  }

  QProcess &process() { return m_process; }
  QString linkPath() const { return m_linkPath; }
  QString ptyPath() const { return m_ptyPath; }

private:
  QProcess m_process;
  QByteArray m_output;
  QString m_linkPath;
  QString m_ptyPath;
};

// What the client sees of the faulty sweep in the fault table.
enum class FaultView {
  IntactFrame,  // the frame and prompt exactly as a healthy device sends them
  Truncated,    // a prefix of the frame, no "}" and no prompt
  Corrupted,    // same length and frame ends, a few bytes changed
  ShortFrame,   // a complete frame of fewer points, no prompt
  Nothing,      // no bytes at all
};

// How a scanraw with a fourth argument is answered.
enum class ScanKind {
  Usage,       // the build's usage text and the prompt
  Buffered,    // writes of 20 records
  Unbuffered,  // a write per record
  Repeat,      // frames back to back, no prompt
};

}  // namespace

// Both enums are used as QTest data columns, which needs them registered as metatypes.
Q_DECLARE_METATYPE(FaultView)
Q_DECLARE_METATYPE(ScanKind)

class TestTinySaSim : public QObject {
  Q_OBJECT

private:
  // Starts the simulator, opens its port and reads the greeting. A tinySA
  // starts on its low input; like the application, the client selects the
  // high input first, where the scene's senders are seen.
  bool startAndConnect(const QStringList &arguments, bool highInput = true) {
    // Each call replaces the previous process, whose destructor stops it.
    m_sim = std::make_unique<SimProcess>();
    if (!m_sim->start(arguments) || !m_client.open(m_sim->linkPath())) return false;
    // The greeting must arrive byte for byte before any command, or the connection counts as
    // failed.
    if (m_client.readExactly(kGreeting.size()) != kGreeting) return false;
    // An element exactly "ultra", the banner option's value, skips the switch, as does highInput
    // false.
    if (!highInput || arguments.contains(QStringLiteral("ultra"))) return true;
    const QByteArray mode = "mode high input\r\n";
    // The answer is the echo and the 4-byte prompt and nothing else: mode.size() + 4 bytes.
    return m_client.write(mode) && m_client.readExactly(mode.size() + 4) == mode + kPrompt;
  }

  std::unique_ptr<SimProcess> m_sim;
  PortClient m_client;

private slots:
  void initTestCase() { QVERIFY2(QFileInfo(simulatorPath()).isExecutable(), qPrintable(simulatorPath())); }

  // The port is closed before the process is stopped.
  void cleanup() {
    m_client.close();
    m_sim.reset();
  }

  void start_placesLinkToItsPtyInDevicesDir_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("name");
    QTest::newRow("default name") << QStringList() << QStringLiteral("tinySA-sim");
    QTest::newRow("--name") << QStringList{QStringLiteral("--name"), QStringLiteral("Bench 2")}
                            << QStringLiteral("Bench 2");
  }

  void start_placesLinkToItsPtyInDevicesDir() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, name);
    m_sim = std::make_unique<SimProcess>();
    QVERIFY(m_sim->start(arguments));
    // The link carries the --name value, spaces included, inside devicesDir.
    QCOMPARE(m_sim->linkPath(), devicesDir() + QLatin1Char('/') + name);
    const QFileInfo link(m_sim->linkPath());
    QVERIFY(link.isSymLink());
    QCOMPARE(QFile::symLinkTarget(m_sim->linkPath()), m_sim->ptyPath());
    struct stat status {};
    // stat follows the link, so a character device here shows that the pty itself exists.
    QCOMPARE(::stat(QFile::encodeName(m_sim->linkPath()).constData(), &status), 0);
    QVERIFY(S_ISCHR(status.st_mode));
  }

  void open_greetsWithShellBannerAndPrompt() {
    m_sim = std::make_unique<SimProcess>();
    QVERIFY(m_sim->start({}));
    QVERIFY(m_client.open(m_sim->linkPath()));
    // Compared literally, so a change in kShellBanner or kPrompt shows here as well as in
    // kGreeting.
    QCOMPARE(m_client.readExactly(kGreeting.size()), QByteArray("\r\ntinySA Shell\r\nch> "));
  }

  void command_answersWithEchoThenOutputThenPrompt_data() {
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("version") << QByteArray("version\r\n") << QByteArray("version\r\ntinySA_v1.4-105-g090fcb8\r\nch> ");
    QTest::newRow("unknown command") << QByteArray("foo bar\r\n") << QByteArray("foo bar\r\nfoo?\r\nch> ");
    // main.c VNAShell_executeLine: no command found, "%s?" of the empty word.
    QTest::newRow("empty line") << QByteArray("\r\n") << QByteArray("\r\n?\r\nch> ");
    // VNA_SHELL_MAX_LENGTH 48: the 48th character on is neither kept nor echoed.
    QTest::newRow("line beyond 47 characters")
        << QByteArray(47, 'v') + "ww\r\n" << QByteArray(47, 'v') + "\r\n" + QByteArray(47, 'v') + "?\r\nch> ";
    // Line feeds are neither echoed nor kept; only the carriage return ends the line.
    QTest::newRow("line feeds ignored") << QByteArray("\nvbat\n\r\n") << QByteArray("vbat\r\n4151 mV\r\nch> ");
    // The backspace is echoed as "\b \b" and takes the "x" out of the line, which then runs as
    // vbat.
    QTest::newRow("backspace") << QByteArray("vbatx\b\r\n") << QByteArray("vbatx\b \b\r\n4151 mV\r\nch> ");
    // Each setting answers with the prompt only. The bare "sweep" reports start, stop and the
    // default sweep's 290 points.
    QTest::newRow("sweep start, stop, query")
        << QByteArray("sweep start 450000000\r\nsweep stop 950000000\r\nsweep\r\n")
        << QByteArray(
               "sweep start 450000000\r\nch> sweep stop 950000000\r\nch> sweep\r\n"
               "450000000 950000000 290\r\nch> ");
    // "470M" reads as 470000000. Stop keeps its 350000000 even though it is now below start, and
    // the query reports both unchanged.
    QTest::newRow("sweep with unit suffix")
        << QByteArray("sweep start 470M\r\nsweep\r\n")
        << QByteArray("sweep start 470M\r\nch> sweep\r\n470000000 350000000 290\r\nch> ");
    QTest::newRow("start above stop") << scanCommand(950000000, 450000000, 1000)
                                      << scanCommand(950000000, 450000000, 1000) + "frequency range is invalid\r\nch> ";
    QTest::newRow("scanraw without stop")
        << QByteArray("scanraw 450000000\r\n")
        << QByteArray("scanraw 450000000\r\nusage: scanraw {start(Hz)} {stop(Hz)} [points] [unbuffered]\r\nch> ");
    // VNAShell_parceLine: at most 4 arguments; no command runs.
    QTest::newRow("more than 4 arguments")
        << QByteArray("scanraw 1 2 3 4 5\r\n")
        << QByteArray("scanraw 1 2 3 4 5\r\ntoo many arguments, max 4\r\nscanraw?\r\nch> ");
    // cmd_rbw: usage and the RBW in use, "%.1F" of hertz (the default sweep's
    // 1.2 MHz step asks for twice that, limited to 600 kHz; 2.6 kHz prints as 3kHz).
    QTest::newRow("rbw") << QByteArray("rbw\r\n") << QByteArray("rbw\r\nusage: rbw 2..600|auto\r\n600kHz\r\nch> ");
    // "rbw ?" asks like a bare "rbw". 100 sets 100 kHz, and 2.6 is kept but printed as 3kHz.
    QTest::newRow("rbw set, then asked")
        << QByteArray("rbw 100\r\nrbw ?\r\nrbw 2.6\r\nrbw\r\n")
        << QByteArray(
               "rbw 100\r\nch> rbw ?\r\nusage: rbw 2..600|auto\r\n100kHz\r\nch> rbw 2.6\r\nch> rbw\r\n"
               "usage: rbw 2..600|auto\r\n3kHz\r\nch> ");
    // Out of range, the usage is printed and the RBW in use stays 600 kHz.
    QTest::newRow("rbw out of range") << QByteArray("rbw 700\r\n")
                                      << QByteArray("rbw 700\r\nusage: rbw 2..600|auto\r\n600kHz\r\nch> ");
    // cmd_zero: its usage and the level in use; "zero N" sets it.
    QTest::newRow("zero") << QByteArray("zero\r\n") << QByteArray("zero\r\nusage: zero {level}\r\n128dBm\r\nch> ");
    QTest::newRow("zero set, then asked")
        << QByteArray("zero 140\r\nzero\r\n")
        << QByteArray("zero 140\r\nch> zero\r\nusage: zero {level}\r\n140dBm\r\nch> ");
    // my_atoi: a word that is no number sets 0; "?" asks like no argument.
    QTest::newRow("zero set to a word, then asked")
        << QByteArray("zero abc\r\nzero ?\r\n")
        << QByteArray("zero abc\r\nch> zero ?\r\nusage: zero {level}\r\n0dBm\r\nch> ");
  }

  void command_answersWithEchoThenOutputThenPrompt() {
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, expected);
    QVERIFY(startAndConnect({}));
    QVERIFY(m_client.write(sent));
    // The whole answer is read at once: echo, output and prompt must come in exactly this order
    // with nothing between.
    QCOMPARE(m_client.readExactly(expected.size()), expected);
  }

  void version_answersPerBannerOption_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("answer");
    // The least time from sending the command to the end of the answer; only "late" delays it.
    QTest::addColumn<int>("minimumDelayMs");
    QTest::addColumn<bool>("matchesBasicPattern");
    QTest::newRow("basic") << QStringList() << QByteArray("tinySA_v1.4-105-g090fcb8\r\nch> ") << 0 << true;
    QTest::newRow("ultra") << QStringList{QStringLiteral("--banner"), QStringLiteral("ultra")}
                           << QByteArray("tinySA4_v1.4-143-g864bb27\r\nHW Version:V0.4.5.1.1 \r\nch> ") << 0 << false;
    QTest::newRow("wrong") << QStringList{QStringLiteral("--banner"), QStringLiteral("wrong")}
                           << QByteArray("tinySA_v1.4-105\r\nch> ") << 0 << false;
    QTest::newRow("wrong as fault") << QStringList{QStringLiteral("--fault"), QStringLiteral("wrong-banner")}
                                    << QByteArray("tinySA_v1.4-105\r\nch> ") << 0 << false;
    QTest::newRow("none") << QStringList{QStringLiteral("--banner"), QStringLiteral("none")} << QByteArray("ch> ") << 0
                          << false;
    QTest::newRow("late") << QStringList{QStringLiteral("--banner"), QStringLiteral("late"),
                                         QStringLiteral("--banner-delay-ms"), QStringLiteral("1200")}
                          << QByteArray("tinySA_v1.4-105-g090fcb8\r\nch> ") << 1200 << true;
  }

  void version_answersPerBannerOption() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, answer);
    QFETCH(int, minimumDelayMs);
    QFETCH(bool, matchesBasicPattern);
    QVERIFY(startAndConnect(arguments));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(m_client.write("version\r\n"));
    // The 9-byte echo comes first. The answer is read separately so its own length decides the
    // read.
    QCOMPARE(m_client.readExactly(9), QByteArray("version\r\n"));
    QCOMPARE(m_client.readExactly(answer.size()), answer);
    // Both clocks count whole milliseconds, so the bound allows kClockGrainMs less.
    QVERIFY2(timer.elapsed() >= minimumDelayMs - kClockGrainMs, qPrintable(QString::number(timer.elapsed())));
    // The application recognises a Basic by this pattern; the faulty banners must miss it.
    const QRegularExpression basicBanner(QStringLiteral("tinySA_v[\\d\\.]+-\\d+-g[\\da-f]+"));
    QCOMPARE(basicBanner.match(QString::fromLatin1(answer)).hasMatch(), matchesBasicPattern);
  }

  void scanraw_frameCarriesSceneRawValues_data() {
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<qint64>("startHz");
    QTest::addColumn<qint64>("stopHz");
    QTest::addColumn<int>("points");  // 0: no points argument, the sweep's 290 apply
    QTest::addColumn<QString>("specialBytes");
    QTest::newRow("band, seed 1") << quint64(1) << kBandStartHz << kBandStopHz << kBandPoints << "natural";
    QTest::newRow("narrow span, seed 42") << quint64(42) << qint64(600000000) << qint64(610000000) << 200 << "natural";
    QTest::newRow("points omitted") << quint64(3) << kBandStartHz << kBandStopHz << 0 << "natural";
    QTest::newRow("special bytes forced") << quint64(7) << kBandStartHz << kBandStopHz << kBandPoints << "force";
    QTest::newRow("special bytes avoided") << quint64(7) << kBandStartHz << kBandStopHz << kBandPoints << "avoid";
  }

  void scanraw_frameCarriesSceneRawValues() {
    QFETCH(quint64, seed);
    QFETCH(qint64, startHz);
    QFETCH(qint64, stopHz);
    QFETCH(int, points);
    QFETCH(QString, specialBytes);
    // A sweep time of 0 answers at once. The seed and special-byte mode go to the process and are
    // rebuilt below in a local SceneConfig for the comparison.
    QVERIFY(startAndConnect({QStringLiteral("--seed"), QString::number(seed), QStringLiteral("--sweep-ms"),
                             QStringLiteral("0"), QStringLiteral("--special-bytes"), specialBytes}));
    // The default SceneConfig stands for the high input that startAndConnect selected.
    SceneConfig scene;
    scene.seed = seed;
    QVERIFY(parseSpecialBytes(specialBytes, &scene.specialBytes));
    const int framePoints = points > 0 ? points : 290;
    const QByteArray command =
        points > 0 ? scanCommand(startHz, stopHz, points)
                   : "scanraw " + QByteArray::number(startHz) + ' ' + QByteArray::number(stopHz) + "\r\n";
    QVector<quint16> previous;
    // Sweeps 0 and 1: the process counts scans from 0 after start, and the mode switch is not one
    // of them.
    for (quint64 sweep = 0; sweep < 2; ++sweep) {
      QVERIFY(m_client.write(command));
      QCOMPARE(m_client.readExactly(command.size()), command);
      // 3 bytes a point plus "{" and "}": 1000 points give 3002 bytes, 200 points give 602.
      const QByteArray frame = m_client.readExactly(3 * framePoints + 2);
      QVERIFY(hasFrameLayout(frame));
      QCOMPARE(m_client.readExactly(4), QByteArray("ch> "));

      const QVector<quint16> raws = rawsOfFrame(frame);
      QCOMPARE(raws, sceneRawValues(scene, sweep, startHz, stopHz, framePoints));
      const QVector<double> levels = sceneLevelsDbm(scene, sweep, startHz, stopHz, framePoints);
      const QVector<int> wholeLevels = sceneWholeLevelsDbm(scene, sweep, startHz, stopHz, framePoints);
      for (int i = 0; i < raws.size(); ++i) {
        // Levels come in 1/32 dB steps, so the double comparison is exact: raw 3328 is -24.0 dBm.
        // The whole-dBm form divides as integers first, so raw 3327 gives 103 - 128 = -25.
        QCOMPARE(raws[i] / 32.0 - 128.0, levels[i]);
        QCOMPARE(raws[i] / 32 - 128, wholeLevels[i]);
      }
      // The noise differs from sweep to sweep, so two equal frames would mean a repeated sweep.
      QVERIFY2(raws != previous, "every sweep has its own noise");
      previous = raws;

      const QByteArray data = dataBytesOf(frame);
      // Force must put all four bytes into the data. Avoid keeps the three frame-marker bytes out
      // but leaves the line feed unchecked.
      if (scene.specialBytes == SpecialBytes::Force) {
        for (char special : {'\x78', '\x7B', '\x7D', '\x0A'}) QVERIFY(data.contains(special));
      } else if (scene.specialBytes == SpecialBytes::Avoid) {
        for (char special : {'\x78', '\x7B', '\x7D'}) QVERIFY(!data.contains(special));
      }
    }
  }

  void scanraw_frameTakesTheSweepTime() {
    QVERIFY(startAndConnect({QStringLiteral("--sweep-ms"), QStringLiteral("400")}));
    const QByteArray command = scanCommand(kBandStartHz, kBandStopHz, kBandPoints);
    // Echo, 1000 records with "{" and "}", and the prompt: 34 + 3002 + 4 = 3040 bytes.
    const int answerBytes = command.size() + 3 * kBandPoints + 2 + 4;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(m_client.write(command));
    QCOMPARE(m_client.readExactly(answerBytes).right(5), QByteArray("}ch> "));
    // The frame may not arrive before the 400 ms sweep time has passed.
    QVERIFY2(timer.elapsed() >= 400 - kClockGrainMs, qPrintable(QString::number(timer.elapsed())));
  }

  void commandsSentDuringScan_areReadAfterIt() {
    QVERIFY(startAndConnect({QStringLiteral("--sweep-ms"), QStringLiteral("300")}));
    const QByteArray command = scanCommand(kBandStartHz, kBandStopHz, 100);
    // Both lines go out together, and version is answered only after the scan's prompt.
    QVERIFY(m_client.write(command + "version\r\n"));
    SceneConfig scene;
    const QByteArray expected = command + encodeFrame(sceneRawValues(scene, 0, kBandStartHz, kBandStopHz, 100)) +
                                "ch> version\r\ntinySA_v1.4-105-g090fcb8\r\nch> ";
    QCOMPARE(m_client.readExactly(expected.size()), expected);
  }

  // From firmware 1.4-222 the shell reads input once a scan has run 5 s and
  // echoes it into the binary stream. A command of the sweep thread (vbat is
  // one) ends the frame ("}", no prompt) and runs; an unknown word is answered
  // inside the stream and the scan runs to its end (main.c VNAShell_executeLine,
  // the command table's CMD_WAIT_MUTEX flags).
  void commandsSentDuringScan_onNewFirmware_areReadAfterFiveSeconds_data() {
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<bool>("endsTheScan");
    QTest::newRow("vbat ends the scan") << QByteArray("vbat") << true;
    QTest::newRow("an unknown word is answered in the stream") << QByteArray("foo") << false;
  }

  void commandsSentDuringScan_onNewFirmware_areReadAfterFiveSeconds() {
    QFETCH(QByteArray, typed);
    QFETCH(bool, endsTheScan);
    // A 6000 ms scan on a build that reads input after 5 s, so the line arrives in the middle of
    // the frame.
    QVERIFY(startAndConnect({QStringLiteral("--firmware"), QStringLiteral("1.4-222"), QStringLiteral("--sweep-ms"),
                             QStringLiteral("6000")}));
    const QByteArray command = scanCommand(kBandStartHz, kBandStopHz, kBandPoints);
    QVERIFY(m_client.write(command + typed + "\r\n"));
    // Collects everything for 6.5 s, past the end of the 6 s scan.
    const QByteArray answer = m_client.readFor(6500);
    const QByteArray whole = encodeFrame(sceneRawValues(SceneConfig(), 0, kBandStartHz, kBandStopHz, kBandPoints));
    QVERIFY(answer.startsWith(command + "{"));
    // vbat is echoed alone inside the stream, and its answer follows the "}". An unknown word is
    // echoed, then repeated with "?" and a prompt, all inside the frame bytes.
    const QByteArray inStream = endsTheScan ? typed + "\r\n" : typed + "\r\n" + typed + "?\r\nch> ";
    const int at = answer.indexOf(inStream, command.size());
    QVERIFY2(at > 0, answer.right(60).toHex().constData());
    // About five sixths of the frame went out before the line was read.
    const QByteArray before = answer.mid(command.size(), at - command.size());
    QVERIFY(whole.startsWith(before));
    // 5 s of 6 s is five sixths, about 2502 of 3002 bytes. The bounds 3/4 and 9/10 accept 2252 to
    // 2700.
    QVERIFY2(before.size() > whole.size() * 3 / 4 && before.size() < whole.size() * 9 / 10,
             qPrintable(QString::number(before.size())));
    const QByteArray after = answer.mid(at + inStream.size());
    if (endsTheScan) {
      // The records measured but not yet written (fewer than a write's 20), then "}" and no prompt.
      const int end = after.indexOf("}4151 mV\r\nch> ");
      // A multiple of 3, so whole records only, and fewer than kRecordsPerWrite of them: these
      // were measured but still waiting for the next write.
      QVERIFY2(end >= 0 && end % 3 == 0 && end < 3 * kRecordsPerWrite, after.toHex().constData());
      QCOMPARE(before + after.left(end), whole.left(before.size() + end));
      QCOMPARE(after.mid(end), QByteArray("}4151 mV\r\nch> "));
    } else
      QCOMPARE(before + after, whole + "ch> ");  // the rest of the frame, whole, then the prompt
  }

  // --- scanraw's fourth argument, the prompt after an interruption, RBW ---

  // sa_cmd.c cmd_scanraw in its three forms: no fourth argument (usage), an
  // "unbuffered" flag (any non-zero value), a bit mask (1 unbuffered, 2 repeat,
  // read into a uint8_t). The builds are the simulator's switch points.
  void shell_scanrawFourthArgumentFollowsTheBuild_data() {
    QTest::addColumn<int>("build");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<ScanKind>("kind");
    QTest::addColumn<QByteArray>("usage");
    // The trailing space lets each row append its fourth argument.
    const QByteArray scan = "scanraw 450000000 950000000 50 ";
    const QByteArray usage3 = "usage: scanraw {start(Hz)} {stop(Hz)} [points]\r\n";
    const QByteArray usageFlag = "usage: scanraw {start(Hz)} {stop(Hz)} [points] [unbuffered]\r\n";
    const QByteArray usageOptions = "usage: scanraw {start(Hz)} {stop(Hz)} [points] [options]\r\n";
    QTest::newRow("1.4-100: a fourth argument gets the usage") << 100 << scan + "1" << ScanKind::Usage << usage3;
    QTest::newRow("1.4-100: usage without stop") << 100 << QByteArray("scanraw 1") << ScanKind::Usage << usage3;
    QTest::newRow("1.4-101: 1 = unbuffered") << 101 << scan + "1" << ScanKind::Unbuffered << QByteArray();
    QTest::newRow("1.4-176: 2 = unbuffered too") << 176 << scan + "2" << ScanKind::Unbuffered << QByteArray();
    QTest::newRow("1.4-176: 0 = buffered") << 176 << scan + "0" << ScanKind::Buffered << QByteArray();
    QTest::newRow("1.4-176: usage without stop") << 176 << QByteArray("scanraw 1") << ScanKind::Usage << usageFlag;
    QTest::newRow("1.4-177: 1 = unbuffered") << 177 << scan + "1" << ScanKind::Unbuffered << QByteArray();
    QTest::newRow("1.4-177: 2 = repeat") << 177 << scan + "2" << ScanKind::Repeat << QByteArray();
    // 256 does not fit in 8 bits and becomes 0, which selects the buffered form.
    QTest::newRow("1.4-177: 256 is 0 in a uint8_t") << 177 << scan + "256" << ScanKind::Buffered << QByteArray();
    QTest::newRow("1.4-177: usage without stop") << 177 << QByteArray("scanraw 1") << ScanKind::Usage << usageOptions;
  }

  void shell_scanrawFourthArgumentFollowsTheBuild() {
    QFETCH(int, build);
    QFETCH(QByteArray, command);
    QFETCH(ScanKind, kind);
    QFETCH(QByteArray, usage);
    DeviceConfig config;
    config.firmwareBuild = build;
    config.sweepMs = 100;  // 5 ms for 50 points
    SimShell shell(config);
    // takeDue(0) right after clientOpened drains the greeting, so the writes below start with the
    // echo.
    shell.clientOpened(0);
    shell.takeDue(0);
    // A carriage return alone ends the line; the echo still ends in "\r\n".
    shell.receive(command + '\r', 0);
    const QByteArray echo = command + "\r\n";
    // At 5 ms a frame, 100 ms covers any single scan and about 20 repeated ones.
    QVector<ShellWrite> writes = runShell(shell, 0, 100);
    QVERIFY(writes.first().bytes.startsWith(echo));
    // The echo may share the first write with the start of the frame. What is left of that write
    // counts as a frame write; an empty rest is dropped.
    writes.first().bytes.remove(0, echo.size());
    if (writes.first().bytes.isEmpty()) writes.removeFirst();
    QList<int> sizes;
    for (const ShellWrite &write : qAsConst(writes)) sizes << write.bytes.size();
    // No mode switch was sent here, so the frame comes from the low input, where the shell starts.
    const QByteArray frame = lowInputFrames(0, 1, kBandStartHz, kBandStopHz, 50);
    switch (kind) {
      case ScanKind::Usage:
        QCOMPARE(joined(writes), usage + kPrompt);
        QCOMPARE(shell.sweepCount(), quint64(0));
        break;
      case ScanKind::Buffered:
        QCOMPARE(joined(writes), frame + kPrompt);
        // For 50 points: "{" with 20 records (61), 20 records (60), the last 10 records with "}"
        // (31), then the prompt (4).
        QCOMPARE(sizes, (QList<int>{61, 60, 31, 4}));
        break;
      case ScanKind::Unbuffered: {
        QCOMPARE(joined(writes), frame + kPrompt);
        // "{" with the first record (4 bytes), then 49 records of 3 bytes, "}" alone, and the
        // prompt.
        QList<int> expected{4};
        for (int i = 1; i < 50; ++i) expected << 3;
        QCOMPARE(sizes, expected << 1 << 4);
        break;
      }
      case ScanKind::Repeat: {
        // A new sweep of the scene each time, "}{" and never a prompt; each frame logged.
        const quint64 frames = shell.sweepCount();
        QVERIFY2(frames >= 15, qPrintable(QString::number(frames)));
        QVERIFY(joined(writes).startsWith(lowInputFrames(0, frames - 1, kBandStartHz, kBandStopHz, 50)));
        QVERIFY(!joined(writes).contains(kPrompt));
        // One frame record per sweep started, the unfinished one included.
        QCOMPARE(quint64(shell.takeFrameRecords().size()), frames);
        break;
      }
    }
  }

  // A repeating scan ends only on a command line read during it: firmware
  // that reads no input while a command runs (before 1.4-222 here) never
  // ends it; from 1.4-222 the line read after 5 s ends the frame with the
  // records measured so far and "}", no prompt, and the command runs.
  void shell_repeatingScanEndsOnlyOnACommandReadDuringIt_data() {
    QTest::addColumn<int>("build");
    QTest::newRow("1.4-177: input waits, the scan goes on") << 177;
    QTest::newRow("1.4-222: the line read after 5 s ends it") << 222;
  }

  void shell_repeatingScanEndsOnlyOnACommandReadDuringIt() {
    QFETCH(int, build);
    constexpr int kPoints = 70;  // 7 ms a frame: 5 s falls inside one
    DeviceConfig config;
    config.firmwareBuild = build;
    config.sweepMs = 100;
    SimShell shell(config);
    shell.clientOpened(0);
    shell.takeDue(0);
    // The mask 3 asks for unbuffered and repeat together.
    const QByteArray command = "scanraw 450000000 950000000 70 3";
    shell.receive(command + '\r', 0);
    QVector<ShellWrite> writes = runShell(shell, 0, 9);
    // The line arrives at 10 ms, inside the second 7 ms frame.
    shell.receive("vbat\r", 10);
    // Over 8 s, about 8000 / 7 ≈ 1140 frames go out if the line is never read.
    writes += runShell(shell, 10, 8000);
    // Skips the command's echo and its "\r\n".
    const QByteArray stream = joined(writes).mid(command.size() + 2);
    const int echoAt = stream.indexOf("vbat\r\n");
    if (build < kReadsInputDuringScanFromBuild) {
      QCOMPARE(echoAt, -1);
      QVERIFY(shell.sweepCount() > 1000);
      QVERIFY(stream.startsWith(lowInputFrames(0, 100, kBandStartHz, kBandStopHz, kPoints)));
      return;
    }
    QVERIFY(echoAt > 0);
    qint64 echoMs = -1;
    // Adds up write sizes until reaching the write that holds the echo's first byte. That write's
    // due time is when the line was read.
    for (int i = 0, offset = 0; i < writes.size() && echoMs < 0; offset += writes[i++].bytes.size()) {
      if (offset + writes[i].bytes.size() > command.size() + 2 + echoAt) echoMs = writes[i].atMs;
    }
    // The line is read within one 7 ms frame after the threshold.
    QVERIFY2(echoMs >= kInputDuringScanAfterMs && echoMs < kInputDuringScanAfterMs + 7,
             qPrintable(QString::number(echoMs)));
    const quint64 frames = shell.sweepCount();
    const QByteArray all = lowInputFrames(0, frames, kBandStartHz, kBandStopHz, kPoints);
    const QByteArray lastFrame = lowInputFrames(frames - 1, 1, kBandStartHz, kBandStopHz, kPoints);
    const int lastStart = all.size() - lastFrame.size();
    // Whole frames back to back, the last one cut after a whole record, then "}" and the command.
    QVERIFY(all.startsWith(stream.left(echoAt)));
    // The echo falls inside the last sweep's frame, which is the one being cut.
    QVERIFY(echoAt >= lastStart);
    const QByteArray after = stream.mid(echoAt + 6);
    const int end = after.indexOf("}4151 mV\r\nch> ");
    QVERIFY2(end >= 0, after.toHex().constData());
    QCOMPARE(stream.left(echoAt) + after.left(end), all.left(echoAt + end));
    // Up to the "}", the cut frame holds "{" and whole records, so its length minus 1 is a
    // multiple of 3.
    QCOMPARE((echoAt + end - lastStart - 1) % 3, 0);
    QVERIFY(echoAt + end - lastStart < lastFrame.size() - 1);
    QCOMPARE(after.mid(end), QByteArray("}4151 mV\r\nch> "));
    // The cut frame counts as a sweep and is logged like the others.
    QCOMPARE(quint64(shell.takeFrameRecords().size()), frames);
  }

  // Frames of a repeating scan reach the client back to back and each has its line in the log.
  void repeat_framesFollowBackToBackEachInTheLog() {
    const QString logPath = orvik::test::homePath() + QStringLiteral("/frames.log");
    QVERIFY(startAndConnect({QStringLiteral("--firmware"), QStringLiteral("1.4-177"), QStringLiteral("--sweep-ms"),
                             QStringLiteral("200"), QStringLiteral("--log"), logPath}));
    // Mask 2 on build 177 repeats. 200 ms for 100 points is 20 ms a frame.
    const QByteArray command = "scanraw 450000000 950000000 100 2\r\n";
    QVERIFY(m_client.write(command));
    SceneConfig scene;
    QByteArray frames;
    for (quint64 sweep = 0; sweep < 3; ++sweep)
      frames += encodeFrame(sceneRawValues(scene, sweep, kBandStartHz, kBandStopHz, 100));
    // The first three frames arrive back to back with no prompt between, each from its own sweep
    // of the high-input scene.
    QCOMPARE(m_client.readExactly(command.size() + frames.size()), command + frames);
    QFile log(logPath);
    QList<QByteArray> lines;
    // The log is written as frames go out, so it is reopened and reread until more than three
    // pieces, counting the rest after the last line feed, are there.
    QTRY_VERIFY((log.open(QIODevice::ReadOnly), lines = log.readAll().split('\n'), log.close(), lines.size() > 3));
    for (int sweep = 0; sweep < 3; ++sweep)
      QVERIFY2(lines[sweep].startsWith("sweep=" + QByteArray::number(sweep) +
                                       " start=450000000 stop=950000000 "
                                       "points=100 fault=none "),
               lines[sweep].constData());
  }

  // An interrupted scan (a touch): "}" after fewer records; the shell loop of
  // older firmware prompts after it, from 1.4-166 the sweep thread does not.
  void shortScan_promptFollowsTheBuild_data() {
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<bool>("prompt");
    QTest::newRow("1.4-165 prompts") << "1.4-165" << true;
    QTest::newRow("1.4-166 does not") << "1.4-166" << false;
  }

  void shortScan_promptFollowsTheBuild() {
    QFETCH(QString, firmware);
    QFETCH(bool, prompt);
    QVERIFY(startAndConnect({QStringLiteral("--sweep-ms"), QStringLiteral("0"), QStringLiteral("--fault"),
                             QStringLiteral("short-scan"), QStringLiteral("--firmware"), firmware}));
    // The same request is built locally with the ShortScan fault on every sweep, so sweep 0 is
    // hit.
    ScanRequest request{0, kBandStartHz, kBandStopHz, kBandPoints};
    request.promptAfterAbort = prompt;
    const ScanAnswer expected = buildScanAnswer(SceneConfig(), {FaultPlan{Fault::ShortScan, 1}}, 0, request);
    // The locally built answer must itself end in a prompt exactly when the build prompts.
    QCOMPARE(expected.bytes.endsWith("}ch> "), prompt);
    const QByteArray command = scanCommand(kBandStartHz, kBandStopHz, kBandPoints);
    QVERIFY(m_client.write(command));
    QCOMPARE(m_client.readExactly(command.size() + expected.bytes.size()), command + expected.bytes);
    // Only the part up to the last "}" is the frame, and it holds fewer than the 1000 records
    // asked for.
    QVERIFY(rawsOfFrame(expected.bytes.left(expected.bytes.lastIndexOf('}') + 1)).size() < kBandPoints);
    // Nothing more comes within 500 ms, so no late prompt follows.
    QCOMPARE(m_client.readFor(kSilenceMs), QByteArray());
  }

  // The scan time of the firmware's model: per point the settling delay of
  // step_delay_table at the RBW in use, plus 0.127 ms a measurement; more
  // measurements when twice the step exceeds the RBW.
  void scanTime_growsAsTheRbwNarrows_data() {
    QTest::addColumn<bool>("ultra");
    QTest::addColumn<int>("rbwX10");
    QTest::addColumn<qint64>("startHz");
    QTest::addColumn<qint64>("stopHz");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("expectedMs");
    const qint64 low = 470000000;
    const qint64 narrow = 470010000;  // 470.00-470.01 MHz, 20 points: a 500 Hz step
    // The trailing comments give the time a point: 20 points of 427 us are 8540 us, reported as 9
    // ms.
    QTest::newRow("tinySA, 600 kHz: 0.3 ms") << false << 6000 << low << narrow << 20 << 9;    // 20 x 427 us
    QTest::newRow("tinySA, 100 kHz: 0.45 ms") << false << 1000 << low << narrow << 20 << 12;  // 20 x 577 us
    QTest::newRow("tinySA, 10 kHz: 1.7 ms") << false << 100 << low << narrow << 20 << 37;     // 20 x 1827 us
    QTest::newRow("tinySA, 3 kHz: 6.4 ms") << false << 30 << low << narrow << 20 << 131;      // 20 x 6527 us
    // An rbwX10 of 0 means auto. On this 500 Hz step it ends at the narrowest setting and takes
    // the 3 kHz row's 131 ms.
    QTest::newRow("tinySA, auto: 2.6 kHz at least") << false << 0 << low << narrow << 20 << 131;
    // 500 kHz steps: auto asks 1 MHz, gets 600 kHz, so two measurements a point.
    QTest::newRow("tinySA, auto, 450-950 MHz") << false << 0 << kBandStartHz << qint64(950000000) << 1000 << 854;
    QTest::newRow("Ultra, auto, 450-950 MHz") << true << 0 << kBandStartHz << qint64(950000000) << 1000 << 554;
    QTest::newRow("Ultra, 1 kHz: 4 ms") << true << 10 << low << narrow << 20 << 83;  // 20 x 4127 us
  }

  void scanTime_growsAsTheRbwNarrows() {
    QFETCH(bool, ultra);
    QFETCH(int, rbwX10);
    QFETCH(qint64, startHz);
    QFETCH(qint64, stopHz);
    QFETCH(int, points);
    QFETCH(int, expectedMs);
    // A pure library call: RBW in tenths of a kHz (6000 is 600 kHz), span and points give the scan
    // time in ms.
    QCOMPARE(scanDurationMs(ultra, rbwX10, startHz, stopHz, points), expectedMs);
  }

  // --rbw sets the analyser's RBW, the shell's "rbw" changes it, and the scan
  // takes its time (without --sweep-ms): the log's ms and the wait agree.
  void rbw_setsTheScanTime() {
    const QString logPath = orvik::test::homePath() + QStringLiteral("/frames.log");
    // No --sweep-ms, so the scan time comes from the RBW model: 9 ms at 600 kHz for these 20
    // points.
    QVERIFY(startAndConnect({QStringLiteral("--rbw"), QStringLiteral("600"), QStringLiteral("--log"), logPath}));
    const QByteArray command = scanCommand(470000000, 470010000, 20);
    // The 32-byte echo, 20 records with "{" and "}" (62 bytes) and the prompt make 98 bytes.
    const int answerBytes = command.size() + 3 * 20 + 2 + 4;
    QVERIFY(m_client.write(command));
    QCOMPARE(m_client.readExactly(answerBytes).right(5), QByteArray("}ch> "));
    QVERIFY(m_client.write("rbw 3\r\n"));
    // "rbw 3\r\n" is 7 bytes and the prompt 4, so 11 in total.
    QCOMPARE(m_client.readExactly(11), QByteArray("rbw 3\r\nch> "));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(m_client.write(command));
    QCOMPARE(m_client.readExactly(answerBytes).right(5), QByteArray("}ch> "));
    // At 3 kHz the same scan takes 131 ms, as in scanTime_growsAsTheRbwNarrows.
    QVERIFY2(timer.elapsed() >= 131 - kClockGrainMs, qPrintable(QString::number(timer.elapsed())));
    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
    // One line per scan, each ending in its modelled time.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines[0].endsWith(" ms=9"), lines[0].constData());
    QVERIFY2(lines[1].endsWith(" ms=131"), lines[1].constData());
  }

  void faults_clientSeesTheFaultOnlyOnHitSweeps_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<FaultView>("view");
    // With ":2", only sweep 1 of the three sweeps below is hit, as the loop checks.
    QTest::newRow("random-chunks") << "random-chunks:2" << FaultView::IntactFrame;
    QTest::newRow("drop-frame-end") << "drop-frame-end:2" << FaultView::Truncated;
    QTest::newRow("corrupt-bytes") << "corrupt-bytes:2" << FaultView::Corrupted;
    QTest::newRow("short-scan") << "short-scan:2" << FaultView::ShortFrame;
    QTest::newRow("lost-answer") << "lost-answer:2" << FaultView::Nothing;
  }

  void faults_clientSeesTheFaultOnlyOnHitSweeps() {
    QFETCH(QString, fault);
    QFETCH(FaultView, view);
    const QString logPath = orvik::test::homePath() + QStringLiteral("/frames.log");
    // From 1.4-166 an interrupted scan ends without a prompt (shortScan_promptFollowsTheBuild covers both).
    QVERIFY(
        startAndConnect({QStringLiteral("--sweep-ms"), QStringLiteral("0"), QStringLiteral("--fault"), fault,
                         QStringLiteral("--log"), logPath, QStringLiteral("--firmware"), QStringLiteral("1.4-166")}));
    FaultPlan plan;
    QString error;
    QVERIFY(parseFaultPlan(fault, &plan, &error));
    const SceneConfig scene;
    const QByteArray command = scanCommand(kBandStartHz, kBandStopHz, kBandPoints);

    for (quint64 sweep = 0; sweep < 3; ++sweep) {
      // Built with sweep time 0, like the process: the answer the process must send for this
      // sweep, fault included.
      const ScanAnswer expected = buildScanAnswer(scene, {plan}, 0, {sweep, kBandStartHz, kBandStopHz, kBandPoints});
      QVERIFY(m_client.write(command));
      QCOMPARE(m_client.readExactly(command.size()), command);
      const QByteArray seen = m_client.readExactly(expected.bytes.size());
      // The bytes must match the library's answer first; the switch then checks what that answer
      // looks like.
      QCOMPARE(seen, expected.bytes);
      const QByteArray clean = expected.cleanFrame + kPrompt;
      if (sweep != 1) {
        QCOMPARE(seen, clean);
        continue;
      }
      QVERIFY(hasFault(expected.faults, plan.fault));
      switch (view) {
        case FaultView::IntactFrame:
          QCOMPARE(seen, clean);
          break;
        case FaultView::Truncated:
          QVERIFY(!seen.isEmpty() && seen.size() < expected.cleanFrame.size());
          QVERIFY(expected.cleanFrame.startsWith(seen));
          break;
        case FaultView::Corrupted: {
          QCOMPARE(seen.size(), clean.size());
          QVERIFY(seen.startsWith('{') && seen.endsWith("}ch> "));
          int changed = 0;
          for (int i = 0; i < seen.size(); ++i) changed += seen[i] != clean[i] ? 1 : 0;
          // For 1000 points, at most 1 + 1000 / 250 = 5 bytes may change.
          QVERIFY2(changed >= 1 && changed <= 1 + kBandPoints / 250, qPrintable(QString::number(changed)));
          break;
        }
        case FaultView::ShortFrame:
          QVERIFY(hasFrameLayout(seen));
          QVERIFY(rawsOfFrame(seen).size() < kBandPoints);
          QCOMPARE(rawsOfFrame(seen), expected.raws.mid(0, rawsOfFrame(seen).size()));
          break;
        case FaultView::Nothing:
          // Nothing at all, not even a prompt. The read of 0 bytes returns at once, so the next
          // command is for sweep 2.
          QVERIFY(seen.isEmpty());
          break;
      }
    }

    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    QCOMPARE(lines.size(), 4);  // three lines and the empty rest after the last line feed
    const QByteArray range = " start=450000000 stop=950000000 points=1000 fault=";
    QVERIFY2(lines[0].startsWith("sweep=0" + range + "none "), lines[0].constData());
    // The hit sweep names its fault through faultName; the others say none.
    QVERIFY2(lines[1].startsWith("sweep=1" + range + faultName(plan.fault).toLatin1() + ' '), lines[1].constData());
    QVERIFY2(lines[2].startsWith("sweep=2" + range + "none "), lines[2].constData());
  }

  // The timing log names each complete frame once its last byte is out, with
  // a CLOCK_MONOTONIC time after the request, once the frame's sweep time has passed.
  void timingLog_namesCompleteFramesOnceTheyHaveLeft() {
    const QString logPath = orvik::test::homePath() + QStringLiteral("/timing.log");
    // Of the three sweeps, drop-frame-end hits sweep 1 and short-scan hits sweep 2.
    const QStringList faults = {QStringLiteral("drop-frame-end:2"), QStringLiteral("short-scan:3")};
    QVERIFY(startAndConnect({QStringLiteral("--sweep-ms"), QStringLiteral("50"), QStringLiteral("--fault"), faults[0],
                             QStringLiteral("--fault"), faults[1], QStringLiteral("--timing-log"), logPath,
                             QStringLiteral("--firmware"), QStringLiteral("1.4-166")}));
    const QByteArray command = scanCommand(kBandStartHz, kBandStopHz, kBandPoints);
    const SceneConfig scene;
    QVector<FaultPlan> plans(faults.size());
    QString error;
    for (int i = 0; i < faults.size(); ++i) QVERIFY(parseFaultPlan(faults[i], &plans[i], &error));
    QVector<qint64> requestedNs;
    for (quint64 sweep = 0; sweep < 3; ++sweep) {
      const ScanAnswer expected = buildScanAnswer(scene, plans, 50, {sweep, kBandStartHz, kBandStopHz, kBandPoints});
      // Taken just before the command goes out, so every logged time for this sweep must be later.
      requestedNs.append(monotonicNs());
      QVERIFY(m_client.write(command));
      QCOMPARE(m_client.readExactly(command.size() + expected.bytes.size()), command + expected.bytes);
      // Without a prompt nothing marks the end of the answer, so 500 ms of silence shows that no
      // more bytes follow.
      if (!expected.prompt) QCOMPARE(m_client.readFor(kSilenceMs), QByteArray());
    }

    // Sweep 1 broke off; sweep 2 is short but complete.
    QFile log(logPath);
    QList<QByteArray> lines;
    // Exactly two lines, because the broken-off frame of sweep 1 never completes.
    QTRY_VERIFY((log.open(QIODevice::ReadOnly), lines = log.readAll().trimmed().split('\n'), log.close(),
                 lines.size() == 2));
    const QVector<int> sweeps = {0, 2};
    for (int i = 0; i < lines.size(); ++i) {
      const QList<QByteArray> words = lines[i].split(' ');
      QCOMPARE(words.size(), 2);
      QCOMPARE(words[0].toInt(), sweeps[i]);
      QVERIFY(words[1].toLongLong() > requestedNs[sweeps[i]]);
    }
    // 50 ms of sweep time less 10 ms of slack: the first frame cannot leave before 40 ms after the
    // request.
    QVERIFY(lines[0].split(' ')[1].toLongLong() - requestedNs[0] >= 40 * 1000 * 1000);
  }

  void mute_sendsNoByteAtAll() {
    // No startAndConnect, since the greeting it waits for never comes under this fault.
    m_sim = std::make_unique<SimProcess>();
    QVERIFY(m_sim->start({QStringLiteral("--fault"), QStringLiteral("mute")}));
    QVERIFY(m_client.open(m_sim->linkPath()));
    QVERIFY(m_client.write("version\r\n"));
    QCOMPARE(m_client.readFor(kSilenceMs), QByteArray());
  }

  void unplug_linkGoesAndPortHangsUpAfterLastFrame_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--exit-after") << QStringList{QStringLiteral("--exit-after"), QStringLiteral("2")};
    QTest::newRow("unplug fault") << QStringList{QStringLiteral("--fault"), QStringLiteral("unplug:2")};
  }

  void unplug_linkGoesAndPortHangsUpAfterLastFrame() {
    QFETCH(QStringList, arguments);
    // Appends sweep time 0 to either row; both make the device go away after its second frame.
    QVERIFY(startAndConnect(arguments << QStringLiteral("--sweep-ms") << QStringLiteral("0")));
    const QByteArray command = scanCommand(kBandStartHz, kBandStopHz, kBandPoints);
    const SceneConfig scene;
    for (quint64 sweep = 0; sweep < 2; ++sweep) {
      const QByteArray expected =
          command + encodeFrame(sceneRawValues(scene, sweep, kBandStartHz, kBandStopHz, kBandPoints)) + kPrompt;
      QVERIFY(m_client.write(command));
      QCOMPARE(m_client.readExactly(expected.size()), expected);
    }
    // The port hangs up, the link is removed, and the process then exits with 0.
    QVERIFY(m_client.waitForHangUp());
    QVERIFY(!QFileInfo(m_sim->linkPath()).isSymLink());
    int exitCode = -1;
    QVERIFY(m_sim->finish(&exitCode));
    QCOMPARE(exitCode, 0);
  }

  void reconnect_nextClientGetsFreshGreetingAndNoLeftovers() {
    // 3000 ms keeps the scan running while the client leaves.
    QVERIFY(startAndConnect({QStringLiteral("--sweep-ms"), QStringLiteral("3000")}));
    // The simulator prints a line when a client opens and when it closes; waiting for each makes
    // sure the event was seen.
    QVERIFY(!m_sim->waitForLine("client: open").isEmpty());
    const QByteArray command = scanCommand(kBandStartHz, kBandStopHz, kBandPoints);
    QVERIFY(m_client.write(command));
    // The echo and the frame's "{" show the scan has started; the rest is abandoned.
    QCOMPARE(m_client.readExactly(command.size() + 1), command + '{');
    m_client.close();
    QVERIFY(!m_sim->waitForLine("client: closed").isEmpty());

    // A new connection gets the greeting again, with nothing of the old scan in front of it.
    QVERIFY(m_client.open(m_sim->linkPath()));
    QCOMPARE(m_client.readExactly(kGreeting.size()), kGreeting);
    // The broken-off scan is forgotten: the shell reads at once, and counts on.
    const QByteArray small = scanCommand(kBandStartHz, kBandStopHz, 10);
    const QByteArray expected =
        small + encodeFrame(sceneRawValues(SceneConfig(), 1, kBandStartHz, kBandStopHz, 10)) + kPrompt;
    QVERIFY(m_client.write(small));
    QCOMPARE(m_client.readExactly(expected.size()), expected);
  }

  void stopSignal_removesLinkAndExitsZero_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<bool>("midScan");
    QTest::newRow("SIGTERM idle") << int(SIGTERM) << false;
    QTest::newRow("SIGINT idle") << int(SIGINT) << false;
    QTest::newRow("SIGTERM during a scan") << int(SIGTERM) << true;
  }

  void stopSignal_removesLinkAndExitsZero() {
    QFETCH(int, signalNumber);
    QFETCH(bool, midScan);
    // A 60 s scan is certain to be running when the signal arrives.
    QVERIFY(startAndConnect({QStringLiteral("--sweep-ms"), QStringLiteral("60000")}));
    if (midScan) {
      const QByteArray command = scanCommand(kBandStartHz, kBandStopHz, kBandPoints);
      QVERIFY(m_client.write(command));
      QCOMPARE(m_client.readExactly(command.size()), command);
    }
    QVERIFY(QFileInfo(m_sim->linkPath()).isSymLink());
    // The signal goes straight to the process id rather than through QProcess.
    QCOMPARE(::kill(pid_t(m_sim->process().processId()), signalNumber), 0);
    int exitCode = -1;
    QVERIFY(m_sim->finish(&exitCode));
    QCOMPARE(exitCode, 0);
    QVERIFY(!QFileInfo(m_sim->linkPath()).isSymLink());
  }

  void badOption_exitsWithTwoAndPlacesNoLink_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")};
    QTest::newRow("positional argument") << QStringList{QStringLiteral("extra")};
    QTest::newRow("seed not a number") << QStringList{QStringLiteral("--seed"), QStringLiteral("abc")};
    QTest::newRow("unknown fault") << QStringList{QStringLiteral("--fault"), QStringLiteral("nosuch")};
    QTest::newRow("fault every 0") << QStringList{QStringLiteral("--fault"), QStringLiteral("corrupt-bytes:0")};
    QTest::newRow("run fault with N") << QStringList{QStringLiteral("--fault"), QStringLiteral("mute:2")};
    QTest::newRow("unplug without N") << QStringList{QStringLiteral("--fault"), QStringLiteral("unplug")};
    QTest::newRow("unknown banner") << QStringList{QStringLiteral("--banner"), QStringLiteral("plus")};
    QTest::newRow("unknown special bytes") << QStringList{QStringLiteral("--special-bytes"), QStringLiteral("some")};
    QTest::newRow("negative sweep time") << QStringList{QStringLiteral("--sweep-ms"), QStringLiteral("-5")};
    QTest::newRow("exit after 0") << QStringList{QStringLiteral("--exit-after"), QStringLiteral("0")};
    QTest::newRow("rbw above a tinySA's 600 kHz") << QStringList{QStringLiteral("--rbw"), QStringLiteral("700")};
    QTest::newRow("rbw not a number") << QStringList{QStringLiteral("--rbw"), QStringLiteral("wide")};
    QTest::newRow("name with slash") << QStringList{QStringLiteral("--name"), QStringLiteral("a/b")};
    QTest::newRow("option without value") << QStringList{QStringLiteral("--seed")};
    QTest::newRow("scene start above stop")
        << QStringList{QStringLiteral("--print-scene"), QStringLiteral("--start"), QStringLiteral("900000000"),
                       QStringLiteral("--stop"), QStringLiteral("800000000")};
  }

  void badOption_exitsWithTwoAndPlacesNoLink() {
    QFETCH(QStringList, arguments);
    QProcess process;
    process.start(simulatorPath(), arguments);
    // Bad options end the process at once, well within the deadline.
    QVERIFY(process.waitForFinished(kDeadlineMs));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(process.readAllStandardError().startsWith("tinysa-sim: "));
    // No link from this or any earlier test may remain in the directory.
    QVERIFY(QDir(devicesDir()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).isEmpty());
  }

  void help_listsEveryFaultAndExitsZero() {
    QProcess process;
    process.start(simulatorPath(), {QStringLiteral("--help")});
    QVERIFY(process.waitForFinished(kDeadlineMs));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray help = process.readAllStandardOutput();
    // Each fault must appear in the option list as an indented name followed by a space.
    for (const FaultInfo &info : faultTable()) QVERIFY2(help.contains(QByteArray("  ") + info.name + ' '), info.name);
    QVERIFY(help.contains("--rbw <KHZ>"));
  }

  void printScene_printsTheLibrarysValues_data() {
    QTest::addColumn<QString>("specialBytes");
    QTest::newRow("natural") << "natural";
    QTest::newRow("force") << "force";
  }

  void printScene_printsTheLibrarysValues() {
    QFETCH(QString, specialBytes);
    QProcess process;
    process.start(simulatorPath(),
                  {QStringLiteral("--print-scene"), QStringLiteral("--seed"), QStringLiteral("9"),
                   QStringLiteral("--sweep"), QStringLiteral("4"), QStringLiteral("--start"),
                   QStringLiteral("470000000"), QStringLiteral("--stop"), QStringLiteral("480M"),
                   QStringLiteral("--points"), QStringLiteral("100"), QStringLiteral("--special-bytes"), specialBytes});
    QVERIFY(process.waitForFinished(kDeadlineMs));
    QCOMPARE(process.exitCode(), 0);
    SceneConfig scene;
    scene.seed = 9;
    QVERIFY(parseSpecialBytes(specialBytes, &scene.specialBytes));
    const QVector<quint16> raws = sceneRawValues(scene, 4, 470000000, 480000000, 100);
    const QList<QByteArray> lines = process.readAllStandardOutput().trimmed().split('\n');
    // One line a point: index, frequency, raw value, level.
    QCOMPARE(lines.size(), raws.size());
    for (int i = 0; i < lines.size(); ++i) {
      const QList<QByteArray> fields = lines[i].split(' ');
      QCOMPARE(fields.size(), 4);
      QCOMPARE(fields[0].toInt(), i);
      QCOMPARE(fields[1].toLongLong(), pointFrequencyHz(470000000, 480000000, 100, i));
      QCOMPARE(fields[2].toInt(), int(raws[i]));
      // The printed level must read back as exactly the library's double.
      QCOMPARE(fields[3].toDouble(), rawToLevelDbm(raws[i]));
    }
  }

  // --- the library, where a pty client cannot look ---

  // cmd_scanraw writes "{" and 20 records (61 bytes), then 20 records (60
  // bytes) a write, then the rest and "}" ("}" alone after a full write); one
  // record a write when unbuffered. The prompt is a write of its own. Each
  // write is due when its last point has been measured.
  void answer_leavesInTheFirmwaresWrites_data() {
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("sweepMs");
    QTest::addColumn<bool>("unbuffered");
    QTest::addColumn<QList<int>>("sizes");
    // 61 + 49 × 60 = 3001 bytes hold "{" and all 1000 records, so the "}" goes alone before the
    // prompt.
    QList<int> thousand{61};
    for (int i = 0; i < 49; ++i) thousand << 60;
    QTest::newRow("1000 points: the last write is the 1-byte \"}\"") << 1000 << 1000 << false << (thousand << 1 << 4);
    QList<int> twoNinety{61};
    for (int i = 0; i < 13; ++i) twoNinety << 60;
    // 61 + 13 × 60 = 841 bytes hold 280 records; the last 10 records (30 bytes) plus "}" make 31.
    QTest::newRow("290 points: 10 records and \"}\" last") << 290 << 1000 << false << (twoNinety << 31 << 4);
    // Fewer records than one write takes, so one write of 1 + 21 + 1 = 23 bytes, all at time 0.
    QTest::newRow("7 points, at once") << 7 << 0 << false << QList<int>{23, 4};
    QTest::newRow("unbuffered: a record a write") << 5 << 1000 << true << QList<int>{4, 3, 3, 3, 3, 1, 4};
  }

  void answer_leavesInTheFirmwaresWrites() {
    QFETCH(int, points);
    QFETCH(int, sweepMs);
    QFETCH(bool, unbuffered);
    QFETCH(QList<int>, sizes);
    ScanRequest request{0, kBandStartHz, kBandStopHz, points};
    request.unbuffered = unbuffered;
    const ScanAnswer answer = buildScanAnswer(SceneConfig(), {}, sweepMs, request);
    // sweepMs is per 1000 points, so 1000 ms for 290 points gives 290 ms.
    QCOMPARE(answer.durationMs, sweepMs * points / 1000);
    QCOMPARE(answer.bytes, encodeFrame(answer.raws) + kPrompt);
    QByteArray joined;
    QList<int> seenSizes;
    for (const TimedChunk &chunk : answer.chunks) {
      seenSizes << chunk.bytes.size();
      joined += chunk.bytes;
      // A write is due when its last record has been measured. For 290 points the first 61 bytes
      // hold 20 records, due at 290 × 20 / 290 = 20 ms. A lone "}" adds no record and keeps the
      // last record's time.
      const int recordsSoFar = std::min(points, (joined.size() - 1) / 3);
      QCOMPARE(chunk.atMs, qint64(answer.durationMs) * recordsSoFar / points);
    }
    QCOMPARE(seenSizes, sizes);
    QCOMPARE(joined, answer.bytes);
    // The prompt is its own write and comes at the end of the scan.
    QCOMPARE(answer.chunks.last().bytes, QByteArray(kPrompt));
    QCOMPARE(answer.chunks.last().atMs, qint64(answer.durationMs));
  }

  void answer_randomChunksKeepTheBytesButNotThePacketSize() {
    const FaultPlan plan{Fault::RandomChunks, 1};
    const ScanRequest request{5, kBandStartHz, kBandStopHz, kBandPoints};
    const ScanAnswer answer = buildScanAnswer(SceneConfig(), {plan}, 1000, request);
    QCOMPARE(answer.bytes, answer.cleanFrame + kPrompt);
    QByteArray joined;
    QSet<int> sizes;
    for (const TimedChunk &chunk : answer.chunks) {
      joined += chunk.bytes;
      sizes.insert(chunk.bytes.size());
    }
    QCOMPARE(joined, answer.bytes);
    // Sizes vary widely and some exceed kUsbPacketBytes; SimShell splits those, as
    // shell_handsOutAtMostOnePacketPerWrite checks.
    QVERIFY(sizes.size() > 5);
    QVERIFY(std::any_of(sizes.begin(), sizes.end(), [](int size) { return size > kUsbPacketBytes; }));
    // The cut changes only the pieces, not when the answer ends.
    QCOMPARE(answer.chunks.last().atMs, qint64(1000));
    // Reproducible: the same sweep is cut the same way again.
    const ScanAnswer again = buildScanAnswer(SceneConfig(), {plan}, 1000, request);
    QCOMPARE(again.chunks.size(), answer.chunks.size());
    for (int i = 0; i < again.chunks.size(); ++i) QCOMPARE(again.chunks[i].bytes, answer.chunks[i].bytes);
  }

  // What the program writes per write() call: each piece SimShell hands out.
  void shell_handsOutAtMostOnePacketPerWrite() {
    DeviceConfig config;
    config.sweepMs = 1000;
    SimShell shell{config};
    shell.clientOpened(0);
    const QByteArray command = scanCommand(kBandStartHz, kBandStopHz, kBandPoints);
    // Sent with "\r\n"; the line feed is ignored.
    shell.receive(command, 0);
    QByteArray joined;
    QList<qint64> frameChunkTimes;
    // Every millisecond is visited, so each piece is taken at the first moment it is due.
    for (qint64 nowMs = 0; nowMs <= 1100; ++nowMs) {
      for (const QByteArray &piece : shell.takeDue(nowMs)) {
        QVERIFY(piece.size() <= kUsbPacketBytes);
        // Only pieces after the greeting and the echo belong to the frame or prompt, so only their
        // times are kept.
        if (joined.size() >= kGreeting.size() + command.size()) frameChunkTimes.append(nowMs);
        joined += piece;
      }
    }
    SceneConfig lowInput;
    lowInput.lowInput = true;  // a tinySA starts there
    const QByteArray frame = encodeFrame(sceneRawValues(lowInput, 0, kBandStartHz, kBandStopHz, kBandPoints));
    QCOMPARE(joined, kGreeting + command + frame + kPrompt);
    // The first frame piece must come long before the 1000 ms sweep ends, and the prompt exactly
    // at it.
    QVERIFY(frameChunkTimes.first() < 100);
    QCOMPARE(frameChunkTimes.last(), qint64(1000));
    QCOMPARE(shell.sweepCount(), quint64(1));
  }

  void scene_hasFloorCarriersAndChannels_data() {
    QTest::addColumn<quint64>("seed");
    for (quint64 seed : {1, 2, 3, 17, 123456789})
      QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
  }

  void scene_hasFloorCarriersAndChannels() {
    QFETCH(quint64, seed);
    SceneConfig scene;
    scene.seed = seed;
    const QVector<double> levels = sceneLevelsDbm(scene, 0, kBandStartHz, kBandStopHz, kBandPoints);
    QVector<double> sorted = levels;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    // The noise floor sits near -100 dBm, with no point below -106.
    QVERIFY2(median > -102 && median < -98, qPrintable(QString::number(median)));
    QVERIFY(sorted.first() > -106);
    // The same call gives the same levels, so the scene depends only on its inputs.
    QVERIFY(sceneLevelsDbm(scene, 0, kBandStartHz, kBandStopHz, kBandPoints) == levels);

    auto frequencyOf = [](int i) { return double(pointFrequencyHz(kBandStartHz, kBandStopHz, kBandPoints, i)); };
    const QVector<SceneCarrier> carriers = sceneCarriers(seed);
    QVERIFY(carriers.size() >= 3);
    for (const SceneCarrier &carrier : carriers) {
      QVERIFY(carrier.levelDbm >= kCarrierMinDbm && carrier.levelDbm <= kCarrierMaxDbm);
      double peak = -200;
      for (int i = 0; i < kBandPoints; ++i) {
        // The highest level among points within 250 kHz of the carrier is compared with its level.
        if (std::abs(frequencyOf(i) - carrier.frequencyHz) <= 250e3) peak = std::max(peak, levels[i]);
      }
      // A narrow carrier shows at its level (flicker and the filter's edge aside) on its nearest point.
      QVERIFY2(std::abs(peak - carrier.levelDbm) < 4.5,
               qPrintable(
                   QStringLiteral("%1 MHz: %2 vs %3").arg(carrier.frequencyHz / 1e6).arg(peak).arg(carrier.levelDbm)));
    }
    const QVector<SceneChannel> channels = sceneChannels(seed);
    QVERIFY(!channels.isEmpty());
    for (const SceneChannel &channel : channels) {
      QCOMPARE(channel.highHz - channel.lowHz, kChannelWidthHz);
      for (int i = 0; i < kBandPoints; ++i) {
        const double f = frequencyOf(i);
        // Inside the channel, 500 kHz in from each edge, the level stays between -64 and -56 dBm.
        if (f >= channel.lowHz + 500e3 && f <= channel.highHz - 500e3)
          QVERIFY2(levels[i] > -64 && levels[i] < -56, qPrintable(QString::number(levels[i])));
      }
    }
    // Away from every sender there is only the noise floor.
    for (int i = 0; i < kBandPoints; ++i) {
      const double f = frequencyOf(i);
      const bool nearChannel = std::any_of(channels.begin(), channels.end(), [f](const SceneChannel &c) {
        // Margins are 1 MHz around channels and 1.5 MHz around carriers and the keyed sender.
        return f > c.lowHz - 1e6 && f < c.highHz + 1e6;
      });
      const bool nearCarrier = std::any_of(carriers.begin(), carriers.end(),
                                           [f](const SceneCarrier &c) { return std::abs(c.frequencyHz - f) < 1.5e6; });
      // Sweep 0 is one the keyed sender is on in.
      const bool nearKeyed = std::abs(sceneKeyedCarrier(seed).frequencyHz - f) < 1.5e6;
      if (!nearChannel && !nearCarrier && !nearKeyed)
        QVERIFY2(levels[i] < -90, qPrintable(QStringLiteral("%1 MHz: %2").arg(f / 1e6).arg(levels[i])));
    }
  }

  void scene_keyedCarrierFollowsItsPattern_data() { scene_hasFloorCarriersAndChannels_data(); }

  // The keyed sender shows at its level in the sweeps its pattern keys it on
  // and not at all in the others, away from every other sender.
  void scene_keyedCarrierFollowsItsPattern() {
    QFETCH(quint64, seed);
    SceneConfig scene;
    scene.seed = seed;
    const SceneKeyedCarrier keyed = sceneKeyedCarrier(seed);
    QCOMPARE(keyed.onSweeps, kKeyedOnSweeps);
    QCOMPARE(keyed.periodSweeps, kKeyedPeriodSweeps);
    QVERIFY(keyed.frequencyHz >= 470e6 && keyed.frequencyHz <= 940e6);
    // The keyed sender is at least 1 MHz from each carrier and channel, so its 250 kHz peak window
    // sees only itself.
    for (const SceneCarrier &carrier : sceneCarriers(seed))
      QVERIFY(std::abs(carrier.frequencyHz - keyed.frequencyHz) >= 1e6);
    for (const SceneChannel &channel : sceneChannels(seed))
      QVERIFY(keyed.frequencyHz < channel.lowHz - 1e6 || keyed.frequencyHz > channel.highHz + 1e6);
    int onCount = 0;
    for (quint64 sweep = 0; sweep < quint64(2 * kKeyedPeriodSweeps); ++sweep) {
      // On for the first kKeyedOnSweeps sweeps of each period. Two periods are checked, so the on
      // count doubles.
      const bool on = sweep % kKeyedPeriodSweeps < quint64(kKeyedOnSweeps);
      QCOMPARE(keyedCarrierOn(keyed, sweep), on);
      onCount += on ? 1 : 0;
      const QVector<double> levels = sceneLevelsDbm(scene, sweep, kBandStartHz, kBandStopHz, kBandPoints);
      double peak = -200;
      for (int i = 0; i < kBandPoints; ++i) {
        if (std::abs(double(pointFrequencyHz(kBandStartHz, kBandStopHz, kBandPoints, i)) - keyed.frequencyHz) <= 250e3)
          peak = std::max(peak, levels[i]);
      }
      if (on)
        QVERIFY2(std::abs(peak - keyed.levelDbm) < 4.5, qPrintable(QString::number(peak)));
      else
        QVERIFY2(peak < -90, qPrintable(QString::number(peak)));
    }
    QCOMPARE(onCount, 2 * kKeyedOnSweeps);
  }

  void scene_naturallyCarriesFrameAndLineBytes() {
    QByteArray data;
    for (quint64 sweep = 0; sweep < 10; ++sweep)
      data += dataBytesOf(encodeFrame(sceneRawValues(SceneConfig(), sweep, kBandStartHz, kBandStopHz, kBandPoints)));
    // Without forcing, ten sweeps of the default scene already put the three frame-marker bytes
    // and the line feed among the data bytes.
    for (char special : {'\x78', '\x7B', '\x7D', '\x0A'})
      QVERIFY2(data.contains(special), qPrintable(QString::number(quint8(special), 16)));
  }
};

ORVIK_TEST_MAIN(TestTinySaSim)
#include "tst_tinysasim.moc"
