/*
 * Checks the window manager singleton, its page switching, click filtering, edge-drag resizing and
 * toast popups, together with the context registry and the screen-fit helper. initTestCase writes
 * a QML page that records its hook calls, shows the manager at (100,100) 800x600 and adds two
 * pages built from that file. The tests then share that singleton, its two pages and its geometry.
 * QtTest runs the slots in declaration order, so each test either leaves the manager on the first
 * page or resets what it changes. init clears both pages' records, so each test sees only its own
 * hook calls.
 */
#include "app/ApplicationContext.h"
#include "app/DeclarativeWindow.h"
#include "app/SlidingStackedWidget.h"
#include "app/Toast.h"
#include "app/WinManager.h"
#include "app/WindowFit.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSignalSpy>

namespace {
// A page whose hooks record themselves in the root object's `calls`.
const char *const kRecordingPage = R"(import QtQuick 2.15
Item {
    property var calls: []
    function enterWin() { calls.push("enter"); calls = calls }
    function enterWinWithArgs(args) { calls.push("args:" + args); calls = calls }
    function exitWin() { calls.push("exit"); calls = calls }
}
)";

// Counts the presses delivered to it, which shows whether the manager's application-wide event
// filter let a press through.
class PressCounter : public QWidget {
public:
  int presses = 0;

protected:
  void mousePressEvent(QMouseEvent *) override { ++presses; }
};
}  // namespace

class TestWinManager : public QObject {
  Q_OBJECT

  QString m_pageFile;
  DeclarativeWindow *m_first = nullptr;
  DeclarativeWindow *m_second = nullptr;

  // Reads the loaded page's root `calls` array as strings; the page's view must already have a
  // root object.
  static QStringList calls(DeclarativeWindow *page) {
    return page->getView()->rootObject()->property("calls").toStringList();
  }
  static void resetCalls(DeclarativeWindow *page) {
    page->getView()->rootObject()->setProperty("calls", QVariantList());
  }

private slots:
  // The event filter goes on qApp so that the manager sees events bound for any widget, which the
  // click test relies on. The first page added gets index 0 and becomes current; the second gets
  // index 1.
  void initTestCase() {
    m_pageFile = orvik::test::homePath() + "/page.qml";
    QFile file(m_pageFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(kRecordingPage);
    file.close();
    WinManager *manager = WinManager::instance();
    qApp->installEventFilter(manager);
    manager->setGeometry(100, 100, 800, 600);
    manager->show();
    m_first = new DeclarativeWindow("First", QUrl::fromLocalFile(m_pageFile), {});
    m_second = new DeclarativeWindow("Second", QUrl::fromLocalFile(m_pageFile), {});
    manager->addWin(m_first);
    manager->addWin(m_second);
    QCOMPARE(m_first->index(), 0);
    QCOMPARE(m_second->index(), 1);
    QCOMPARE(manager->getCurrentWin(), m_first);
  }

  // Runs before every test function, so hook records never carry over from one test to the next.
  void init() {
    resetCalls(m_first);
    resetCalls(m_second);
  }

  void contextUnknownNameIsNullAndLastSetWins() {
    ApplicationContext *context = ApplicationContext::instance();
    // ignoreMessage also makes the test fail if the lookup does not log this exact line.
    QTest::ignoreMessage(QtDebugMsg, "ERROR: [ApplicationContext] no such object in context: nothingHere");
    QCOMPARE(context->getContextObject("nothingHere"), nullptr);
    QObject a, b;
    context->setContext("zzTest", &a);
    context->setContext("zzTest", &b);
    QCOMPARE(context->getContextObject("zzTest"), &b);
    // Setting the same name twice keeps a single entry in the map, holding the later object.
    QCOMPARE(context->getContextMap().count("zzTest"), 1);
    // `a` and `b` are destroyed when this function returns, so the name is cleared to keep the
    // singleton from holding their addresses.
    context->setContext("zzTest", nullptr);
  }

  // Going to the current page runs its enter hook and then its exit hook, with no slide and no
  // animationFinished. Lookups are case-sensitive, and an unknown name adds no calls.
  void gotoCurrentPageCallsEnterThenExitWithoutAnimation() {
    WinManager *manager = WinManager::instance();
    QSignalSpy finished(manager->stack(), &SlidingStackedWidget::animationFinished);
    manager->gotoWin("First");
    QCOMPARE(calls(m_first), (QStringList{"enter", "exit"}));
    QVERIFY(!manager->stack()->isSliding());
    QCOMPARE(finished.count(), 0);
    manager->gotoWin("first");  // names are case-sensitive
    manager->gotoWin("Nowhere");
    QCOMPARE(calls(m_first), (QStringList{"enter", "exit"}));
  }

  void clicksAreSwallowedOnlyWhileSliding() {
    WinManager *manager = WinManager::instance();
    PressCounter target;
    target.resize(50, 50);
    target.show();
    auto press = [&target] {
      QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(&target, &event);
    };
    QSignalSpy finished(manager->stack(), &SlidingStackedWidget::animationFinished);
    // The args hook replaces the plain enter hook here, and the page being left receives only its
    // exit hook.
    manager->gotoWinWithArgs("Second", QVariant("x"));
    QVERIFY(manager->stack()->isSliding());
    QCOMPARE(calls(m_second), QStringList{"args:x"});
    QCOMPARE(calls(m_first), QStringList{"exit"});
    // The press arrives mid-slide, so the filter swallows it and the counter stays at 0.
    press();
    QCOMPARE(target.presses, 0);
    manager->gotoWin("First");  // ignored during the slide
    // The wait is capped at 2000 ms; afterwards Second is current and a new press goes through.
    QVERIFY(finished.wait(2000));
    QCOMPARE(manager->getCurrentWin(), m_second);
    QVERIFY(m_second->isVisible());
    press();
    QCOMPARE(target.presses, 1);
    // Sliding back leaves First current, the state that later tests take for granted.
    manager->back();
    QVERIFY(finished.wait(2000));
    QCOMPARE(manager->getCurrentWin(), m_first);
  }

  void resizeReachesPagesAndViews() {
    WinManager *manager = WinManager::instance();
    QSignalSpy pageSize(m_first, &Window::sizeChanged);
    QSignalSpy managerSize(manager, &WinManager::sizeChanged);
    // One pixel wider. QTRY polls because the size change can arrive through the event loop; the
    // emitted size must match, and both pages and their views follow it.
    manager->resize(manager->width() + 1, manager->height());
    QTRY_VERIFY(managerSize.count() >= 1);
    QCOMPARE(managerSize.last().first().toSize(), manager->size());
    QVERIFY(pageSize.count() >= 1);
    QCOMPARE(m_first->screenWidth(), manager->width());
    QCOMPARE(m_first->getView()->size(), manager->size());
    QCOMPARE(m_second->size(), manager->size());
  }

  void edgeDrags_data() {
    QTest::addColumn<QString>("edge");
    QTest::addColumn<int>("globalPos");
    QTest::addColumn<QRect>("expected");
    // Window (100,100) 800x600, minimum 400x300; right = 899, bottom = 699.
    const QRect start(100, 100, 800, 600);
    // The rows expect a drag to set the far edge at globalPos and to apply only when the new size
    // is strictly above the minimum. Top 399 gives height 700-399 = 301 > 300, so it applies; top
    // 400 gives exactly 300 and leaves the geometry as it was. Likewise right 501 gives width
    // 501-100 = 401, and left 50 gives width 900-50 = 850.
    QTest::newRow("top shrinks") << "top" << 200 << QRect(100, 200, 800, 500);
    QTest::newRow("top to exactly minimum does nothing") << "top" << 400 << start;
    QTest::newRow("top one above minimum") << "top" << 399 << QRect(100, 399, 800, 301);
    QTest::newRow("bottom grows") << "bottom" << 801 << QRect(100, 100, 800, 701);
    QTest::newRow("bottom to exactly minimum does nothing") << "bottom" << 400 << start;
    QTest::newRow("bottom one above minimum") << "bottom" << 401 << QRect(100, 100, 800, 301);
    QTest::newRow("left grows") << "left" << 50 << QRect(50, 100, 850, 600);
    QTest::newRow("left to exactly minimum does nothing") << "left" << 500 << start;
    QTest::newRow("right to exactly minimum does nothing") << "right" << 500 << start;
    QTest::newRow("right one above minimum") << "right" << 501 << QRect(100, 100, 401, 600);
  }

  void edgeDrags() {
    QFETCH(QString, edge);
    QFETCH(int, globalPos);
    QFETCH(QRect, expected);
    WinManager *manager = WinManager::instance();
    // Minimum and geometry are reset for every row, so no row inherits the one-pixel widening of
    // the resize test or an earlier row's drag.
    manager->setMinimumSize(400, 300);
    manager->setGeometry(100, 100, 800, 600);
    QCOMPARE(manager->geometry(), QRect(100, 100, 800, 600));
    // -1 fills the coordinate that a drag along this axis does not read.
    if (edge == "top")
      manager->resizeWindowFromTopDrag(-1, globalPos);
    else if (edge == "bottom")
      manager->resizeWindowFromBottomDrag(-1, globalPos);
    else if (edge == "left")
      manager->resizeWindowFromLeftDrag(globalPos, -1);
    else
      manager->resizeWindowFromRightDrag(globalPos, -1);
    QCOMPARE(manager->geometry(), expected);
  }

  void popupMessageLivesTwiceItsSecondsThenGoes() {
    WinManager *manager = WinManager::instance();
    // Asked for 1 second, the toast lives 2000 ms, and the error type gives its label a red
    // background.
    manager->showPopupMessage("保存成功", WinManager::ERROR_TYPE, 1);
    QPointer<Toast> toast = manager->getCurrentWin()->findChild<Toast *>();
    QVERIFY(toast);
    QVERIFY(toast->isVisible());
    QCOMPARE(toast->getDuring(), 2000);
    QVERIFY(toast->findChild<QLabel *>()->styleSheet().contains("background:#ff0000"));
    const QRect page = manager->getCurrentWin()->rect();
    // Centred across the current page and placed 100 px above its bottom edge.
    QCOMPARE(toast->x(), (page.width() - toast->width()) / 2);
    QCOMPARE(toast->y(), page.height() - toast->height() - 100);
    // The QPointer becomes null once the toast deletes itself; the test allows 5000 ms for that.
    QTRY_VERIFY_WITH_TIMEOUT(toast.isNull(), 5000);
  }

  void mainWindowFitsTheScreen_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("window");
    // Preferred 1280x750, smallest 1024x540. Full HD centres it at ((1920-1280)/2, (1080-750)/2) =
    // (320,165). On the second screen x = 1920 + (1366-1280)/2 = 1963 and y = (768-750)/2 = 9. A
    // 1024x600 area clamps the width to 1024 and the height to 600.
    QTest::newRow("full HD") << QRect(0, 0, 1920, 1080) << QRect(320, 165, 1280, 750);
    QTest::newRow("exactly the window") << QRect(0, 0, 1280, 750) << QRect(0, 0, 1280, 750);
    QTest::newRow("1024 x 600") << QRect(0, 0, 1024, 600) << QRect(0, 0, 1024, 600);
    QTest::newRow("1024 x 600 less a menu bar") << QRect(0, 25, 1024, 575) << QRect(0, 25, 1024, 575);
    QTest::newRow("narrow but high") << QRect(0, 0, 1024, 768) << QRect(0, 9, 1024, 750);
    QTest::newRow("second screen") << QRect(1920, 0, 1366, 768) << QRect(1963, 9, 1280, 750);
    // The window stays at the 1024x540 minimum and is centred anyway: (800-1024)/2 = -112 and
    // (500-540)/2 = -20.
    QTest::newRow("smaller than the smallest window") << QRect(0, 0, 800, 500) << QRect(-112, -20, 1024, 540);
    // A null rectangle gives the preferred size at the origin.
    QTest::newRow("no screen") << QRect() << QRect(0, 0, 1280, 750);
  }

  // The main window and its minimum size are never larger than the screen,
  // nor smaller than the smallest window the page is laid out for.
  void mainWindowFitsTheScreen() {
    QFETCH(QRect, available);
    QFETCH(QRect, window);
    QCOMPARE(WindowFit::centredWithin(QSize(1280, 750), QSize(1024, 540), available), window);
  }

  void popupMessageDefaultsToFourSeconds() {
    WinManager *manager = WinManager::instance();
    // Called through the meta-object with only the text, so the other parameters take their
    // defaults: 4000 ms, an 18-point font and a white background.
    QMetaObject::invokeMethod(manager, "showPopupMessage", Q_ARG(QString, "提示"));
    QPointer<Toast> toast = manager->getCurrentWin()->findChild<Toast *>();
    QVERIFY(toast);
    QCOMPARE(toast->getDuring(), 4000);
    QCOMPARE(toast->font().pointSize(), 18);
    QVERIFY(toast->findChild<QLabel *>()->styleSheet().startsWith("background:white"));
    // Deleted at once, so the toast does not stay on the page for later tests.
    delete toast;
  }
};

ORVIK_TEST_MAIN(TestWinManager)
#include "tst_winmanager.moc"
