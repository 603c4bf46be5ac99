/*
 * Exercises Fsm::stack, a stack of named states whose callbacks are keyed by a state name and an
 * event or command name. Recorder registers callbacks that all append text to one list, so a test
 * can compare the exact order of the init, quit, push and back deliveries that push, pop,
 * setCurrentState, command and destruction produce. stackOf builds a stack before any callback
 * exists, so building it records nothing. The table-driven events slot then applies one action and
 * compares the recorded events, the result of command and the names left on the stack. The
 * remaining slots cover arguments, the transition log, the trigger and replacing callbacks.
 */
#include "common/Fsm.h"
#include "tests/support/TestSupport.h"

#include <memory>

namespace {

// The command the table uses. It differs from the reserved event names, so handle() never replaces
// a callback added by watchEvents.
constexpr int kCommand = 9;

// Records every event and command callback as text ("2:quit", "1->9"), in order.
struct Recorder {
  QStringList events;

  // Adds one callback per state in names for each of the four reserved events. Each appends
  // "state:event", e.g. "2:quit" when state 2 receives kQuit. The text is captured by value, so
  // each closure keeps its own.
  void watchEvents(Fsm::stack &fsm, const QVector<int> &names) {
    const QList<QPair<int, QString>> kinds = {
        {Fsm::kInit, "init"}, {Fsm::kQuit, "quit"}, {Fsm::kPush, "push"}, {Fsm::kBack, "back"}};
    for (int name : names) {
      for (const auto &kind : kinds) {
        const QString text = QStringLiteral("%1:%2").arg(name).arg(kind.second);
        fsm.addTransition(name, kind.first, [this, text](const QByteArray &) { events << text; });
      }
    }
  }

  // Registers a command callback for the state from. Running it appends "from->command", e.g.
  // "1->9".
  void handle(Fsm::stack &fsm, int from, int command) {
    const QString text = QStringLiteral("%1->%2").arg(from).arg(command);
    fsm.addTransition(from, command, [this, text](const QByteArray &) { events << text; });
  }
};

// Lists the state names bottom first, in the order states() returns them.
QVector<int> namesOf(const Fsm::stack &fsm) {
  QVector<int> names;
  for (const Fsm::state &s : fsm.states()) names << s.name;
  return names;
}

// A stack holding `names` (bottom first); an empty list gives an empty stack.
std::unique_ptr<Fsm::stack> stackOf(const QVector<int> &names) {
  // An empty list starts from state 1 and pops it at once, because the default constructor would
  // leave kNull on the stack. No callbacks exist yet, so neither step records anything.
  auto fsm = std::make_unique<Fsm::stack>(names.isEmpty() ? 1 : names.first());
  if (names.isEmpty()) fsm->pop();
  // The later names are pushed over the first, again before any callback is registered.
  for (int i = 1; i < names.size(); ++i) fsm->push(names.at(i));
  return fsm;
}

}  // namespace

class TestFsm : public QObject {
  Q_OBJECT

private slots:
  // Pins the reserved names to fixed 32-bit values and checks that a default-constructed state
  // carries kNull.
  void reservedNames_readAsFourCharacters() {
    QCOMPARE(Fsm::kInit, 0x696E6974);
    QCOMPARE(Fsm::kQuit, 0x71756974);
    QCOMPARE(Fsm::kPush, 0x70757368);
    QCOMPARE(Fsm::kBack, 0x6261636B);
    QCOMPARE(Fsm::kNull, 0x6E756C6C);
    QCOMPARE(Fsm::state().name, Fsm::kNull);
  }

  void construction_holdsStartStateAndDoesNotRunLaterInitRetroactively() {
    Recorder recorder;
    // Constructing with a start state runs no init callback, and a callback registered afterwards
    // is not run for the state already there. The trigger and the log start empty.
    Fsm::stack fsm(5);
    recorder.watchEvents(fsm, {5});
    QCOMPARE(namesOf(fsm), QVector<int>{5});
    QCOMPARE(fsm.currentTrigger().name, Fsm::kNull);
    QVERIFY(fsm.currentTrigger().args.isEmpty());
    QVERIFY(recorder.events.isEmpty());
    QVERIFY(fsm.log().empty());
  }

  void defaultConstruction_startsInNull() {
    // Without a start state the stack holds one kNull state rather than none.
    Fsm::stack fsm;
    QCOMPARE(namesOf(fsm), QVector<int>{Fsm::kNull});
    QCOMPARE(fsm.currentState().name, Fsm::kNull);
  }

  // One table for the event deliveries of push, pop, set, command and destruction.
  void events_data() {
    QTest::addColumn<QVector<int>>("initial");
    QTest::addColumn<QVector<int>>("handlers");
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QVector<int>>("after");

    const QVector<int> none;
    QTest::newRow("push tells the old top, then inits the new one")
        << QVector<int>{1, 2} << none << "push 3" << true << QStringList{"2:push", "3:init"} << QVector<int>{1, 2, 3};
    // Pushing the name already on top sends no event and adds no state.
    QTest::newRow("push of the top's name does nothing")
        << QVector<int>{1, 2} << none << "push 2" << true << QStringList{} << QVector<int>{1, 2};
    QTest::newRow("push on an empty stack only inits")
        << none << none << "push 4" << true << QStringList{"4:init"} << QVector<int>{4};
    QTest::newRow("pop quits the top, then tells the new top")
        << QVector<int>{1, 2, 3} << none << "pop" << true << QStringList{"3:quit", "2:back"} << QVector<int>{1, 2};
    QTest::newRow("pop of the last state only quits")
        << QVector<int>{1} << none << "pop" << true << QStringList{"1:quit"} << none;
    QTest::newRow("pop of an empty stack does nothing") << none << none << "pop" << true << QStringList{} << none;
    QTest::newRow("set replaces the top")
        << QVector<int>{1, 2} << none << "set 4" << true << QStringList{"2:quit", "4:init"} << QVector<int>{1, 4};
    QTest::newRow("set on an empty stack pushes")
        << none << none << "set 4" << true << QStringList{"4:init"} << QVector<int>{4};
    // setCurrentState replaces the top even when the name matches, so the same state gets quit and
    // then init.
    QTest::newRow("set of the same name still replaces")
        << QVector<int>{2} << none << "set 2" << true << QStringList{"2:quit", "2:init"} << QVector<int>{2};
    QTest::newRow("command handled by the top")
        << QVector<int>{1, 2} << QVector<int>{2} << "command" << true << QStringList{"2->9"} << QVector<int>{1, 2};
    // The command callback of state 1 runs first. The states above it are then quit topmost first,
    // with no back events, leaving 1 on top.
    QTest::newRow("command handled below aborts the states above, topmost first")
        << QVector<int>{1, 2, 3} << QVector<int>{1} << "command" << true << QStringList{"1->9", "3:quit", "2:quit"}
        << QVector<int>{1};
    QTest::newRow("command handled by the nearest state with a callback")
        << QVector<int>{1, 2, 3} << QVector<int>{1, 2} << "command" << true << QStringList{"2->9", "3:quit"}
        << QVector<int>{1, 2};
    // command returns false when no state on the stack has a callback for it, and nothing is quit.
    QTest::newRow("command nobody handles changes nothing")
        << QVector<int>{1, 2, 3} << none << "command" << false << QStringList{} << QVector<int>{1, 2, 3};
    QTest::newRow("command on an empty stack")
        << none << QVector<int>{1} << "command" << false << QStringList{} << none;
    // Destruction pops one state at a time: each pop quits the top and sends back to the state
    // below it, down to the last state, which is only quit.
    QTest::newRow("destruction pops everything")
        << QVector<int>{1, 2, 3} << none << "destroy" << true
        << QStringList{"3:quit", "2:back", "2:quit", "1:back", "1:quit"} << none;
  }

  void events() {
    QFETCH(QVector<int>, initial);
    QFETCH(QVector<int>, handlers);
    QFETCH(QString, action);
    QFETCH(bool, result);
    QFETCH(QStringList, events);
    QFETCH(QVector<int>, after);

    Recorder recorder;
    // Callbacks are registered after building, for states 1 to 4 whether or not they are on the
    // stack. Only the table's handlers get command callbacks.
    std::unique_ptr<Fsm::stack> fsm = stackOf(initial);
    recorder.watchEvents(*fsm, {1, 2, 3, 4});
    for (int from : handlers) recorder.handle(*fsm, from, kCommand);

    const QStringList words = action.split(' ');
    // actual stays true for every action except command, whose result is then compared.
    bool actual = true;
    if (words.first() == "push")
      fsm->push(words.at(1).toInt());
    else if (words.first() == "pop")
      fsm->pop();
    else if (words.first() == "set")
      fsm->setCurrentState(words.at(1).toInt());
    else if (words.first() == "command")
      actual = fsm->command(kCommand);
    else if (words.first() == "destroy")
      fsm.reset();

    QCOMPARE(actual, result);
    QCOMPARE(recorder.events, events);
    // After destroy the pointer is null, so only the recorded events are compared.
    if (fsm) QCOMPARE(namesOf(*fsm), after);
  }

  void command_passesArgumentsLogsAndSetsTrigger() {
    Fsm::stack fsm(1);
    QByteArray received;
    fsm.addTransition(1, 2, [&received](const QByteArray &args) { received = args; });

    // The command carries its arguments inside a state, and the callback receives them unchanged.
    QVERIFY(fsm.command(Fsm::state(2, "ttyACM0")));

    QCOMPARE(received, QByteArray("ttyACM0"));
    QCOMPARE(fsm.log().size(), std::size_t(1));
    const Fsm::transition &entry = fsm.log().back();
    QCOMPARE(entry.source.name, 1);
    // The log entry for a command has the old top as source, the command with its arguments as
    // target, and a null command.
    QCOMPARE(entry.command.name, Fsm::kNull);
    QCOMPARE(entry.target.name, 2);
    QCOMPARE(entry.target.args, QByteArray("ttyACM0"));
    QCOMPARE(fsm.currentTrigger().name, 2);
    QCOMPARE(fsm.currentTrigger().args, QByteArray("ttyACM0"));
    // A command never changes the current state by itself.
    QCOMPARE(namesOf(fsm), QVector<int>{1});
  }

  void unhandledCommand_resetsTheTriggerOfAnEarlierCommand() {
    Fsm::stack fsm(1);
    fsm.addTransition(1, 2, [](const QByteArray &) {});
    QVERIFY(fsm.command(2));
    QCOMPARE(fsm.currentTrigger().name, 2);

    // An unhandled command returns false, adds no log entry and resets the trigger to kNull,
    // although an earlier command had set it.
    QVERIFY(!fsm.command(7));
    QCOMPARE(fsm.currentTrigger().name, Fsm::kNull);
    QCOMPARE(fsm.log().size(), std::size_t(1));
  }

  void abortedStates_logTheirQuitWithNullCommand() {
    Fsm::stack fsm(1);
    fsm.push(2);
    fsm.addTransition(1, kCommand, [](const QByteArray &) {});
    fsm.addTransition(2, Fsm::kQuit, [](const QByteArray &) {});
    QVERIFY(fsm.command(kCommand));
    // Two entries: the command itself, then the quit of the aborted state 2, logged with a null
    // command. The trigger stays the command.
    QCOMPARE(fsm.log().size(), std::size_t(2));
    QCOMPARE(fsm.log().at(0).source.name, 1);
    QCOMPARE(fsm.log().at(0).target.name, kCommand);
    QCOMPARE(fsm.log().at(1).source.name, 2);
    QCOMPARE(fsm.log().at(1).target.name, Fsm::kQuit);
    QCOMPARE(fsm.log().at(1).command.name, Fsm::kNull);
    QCOMPARE(fsm.currentTrigger().name, kCommand);
  }

  void log_keepsTheFiftyMostRecentTransitions() {
    Fsm::stack fsm(1);
    fsm.addTransition(1, 2, [](const QByteArray &) {});
    // 51 handled commands, each tagged with its index as arguments. The log keeps kLogCapacity of
    // them, and the front being "2" shows that only the first was dropped.
    for (int i = 1; i <= 51; ++i) QVERIFY(fsm.command(Fsm::state(2, QByteArray::number(i))));
    QCOMPARE(fsm.log().size(), Fsm::kLogCapacity);
    QCOMPARE(fsm.log().front().target.args, QByteArray("2"));
    QCOMPARE(fsm.log().back().target.args, QByteArray("51"));
  }

  // The users' pattern: force the state to A, command B, and the callback sets B.
  void explicitTransition_callbackSetsTheNewState() {
    Recorder recorder;
    Fsm::stack fsm;
    // This callback changes the state itself, because command never does.
    fsm.addTransition(0, 1, [&](const QByteArray &) {
      recorder.events << "connecting";
      fsm.setCurrentState(1);
    });
    fsm.addTransition(2, 0, [&](const QByteArray &) { recorder.events << "disconnecting"; });
    // Replaces the kNull state, so the stack holds only state 0.
    fsm.setCurrentState(0);

    QVERIFY(!fsm.command(0));  // disconnect while disconnected runs nothing
    QVERIFY(fsm.command(1));
    // The callback's setCurrentState replaced state 0, so the stack still holds one state.
    QCOMPARE(namesOf(fsm), QVector<int>{1});
    QCOMPARE(fsm.currentState().name, 1);
    QCOMPARE(fsm.currentTrigger().name, 1);
    QCOMPARE(recorder.events, QStringList{"connecting"});
  }

  void addTransition_again_replacesTheCallable() {
    QStringList calls;
    Fsm::stack fsm(1);
    fsm.addTransition(1, 2, [&calls](const QByteArray &) { calls << "first"; });
    // A second registration for the same pair replaces the first.
    fsm.addTransition(1, 2, [&calls](const QByteArray &) { calls << "second"; });
    QVERIFY(fsm.command(2));
    QCOMPARE(calls, QStringList{"second"});
  }

  void addTransition_emptyCallable_leavesThePairUnhandled() {
    Fsm::stack fsm(1);
    fsm.addTransition(1, 2, [](const QByteArray &) {});
    // An empty callback counts as no callback: the command is unhandled and nothing is logged.
    fsm.addTransition(1, 2, Fsm::stack::callback());
    QVERIFY(!fsm.command(2));
    QVERIFY(fsm.log().empty());
  }

  void callbackReRegisteringItself_runsToTheEnd() {
    QStringList calls;
    Fsm::stack fsm(1);
    // The callback replaces its own registration while it runs. The test expects it to finish with
    // its own captures and the replacement to serve the next command.
    fsm.addTransition(1, 2, [&](const QByteArray &args) {
      fsm.addTransition(1, 2, [&calls](const QByteArray &) { calls << "replacement"; });
      calls << QString::fromLatin1(args);  // still uses this closure's captures
    });
    QVERIFY(fsm.command(Fsm::state(2, "original")));
    QVERIFY(fsm.command(2));
    QCOMPARE(calls, (QStringList{"original", "replacement"}));
  }

  void statesCompareByNameOnly() {
    // Equality looks only at the name and ignores the arguments.
    QVERIFY(Fsm::state(3, "a") == Fsm::state(3, "b"));
    QVERIFY(Fsm::state(3) != Fsm::state(4));
  }
};

ORVIK_TEST_MAIN(TestFsm)
#include "tst_fsm.moc"
