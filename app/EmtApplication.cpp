#include "app/EmtApplication.h"

#include "common/UserNotice.h"

#include "analysis/MarkModel.h"
#include "analysis/MonitorModel.h"
#include "analysis/PlanModel.h"
#include "app/ApplicationContext.h"
#include "app/DeclarativeWindow.h"
#include "app/FirstPaint.h"
#include "app/RenderBackend.h"
#include "app/StartupWarmup.h"
#include "app/WinManager.h"
#include "app/WindowFit.h"
#include "common/ConfigService.h"
#include "common/LoggerService.h"
#include "common/PerfProbe.h"
#include "common/SystemConfig.h"
#include "common/UserConfig.h"
#include "common/UserNotice.h"
#include "device/FrameSeqModel.h"
#include "device/SerialPortModel.h"
#include "plot/FreqSpectrumView.h"
#include "results/CoordinationFiles.h"
#include "results/PresetModel.h"
#include "results/ResModel.h"
#include "results/VideoModel.h"
#include "scan/FreqScanSetModel.h"
#include "update/UpgradeModel.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWidget>
#include <QScreen>
#include <QThreadPool>

namespace {
constexpr const char *kQmlModule = "MyModel";
const QString kUncreatableReason = QStringLiteral("for use  info");
}  // namespace

EmtApplication::EmtApplication(int &argc, char **argv) : BaseApplication(argc, argv) {
  initWindowGeometry();
  application().installEventFilter(WinManager::instance());
  LoggerService::instance().init();
  PerfProbe::install();
  // A configuration or index write that failed (a full disk) is said on screen,
  // not only in the log; one that fails before the window exists is said once it is shown.
  const ConfigFile *files[] = {SystemConfig::instance(), UserConfig::instance()};
  for (const ConfigFile *file : files)
    connect(file, &ConfigFile::writeFailed, this, &EmtApplication::reportWriteFailure);
  SystemConfig::instance()->init();
  UserConfig::instance()->init();
  LOG_INFO(ConfigService::instance()->version());
  LOG_INFO(ConfigService::instance()->commitId());
  LOG_INFO(ConfigService::instance()->compileTime());
  QThreadPool::globalInstance()->setMaxThreadCount(kMaxPoolThreads);
}

void EmtApplication::registerQmlTypes() { registerNativeTypes(); }

void EmtApplication::registerNativeTypes() {
  // Idempotent, so tests that load pages can call it as the application does.
  static bool s_registered = false;
  if (s_registered)
    return;
  s_registered = true;
  qmlRegisterType<FreqSpectrumView>("MyModel", 1, 0, "FreqSpectrumView");
  qmlRegisterUncreatableType<ConfigService>(kQmlModule, 1, 0, "ConfigService", kUncreatableReason);
  qmlRegisterUncreatableType<SerialPortModel>(kQmlModule, 1, 0, "SerialPortModel", kUncreatableReason);
  qmlRegisterUncreatableType<PresetModel>(kQmlModule, 1, 0, "PresetModel", kUncreatableReason);
  qmlRegisterUncreatableType<UpgradeModel>(kQmlModule, 1, 0, "UpgradeModel", kUncreatableReason);
  qmlRegisterUncreatableType<UserNotice>(kQmlModule, 1, 0, "UserNotice", kUncreatableReason);
}

void EmtApplication::setApplicationContext() { publishModels(); }

void EmtApplication::publishModels() {
  ApplicationContext *context = ApplicationContext::instance();
  context->setContext(QStringLiteral("serialPortModel"), SerialPortModel::instance());
  context->setContext(QStringLiteral("winManager"), WinManager::instance());
  context->setContext(QStringLiteral("userNotice"), UserNotice::instance());
  // Whatever a layer tells the user is shown as a toast on the current page.
  static const QMetaObject::Connection s_notices =
      QObject::connect(UserNotice::instance(), &UserNotice::noticed, WinManager::instance(),
                       [](const QString &text, int kind) {
                         WinManager::instance()->showPopupMessage(text, WinManager::PopupMessageType(kind));
                       });
  context->setContext(QStringLiteral("systemInfo"), ConfigService::instance());
  context->setContext(QStringLiteral("freqScanSetModel"), FreqScanSetModel::instance());
  context->setContext(QStringLiteral("frameSeqModel"), FrameSeqModel::instance());
  context->setContext(QStringLiteral("monitorModel"), MonitorModel::instance());
  context->setContext(QStringLiteral("planModel"), PlanModel::instance());
  context->setContext(QStringLiteral("markModel"), MarkModel::instance());
  context->setContext(QStringLiteral("videoModel"), VideoModel::instance());
  context->setContext(QStringLiteral("resModel"), ResModel::instance());
  context->setContext(QStringLiteral("coordinationFiles"), CoordinationFiles::instance());
  context->setContext(QStringLiteral("presetModel"), PresetModel::instance());
  context->setContext(QStringLiteral("upgradeModel"), UpgradeModel::instance());
}

void EmtApplication::createWindows() {
  m_startTimer.setSingleShot(true);
  // Exactly the delay: a coarse timer may end it up to 5 % (100 ms) late.
  m_startTimer.setTimerType(Qt::PreciseTimer);
  m_startTimer.setInterval(kMainWindowDelayMs);
  connect(&m_startTimer, &QTimer::timeout, this, &EmtApplication::showMainWindow);
  m_startTimer.start();
  // While the start-up delay runs: the scene graph is chosen before the first
  // page exists, and Qt Quick and the fonts are made ready for the main page.
  QTimer::singleShot(0, this, [] {
    LOG_INFO(RenderBackend::choose());
    StartupWarmup::run();
    PerfProbe::mark("warmed-up");
  });
}

EmtApplication::~EmtApplication() {
  // The pages' QML goes while every model it binds to still exists.
  WinManager *manager = WinManager::instance();
  manager->hide();
  manager->deletePages();
}

void EmtApplication::showMainWindow() {
  PerfProbe::mark("main-page-load");
  const QStringList importPaths = {QStringLiteral("qrc:/Orvik/MainWin/"), QStringLiteral("qrc:/Corlakit/"),
                                   QStringLiteral("qrc:/")};
  WinManager *manager = WinManager::instance();
  auto *page = new DeclarativeWindow(QStringLiteral("MainWin"), QUrl(QStringLiteral("qrc:/Orvik/MainWin/MainWin.qml")),
                                     importPaths);
  PerfProbe::mark("main-page-created");
  manager->addWin(page);
  // On a screen smaller than the window (1024 x 600), the window takes the
  // screen's usable part and may not be made larger than it by its minimum;
  // the page is laid out for no less than kSmallestWindow.
  const QScreen *screen = QGuiApplication::primaryScreen();
  const QRect geometry = WindowFit::centredWithin(QSize(kMainWindowWidth, kMainWindowHeight),
                                                  QSize(kSmallestWindowWidth, kSmallestWindowHeight),
                                                  screen ? screen->availableGeometry() : QRect());
  manager->setMinimumSize(geometry.size());
  manager->setGeometry(geometry);
  manager->gotoWin(QStringLiteral("MainWin"));
  manager->show();
  // The check may wait for the network: it starts once the page has been painted.
  FirstPaint::after(page->getView(), [this] {
    m_mainWindowShown = true;
    if (!m_pendingWriteFailure.isEmpty())
      WinManager::instance()->showPopupMessage(m_pendingWriteFailure, WinManager::ERROR_TYPE, kWriteFailureSeconds);
    m_pendingWriteFailure.clear();
    UpgradeModel::instance()->queryUpdate();
  });
}

void EmtApplication::reportWriteFailure(const QString &path, const QString &reason) {
  Q_UNUSED(reason)
  const QString text = tr("无法保存 %1，磁盘已满或不可写，原有文件保持不变").arg(QFileInfo(path).fileName());
  if (m_mainWindowShown)
    WinManager::instance()->showPopupMessage(text, WinManager::ERROR_TYPE, kWriteFailureSeconds);
  else
    m_pendingWriteFailure = text;
}
