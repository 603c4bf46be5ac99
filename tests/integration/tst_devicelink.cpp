#include "common/FileReadWrite.h"
#include "common/SystemConfig.h"
#include "device/DataReceiver.h"
#include "device/FrameProcessor.h"
#include "device/FrameSeqModel.h"
#include "device/SerialPortModel.h"
#include "scan/FreqScanSetModel.h"
#include "scan/SweepAxis.h"
#include "tests/support/SimulatorProcess.h"
#include "tests/support/TestSupport.h"
#include "tools/tinysa-sim/SimScene.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <atomic>
#include <unistd.h>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

constexpr qint64 kStartHz = 450000000;
constexpr qint64 kStopHz = 950000000;
constexpr int kPoints = 1000;
constexpr quint64 kSeed = 7;

// The analyser simulator with this file's scene and sweep time.
class Simulator : public orvik::test::SimulatorProcess {
public:
  bool start(const QStringList &extraArgs) {
    return SimulatorProcess::start(QStringList{"--seed", QString::number(kSeed), "--sweep-ms", "150"} + extraArgs);
  }
};


QVector<int> toInts(const QVariantList &list) {
  QVector<int> levels;
  levels.reserve(list.size());
  for (const QVariant &v : list)
    levels.append(v.toInt());
  return levels;
}

// The levels of a sweep as the analyser measures them on the input that sees the band.
QVector<int> sceneSweep(quint64 index, tinysasim::SpecialBytes special = tinysasim::SpecialBytes::Natural,
                        int zeroLevelDbm = tinysasim::kBasicZeroLevelDbm) {
  tinysasim::SceneConfig config;
  config.seed = kSeed;
  config.specialBytes = special;
  config.zeroLevelDbm = zeroLevelDbm;
  return tinysasim::sceneWholeLevelsDbm(config, index, kStartHz, kStopHz, kPoints);
}

// The scene sweep (searched among the first ones) that equals the levels, or -1.
int matchingSceneSweep(const QVector<int> &levels,
                       tinysasim::SpecialBytes special = tinysasim::SpecialBytes::Natural, int searchCount = 60) {
  for (int k = 0; k < searchCount; ++k) {
    if (sceneSweep(quint64(k), special) == levels)
      return k;
  }
  return -1;
}

// AddressSanitizer keeps freed memory in quarantine (256 MiB by default) and
// ThreadSanitizer adds shadow memory for every byte touched, so resident
// memory says nothing about the program's own use under either.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(ORVIK_TSAN)
constexpr bool kResidentMemoryMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kResidentMemoryMeaningful = false;
#else
constexpr bool kResidentMemoryMeaningful = true;
#endif
#else
constexpr bool kResidentMemoryMeaningful = true;
#endif

// Resident memory of this process in MiB.
double residentMib() {
  QFile status(QStringLiteral("/proc/self/statm"));
  if (!status.open(QIODevice::ReadOnly))
    return 0;
  const QList<QByteArray> fields = status.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Counts the messages of the process (every thread) while installed.
std::atomic<int> g_messages{0};
QtMessageHandler g_previousHandler = nullptr;
void countingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
  ++g_messages;
  if (g_previousHandler)
    g_previousHandler(type, context, message);
}

}  // namespace

class TestDeviceLink : public QObject {
  Q_OBJECT

  Simulator *m_sim = nullptr;
  SerialPortModel *m_model = nullptr;

  static int indexOfPort(const QString &portName) {
    const QVariantList ports = SerialPortModel::instance()->portList();
    for (int i = 0; i < ports.size(); ++i) {
      if (ports.at(i).toMap().value("portName").toString() == portName)
        return i;
    }
    return -1;
  }

  void startSimulator(const QStringList &args) {
    delete m_sim;
    m_sim = new Simulator;
    QVERIFY(m_sim->start(args));
    QTRY_VERIFY_WITH_TIMEOUT(indexOfPort(m_sim->link()) >= 0, 5000);
  }

  void connectToSimulator() {
    m_model->setCurrentIndex(indexOfPort(m_sim->link()));
    QCOMPARE(m_model->currentPortName(), m_sim->link());
    m_model->openSerialPort();
  }

  // A new simulator with these options, connected.
  void connectToNewSimulator(const QStringList &args) {
    startSimulator(args);
    if (QTest::currentTestFailed())
      return;
    connectToSimulator();
    QTRY_COMPARE_WITH_TIMEOUT(m_model->connectState(), SerialPortModel::CONNECTED, 3000);
  }


private slots:
  void initTestCase() {
    SystemConfig::instance()->init();
    // A returning user: the simulator's link is the remembered port.
    m_sim = new Simulator;
    QVERIFY(m_sim->start({}));
    QJsonObject config;
    config.insert("serialPort", QJsonObject{{"portName", m_sim->link()}});
    QVERIFY(SystemConfig::instance()->writeConfigToFile(config));

    m_model = SerialPortModel::instance();
    QSignalSpy found(m_model, &SerialPortModel::portFound);
    QCOMPARE(m_model->currentPortName(), m_sim->link());
    FrameSeqModel::instance();
    QVERIFY(found.wait(3000));
    QCOMPARE(found.first().at(0).toMap().value("portName").toString(), m_sim->link());
    QCOMPARE(m_model->currentIndex(), found.first().at(1).toInt());
    QCOMPARE(m_model->connectState(), SerialPortModel::DISCONNECTED);  // selected, not opened
    QTRY_VERIFY_WITH_TIMEOUT(FrameProcessor::instance()->isRunning(), 2000);
  }

  // Every test leaves the link idle: sweeping stopped, port closed, simulator gone.
  void cleanup() {
    if (QTest::currentTestFunction() == QByteArray("connectsWithinOneSecondAndSweepsOnceExactly") &&
        !QTest::currentTestFailed())
      return;  // the next test goes on sweeping on this connection
    emit FreqScanSetModel::instance()->stopScan();
    m_model->closeSerialPort();
    QTRY_COMPARE_WITH_TIMEOUT(m_model->connectState(), SerialPortModel::DISCONNECTED, 3000);
    delete m_sim;
    m_sim = nullptr;
  }

  void cleanupTestCase() {
    delete m_sim;
    m_sim = nullptr;
  }

  void connectsWithinOneSecondAndSweepsOnceExactly() {
    QSignalSpy status(m_model, &SerialPortModel::statusChanged);
    QElapsedTimer timer;
    timer.start();
    connectToSimulator();
    QCOMPARE(m_model->connectState(), SerialPortModel::CONNECTING);
    QTRY_VERIFY_WITH_TIMEOUT(m_model->connected(), 1000);
    QTRY_COMPARE_WITH_TIMEOUT(m_model->connectState(), SerialPortModel::CONNECTED, 3000);
    QCOMPARE(SystemConfig::instance()->readConfigInfo().value("serialPort").toObject().value("portName").toString(),
             m_sim->link());

    QSignalSpy sweeps(FrameSeqModel::instance(), &FrameSeqModel::scanSuccessed);
    emit FreqScanSetModel::instance()->singleScan();
    QCOMPARE(FreqScanSetModel::instance()->scanStatus(), QStringLiteral("single"));
    QVERIFY(sweeps.wait(5000));
    QCOMPARE(toInts(sweeps.first().first().toList()), sceneSweep(0));
    QTRY_COMPARE(FreqScanSetModel::instance()->scanStatus(), QStringLiteral("stop"));
    QVERIFY(!m_model->busy());
  }

  void sweepsContinuouslyInOrder() {
    QSignalSpy sweeps(FrameSeqModel::instance(), &FrameSeqModel::scanSuccessed);
    emit FreqScanSetModel::instance()->continuousScan();
    QCOMPARE(FreqScanSetModel::instance()->scanStatus(), QStringLiteral("continuous"));
    QTRY_VERIFY_WITH_TIMEOUT(sweeps.count() >= 3, 10000);
    emit FreqScanSetModel::instance()->stopScan();
    QCOMPARE(FreqScanSetModel::instance()->scanStatus(), QStringLiteral("stop"));
    QVERIFY(!FrameProcessor::instance()->continuousTimer()->isActive());
    const int first = matchingSceneSweep(toInts(sweeps.at(0).first().toList()));
    QVERIFY(first >= 1);
    for (int i = 1; i < 3; ++i)
      QCOMPARE(toInts(sweeps.at(i).first().toList()), sceneSweep(quint64(first + i)));
  }

  void handshakeFailures_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("wrong banner") << QStringList{"--banner", "wrong"};
    QTest::newRow("banner 1.2 s late") << QStringList{"--banner", "late", "--banner-delay-ms", "1200"};
    QTest::newRow("no banner") << QStringList{"--banner", "none"};
    QTest::newRow("silent device") << QStringList{"--fault", "mute"};
  }

  void handshakeFailures() {
    QFETCH(QStringList, args);
    startSimulator(args);
    if (QTest::currentTestFailed())
      return;
    QSignalSpy closed(m_model, &SerialPortModel::closeConnect);
    connectToSimulator();
    QCOMPARE(m_model->connectState(), SerialPortModel::CONNECTING);
    QVERIFY(closed.wait(3000));
    QCOMPARE(m_model->connectState(), SerialPortModel::DISCONNECTED);
    QVERIFY(!m_model->connected());
  }

  void faultsNeverReachTheSweeps_data() {
    QTest::addColumn<QStringList>("args");
    QTest::newRow("random chunks") << QStringList{"--fault", "random-chunks"};
    QTest::newRow("corrupt bytes every 2nd") << QStringList{"--fault", "corrupt-bytes:2"};
    QTest::newRow("dropped frame end every 3rd") << QStringList{"--fault", "drop-frame-end:3"};
    QTest::newRow("special bytes forced") << QStringList{"--special-bytes", "force"};
  }

  void faultsNeverReachTheSweeps() {
    QFETCH(QStringList, args);
    connectToNewSimulator(args);
    if (QTest::currentTestFailed())
      return;
    QSignalSpy sweeps(FrameSeqModel::instance(), &FrameSeqModel::scanSuccessed);
    emit FreqScanSetModel::instance()->continuousScan();
    QTRY_VERIFY_WITH_TIMEOUT(sweeps.count() >= 3, 20000);
    for (const QList<QVariant> &sweep : qAsConst(sweeps)) {
      const QVector<int> levels = toInts(sweep.first().toList());
      const bool forced = args.contains("--special-bytes");
      if (forced)
        QCOMPARE(levels.size(), kPoints);
      // Whatever the fault did, a published sweep is one the simulator sent, whole.
      const auto special = forced ? tinysasim::SpecialBytes::Force : tinysasim::SpecialBytes::Natural;
      QVERIFY2(matchingSceneSweep(levels, special) >= 0, qPrintable(QString("sweep of %1 points").arg(levels.size())));
    }
  }

  // Both models connect within the handshake's second and sweep exactly what
  // they sent, decoded with the zero level the analyser reports: a tinySA is
  // switched to its high input once (it starts on its low input, where it sees
  // no wireless microphone), an Ultra to its input (it restores its last mode
  // at power-on, a generator mode included). A zero level set on the analyser
  // is asked for and used; levels below minus it arrive as negative raw values.
  void modelsConnectAndSweepExactly_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("zeroLevel");
    QTest::addColumn<QString>("modeCommand");
    QTest::newRow("tinySA") << QStringList{"--model", "basic"} << "tinySA" << tinysasim::kBasicZeroLevelDbm
                            << "mode: high input";
    QTest::newRow("tinySA Ultra") << QStringList{"--model", "ultra"} << "tinySA Ultra"
                                  << tinysasim::kUltraZeroLevelDbm << "mode: low input";
    QTest::newRow("tinySA Ultra left in a generator mode")
        << QStringList{"--model", "ultra", "--boot-mode", "generator"} << "tinySA Ultra"
        << tinysasim::kUltraZeroLevelDbm << "mode: low input";
    QTest::newRow("tinySA with its zero level set to 150")
        << QStringList{"--model", "basic", "--zero", "150"} << "tinySA" << 150 << "mode: high input";
    // The scene's levels (-100 dBm and up) lie far below -20 dBm: every raw value is negative.
    QTest::newRow("tinySA Ultra with its zero level set to 20")
        << QStringList{"--model", "ultra", "--zero", "20"} << "tinySA Ultra" << 20 << "mode: low input";
  }

  void modelsConnectAndSweepExactly() {
    QFETCH(QStringList, args);
    QFETCH(QString, name);
    QFETCH(int, zeroLevel);
    QFETCH(QString, modeCommand);
    startSimulator(args);
    if (QTest::currentTestFailed())
      return;
    QElapsedTimer timer;
    timer.start();
    connectToSimulator();
    QTRY_VERIFY_WITH_TIMEOUT(m_model->connected(), 1000);
    QTRY_COMPARE_WITH_TIMEOUT(m_model->connectState(), SerialPortModel::CONNECTED, 3000);
    QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(m_model->analyserModelName(), name);
    QCOMPARE(m_model->zeroLevelDbm(), zeroLevel);

    QSignalSpy sweeps(FrameSeqModel::instance(), &FrameSeqModel::scanSuccessed);
    emit FreqScanSetModel::instance()->singleScan();
    QVERIFY(sweeps.wait(5000));
    QCOMPARE(toInts(sweeps.first().first().toList()),
             sceneSweep(0, tinysasim::SpecialBytes::Natural, zeroLevel));
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->outputLines("mode: ").size(), 1, 2000);
    QCOMPARE(m_sim->outputLines("mode: ").first(), modeCommand);
  }

  // A scan longer than the 5 s watchdog is alive while it streams: nothing is
  // written into it (firmware from 1.4-222 would read it, echo it into the
  // frame and end the scan, so no sweep would ever arrive), and it arrives whole.
  void longScanOnNewFirmware_arrivesWhole_data() {
    QTest::addColumn<bool>("continuous");
    QTest::newRow("single sweep (10 s deadline)") << false;
    QTest::newRow("continuous (5 s watchdog)") << true;
  }

  void longScanOnNewFirmware_arrivesWhole() {
    QFETCH(bool, continuous);
    connectToNewSimulator({"--firmware", "1.4-222", "--sweep-ms", "12000"});
    if (QTest::currentTestFailed())
      return;
    QSignalSpy sweeps(FrameSeqModel::instance(), &FrameSeqModel::scanSuccessed);
    QSignalSpy progress(FrameSeqModel::instance(), &FrameSeqModel::sweepProgress);
    const int asked = FrameProcessor::instance()->reasks();
    if (continuous)
      emit FreqScanSetModel::instance()->continuousScan();
    else
      emit FreqScanSetModel::instance()->singleScan();
    QVERIFY(sweeps.wait(16000));
    const QVector<int> whole = toInts(sweeps.first().first().toList());
    QCOMPARE(whole, sceneSweep(0));
    QCOMPARE(FrameProcessor::instance()->reasks(), asked);
    // While it streamed in, the sweep was shown as far as it had come: the
    // first points of that very sweep, more each time, never all of them.
    QVERIFY2(progress.count() >= 20, qPrintable(QString::number(progress.count())));
    int shown = 0;
    for (const QList<QVariant> &signal : qAsConst(progress)) {
      const PartialSweep partial = signal.first().value<PartialSweep>();
      QCOMPARE(partial.points, whole.size());
      QCOMPARE(partial.startHz, kStartHz);
      QCOMPARE(partial.stopHz, kStopHz);
      QVERIFY(partial.levelsDbm.size() > shown && partial.levelsDbm.size() < whole.size());
      QCOMPARE(partial.levelsDbm, whole.mid(0, partial.levelsDbm.size()));
      shown = partial.levelsDbm.size();
    }
    emit FreqScanSetModel::instance()->stopScan();
  }

  // A fine sweep: 20000 points over 450-950 MHz arrive whole, decode exactly
  // and lie on the 25 kHz grid, 450.000 ... 949.975 MHz.
  void fineSweepOf20000Points_arrivesWholeOnTheGrid() {
    constexpr int kFinePoints = 20000;
    FreqScanSetModel *settings = FreqScanSetModel::instance();
    settings->setStartFreqStr(QStringLiteral("450.000"));
    settings->setStopFreqStr(QStringLiteral("950.000"));
    settings->setSweepPoints(kFinePoints);
    QCOMPARE(settings->pointsForCurrentRange(), kFinePoints);
    connectToNewSimulator({"--sweep-ms", "100"});
    if (QTest::currentTestFailed())
      return;
    QSignalSpy sweeps(FrameSeqModel::instance(), &FrameSeqModel::scanSuccessed);
    emit settings->singleScan();
    QVERIFY(sweeps.wait(10000));
    tinysasim::SceneConfig scene;
    scene.seed = kSeed;
    scene.zeroLevelDbm = tinysasim::kBasicZeroLevelDbm;
    QCOMPARE(toInts(sweeps.first().first().toList()),
             tinysasim::sceneWholeLevelsDbm(scene, 0, kStartHz, kStopHz, kFinePoints));
    const QVector<double> frequencies = SweepAxis::xValues(450.0, 950.0, kFinePoints);
    QCOMPARE(frequencies.size(), kFinePoints);
    QCOMPARE(frequencies.first(), 450.0);
    QCOMPARE(frequencies.last(), 949.975);
    settings->setSweepPoints(SweepAxis::kDefaultSweepPoints);
  }

  // Sweeps back to back: continuous sweeping keeps the analyser measuring at
  // least 95 % of the time (with 1 s sweeps; the ticks used to leave it idle
  // about 30 %). The simulator logs when each scan was read and how long it
  // measured; the duty is taken over five sweeps after the first.
  void continuousSweeping_keepsTheAnalyserBusy_data() {
    QTest::addColumn<QString>("firmware");
    QTest::newRow("old firmware (input waits for the scan)") << "1.4-105";
    QTest::newRow("new firmware (input after 5 s ends the scan)") << "1.4-222";
  }

  void continuousSweeping_keepsTheAnalyserBusy() {
    QFETCH(QString, firmware);
    QTemporaryDir dir(orvik::test::homePath() + QStringLiteral("/duty-XXXXXX"));
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("frames.log"));
    connectToNewSimulator({"--sweep-ms", "1000", "--firmware", firmware, "--log", log});
    if (QTest::currentTestFailed())
      return;
    QSignalSpy sweeps(FrameSeqModel::instance(), &FrameSeqModel::scanSuccessed);
    emit FreqScanSetModel::instance()->continuousScan();
    QTRY_VERIFY_WITH_TIMEOUT(sweeps.count() >= 7, 15000);
    emit FreqScanSetModel::instance()->stopScan();
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVector<qint64> at;
    QVector<qint64> ms;
    const QRegularExpression fields(QStringLiteral(" at=(\\d+) ms=(\\d+)"));
    for (const QByteArray &line : file.readAll().split('\n')) {
      const QRegularExpressionMatch match = fields.match(QString::fromLatin1(line));
      if (!match.hasMatch()) continue;
      at.append(match.captured(1).toLongLong());
      ms.append(match.captured(2).toLongLong());
    }
    QVERIFY2(at.size() >= 7, qPrintable(QString::number(at.size())));
    qint64 measuring = 0;
    for (int i = 1; i <= 5; ++i) measuring += ms[i];
    const double duty = double(measuring) / double(at[6] - at[1]);
    qInfo("duty over five 1 s sweeps: %.1f %%", duty * 100.0);
    QVERIFY2(duty >= 0.95, qPrintable(QString::number(duty)));
  }

  // The analyser ends a scan early when touched ("}" after fewer points, no
  // prompt): no such frame is ever published, and sweeping goes on at once.
  void interruptedScansAreNeverPublished_data() {
    QTest::addColumn<bool>("continuous");
    QTest::newRow("single sweep") << false;
    QTest::newRow("continuous") << true;
  }

  void interruptedScansAreNeverPublished() {
    QFETCH(bool, continuous);
    // Every frame of the single sweep is cut short at first: sweeps 0 and 1 are
    // interrupted, the third is whole.
    connectToNewSimulator({"--fault", continuous ? "short-scan:2" : "short-scan:1", "--exit-after", "40"});
    if (QTest::currentTestFailed())
      return;
    QSignalSpy sweeps(FrameSeqModel::instance(), &FrameSeqModel::scanSuccessed);
    const int asked = FrameProcessor::instance()->reasks();
    if (continuous) {
      emit FreqScanSetModel::instance()->continuousScan();
      QTRY_VERIFY_WITH_TIMEOUT(sweeps.count() >= 3 && FrameProcessor::instance()->reasks() >= asked + 2, 10000);
      for (const QList<QVariant> &sweep : qAsConst(sweeps))
        QVERIFY(matchingSceneSweep(toInts(sweep.first().toList())) >= 0);
    } else {
      emit FreqScanSetModel::instance()->singleScan();
      // Asked again after each interruption (at most once a second), long before the 10 s deadline.
      QTRY_VERIFY_WITH_TIMEOUT(FrameProcessor::instance()->reasks() >= asked + 3, 5000);
      QCOMPARE(sweeps.count(), 0);
      QCOMPARE(FreqScanSetModel::instance()->scanStatus(), QStringLiteral("single"));
    }
  }

  // A device that floods garbage after a valid banner: memory stays near its
  // level, the log gets a few lines a second, the link is calm within a
  // second of the flood's end, and sweeping goes on afterwards.
  void garbageFloodStaysBoundedAndCalm_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("braces") << "braces";
    QTest::newRow("random binary") << "binary";
    QTest::newRow("short lines") << "lines";
  }

  void garbageFloodStaysBoundedAndCalm() {
    QFETCH(QString, kind);
    constexpr int kFloodMs = 3000;
    startSimulator({"--flood", kind + ":" + QString::number(kFloodMs)});
    if (QTest::currentTestFailed())
      return;
    const double rssBefore = residentMib();
    double rssPeak = rssBefore;
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, [&] { rssPeak = std::max(rssPeak, residentMib()); });
    sampler.start(50);
    connectToSimulator();
    QTRY_COMPARE_WITH_TIMEOUT(m_model->connectState(), SerialPortModel::CONNECTED, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_sim->outputLines("flood: start").isEmpty(), 3000);
    g_messages = 0;
    g_previousHandler = qInstallMessageHandler(countingHandler);
    emit FreqScanSetModel::instance()->continuousScan();
    QTRY_VERIFY_WITH_TIMEOUT(!m_sim->outputLines("flood: end").isEmpty(), kFloodMs + 5000);
    QElapsedTimer calm;
    calm.start();
    QTRY_VERIFY_WITH_TIMEOUT(FrameProcessor::instance()->backlogBytes() == 0 &&
                                 m_model->receiver()->linesInFlight() == 0,
                             1000);
    const int messages = g_messages;
    qInstallMessageHandler(g_previousHandler);
    sampler.stop();
    qInfo("flood %s: RSS %.1f MiB before, %.1f MiB peak; %d log lines in %d ms; calm after %lld ms",
          qPrintable(kind), rssBefore, rssPeak, messages, kFloodMs, calm.elapsed());
    if (kResidentMemoryMeaningful)
      QVERIFY2(rssPeak - rssBefore < 100.0, qPrintable(QString::number(rssPeak - rssBefore)));
    // A few lines a second: the drop summaries and the sweep commands, never a line per byte or per line.
    QVERIFY2(messages < 20 * (kFloodMs / 1000 + 2), qPrintable(QString::number(messages)));
    // Afterwards the analyser answers again: sweeps are published.
    QSignalSpy sweeps(FrameSeqModel::instance(), &FrameSeqModel::scanSuccessed);
    QVERIFY(sweeps.wait(10000));
  }

  void lostAnswerResumesAfterTheWatchdog() {
    connectToNewSimulator({"--fault", "lost-answer:2"});
    if (QTest::currentTestFailed())
      return;
    QSignalSpy sweeps(FrameSeqModel::instance(), &FrameSeqModel::scanSuccessed);
    QSignalSpy watchdog(FrameProcessor::instance()->busyWatchdog(), &QTimer::timeout);
    emit FreqScanSetModel::instance()->continuousScan();
    QTRY_VERIFY_WITH_TIMEOUT(watchdog.count() >= 1 && sweeps.count() >= 2, 15000);
    QCOMPARE(FreqScanSetModel::instance()->scanStatus(), QStringLiteral("continuous"));
  }

  void unplugWhileSweepingStopsEverything() {
    connectToNewSimulator({"--exit-after", "2"});
    if (QTest::currentTestFailed())
      return;
    QSignalSpy notFound(m_model, &SerialPortModel::portNotFound);
    emit FreqScanSetModel::instance()->continuousScan();
    QTRY_COMPARE_WITH_TIMEOUT(m_model->connectState(), SerialPortModel::DISCONNECTED, 15000);
    QCOMPARE(FreqScanSetModel::instance()->scanStatus(), QStringLiteral("stop"));
    QVERIFY(!FrameProcessor::instance()->continuousTimer()->isActive());
    QVERIFY(!m_model->busy());
    QCOMPARE(m_model->currentIndex(), -1);
    QVERIFY(m_model->currentPortName().isEmpty());
    QVERIFY(notFound.count() >= 1);
    // The configuration still remembers the port for the next start.
    QVERIFY(!SystemConfig::instance()->readConfigInfo().value("serialPort").toObject().value("portName")
                 .toString().isEmpty());
  }
};

ORVIK_TEST_MAIN(TestDeviceLink)
#include "tst_devicelink.moc"
