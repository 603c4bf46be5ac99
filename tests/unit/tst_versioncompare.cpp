// Reading version texts and deciding whether the server's version is newer.

#include "tests/support/TestSupport.h"
#include "update/VersionCompare.h"

// Each _data function fills the table of rows that its test slot of the same name runs once per
// row.
class TestVersionCompare : public QObject {
  Q_OBJECT

private slots:
  void parseVersion_data();
  void parseVersion();
  void isLatestVersion_data();
  void isLatestVersion();
};

void TestVersionCompare::parseVersion_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("major");
  QTest::addColumn<int>("minor");
  QTest::addColumn<int>("patch");
  QTest::addColumn<QString>("tag");
  QTest::addColumn<int>("number");

  // A plain release has an empty tag and pre-release number 0.
  QTest::newRow("release") << "1.0.7" << 1 << 0 << 7 << "" << 0;
  // The text after the hyphen splits at its last dot: tag "beta", number 1.
  QTest::newRow("pre-release") << "1.0.7-beta.1" << 1 << 0 << 7 << "beta" << 1;
  QTest::newRow("multi-digit fields") << "12.345.6789-rc.10" << 12 << 345 << 6789 << "rc" << 10;
  // The first x.y.z run is found anywhere in the text, so surrounding letters and words are
  // ignored.
  QTest::newRow("leading letter") << "v2.3.4" << 2 << 3 << 4 << "" << 0;
  QTest::newRow("words around it") << "release 1.0.8 (stable)" << 1 << 0 << 8 << "" << 0;
  QTest::newRow("first of two versions") << "1.2.3 then 4.5.6" << 1 << 2 << 3 << "" << 0;
  // Only the first three fields are read; the fourth is dropped.
  QTest::newRow("four fields: the first three") << "1.2.3.4" << 1 << 2 << 3 << "" << 0;
  // A tag needs a trailing number; without it both tag and number stay empty, so this reads as the
  // plain release 1.0.7.
  QTest::newRow("tag without number is no pre-release") << "1.0.7-beta" << 1 << 0 << 7 << "" << 0;
  // The tag itself may hold underscores and digits; only the part after the final dot is the
  // number.
  QTest::newRow("tag with underscore and digits") << "1.0.7-rc_2b.3" << 1 << 0 << 7 << "rc_2b" << 3;
  // Fewer than three fields gives all zeros, the same result as empty text or text with no digits.
  QTest::newRow("two fields only") << "1.0" << 0 << 0 << 0 << "" << 0;
  QTest::newRow("empty") << "" << 0 << 0 << 0 << "" << 0;
  QTest::newRow("no digits") << "latest" << 0 << 0 << 0 << "" << 0;
  // Only ASCII 0-9 count as digits, so these Arabic-Indic digits parse as nothing.
  QTest::newRow("non-ASCII digits are no digits") << QString::fromUtf8("١.٢.٣") << 0 << 0 << 0 << "" << 0;
}

// Each QTEST compares a field with the column of that name in the current row.
void TestVersionCompare::parseVersion() {
  QFETCH(QString, text);
  const VersionCompare::Version version = VersionCompare::parseVersion(text);
  QTEST(version.major, "major");
  QTEST(version.minor, "minor");
  QTEST(version.patch, "patch");
  QTEST(version.preReleaseTag, "tag");
  QTEST(version.preReleaseNumber, "number");
}

// isLatest is true when the server's version is not newer than the current one.
void TestVersionCompare::isLatestVersion_data() {
  QTest::addColumn<QString>("current");
  QTest::addColumn<QString>("latest");
  QTest::addColumn<bool>("isLatest");

  // Equal versions count as latest.
  QTest::newRow("same version") << "1.0.7"
                                << "1.0.7" << true;
  QTest::newRow("newer patch") << "1.0.7"
                               << "1.0.8" << false;
  QTest::newRow("older patch") << "1.0.7"
                               << "1.0.6" << true;
  QTest::newRow("newer minor beats lower patch") << "1.0.7"
                                                 << "1.1.0" << false;
  QTest::newRow("newer major beats lower minor") << "1.9.9"
                                                 << "2.0.0" << false;
  QTest::newRow("older major despite higher minor") << "2.0.0"
                                                    << "1.9.9" << true;
  // The fields compare as numbers: 10 > 9, although "10" sorts before "9" as text.
  QTest::newRow("numbers, not text: 1.0.10 after 1.0.9") << "1.0.9"
                                                         << "1.0.10" << false;
  // A release is older than a pre-release of the same numbers: only the
  // pre-release numbers are compared (0 for a release).
  QTest::newRow("pre-release of the same numbers is newer") << "1.0.7"
                                                            << "1.0.7-beta.1" << false;
  // With equal x.y.z, a release counts as pre-release number 0, so rc.2 (2 > 0) is newer.
  QTest::newRow("rc.2 of the same numbers") << "1.0.7"
                                            << "1.0.7-rc.2" << false;
  // The patch decides before the pre-release number: 6 < 7, so rc.9 is older.
  QTest::newRow("pre-release of an older patch") << "1.0.7"
                                                 << "1.0.6-rc.9" << true;
  QTest::newRow("same pre-release number") << "1.0.7-rc.2"
                                           << "1.0.7-rc.2" << true;
  QTest::newRow("higher pre-release number") << "1.0.7-rc.2"
                                             << "1.0.7-rc.3" << false;
  // The release's number 0 is below 2, so it is not newer.
  QTest::newRow("release after a pre-release is not newer") << "1.0.7-rc.2"
                                                            << "1.0.7" << true;
  // Only the numbers 2 and 2 compare; beta and alpha are ignored.
  QTest::newRow("tags are never compared") << "1.0.7-beta.2"
                                           << "1.0.7-alpha.2" << true;
  QTest::newRow("tag alone does not count") << "1.0.7-alpha.1"
                                            << "1.0.7-zeta.1" << true;
  QTest::newRow("words around the server version") << "1.0.7"
                                                   << "v1.0.8 release" << false;
  // Unreadable text parses as 0.0.0, which is never newer, so the current version stays latest.
  QTest::newRow("empty server version") << "1.0.7"
                                        << "" << true;
  QTest::newRow("unreadable server version") << "1.0.7"
                                             << "garbage" << true;
}

void TestVersionCompare::isLatestVersion() {
  QFETCH(QString, current);
  QFETCH(QString, latest);
  QTEST(VersionCompare::isLatestVersion(current, latest), "isLatest");
}

ORVIK_TEST_MAIN(TestVersionCompare)
#include "tst_versioncompare.moc"
