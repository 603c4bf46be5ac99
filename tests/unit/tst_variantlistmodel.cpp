/*
 * Checks VariantListModel's edits, lookups and role data, recording every signal the model emits
 * through ChangeLog. Each case compares both the resulting list and the exact order of
 * announcements a view would receive. The table-driven operations test builds a fresh model per
 * row, fills it with {0, 10, 20, 30, 40}, and only then attaches the log, so the fill's own
 * signals are never recorded. It then applies one edit with the value 99.
 */
#include "common/VariantListModel.h"
#include "tests/support/TestSupport.h"

#include <QSignalSpy>

// What a view sees: each announced change as one word, in order.
class ChangeLog : public QObject {
public:
  // Each connection appends one token, so a test compares a whole sequence at once. Insert and
  // remove tokens carry only the first row of the range, so a multi-row change shows as a single
  // token.
  explicit ChangeLog(VariantListModel *model) {
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int) { events << QStringLiteral("ins%1").arg(first); });
    connect(model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int) { events << QStringLiteral("rem%1").arg(first); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { events << QStringLiteral("reset"); });
    // listChanged gets its own token so tests can tell which edits announce a list change and
    // which (insert, append) only announce rows.
    connect(model, &VariantListModel::listChanged, this, [this] { events << QStringLiteral("changed"); });
  }
  QStringList events;
};

class TestVariantListModel : public QObject {
  Q_OBJECT

private:
  // Values are i * 10, so n = 5 gives {0, 10, 20, 30, 40}, the list every operations row starts
  // from.
  static void fill(VariantListModel &model, int n) {
    for (int i = 0; i < n; ++i)
      model.append(QVariant(i * 10));
  }
  // The argument-less data() returns the whole list, unlike the index-and-role overload used in
  // dataAndLookups.
  static QVariantList values(const VariantListModel &model) { return model.data(); }

private slots:
  void operations_data() {
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("index");
    QTest::addColumn<QVariantList>("expected");
    QTest::addColumn<QStringList>("events");
    const QVariantList five = {0, 10, 20, 30, 40};
    // A valid update is announced as a removal and an insertion at the same row rather than a data
    // change, followed by listChanged.
    QTest::newRow("update replaces") << "update" << 2 << QVariantList{0, 10, 99, 30, 40}
                                     << QStringList{"rem2", "ins2", "changed"};
    // Index 5 equals the count of five, so the update appends instead of replacing.
    QTest::newRow("update at count appends") << "update" << 5 << QVariantList{0, 10, 20, 30, 40, 99}
                                             << QStringList{"ins5", "changed"};
    // Out of range, the list stays unchanged but listChanged is still emitted.
    QTest::newRow("update past end only signals") << "update" << 9 << five << QStringList{"changed"};
    QTest::newRow("update negative only signals") << "update" << -1 << five << QStringList{"changed"};
    QTest::newRow("remove middle") << "remove" << 1 << QVariantList{0, 20, 30, 40}
                                   << QStringList{"rem1", "changed"};
    // Unlike update, an out-of-range remove emits nothing at all.
    QTest::newRow("remove -1 does nothing") << "remove" << -1 << five << QStringList{};
    QTest::newRow("remove count does nothing") << "remove" << 5 << five << QStringList{};
    // Insert announces only the row, never listChanged.
    QTest::newRow("insert front") << "insert" << 0 << QVariantList{99, 0, 10, 20, 30, 40} << QStringList{"ins0"};
    QTest::newRow("insert at count appends") << "insert" << 5 << QVariantList{0, 10, 20, 30, 40, 99}
                                             << QStringList{"ins5"};
    QTest::newRow("insert past end ignored") << "insert" << 6 << five << QStringList{};
    QTest::newRow("clear") << "clear" << 0 << QVariantList{} << QStringList{"reset", "changed"};
  }

  void operations() {
    QFETCH(QString, op);
    QFETCH(int, index);
    QFETCH(QVariantList, expected);
    QFETCH(QStringList, events);
    VariantListModel model;
    fill(model, 5);
    // Created after fill, so the five appends are absent from events.
    ChangeLog log(&model);
    if (op == "update")
      model.update(index, 99);
    else if (op == "remove")
      model.remove(index);
    else if (op == "insert")
      model.insert(index, 99);
    else if (op == "clear")
      model.clear();
    QCOMPARE(values(model), expected);
    QCOMPARE(log.events, events);
    // rowCount must agree with the stored list, so the rows a view is told about match the data.
    QCOMPARE(model.rowCount(), expected.size());
  }

  void appendAnnouncesRowsWithoutListChanged() {
    VariantListModel model;
    ChangeLog log(&model);
    // A list argument is announced one row at a time (rows 0, 1, 2), and listChanged is never
    // emitted.
    model.append(QVariantList{1, 2, 3});
    QCOMPARE(log.events, (QStringList{"ins0", "ins1", "ins2"}));
    QCOMPARE(model.count(), 3);
  }

  void dataAndLookups() {
    VariantListModel model;
    model.append(QVariantMap{{"fre", "470.000"}, {"select", true}});
    model.append(QVariantMap{{"fre", "520.025"}});
    model.append(QVariant(7));
    // The model exposes the single role UserRole + 1 named modelData; both it and DisplayRole
    // return the whole element.
    QCOMPARE(model.roleNames(), (QHash<int, QByteArray>{{Qt::UserRole + 1, "modelData"}}));
    QCOMPARE(model.data(model.index(2), Qt::DisplayRole), QVariant(7));
    QCOMPARE(model.data(model.index(2), Qt::UserRole + 1), QVariant(7));
    // Rows outside 0..count-1 give an invalid QVariant rather than failing.
    QVERIFY(!model.at(3).isValid());
    QVERIFY(!model.at(-1).isValid());
    QCOMPARE(model.indexOf(QVariant(7)), 2);
    QCOMPARE(model.indexOf(QVariant(8)), -1);
    // The keyed overload compares the value stored under that key in each map element.
    QCOMPARE(model.indexOf("fre", "520.025"), 1);
    QCOMPARE(model.indexOf("fre", "999.000"), -1);
    // An element without the key (or not a map) compares as an empty value.
    QCOMPARE(model.indexOf("select", QVariant()), 1);
  }
};

ORVIK_TEST_MAIN(TestVariantListModel)
#include "tst_variantlistmodel.moc"
