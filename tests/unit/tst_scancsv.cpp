// Reading two-column scan files: the application's export, other writers'
// layouts, and bad lines reported with their numbers.

#include "coordination/ScanCsv.h"
#include "tests/support/TestSupport.h"

Q_DECLARE_METATYPE(QVector<QPointF>)

class TestScanCsv : public QObject {
  Q_OBJECT

private slots:
  void read_data();
  void read();
  void oversized();
};

void TestScanCsv::read_data() {
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<QVector<QPointF>>("points");
  QTest::addColumn<QStringList>("errors");

  const QVector<QPointF> two{{600.0, -100.0}, {600.5, -99.5}};
  QTest::newRow("own export") << QByteArray("600.000,-100.000\n600.500,-99.500\n") << two << QStringList();
  QTest::newRow("header, comments, blank lines, CRLF")
      << QByteArray(
             "\xEF\xBB\xBF"
             "Frequency (MHz),Level (dBm)\r\n# note\r\n\r\n; other note\r\n600,-100\r\n600.5,-99.5\r\n")
      << two << QStringList();
  QTest::newRow("semicolons, decimal comma") << QByteArray("600,000;-100,0\n600,5;-99,5;\n") << two << QStringList();
  QTest::newRow("tabs and spaces") << QByteArray("600\t-100\n  600.5   -99.5  \n") << two << QStringList();
  QTest::newRow("trailing comma") << QByteArray("600,-100,\n600.5,-99.5\n") << two << QStringList();
  QTest::newRow("bad lines numbered")
      << QByteArray("frequency,level\n600,-100\nabc\n\n600.5,-99.5\n601,inf\n") << two
      << QStringList{QStringLiteral("line 3: expected \"frequency,level\" (MHz, dBm), found \"abc\""),
                     QStringLiteral("line 6: expected \"frequency,level\" (MHz, dBm), found \"601,inf\"")};
  QTest::newRow("a second header is a bad line")
      << QByteArray("frequency,level\nfrequency,level\n600,-100\n") << QVector<QPointF>{{600.0, -100.0}}
      << QStringList{QStringLiteral("line 2: expected \"frequency,level\" (MHz, dBm), found \"frequency,level\"")};
  QTest::newRow("negative frequency") << QByteArray("-600,-100\n600,-100\n") << QVector<QPointF>{{600.0, -100.0}}
                                      << QStringList{QStringLiteral(
                                             "line 1: expected \"frequency,level\" (MHz, dBm), found \"-600,-100\"")};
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
  QCOMPARE(result.ok(), errors.isEmpty());
}

void TestScanCsv::oversized() {
  QByteArray content(int(ScanCsv::kMaxFileBytes) + 1, '\n');
  const ScanCsv::ReadResult result = ScanCsv::read(content);
  QVERIFY(!result.ok());
  QVERIFY(result.points.isEmpty());
  QCOMPARE(result.errors.size(), 1);
}

QTEST_GUILESS_MAIN(TestScanCsv)
#include "tst_scancsv.moc"
