// Reading scan files: the application's export, other writers' layouts (Hz
// with a header and trailing separators, the WSM layout in kHz), bad lines
// reported with their numbers and summed up in one line; and the writers of
// the coordinators' layouts, read back.

#include "coordination/Coordination.h"
#include "coordination/ScanCsv.h"
#include "coordination/ScanFormats.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>

#include <sys/stat.h>

// Registers QVector<QPointF> with Qt's metatype system so it can serve as a QTest data column and
// be fetched and compared in the data-driven tests below.
Q_DECLARE_METATYPE(QVector<QPointF>)

class TestScanCsv : public QObject {
  Q_OBJECT

private slots:
  void read_data();
  void read();
  void oversized();
  void units_data();
  void units();
  void summaryIsOneLine();
  void notARegularFile();
  void writersReadBack();
  void frequencyLists_data();
  void frequencyLists();
};

void TestScanCsv::read_data() {
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<QVector<QPointF>>("points");
  QTest::addColumn<QStringList>("errors");

  // These are the two MHz points that every clean row must yield, whatever separators, decimal
  // marks, comments or line endings surround them.
  const QVector<QPointF> two{{600.0, -100.0}, {600.5, -99.5}};
  QTest::newRow("own export") << QByteArray("600.000,-100.000\n600.500,-99.500\n") << two << QStringList();
  // The bytes before the header, the text header, the '#' and ';' comment lines, the blank line
  // and the CRLF endings must all be skipped without producing any error.
  QTest::newRow("header, comments, blank lines, CRLF")
      << QByteArray(
             "\xEF\xBB\xBF"
             "Frequency (MHz),Level (dBm)\r\n# note\r\n\r\n; other note\r\n600,-100\r\n600.5,-99.5\r\n")
      << two << QStringList();
  // With ';' as the field separator, ',' is read as a decimal comma, so "600,000;-100,0" gives
  // (600.0, -100.0); the trailing ';' on the second line leaves an empty last field that is
  // ignored.
  QTest::newRow("semicolons, decimal comma") << QByteArray("600,000;-100,0\n600,5;-99,5;\n") << two << QStringList();
  QTest::newRow("tabs and spaces") << QByteArray("600\t-100\n  600.5   -99.5  \n") << two << QStringList();
  QTest::newRow("trailing comma") << QByteArray("600,-100,\n600.5,-99.5\n") << two << QStringList();
  QTest::newRow("bad lines numbered")
      << QByteArray("frequency,level\n600,-100\nabc\n\n600.5,-99.5\n601,inf\n") << two
      << QStringList{QStringLiteral("line 3: expected \"frequency,level\" (MHz or Hz, dBm), found \"abc\""),
                     QStringLiteral("line 6: expected \"frequency,level\" (MHz or Hz, dBm), found \"601,inf\"")};
  QTest::newRow("a second header is a bad line")
      << QByteArray("frequency,level\nfrequency,level\n600,-100\n") << QVector<QPointF>{{600.0, -100.0}}
      << QStringList{QStringLiteral("line 2: expected \"frequency,level\" (MHz or Hz, dBm), found \"frequency,level\"")};
  QTest::newRow("negative frequency") << QByteArray("-600,-100\n600,-100\n") << QVector<QPointF>{{600.0, -100.0}}
                                      << QStringList{QStringLiteral(
                                             "line 1: expected \"frequency,level\" (MHz or Hz, dBm), found \"-600,-100\"")};
  // Empty input and input made only of comments both give no points and the single error "no scan
  // points", so ok() is false.
  QTest::newRow("empty") << QByteArray() << QVector<QPointF>{} << QStringList{QStringLiteral("no scan points")};
  QTest::newRow("comments only") << QByteArray("# a\n; b\n") << QVector<QPointF>{}
                                 << QStringList{QStringLiteral("no scan points")};
}

void TestScanCsv::read() {
  QFETCH(QByteArray, content);
  QFETCH(QVector<QPointF>, points);
  QFETCH(QStringList, errors);
  const ScanCsv::ReadResult result = ScanCsv::read(content);
  QCOMPARE(result.points, points);
  QCOMPARE(result.errors, errors);
  // ok() must be true exactly when the error list is empty, for every row, including rows that
  // still produced points.
  QCOMPARE(result.ok(), errors.isEmpty());
}

void TestScanCsv::oversized() {
  // One byte over kMaxFileBytes, made only of newlines, is refused as a whole with one error and
  // no points, even though each line alone would just be blank.
  QByteArray content(int(ScanCsv::kMaxFileBytes) + 1, '\n');
  const ScanCsv::ReadResult result = ScanCsv::read(content);
  QVERIFY(!result.ok());
  QVERIFY(result.points.isEmpty());
  QCOMPARE(result.errors.size(), 1);
}

void TestScanCsv::units_data() {
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<QVector<QPointF>>("points");
  QTest::addColumn<int>("unit");
  const QVector<QPointF> two{{400.0, -104.48}, {400.025, -99.5}};
  // Hz is told from MHz by the values themselves: 400000000 is read as 400.0 MHz and 400025000 as
  // 400.025 MHz, with the header and the trailing separators skipped.
  QTest::newRow("Hz, header, trailing separators")
      << QByteArray("x0003,y0003\n400000000,-104.48,\n400025000,-99.5,\n") << two << int(ScanCsv::Unit::Hz);
  QTest::newRow("Hz, semicolons") << QByteArray("400000000;-104,48;\r\n400025000;-99,5;\r\n") << two
                                  << int(ScanCsv::Unit::Hz);
  QTest::newRow("MHz stays MHz") << QByteArray("400,-104.48\n400.025,-99.5\n") << two << int(ScanCsv::Unit::MHz);
  // In the WSM layout, metadata lines, a "Frequency Range [kHz]" line and a column header come
  // before rows whose middle column is empty; the first column is in kHz (400025 gives 400.025
  // MHz) and the level comes from the third.
  QTest::newRow("WSM layout, kHz")
      << QByteArray("Receiver;\nDate/Time;\nRFUnit;dBm\nOwner;\nScanName;x\n\nFrequency Range [kHz];400000;400025;25\n"
                    "Frequency;RF level (%);RF level\n400000;;-104.48\n400025;;-99.5\n")
      << two << int(ScanCsv::Unit::kHz);
}

void TestScanCsv::units() {
  QFETCH(QByteArray, content);
  QFETCH(QVector<QPointF>, points);
  QFETCH(int, unit);
  const ScanCsv::ReadResult result = ScanCsv::read(content);
  QVERIFY2(result.ok(), qPrintable(result.summary()));
  QCOMPARE(result.points.size(), points.size());
  // Converted frequencies are compared within 1e-9 MHz, because dividing by 1000 or 1e6 need not
  // land on exactly the double of the expected literal.
  for (int i = 0; i < points.size(); ++i) {
    QVERIFY(qAbs(result.points[i].x() - points[i].x()) < 1e-9);
    QCOMPARE(result.points[i].y(), points[i].y());
  }
  QCOMPARE(int(result.unit), unit);
  // A converted read must carry a note, and only plain MHz input comes without one.
  QCOMPARE(result.note.isEmpty(), unit == int(ScanCsv::Unit::MHz));
}

// A file of bad lines is refused in one line with a count; a first line of
// numbers with a unit is a bad line, not a header; binary bytes are refused at once.
void TestScanCsv::summaryIsOneLine() {
  QByteArray many;
  // Each line uses '|' and a " MHz" suffix, so none of the 24000 lines parses, and none of them
  // counts as a header.
  for (int i = 0; i < 24000; ++i) many += "470.000 MHz|-20\n";
  const ScanCsv::ReadResult bad = ScanCsv::read(many);
  QVERIFY(!bad.ok());
  QCOMPARE(bad.badLines, 24000);
  QVERIFY(bad.summary().startsWith(QStringLiteral("line 1: ")));
  // The summary starts with the first error and counts the rest, 24000 - 1 = 23999, without
  // listing them or breaking the line.
  QVERIFY(bad.summary().endsWith(QStringLiteral("(and 23999 more bad lines)")));
  QVERIFY(!bad.summary().contains('\n'));
  const ScanCsv::ReadResult unit = ScanCsv::read("470.000,-20 dBm\n470.025,-99\n");
  QVERIFY(!unit.ok());
  QVERIFY2(unit.summary().startsWith(QStringLiteral("line 1: ")), qPrintable(unit.summary()));
  // The explicit length 8 keeps the embedded NUL bytes that a C-string constructor would stop at;
  // the control bytes alone give the single "not a text file" error.
  const ScanCsv::ReadResult binary = ScanCsv::read(QByteArray("\x7f" "ELF\x02\x01\x00\x00", 8));
  QCOMPARE(binary.errors, QStringList{QStringLiteral("not a text file (it holds control or NUL bytes)")});
}

void TestScanCsv::notARegularFile() {
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("scan.fifo"));
  // POSIX mkfifo returns 0 on success; mode 0600 makes the pipe readable and writable by its owner
  // only.
  QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  // Refused at once: nobody writes to the FIFO, so a blocking open would never return.
  const ScanCsv::ReadResult result = ScanCsv::readFile(fifo);
  QVERIFY(!result.ok());
  QVERIFY2(result.summary().contains(QStringLiteral("not a regular file")), qPrintable(result.summary()));
  // A character device and a directory must be refused as well; /dev/zero would otherwise give
  // zero bytes without end.
  QVERIFY(ScanCsv::readFile(QStringLiteral("/dev/zero")).summary().contains(QStringLiteral("not a regular file")));
  QVERIFY(ScanCsv::readFile(dir.path()).summary().contains(QStringLiteral("not a regular file")));
}

// Both scan layouts written and read back give the same points (levels to one decimal).
void TestScanCsv::writersReadBack() {
  // The levels check rounding to one decimal (-101.26 is written -101.3), and 999.9995 checks that
  // a frequency needing four decimals keeps them while the others are written with three.
  const QVector<QPointF> scan{{470.0, -101.26}, {470.025, -99.0}, {999.9995, -60.04}, {1000.5, -88.0}};
  const QByteArray workbench = ScanFormats::workbenchScan(scan);
  QVERIFY(workbench.startsWith("470.000,-101.3\r\n470.025,-99.0\r\n999.9995,-60.0\r\n1000.500,-88.0"));
  // Splitting on '\n' leaves the '\r' on each piece; a line with one frequency and one level can
  // hold at most two dots.
  for (const QByteArray &line : workbench.split('\n')) QVERIFY(line.count('.') <= 2);  // one in each number at most
  const ScanCsv::ReadResult wb = ScanCsv::read(workbench);
  QVERIFY(wb.ok());
  QCOMPARE(wb.points.size(), scan.size());
  // The point reads back with its level as written, rounded to one decimal (-60.04 becomes -60.0),
  // and its frequency unchanged.
  QCOMPARE(wb.points[2], QPointF(999.9995, -60.0));
  const QByteArray wsm = ScanFormats::wsmScan(scan, QStringLiteral("Veltro Orvik"), QDateTime(QDate(2024, 5, 1), QTime(20, 0)),
                                              QStringLiteral("stage"));
  QVERIFY(wsm.contains("RFUnit;dBm\r\n"));
  // The range line gives the first and last frequencies in kHz (470000 and 1000500), then the
  // number of points, 4; the data rows are in kHz with an empty middle field.
  QVERIFY(wsm.contains("Frequency Range [kHz];470000;1000500;4\r\nFrequency;RF level (%);RF level\r\n470000;;-101.3\r\n"));
  const ScanCsv::ReadResult back = ScanCsv::read(wsm);
  QVERIFY2(back.ok(), qPrintable(back.summary()));
  // The reader recognises its own WSM output as the Wsm layout, not only as valid data.
  QCOMPARE(back.layout, ScanCsv::Layout::Wsm);
  QCOMPARE(back.points.size(), scan.size());
  QCOMPARE(back.points[0], QPointF(470.0, -101.3));
  QCOMPARE(back.points[3], QPointF(1000.5, -88.0));
}

void TestScanCsv::frequencyLists_data() {
  QTest::addColumn<bool>("wsm");
  QTest::newRow("Workbench inclusion list") << false;
  QTest::newRow("WSM frequency list") << true;
}

void TestScanCsv::frequencyLists() {
  QFETCH(bool, wsm);
  const QVector<ScanFormats::ListEntry> entries{{QStringLiteral("IEM 1"), 470125}, {QStringLiteral("HH 1"), 606250}};
  // Each layout is written and then parsed again by the same reader; the Workbench list takes bare
  // kHz values and carries no names.
  const QByteArray text = wsm ? ScanFormats::wsmFrequencyList(entries)
                              : ScanFormats::workbenchFrequencyList({470125, 606250});
  // A WSM line holds the name followed by numeric fields in which the kHz frequency appears three
  // times; the Workbench list gives MHz with three decimals.
  QVERIFY(text.contains(wsm ? "IEM 1;0;470125;0;470125;470125;0;0\r\n" : "470.125\r\n606.250\r\n"));
  const ScanFormats::ListRead read = ScanFormats::readFrequencyList(text);
  QVERIFY2(read.ok(), qPrintable(read.error));
  QCOMPARE(read.entries.size(), 2);
  QCOMPARE(read.entries[0].khz, 470125);
  QCOMPARE(read.entries[1].khz, 606250);
  // A name survives the round trip only in the WSM layout; a Workbench entry reads back with an
  // empty name.
  QCOMPARE(read.entries[1].name, wsm ? QStringLiteral("HH 1") : QString());
  // A bad line in a frequency list is reported with its line number, in the same way as a bad line
  // in a scan file.
  QVERIFY(ScanFormats::readFrequencyList("470.125\nabc\n").error.startsWith(QStringLiteral("line 2: ")));
}

QTEST_GUILESS_MAIN(TestScanCsv)
#include "tst_scancsv.moc"
