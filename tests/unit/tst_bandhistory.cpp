// The band over time without the chart: the waterfall's history keeps the
// last sweeps exactly (whole dBm as 8-bit values), newest first, in bounded
// memory; the TV channel rasters shipped with the program start and end where
// their tables say, and a damaged table is refused with the reason.

#include "analysis/TvChannelRaster.h"
#include "analysis/WaterfallHistory.h"
#include "tests/support/TestSupport.h"

#include <QFile>

namespace {

// Evenly spaced frequencies starting at first. For example, grid(600.0, 0.5, 4) gives 600, 600.5,
// 601 and 601.5.
QVector<double> grid(double first, double step, int points) {
  QVector<double> frequencies;
  for (int i = 0; i < points; ++i)
    frequencies.append(first + i * step);
  return frequencies;
}

}  // namespace

// QtTest runs the private slots in declaration order. Each _data slot supplies the rows for the
// slot of the same name without the suffix.
class TestBandHistory : public QObject {
  Q_OBJECT

private slots:
  void history_keepsTheLastRowsNewestFirst();
  void history_levelsAreExactAndOutOfRangeClamped_data();
  void history_levelsAreExactAndOutOfRangeClamped();
  void history_refusesBadSweepsAndSharesTheGrid();

  void raster_firstAndLastChannelEdges_data();
  void raster_firstAndLastChannelEdges();
  void raster_damagedTableRefused_data();
  void raster_damagedTableRefused();
};

void TestBandHistory::history_keepsTheLastRowsNewestFirst() {
  WaterfallHistory history(3);
  const QVector<double> frequencies = grid(600.0, 0.5, 4);
  // Five sweeps go into a three-row history. Sweep k has -100+k at 600 MHz and time 1000·k ms, so
  // age 0 holds k=4 (-96, 4000 ms) and age 2 holds k=2 (-98, 2000 ms).
  for (int k = 0; k < 5; ++k)
    QVERIFY(history.take(frequencies, {-100.0 + k, -90.0, -80.0, -70.0}, 1000 * k));
  QCOMPARE(history.size(), 3);
  // The serial counts every accepted sweep, including the two pushed out, so it is 5 while the
  // size is 3.
  QCOMPARE(history.serial(), quint64(5));
  for (int age = 0; age < 3; ++age) {
    double level = 0;
    QVERIFY(history.levelAt(age, 600.0, &level));
    QCOMPARE(level, -100.0 + (4 - age));
    QCOMPARE(history.row(age).timeMs, qint64(1000 * (4 - age)));
  }
  // Between points the nearest one; outside the row nothing.
  double level = 0;
  // The newest row reads 600→-96, 600.5→-90, 601→-80, 601.5→-70. 600.9 is 0.1 from 601 and 0.4
  // from 600.5, so the level is -80.
  QVERIFY(history.levelAt(0, 600.9, &level));
  QCOMPARE(level, -80.0);
  // 599.9 lies below the first point, and age 3 is past the three rows kept.
  QVERIFY(!history.levelAt(0, 599.9, &level));
  QVERIFY(!history.levelAt(3, 600.0, &level));
  history.clear();
  QCOMPARE(history.size(), 0);
}

// A stored level is the whole dBm nearest the input, so -70.4 reads back as -70. From -199 to 55
// the level is kept as it is; anything outside reads back as the nearer limit.
void TestBandHistory::history_levelsAreExactAndOutOfRangeClamped_data() {
  QTest::addColumn<double>("level");
  QTest::addColumn<double>("stored");
  QTest::newRow("noise floor") << -100.0 << -100.0;
  QTest::newRow("strong") << -12.0 << -12.0;
  QTest::newRow("a fraction rounds") << -70.4 << -70.0;
  QTest::newRow("lowest kept") << -199.0 << -199.0;
  QTest::newRow("below it") << -250.0 << -199.0;
  QTest::newRow("highest kept") << 55.0 << 55.0;
  QTest::newRow("above it") << 80.0 << 55.0;
}

void TestBandHistory::history_levelsAreExactAndOutOfRangeClamped() {
  QFETCH(double, level);
  QFETCH(double, stored);
  WaterfallHistory history;
  QVERIFY(history.take({600.0}, {level}, 0));
  double read = 0;
  QVERIFY(history.levelAt(0, 600.0, &read));
  QCOMPARE(read, stored);
}

void TestBandHistory::history_refusesBadSweepsAndSharesTheGrid() {
  WaterfallHistory history(4);
  // An empty sweep and a sweep with two frequencies but one level are both refused, and neither
  // adds a row.
  QVERIFY(!history.take({}, {}, 0));
  QVERIFY(!history.take({600.0, 601.0}, {-100.0}, 0));
  QCOMPARE(history.size(), 0);
  const QVector<double> levels(20000, -100.0);
  // 20000 points at 25 kHz from 450 MHz run up to 949.975 MHz.
  QVERIFY(history.take(grid(450.0, 0.025, 20000), levels, 0));
  QVERIFY(history.take(grid(450.0, 0.025, 20000), levels, 1));
  // One frequency table for rows of one grid: a row costs a byte a point.
  QVERIFY(history.row(0).frequencies.constData() == history.row(1).frequencies.constData());
  QCOMPARE(history.row(0).levels.size(), 20000);
}

void TestBandHistory::raster_firstAndLastChannelEdges_data() {
  QTest::addColumn<QString>("region");
  QTest::addColumn<double>("widthMhz");
  QTest::addColumn<QString>("firstName");
  QTest::addColumn<double>("firstLowMhz");
  QTest::addColumn<QString>("lastName");
  QTest::addColumn<double>("lastHighMhz");
  QTest::addColumn<double>("firstForbiddenLowMhz");
  QTest::addColumn<double>("lastForbiddenHighMhz");

  // Each row gives a region's first and last channel with their outer edges, and the outer edges
  // of its first and last forbidden ranges. For Europe, channels 21 to 69 are 49 channels of 8
  // MHz, so 470 + 392 ends at 862.
  QTest::newRow("China") << "cn" << 8.0 << "DS13" << 470.0 << "DS48" << 798.0 << 703.0 << 798.0;
  QTest::newRow("Europe") << "eu" << 8.0 << "21" << 470.0 << "69" << 862.0 << 703.0 << 862.0;
  QTest::newRow("United States") << "us" << 6.0 << "14" << 470.0 << "36" << 608.0 << 617.0 << 806.0;
  QTest::newRow("Japan") << "jp" << 6.0 << "13" << 470.0 << "52" << 710.0 << 715.0 << 803.0;
  QTest::newRow("Australia") << "au" << 7.0 << "28" << 526.0 << "51" << 694.0 << 694.0 << 820.0;
}

void TestBandHistory::raster_firstAndLastChannelEdges() {
  QFETCH(QString, region);
  QFETCH(double, widthMhz);
  QFETCH(QString, firstName);
  QFETCH(double, firstLowMhz);
  QFETCH(QString, lastName);
  QFETCH(double, lastHighMhz);
  QFETCH(double, firstForbiddenLowMhz);
  QFETCH(double, lastForbiddenHighMhz);

  // The table is read from the source tree named by ORVIK_SOURCE_DIR. A failed open reports the
  // file name.
  QFile file(qEnvironmentVariable("ORVIK_SOURCE_DIR") + QStringLiteral("/qml/data/tv_rasters.json"));
  QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
  QVector<TvChannelRaster::Region> regions;
  QString error;
  QVERIFY2(TvChannelRaster::parse(file.readAll(), &regions, &error), qPrintable(error));
  const TvChannelRaster::Region *raster = TvChannelRaster::find(regions, region);
  QVERIFY(raster);
  QCOMPARE(raster->channelWidthMhz, widthMhz);
  QCOMPARE(raster->channels.first().name, firstName);
  QCOMPARE(raster->channels.first().lowMhz, firstLowMhz);
  QCOMPARE(raster->channels.last().name, lastName);
  QCOMPARE(raster->channels.last().highMhz, lastHighMhz);
  for (const TvChannelRaster::Channel &channel : raster->channels)
    QCOMPARE(channel.highMhz - channel.lowMhz, widthMhz);
  QVERIFY(!raster->forbidden.isEmpty());
  QCOMPARE(raster->forbidden.first().lowMhz, firstForbiddenLowMhz);
  QCOMPARE(raster->forbidden.last().highMhz, lastForbiddenHighMhz);
  // Every forbidden range must name its source.
  for (const TvChannelRaster::Range &range : raster->forbidden)
    QVERIFY(!range.source.isEmpty());
}

void TestBandHistory::raster_damagedTableRefused_data() {
  QTest::addColumn<QByteArray>("json");
  // The fields shared by the last three rows, so each of those rows carries exactly one fault.
  const QByteArray region = R"("id":"xx","name":"X","source":"s","channelWidthMhz":8)";
  QTest::newRow("not JSON") << QByteArray("{");
  QTest::newRow("no regions") << QByteArray(R"({"regions":[]})");
  QTest::newRow("no source") << QByteArray(R"({"regions":[{"id":"xx","name":"X","channelWidthMhz":8,)"
                                           R"("blocks":[{"first":1,"last":2,"lowMhz":470}]}]})");
  QTest::newRow("zero width") << QByteArray(R"({"regions":[{"id":"xx","name":"X","source":"s","channelWidthMhz":0,)"
                                            R"("blocks":[{"first":1,"last":2,"lowMhz":470}]}]})");
  QTest::newRow("a block without end")
      << QByteArray(R"({"regions":[{)" + region + R"(,"blocks":[{"first":1,"last":100000,"lowMhz":470}]}]})");
  // At 8 MHz, channels 1 and 2 from 470 cover 470 to 486, and channel 3 starts at 480, inside that
  // span.
  QTest::newRow("overlapping blocks")
      << QByteArray(R"({"regions":[{)" + region
                    + R"(,"blocks":[{"first":1,"last":2,"lowMhz":470},{"first":3,"last":4,"lowMhz":480}]}]})");
  // The forbidden range's low edge (700) lies above its high edge (690).
  QTest::newRow("inverted range")
      << QByteArray(R"({"regions":[{)" + region + R"(,"blocks":[{"first":1,"last":2,"lowMhz":470}],)"
                    + R"("forbidden":[{"lowMhz":700,"highMhz":690,"source":"s"}]}]})");
}

void TestBandHistory::raster_damagedTableRefused() {
  QFETCH(QByteArray, json);
  QVector<TvChannelRaster::Region> regions;
  QString error;
  // A refused table must come with a reason and deliver no region.
  QVERIFY(!TvChannelRaster::parse(json, &regions, &error));
  QVERIFY(!error.isEmpty());
  QVERIFY(regions.isEmpty());
}

// Expands to main, which makes the private HOME, the QApplication and the warning recorder. The
// moc include after it is needed because the Q_OBJECT class is declared in this source file.
ORVIK_TEST_MAIN(TestBandHistory)
#include "tst_bandhistory.moc"
