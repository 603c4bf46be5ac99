#pragma once

#include "app/BaseApplication.h"

#include <QTimer>

class EmtApplication : public BaseApplication {
  Q_OBJECT
public:
  static constexpr int kMainWindowDelayMs = 2000;
  static constexpr int kMainWindowWidth = 1280;
  static constexpr int kMainWindowHeight = 750;
  // The smallest main window the page is laid out for: a 1024 x 600 screen
  // less a menu bar and a dock.
  static constexpr int kSmallestWindowWidth = 1024;
  static constexpr int kSmallestWindowHeight = 540;
  static constexpr int kMaxPoolThreads = 20;
  // How long the message of a failed configuration write stays (the toast shows it twice as many seconds).
  static constexpr int kWriteFailureSeconds = 3;

  EmtApplication(int &argc, char **argv);
  ~EmtApplication() override;

  // The native types of the QML module "MyModel" 1.0 (once per process).
  static void registerNativeTypes();
  // Creates the model singletons and publishes them in the application context.
  static void publishModels();

  // Loads the main page and shows the window (what the start-up timer does).
  void showMainWindow();

  void createWindows() override;
  void registerQmlTypes() override;
  void setApplicationContext() override;

  // Tells the user that a configuration or index file could not be written.
  void reportWriteFailure(const QString &path, const QString &reason);

private:
  QTimer m_startTimer;
  bool m_mainWindowShown = false;
  QString m_pendingWriteFailure;
};
