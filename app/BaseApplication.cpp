/*
 * Builds the Qt application and its command line, and sizes the window through WinManager. run()
 * fixes the start-up order: register the QML types, publish the context, create the windows, then
 * enter the event loop. EmtApplication supplies those three steps.
 */
#include "app/BaseApplication.h"

#include "app/WinManager.h"
#include "common/ConfigService.h"

#include <QScreen>

namespace {
QSize screenSize() {
  const QScreen *screen = QGuiApplication::primaryScreen();
  // Without a primary screen, the default window size stands in as the screen size.
  return screen ? screen->geometry().size() : QSize(BaseApplication::kDefaultWidth, BaseApplication::kDefaultHeight);
}
const QString kFullScreenOption = QStringLiteral("f");
}  // namespace

BaseApplication::BaseApplication(int &argc, char **argv) : QObject(nullptr), m_application(argc, argv) {
  // "--version" prints "veltro-orvik <version>" and ends at once: how a
  // release is checked after it has been unpacked or installed.
  QCoreApplication::setApplicationName(QStringLiteral("veltro-orvik"));
  QCoreApplication::setApplicationVersion(ConfigService::instance()->version());
  m_parser.addVersionOption();
  m_parser.addOption(QCommandLineOption(kFullScreenOption, QStringLiteral("Show full screen")));
  // process() handles --version and ends the program there; a command-line error also ends it,
  // before any window exists.
  m_parser.process(m_application);
}

BaseApplication::~BaseApplication() = default;

bool BaseApplication::fullScreenOption() const { return m_parser.isSet(kFullScreenOption); }

// This centres the window: a 1920-wide screen and a 1024-wide window give x = 448.
int BaseApplication::getWindowX(int width) { return (screenSize().width() - width) / 2; }

int BaseApplication::getWindowY(int height) { return (screenSize().height() - height) / 2; }

void BaseApplication::initWindowGeometry() {
  WinManager *manager = WinManager::instance();
  // Full screen is assumed first. Without the -f option, each side is capped at the default size,
  // or at the screen's size when the screen is smaller.
  manager->setFullWinFlag(true);
  const QSize screen = screenSize();
  int width = screen.width();
  int height = screen.height();
  if (!fullScreenOption()) {
    manager->setFullWinFlag(false);
    width = qMin(screen.width(), kDefaultWidth);
    height = qMin(screen.height(), kDefaultHeight);
  }
  manager->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  manager->setWinWidth(width);
  manager->setWinHeight(height);
  manager->setGeometry(getWindowX(width), getWindowY(height), width, height);
}

int BaseApplication::run() {
  // The types and the context come before createWindows(), so every page loaded afterwards can
  // bind to both.
  registerQmlTypes();
  setApplicationContext();
  createWindows();
  return m_application.exec();
}
