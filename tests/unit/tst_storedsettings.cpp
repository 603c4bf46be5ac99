// Stored scan settings that are not finite numbers ("nan", "inf", a value
// beyond single precision) are not used: they read as absent, that is as the
// default, like any other invalid value. The settings model reads the
// configuration once, when it is created, so this test writes it first.

#include "common/FileReadWrite.h"
#include "common/SystemConfig.h"
#include "scan/FreqScanSetModel.h"
#include "scan/StoredValue.h"
#include "tests/support/TestSupport.h"

#include <QJsonObject>
#include <cmath>

class TestStoredSettings : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    SystemConfig::instance()->init();
    QVERIFY(SystemConfig::instance()->writeConfigToFile(
        QJsonObject{{QStringLiteral("startFreq"), QStringLiteral("nan")},
                    {QStringLiteral("stopFreq"), QStringLiteral("inf")},
                    {QStringLiteral("lowerDbmStr"), QStringLiteral("-inf")},
                    {QStringLiteral("upperDbmStr"), QStringLiteral("1e39")}}));
  }

  void nonFiniteStoredRanges_readAsTheDefaults() {
    FreqScanSetModel *model = FreqScanSetModel::instance();
    QCOMPARE(model->startFreqStr(), QStringLiteral("450.000"));
    QCOMPARE(model->stopFreqStr(), QStringLiteral("950.000"));
    QCOMPARE(model->lowerDbmStr(), QStringLiteral("-110"));
    QCOMPARE(model->upperDbmStr(), QStringLiteral("0"));
  }

  void number_data() {
    QTest::addColumn<QJsonValue>("stored");  // undefined: the member is absent
    QTest::addColumn<float>("expected");
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << 7.0f;
    QTest::newRow("text") << QJsonValue(QStringLiteral("470.125")) << 470.125f;
    QTest::newRow("number") << QJsonValue(-85.5) << -85.5f;
    QTest::newRow("not a number text reads 0") << QJsonValue(QStringLiteral("abc")) << 0.0f;
    QTest::newRow("boolean reads 0") << QJsonValue(true) << 0.0f;
    QTest::newRow("nan") << QJsonValue(QStringLiteral("nan")) << 7.0f;
    QTest::newRow("NaN") << QJsonValue(QStringLiteral("NaN")) << 7.0f;
    QTest::newRow("inf") << QJsonValue(QStringLiteral("inf")) << 7.0f;
    QTest::newRow("-inf") << QJsonValue(QStringLiteral("-inf")) << 7.0f;
    QTest::newRow("beyond single precision") << QJsonValue(QStringLiteral("1e39")) << 7.0f;
    QTest::newRow("number beyond single precision") << QJsonValue(1e300) << 7.0f;
  }

  void number() {
    QFETCH(QJsonValue, stored);
    QFETCH(float, expected);
    QJsonObject object;
    if (!stored.isUndefined()) object.insert(QStringLiteral("v"), stored);
    const float value = StoredValue::number(object, QStringLiteral("v"), 7.0f);
    QVERIFY(std::isfinite(value));
    QCOMPARE(value, expected);
  }
};

ORVIK_TEST_MAIN(TestStoredSettings)
#include "tst_storedsettings.moc"
