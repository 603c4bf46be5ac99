/*
 * Tests the serial port list: the system's own ports come first, then the symlinks in the virtual
 * ports directory, which the tests add and remove to stand for devices being plugged in and pulled
 * out. The tests check each virtual entry's fields and alias numbering, that portsListUpdated
 * fires once per change, and how starting and stopping the timer behaves. They also drive the pure
 * schedule that decides when the system is asked again (systemScanDue and SystemScanSchedule) tick
 * by tick, with no timer. init empties the directory before every test, so links made in one test
 * never reach the next.
 */
#include "device/SerialPortScanner.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

// The operating system's ports are whatever this machine has; the virtual
// ports directory is ours, so the tests steer the list through it.
class TestSerialPortScanner : public QObject {
  Q_OBJECT

  QString m_dir;

  // Replaces anything already at the name with a symlink to the target, and returns the link path,
  // or an empty string if QFile::link fails.
  QString addLink(const QString &name, const QString &target) {
    const QString path = m_dir + "/" + name;
    QFile::remove(path);
    return QFile::link(target, path) ? path : QString();
  }

  // Keeps only the entries whose portName lies under the virtual ports directory, so the counts
  // tested do not depend on which ports this machine has.
  static QVariantList virtualPorts(const QVariantList &list) {
    QVariantList out;
    for (const QVariant &v : list) {
      if (v.toMap().value("portName").toString().contains("/Veltro-Orvik/devices/"))
        out << v;
    }
    return out;
  }

private slots:
  // Runs before each test function: the directory is removed and created again empty, so every
  // test starts with no virtual ports.
  void init() {
    m_dir = SerialPortScanner::virtualPortsDir();
    QDir(m_dir).removeRecursively();
    QVERIFY(QDir().mkpath(m_dir));
  }

  void virtualLinksAreListedAfterTheSystemPorts() {
    const int systemCount = SerialPortScanner::scanSerialPorts().size();
    const QString a = addLink("a-sim", "/dev/null");
    const QString b = addLink("b-sim", "/dev/zero");
    // A dangling link and a link to a regular file are made as well; neither may be listed, which
    // leaves exactly the two links to character devices.
    addLink("dangling", m_dir + "/nowhere");
    QFile regular(m_dir + "/plain-file");
    QVERIFY(regular.open(QIODevice::WriteOnly));
    regular.close();
    addLink("to-regular", regular.fileName());

    const QVariantList list = SerialPortScanner::scanSerialPorts();
    const QVariantList ports = virtualPorts(list);
    QCOMPARE(ports.size(), 2);
    QCOMPARE(list.size(), systemCount + 2);
    const QVariantMap first = ports.at(0).toMap();
    QCOMPARE(first.value("portName").toString(), a);
    QCOMPARE(first.value("description").toString(), QStringLiteral("a-sim"));
    QCOMPARE(first.value("manufacturer").toString(), QString());
    QCOMPARE(first.value("systemLocation").toString(), QString());
    QCOMPARE(first.value("vendorIdentifier").toInt(), 0);
    // QVariantMap keeps its keys sorted, so this checks that the entry holds exactly these eight
    // keys, with no more and no fewer.
    QCOMPARE(first.keys(), (QStringList{"aliasName", "description", "manufacturer", "portName", "productIdentifier",
                                        "serialNumber", "systemLocation", "vendorIdentifier"}));
    QCOMPARE(ports.at(1).toMap().value("portName").toString(), b);
    // The alias continues the position count after every system port, listed or not.
    const int firstAlias = first.value("aliasName").toString().mid(3).toInt();
    QVERIFY(firstAlias >= systemCount);
    QCOMPARE(ports.at(1).toMap().value("aliasName").toString(), QStringLiteral("COM%1").arg(firstAlias + 1));
  }

  void oneAnnouncementPerChange() {
    SerialPortScanner scanner;
    QSignalSpy updated(&scanner, &SerialPortScanner::portsListUpdated);
    // onScanTimeout is called directly, so each call is one tick with no timer; a second tick over
    // the same ports must not announce anything.
    scanner.onScanTimeout();
    const int baseline = updated.count();  // 1 when the machine has ports, else 0
    scanner.onScanTimeout();
    QCOMPARE(updated.count(), baseline);

    const QString link = addLink("tinySA-sim", "/dev/null");
    scanner.onScanTimeout();
    QCOMPARE(updated.count(), baseline + 1);
    // The new link is the last entry, because virtual ports always follow the system ports.
    QCOMPARE(scanner.findPortIndexByName(link), scanner.getAvailablePorts().size() - 1);
    QCOMPARE(scanner.findPortByName(link).value("description").toString(), QStringLiteral("tinySA-sim"));
    scanner.onScanTimeout();
    QCOMPARE(updated.count(), baseline + 1);

    // Removing the link is one more change, so there is exactly one more announcement, and both
    // lookups then report the port as absent (-1 and an empty map).
    QVERIFY(QFile::remove(link));  // unplugged
    scanner.onScanTimeout();
    QCOMPARE(updated.count(), baseline + 2);
    QCOMPARE(scanner.findPortIndexByName(link), -1);
    QVERIFY(scanner.findPortByName(link).isEmpty());
  }

  void startScanningScansAtOnceAndKeepsItsPeriod() {
    SerialPortScanner scanner;
    addLink("tinySA-sim", "/dev/null");
    QSignalSpy updated(&scanner, &SerialPortScanner::portsListUpdated);
    scanner.startScanning(500);
    QVERIFY(scanner.isScanning());
    // The second start is ignored; waiting 300 ms, less than the 500 ms period, shows that the
    // first scan does not wait for a full period.
    scanner.startScanning(10);  // already running: the period stays
    QVERIFY(updated.wait(300));  // the first scan comes on the next turn of the event loop
    const QVariantList before = scanner.getAvailablePorts();
    scanner.stopScanning();
    QVERIFY(!scanner.isScanning());
    // Stopping keeps the last list instead of clearing it.
    QCOMPARE(scanner.getAvailablePorts(), before);
  }

  void systemScanDue_data() {
    QTest::addColumn<bool>("haveSystemPorts");
    QTest::addColumn<QStringList>("lastNodes");
    QTest::addColumn<QStringList>("nodes");
    QTest::addColumn<int>("ticksSince");
    QTest::addColumn<bool>("due");
    const QStringList before{"null", "tty0", "ttyS0"};
    // A system scan is due on the first tick, whenever the node names differ from the last ones
    // (added, removed or renamed), and otherwise only once ticksSince reaches
    // kSystemScanEveryTicks.
    QTest::newRow("first tick") << false << QStringList() << before << 1 << true;
    QTest::newRow("nothing changed") << true << before << before << 1 << false;
    QTest::newRow("nothing changed, one tick short of the limit")
        << true << before << before << SerialPortScanner::kSystemScanEveryTicks - 1 << false;
    QTest::newRow("nothing changed, limit reached")
        << true << before << before << SerialPortScanner::kSystemScanEveryTicks << true;
    QTest::newRow("a port came") << true << before << QStringList{"null", "tty0", "ttyACM0", "ttyS0"} << 1 << true;
    QTest::newRow("a port went") << true << before << QStringList{"null", "tty0"} << 1 << true;
    QTest::newRow("a port renamed") << true << before << QStringList{"null", "tty0", "ttyS1"} << 1 << true;
  }


  void systemScanDue() {
    QFETCH(bool, haveSystemPorts);
    QFETCH(QStringList, lastNodes);
    QFETCH(QStringList, nodes);
    QFETCH(int, ticksSince);
    QFETCH(bool, due);
    QCOMPARE(SerialPortScanner::systemScanDue(haveSystemPorts, lastNodes, nodes, ticksSince), due);
  }

  // A port plugged in appears within a second of being usable, also when the
  // system fills in its description a few ticks after its node appears (a port
  // without a description is not listed). Ticks are 500 ms apart.
  void pluggedPortIsListedWithinOneSecond_data() {
    QTest::addColumn<int>("descriptionDelayTicks");
    // One row is made for each delay from 0 up to and including kSettleTicks, each tick standing
    // for 500 ms.
    for (int delay = 0; delay <= SerialPortScanner::kSettleTicks; ++delay)
      QTest::newRow(qPrintable(QStringLiteral("description after %1 ms").arg(delay * 500))) << delay;
  }

  void pluggedPortIsListedWithinOneSecond() {
    QFETCH(int, descriptionDelayTicks);
    const QStringList before{"null", "tty0"};
    const QStringList after{"null", "tty0", "ttyACM0"};
    // The scanner's own schedule, settled before the node appears at tick 1.
    SerialPortScanner::SystemScanSchedule schedule;
    // Three full periods of unchanged nodes bring the schedule past its first-tick scan, so the
    // node appearing at tick 1 is met in its steady state.
    for (int tick = 0; tick < 3 * SerialPortScanner::kSystemScanEveryTicks; ++tick)
      schedule.nextTick(before);
    const int usableTick = 1 + descriptionDelayTicks;
    int listedTick = -1;
    for (int tick = 1; tick <= 40 && listedTick < 0; ++tick) {
      // A system scan before usableTick would find the port without a description and leave it
      // out, so only a scan at or after that tick counts.
      if (schedule.nextTick(after) && tick >= usableTick)
        listedTick = tick;
    }
    QVERIFY(listedTick >= 0);
    // Example: with a delay of 2 ticks the port is usable at tick 3, and it must be listed by tick
    // 5, since (5 - 3) * 500 = 1000 ms.
    QVERIFY2((listedTick - usableTick) * 500 <= 1000, qPrintable(QStringLiteral("listed at tick %1").arg(listedTick)));
  }

  // Between the system's answers a tick still lists exactly what a full scan does.
  void tickBetweenSystemScans_listsWhatAFullScanLists() {
    // Fails early if the device nodes cannot be read, since this test needs "null" among them.
    QVERIFY(SerialPortScanner::deviceNodes().contains(QStringLiteral("null")));
    SerialPortScanner scanner;
    scanner.onScanTimeout();
    addLink("tinySA-sim", "/dev/null");
    // One tick more than kSystemScanEveryTicks covers the ticks that reuse the last system answer
    // as well as a forced system scan, each compared with a fresh full scan.
    for (int tick = 0; tick < SerialPortScanner::kSystemScanEveryTicks + 1; ++tick) {
      scanner.onScanTimeout();
      QCOMPARE(scanner.getAvailablePorts(), SerialPortScanner::scanSerialPorts());
    }
  }
};

ORVIK_TEST_MAIN(TestSerialPortScanner)
#include "tst_serialportscanner.moc"
