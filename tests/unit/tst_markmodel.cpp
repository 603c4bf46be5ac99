// The eight mark slots: which sweep point each type shows, edits from the
// tracking panel, the change signal, and the slot list as QML sees it.

#include "analysis/MarkItem.h"
#include "analysis/MarkModel.h"
#include "analysis/MarkPalette.h"
#include "tests/support/TestSupport.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <cmath>

// Lets QVector<QPointF> be stored in a QVariant, which QTest::addColumn and QFETCH need for the
// sweep column of the data tables below.
Q_DECLARE_METATYPE(QVector<QPointF>)

namespace {

// Splits the points into two parallel lists of doubles under "x" and "y", the map shape
// updateMarkListAtCurrentPoints reads; point order is kept, so index i in both lists is the same
// point.
QVariantMap sweepMap(const QVector<QPointF> &points) {
  QVector<double> xs;
  QVector<double> ys;
  for (const QPointF &p : points) {
    xs.append(p.x());
    ys.append(p.y());
  }
  return {{QStringLiteral("x"), QVariant::fromValue(xs)}, {QStringLiteral("y"), QVariant::fromValue(ys)}};
}

// A sweep in ascending frequency with distinct levels: -60 is the strongest, -100 the weakest.
QVector<QPointF> sampleSweep() {
  // Ranked by level these are -60 at 601.5, -70 at 600, -80 at 605, -90 at 598, -95 at 607 and
  // -100 at 603 MHz, the ranking the peak and valley rows below rely on.
  return {{598.0, -90.0}, {600.0, -70.0}, {601.5, -60.0}, {603.0, -100.0}, {605.0, -80.0}, {607.0, -95.0}};
}

// Calls the given const getter on each slot in slot order, so two results compare position by
// position with defaults() or with another snapshot.
QStringList field(const QList<MarkItem> &marks, QString (MarkItem::*getter)() const) {
  QStringList values;
  for (const MarkItem &mark : marks) values << (mark.*getter)();
  return values;
}

// Builds kSlotCount copies of one text, the expected result of field() when every slot holds the
// same value.
QStringList defaults(const QString &value) {
  return QStringList(QVector<QString>(MarkModel::kSlotCount, value).toList());
}

}  // namespace

// MarkModel is a singleton, so all tests share one object and init() has to undo whatever the
// previous test left behind.
class TestMarkModel : public QObject {
  Q_OBJECT

  MarkModel *model = nullptr;

  // Sets one slot through the panel's request, as QML does.
  void edit(int id, const QString &fre, const QString &dbm, const QString &type) {
    // Emitting the model's own signal is the route a QML edit takes; the tests read the slots
    // straight after, so they rely on the edit having taken effect before emit returns.
    emit model->markUpdated(id, fre, dbm, type);
  }

private slots:
  void initTestCase() {
    // Runs once before any test edits the shared model, so this is the only place its untouched
    // state can be checked.
    model = MarkModel::instance();
    // A fresh model: eight slots, off, at 450.000 MHz reading "0".
    const QList<MarkItem> marks = model->marks();
    QCOMPARE(marks.size(), 8);
    for (int id = 0; id < marks.size(); ++id)
      QCOMPARE(marks[id], MarkItem(id, QStringLiteral("450.000"), QStringLiteral("0"), QString()));
    QVERIFY(model->currentPoints().isEmpty());
  }

  // Every test starts from no stored sweep and the default slots.
  void init() {
    // An empty map clears the stored sweep first, so the slot edits that follow just store their
    // texts instead of being recomputed against a leftover sweep.
    model->updateMarkListAtCurrentPoints(QVariantMap());
    for (int id = 0; id < MarkModel::kSlotCount; ++id)
      edit(id, QStringLiteral("450.000"), QStringLiteral("0"), QString());
    // Confirms the reset: every slot back at "450.000" with an empty type, which means off.
    QCOMPARE(field(model->marks(), &MarkItem::fre), defaults(QStringLiteral("450.000")));
    QCOMPARE(field(model->marks(), &MarkItem::type), defaults(QString()));
  }

  void slotsFollowTheSweep_data() {
    // Parts missing from a setup entry fall back to "450.000" and "0" in slotsFollowTheSweep; an
    // empty type, as in "3::612.000:-5.000", leaves the slot off.
    QTest::addColumn<QStringList>("setup");  // "id:type[:fre[:dbm]]" per edited slot, in order
    QTest::addColumn<QVector<QPointF>>("sweep");
    QTest::addColumn<QStringList>("expected");  // "id:fre:dbm" per slot to check

    const QVector<QPointF> sweep = sampleSweep();
    // Slot 0 takes the strongest point (-60 at 601.5), slot 3 the next (-70 at 600), and slot 1,
    // never edited, still reads 450.000 and 0.
    QTest::newRow("two peaks: strongest, then second strongest")
        << QStringList{"0:peak", "3:peak"} << sweep
        << QStringList{"0:601.500:-60.000", "3:600.000:-70.000", "1:450.000:0"};
    // The valley takes the weakest point, -100 at 603, while the peak in slot 2 still gets the
    // strongest, -60 at 601.5.
    QTest::newRow("valley then peak") << QStringList{"1:valley", "2:peak"} << sweep
                                      << QStringList{"1:603.000:-100.000", "2:601.500:-60.000"};
    // The second valley slot gets the next weakest point, -95 at 607.
    QTest::newRow("two valleys: weakest, then second weakest")
        << QStringList{"4:valley", "6:valley"} << sweep << QStringList{"4:603.000:-100.000", "6:607.000:-95.000"};
    // "both" keeps the slot's own frequency and takes the level of the point found there, -70.
    QTest::newRow("fixed frequency on a point")
        << QStringList{"5:both:600.000"} << sweep << QStringList{"5:600.000:-70.000"};
    // The nearest point, 601.5, is 1.5 MHz away and still counts; the frequency text stays 603.000
    // and only the level changes.
    QTest::newRow("fixed frequency 1.5 MHz from the nearest point")
        << QStringList{"5:both:603.000"} << QVector<QPointF>{{601.5, -60.0}, {606.0, -90.0}}
        << QStringList{"5:603.000:-60.000"};
    // 606 lies exactly 2.0 MHz from 608 and is still taken, so 2.0 MHz is inside the search range.
    QTest::newRow("fixed frequency 2.0 MHz from the nearest point")
        << QStringList{"5:both:608.000"} << QVector<QPointF>{{601.5, -60.0}, {606.0, -90.0}}
        << QStringList{"5:608.000:-90.000"};
    // The nearest point, 602.1, is 2.1 MHz away and out of range, so both given texts, including
    // the -42.000 level, stay as they were.
    QTest::newRow("fixed frequency 2.1 MHz from the nearest point keeps its texts")
        << QStringList{"5:both:600.000:-42.000"} << QVector<QPointF>{{602.1, -60.0}, {610.0, -90.0}}
        << QStringList{"5:600.000:-42.000"};
    // 599 and 601 are both 1 MHz from 600; the tie goes to the stronger level, -70.
    QTest::newRow("fixed frequency between two points: the stronger wins")
        << QStringList{"7:both:600.000"} << QVector<QPointF>{{599.0, -80.0}, {601.0, -70.0}}
        << QStringList{"7:600.000:-70.000"};
    // "fixed" is neither a peak nor a valley type, yet it is handled like "both" and reads -80 at
    // 605.
    QTest::newRow("any other type is a fixed frequency")
        << QStringList{"2:fixed:605.000"} << sweep << QStringList{"2:605.000:-80.000"};
    // Two points serve only two peak ranks, so the third peak slot finds nothing and keeps 455.000
    // and -1.000.
    QTest::newRow("more peak slots than points: the last keeps its texts")
        << QStringList{"0:peak", "1:peak", "2:peak:455.000:-1.000"} << QVector<QPointF>{{600.0, -70.0}, {610.0, -80.0}}
        << QStringList{"0:600.000:-70.000", "1:610.000:-80.000", "2:455.000:-1.000"};
    // Peaks and valleys are ranked separately over the same points, so with a single point both
    // slots land on it.
    QTest::newRow("peaks and valleys share the points")
        << QStringList{"0:peak", "1:valley"} << QVector<QPointF>{{600.0, -70.0}}
        << QStringList{"0:600.000:-70.000", "1:600.000:-70.000"};
    // A slot with an empty type ignores the sweep and keeps its texts.
    QTest::newRow("off slots are left alone")
        << QStringList{"3::612.000:-5.000"} << sweep << QStringList{"3:612.000:-5.000"};
    // Both texts use three decimals: 600.0125 shows as 600.013 and -70.25 as -70.250.
    QTest::newRow("levels with decimals, three of them")
        << QStringList{"0:peak"} << QVector<QPointF>{{600.0125, -70.25}, {610.0, -80.0}}
        << QStringList{"0:600.013:-70.250"};
  }

  void slotsFollowTheSweep() {
    QFETCH(QStringList, setup);
    QFETCH(QVector<QPointF>, sweep);
    QFETCH(QStringList, expected);
    for (const QString &step : setup) {
      // An empty type survives the split as an empty parts[1], so "3::612.000:-5.000" gives ["3",
      // "", "612.000", "-5.000"].
      const QStringList parts = step.split(QLatin1Char(':'));
      const int id = parts[0].toInt();
      const QString fre = parts.value(2, QStringLiteral("450.000"));
      const QString dbm = parts.value(3, QStringLiteral("0"));
      edit(id, fre, dbm, parts[1]);
    }
    // The sweep comes after all edits, so the ranking is worked out once over the final slot
    // types.
    model->updateMarkListAtCurrentPoints(sweepMap(sweep));
    const QList<MarkItem> marks = model->marks();
    for (const QString &check : expected) {
      const QStringList parts = check.split(QLatin1Char(':'));
      // Only the slots named in expected are checked; the others may hold anything.
      const MarkItem &mark = marks[parts[0].toInt()];
      QCOMPARE(mark.fre(), parts[1]);
      QCOMPARE(mark.dbm(), parts[2]);
    }
  }

  void sweepIsStoredHighestFirstAndSignalsOnce() {
    // The spy exists before the update, so exactly one marksChanged per update is asserted.
    QSignalSpy spy(model, &MarkModel::marksChanged);
    model->updateMarkListAtCurrentPoints(sweepMap(sampleSweep()));
    QCOMPARE(spy.count(), 1);
    const QVector<QPointF> points = model->currentPoints();
    QCOMPARE(points.size(), 6);
    // currentPoints is stored by level from strongest to weakest, not in the input's frequency
    // order.
    for (int i = 1; i < points.size(); ++i) QVERIFY(points[i - 1].y() >= points[i].y());
    QCOMPARE(points.first(), QPointF(601.5, -60.0));
    QCOMPARE(points.last(), QPointF(603.0, -100.0));
  }

  void emptySweepLeavesSlotsButSignals() {
    // Slot 0 is made a peak so the first sweep moves it to 601.500/-60.000; the empty sweep
    // afterwards must keep that reading rather than reset it.
    edit(0, QStringLiteral("450.000"), QStringLiteral("0"), QStringLiteral("peak"));
    model->updateMarkListAtCurrentPoints(sweepMap(sampleSweep()));
    const QList<MarkItem> before = model->marks();
    // Created after the first update so only the empty update's signal is counted.
    QSignalSpy spy(model, &MarkModel::marksChanged);
    model->updateMarkListAtCurrentPoints(sweepMap({}));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(model->marks(), before);
    QVERIFY(model->currentPoints().isEmpty());
  }

  void unequalListsPairUpToTheShorter_data() {
    QTest::addColumn<int>("xCount");
    QTest::addColumn<int>("yCount");
    QTest::addColumn<int>("points");
    // Points pair up by index to the shorter list: 5 frequencies and 3 levels give 3 points, and
    // no levels give none.
    QTest::newRow("more frequencies") << 5 << 3 << 3;
    QTest::newRow("more levels") << 2 << 4 << 2;
    QTest::newRow("no levels") << 3 << 0 << 0;
    QTest::newRow("equal") << 4 << 4 << 4;
  }

  void unequalListsPairUpToTheShorter() {
    QFETCH(int, xCount);
    QFETCH(int, yCount);
    QFETCH(int, points);
    QVector<double> xs;
    QVector<double> ys;
    // Frequencies 600+i and levels -90-i make each pair predictable, so extracted[i] can be
    // checked against its index.
    for (int i = 0; i < xCount; ++i) xs << 600.0 + i;
    for (int i = 0; i < yCount; ++i) ys << -90.0 - i;
    const QVariantMap map{{QStringLiteral("x"), QVariant::fromValue(xs)},
                          {QStringLiteral("y"), QVariant::fromValue(ys)}};
    const QVector<QPointF> extracted = MarkModel::extractPoints(map);
    QCOMPARE(extracted.size(), points);
    // extractPoints keeps input order; only the sweep the model stores is reordered by level.
    for (int i = 0; i < points; ++i) QCOMPARE(extracted[i], QPointF(600.0 + i, -90.0 - i));
    model->updateMarkListAtCurrentPoints(map);
    QCOMPARE(model->currentPoints().size(), points);
  }

  void plainListsAreAcceptedToo() {
    edit(0, QStringLiteral("450.000"), QStringLiteral("0"), QStringLiteral("peak"));
    // Plain QVariantLists, here with integer levels, are read as well as QVector<double>.
    const QVariantMap map{{QStringLiteral("x"), QVariantList{600.0, 601.0}},
                          {QStringLiteral("y"), QVariantList{-90, -80}}};
    model->updateMarkListAtCurrentPoints(map);
    // The single peak slot takes the stronger point, -80 at 601, and both texts come out with
    // three decimals.
    QCOMPARE(model->marks()[0].fre(), QStringLiteral("601.000"));
    QCOMPARE(model->marks()[0].dbm(), QStringLiteral("-80.000"));
  }

  void edits_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("fre");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QString>("storedFre");
    // Ids outside 0 to 7 are ignored: no slot changes and no signal.
    QTest::newRow("id 8") << 8 << "600.1" << false << "";
    QTest::newRow("id -1") << -1 << "600.1" << false << "";
    // The frequency text is reformatted to three decimals; 949.9999 rounds to 950.000, and text
    // that does not parse, including an empty one, becomes 0.000.
    QTest::newRow("600.1") << 2 << "600.1" << true << "600.100";
    QTest::newRow("integer text") << 7 << "612" << true << "612.000";
    QTest::newRow("single precision") << 0 << "949.9999" << true << "950.000";
    QTest::newRow("not a number") << 1 << "abc" << true << "0.000";
    QTest::newRow("empty") << 3 << "" << true << "0.000";
  }

  void edits() {
    QFETCH(int, id);
    QFETCH(QString, fre);
    QFETCH(bool, applied);
    QFETCH(QString, storedFre);
    const QList<MarkItem> before = model->marks();
    QSignalSpy spy(model, &MarkModel::marksChanged);
    // The dbm text "-77" is stored verbatim, unlike the frequency, as the expected item shows.
    edit(id, fre, QStringLiteral("-77"), QStringLiteral("valley"));
    if (!applied) {
      QCOMPARE(spy.count(), 0);
      QCOMPARE(model->marks(), before);
      return;
    }
    QCOMPARE(spy.count(), 1);
    QList<MarkItem> expected = before;
    // Without a stored sweep only the edited slot changes, dbm and type as given.
    expected[id] = MarkItem(id, storedFre, QStringLiteral("-77"), QStringLiteral("valley"));
    QCOMPARE(model->marks(), expected);
  }

  void editRecomputesFromTheStoredSweep() {
    // With a sweep stored, an edit recomputes the slots at once instead of waiting for the next
    // sweep.
    model->updateMarkListAtCurrentPoints(sweepMap(sampleSweep()));
    QSignalSpy spy(model, &MarkModel::marksChanged);
    edit(4, QStringLiteral("450.000"), QStringLiteral("0"), QStringLiteral("peak"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(model->marks()[4].fre(), QStringLiteral("601.500"));
    QCOMPARE(model->marks()[4].dbm(), QStringLiteral("-60.000"));
    // A second peak slot before it in list order takes the strongest point over.
    edit(1, QStringLiteral("450.000"), QStringLiteral("0"), QStringLiteral("peak"));
    QCOMPARE(model->marks()[1].fre(), QStringLiteral("601.500"));
    // Peak ranks follow slot order, so slot 1 now holds the strongest point and slot 4 drops to
    // the next one, -70 at 600.
    QCOMPARE(model->marks()[4].fre(), QStringLiteral("600.000"));
    // Switched off, a slot keeps what it showed.
    edit(4, QStringLiteral("600.000"), QStringLiteral("-70.000"), QString());
    QCOMPARE(model->marks()[4], MarkItem(4, QStringLiteral("600.000"), QStringLiteral("-70.000"), QString()));
  }

  void fixedMarkAtZeroFindsNothing() {
    model->updateMarkListAtCurrentPoints(sweepMap(sampleSweep()));
    // "no number" becomes 0.000; every sample point lies hundreds of MHz from 0, far out of range,
    // so the level text "-1" stays.
    edit(6, QStringLiteral("no number"), QStringLiteral("-1"), QStringLiteral("both"));
    QCOMPARE(model->marks()[6], MarkItem(6, QStringLiteral("0.000"), QStringLiteral("-1"), QStringLiteral("both")));
  }

  void listConvertsToAndFromVariantList() {
    const QList<MarkItem> marks = model->marks();
    const QVariant asVariant = QVariant::fromValue(marks);
    // QList<MarkItem> converts to QVariantList and back, which is what lets QML treat marks as an
    // array.
    QVERIFY(asVariant.canConvert<QVariantList>());
    const QVariantList list = asVariant.value<QVariantList>();
    QCOMPARE(list.size(), 8);
    QCOMPARE(list[3].value<MarkItem>(), marks[3]);
    const QVariant back = QVariant(list);
    QVERIFY(back.canConvert<QList<MarkItem>>());
    QCOMPARE(back.value<QList<MarkItem>>(), marks);
    // A JavaScript array of plain objects converts as well.
    const QVariantList objects{QVariantMap{{"id", 2}, {"fre", "601.000"}, {"dbm", "-3"}, {"type", "peak"}}};
    // Maps with id, fre, dbm and type keys convert to MarkItem too, and the result compares equal
    // by value.
    QCOMPARE(QVariant(objects).value<QList<MarkItem>>(),
             QList<MarkItem>{MarkItem(2, QStringLiteral("601.000"), QStringLiteral("-3"), QStringLiteral("peak"))});
  }

  void qmlReadsTheSlotsAndSendsEdits() {
    model->updateMarkListAtCurrentPoints(sweepMap(sampleSweep()));
    QQmlEngine engine;
    // The model is exposed under the name the inline QML uses.
    engine.rootContext()->setContextProperty(QStringLiteral("markModel"), model);
    QQmlComponent component(&engine);
    component.setData(R"(
      import QtQuick 2.15
      Item {
        property int count: markModel.marks.length
        property string thirdFre: markModel.marks[2].fre
        property int lastId: markModel.marks[7].id
        property alias rows: repeater.count
        property string repeatedTypes: ""
        Repeater {
          id: repeater
          model: markModel.marks
          Item { Component.onCompleted: repeatedTypes += modelData.type + "," }
        }
        function makePeak(id) { markModel.markUpdated(id, "600.1", "x", "peak") }
      }
    )",
                      QUrl(QStringLiteral("qrc:/tst_markmodel.qml")));
    // root is declared after engine, so it is destroyed first, before the engine its bindings
    // belong to.
    QScopedPointer<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    QCOMPARE(root->property("count").toInt(), 8);
    QCOMPARE(root->property("thirdFre").toString(), QStringLiteral("450.000"));
    QCOMPARE(root->property("lastId").toInt(), 7);
    QCOMPARE(root->property("rows").toInt(), 8);
    // Eight empty types, one comma each, show the Repeater made a delegate per slot and modelData
    // reaches each MarkItem's type.
    QCOMPARE(root->property("repeatedTypes").toString(), QStringLiteral(",,,,,,,,"));

    // QML functions with untyped parameters take QVariant arguments, hence Q_ARG(QVariant, 2).
    QMetaObject::invokeMethod(root.data(), "makePeak", Q_ARG(QVariant, 2));
    QCOMPARE(model->marks()[2].type(), QStringLiteral("peak"));
    // Slot 2 is the only peak, so against the stored sample sweep it takes the strongest point,
    // 601.500; the "x" level text sent from QML is replaced.
    QCOMPARE(model->marks()[2].fre(), QStringLiteral("601.500"));
    // The binding follows marksChanged.
    QCOMPARE(root->property("thirdFre").toString(), QStringLiteral("601.500"));
    ORVIK_VERIFY_NO_QML_WARNINGS();
  }

  void palette_contrastOfKnownColours() {
    // Contrast is (lighter + 0.05) / (darker + 0.05) over relative luminance, whatever the
    // argument order: (1 + 0.05) / (0 + 0.05) = 21, and a colour against itself gives 1.
    QCOMPARE(MarkPalette::contrastRatio(Qt::black, Qt::white), 21.0);
    QCOMPARE(MarkPalette::contrastRatio(Qt::white, Qt::black), 21.0);
    QCOMPARE(MarkPalette::contrastRatio(QColor("#818181"), QColor("#818181")), 1.0);
    // For pure red the luminance reduces to the red channel's weight, 0.2126; a tolerance is used
    // because the value comes from floating-point arithmetic.
    QVERIFY(std::abs(MarkPalette::relativeLuminance(QColor("#ff0000")) - 0.2126) < 1e-9);
  }

  void palette_inkStandsOutOnEverySlot_data() {
    QTest::addColumn<QColor>("slot");
    QTest::addColumn<QColor>("ink");
    // Each slot colour is paired with the ink expected on it; brown and purple take white, the
    // rest black.
    QTest::newRow("1 brown") << QColor("#946a00") << QColor(Qt::white);
    QTest::newRow("2 red") << QColor("#ff0000") << QColor(Qt::black);
    QTest::newRow("3 orange") << QColor("#ff7b00") << QColor(Qt::black);
    QTest::newRow("4 yellow") << QColor("#fffb00") << QColor(Qt::black);
    QTest::newRow("5 green") << QColor("#48ff00") << QColor(Qt::black);
    QTest::newRow("6 cyan") << QColor("#00BFFF") << QColor(Qt::black);
    QTest::newRow("7 purple") << QColor("#b700ff") << QColor(Qt::white);
    QTest::newRow("8 grey") << QColor("#818181") << QColor(Qt::black);
  }

  void palette_inkStandsOutOnEverySlot() {
    QFETCH(QColor, slot);
    QFETCH(QColor, ink);
    QCOMPARE(MarkPalette::inkOn(slot), ink);
    // The model's inkOn must agree with MarkPalette's, and the chosen ink must reach
    // kReadableContrast against the slot colour.
    QCOMPARE(model->inkOn(slot), ink);
    QVERIFY(MarkPalette::contrastRatio(ink, slot) >= MarkPalette::kReadableContrast);
  }
};

ORVIK_TEST_MAIN(TestMarkModel)
#include "tst_markmodel.moc"
