/*
 * Runs the application tests against one application object that main builds as the program does,
 * with argv[0] and "-f", and stores as a property on qApp so the slots can reach it. The slots
 * share that object and the WinManager and ApplicationContext singletons. QtTest runs them in
 * declaration order, so the full-screen geometry check comes before the slot that shows and
 * resizes the main window. The command-line case starts the built executable as a separate process
 * so that its exit code and standard error can be read.
 */
#include "app/ApplicationContext.h"
#include "app/EmtApplication.h"
#include "app/WinManager.h"
#include "app/Window.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QThreadPool>
#include <algorithm>

// The application object is built here as the real program builds it, with
// the "-f" option; the real executable is started for the command-line cases.
class TestApplication : public QObject {
  Q_OBJECT

  static QString executable() {
    // The directory comes from the ORVIK_BINARY_DIR environment variable; when it is unset, the
    // path starts directly at the root directory.
    return QString::fromLocal8Bit(qgetenv("ORVIK_BINARY_DIR")) + QStringLiteral("/veltro-orvik");
  }
  static QSize screen() { return QGuiApplication::primaryScreen()->geometry().size(); }

private slots:
  void fullOptionSetsFlagAndScreenGeometry() {
    WinManager *manager = WinManager::instance();
    QVERIFY(manager->fullWinFlag());
    QCOMPARE(manager->geometry(), QRect(QPoint(0, 0), screen()));
    QCOMPARE(manager->winWidth(), screen().width());
    QCOMPARE(manager->windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
    QCOMPARE(QThreadPool::globalInstance()->maxThreadCount(), 20);
  }

  void startUpLogsTheBuildConstants() {
    QFile log(orvik::test::documentsPath() + "/Veltro-Orvik/logs/audio.log");
    QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(log.fileName()));
    const QString text = QString::fromUtf8(log.readAll());
    // Each constant must appear after the previous one; indexOf gives -1 for a missing one, which
    // fails the check.
    const int version = text.indexOf("[INFO] - 1.0.7");
    const int commit = text.indexOf("[INFO] - 6685a19");
    const int time = text.indexOf("[INFO] - 2510281502");
    QVERIFY2(version >= 0 && commit > version && time > commit, qPrintable(text));
  }

  void mainWindowOpensCentredAtItsMinimumSize() {
    auto *app = qobject_cast<EmtApplication *>(qApp->property("orvikApplication").value<QObject *>());
    QVERIFY(app);
    app->showMainWindow();
    WinManager *manager = WinManager::instance();
    // The offscreen screen is smaller than 1280 x 750: the window takes its
    // usable part (and may not be made larger than it by its minimum size),
    // but no less than the 1024 x 540 the page is laid out for.
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(available.width() < 1280 || available.height() < 750);
    // Each side is clamped to the usable area and then raised to the page minimum. With 800 x 600
    // available, the width is max(1024, 800) = 1024 and the height is max(540, 600) = 600.
    // Centring then puts the left edge at (800 - 1024) / 2 = -112 from the area's edge.
    const QSize size(std::max(1024, std::min(1280, available.width())),
                     std::max(540, std::min(750, available.height())));
    QCOMPARE(manager->geometry(), QRect(available.topLeft() + QPoint((available.width() - size.width()) / 2,
                                                                     (available.height() - size.height()) / 2),
                                        size));
    QCOMPARE(manager->minimumSize(), size);
    // Where the window would go at its full size, centred on this screen.
    const QPoint pos((screen().width() - 1280) / 2, (screen().height() - 750) / 2);
    QVERIFY(manager->fullWinFlag());
    QVERIFY(manager->isVisible());
    QVERIFY(manager->getCurrentWin());
    QCOMPARE(manager->getCurrentWin()->name(), QStringLiteral("MainWin"));
    QCOMPARE(manager->getCurrentWin()->size(), size);
    QCOMPARE(BaseApplication::getWindowX(1280), pos.x());
    QCOMPARE(BaseApplication::getWindowY(750), pos.y());
    ORVIK_VERIFY_NO_QML_WARNINGS();
  }

  void contextPublishesTheModels() {
    ApplicationContext *context = ApplicationContext::instance();
    QCOMPARE(context->getContextObject("winManager"), WinManager::instance());
    QVERIFY(context->getContextObject("systemInfo"));
  }

  void unknownOptionEndsWithExitCodeOne() {
    QProcess process;
    process.start(executable(), {"--no-such-option"});
    // The process gets up to 20 seconds; a timeout fails the test before the exit code is read.
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 1);
    QVERIFY2(process.readAllStandardError().contains("no-such-option"), "Qt's parser error names the option");
  }
};

int main(int argc, char **argv) {
  orvik::test::preparePrivateHome();
  // appArgc counts argv[0] and "-f", and the array still ends in nullptr as argv must.
  int appArgc = 2;
  char full[] = "-f";
  char *appArgv[] = {argv[0], full, nullptr};
  EmtApplication application(appArgc, appArgv);
  qApp->setProperty("orvikApplication", QVariant::fromValue<QObject *>(&application));
  application.registerQmlTypes();
  application.setApplicationContext();
  orvik::test::installMessageRecorder();
  TestApplication tc;
  return orvik::test::runTests(&tc, argc, argv);
}
#include "tst_application.moc"
