/*
 * Declares a Window that hosts one QML file in a QQuickWidget and passes the page's enter and exit
 * calls to functions of its QML root.
 */
#pragma once

#include "app/Window.h"

#include <QStringList>
#include <QUrl>

class QQuickWidget;

// A page that hosts one QML file and publishes the application context to it.
class DeclarativeWindow : public Window {
  Q_OBJECT
public:
  DeclarativeWindow(const QString &name, const QUrl &source, const QStringList &importPaths,
                    QWidget *parent = nullptr);
  ~DeclarativeWindow() override;

  void enter_win() override;
  void enterWin(QVariant args) override;
  void exit_win() override;

  QQuickWidget *getView() const { return m_view; }

public slots:
  void onResize(QSize size);

private:
  void setupView();
  void invokeRoot(const char *function, const QVariant *argument = nullptr);

  // Created in the constructor as a child of the page and deleted in the destructor before the
  // page itself.
  QQuickWidget *m_view = nullptr;
  QUrl m_source;
  QStringList m_importPaths;
};
