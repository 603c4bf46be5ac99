/*
 * Hosts one QML file in a QQuickWidget that fills the page. setupView() publishes the page as
 * _window and every ApplicationContext object by name, and only then loads the source, so the QML
 * finds them at load. The enter and exit calls go to functions of the QML root. WinManager's size
 * changes resize both the page and the view.
 */
#include "app/DeclarativeWindow.h"

#include "app/ApplicationContext.h"
#include "app/TintedIconProvider.h"
#include "app/WinManager.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>

DeclarativeWindow::DeclarativeWindow(const QString &name, const QUrl &source, const QStringList &importPaths,
                                     QWidget *parent)
    : Window(name, parent), m_source(source), m_importPaths(importPaths) {
  setupView();
}

DeclarativeWindow::~DeclarativeWindow() {
  // The QML goes before the page it reads as _window, so no binding sees a null page.
  delete m_view;
  m_view = nullptr;
}

void DeclarativeWindow::setupView() {
  m_view = new QQuickWidget(this);
  m_view->setWindowFlags(Qt::FramelessWindowHint);
  m_view->setAttribute(Qt::WA_AcceptTouchEvents);
  m_view->setStyleSheet(QStringLiteral("background:transparent;"));
  m_view->setResizeMode(QQuickWidget::SizeRootObjectToView);
  m_view->adjustSize();
  m_view->move(0, 0);
  // size() is the page's size at construction; later sizes arrive through onResize().
  m_view->resize(size());

  for (const QString &path : qAsConst(m_importPaths))
    m_view->engine()->addImportPath(path);
  // The engine owns the provider.
  m_view->engine()->addImageProvider(QString::fromLatin1(TintedIconProvider::kProviderId), new TintedIconProvider);

  connect(WinManager::instance(), &WinManager::sizeChanged, this, &DeclarativeWindow::onResize);

  QQmlContext *context = m_view->rootContext();
  context->setContextProperty(QStringLiteral("_window"), this);
  // The map is copied once, so an object set in ApplicationContext after this page is built is not
  // published to it.
  const QMap<QString, QObject *> objects = ApplicationContext::instance()->getContextMap();
  for (auto it = objects.constBegin(); it != objects.constEnd(); ++it)
    context->setContextProperty(it.key(), it.value());

  // An empty source leaves an empty view that is never shown.
  if (!m_source.isEmpty()) {
    m_view->setSource(m_source);
    m_view->show();
  }
}

void DeclarativeWindow::invokeRoot(const char *function, const QVariant *argument) {
  // Calls before the QML has loaded, or after it failed to load, are dropped.
  if (!m_view || !m_view->rootObject())
    return;
  if (argument)
    QMetaObject::invokeMethod(m_view->rootObject(), function, Q_ARG(QVariant, *argument));
  else
    QMetaObject::invokeMethod(m_view->rootObject(), function);
}

void DeclarativeWindow::enter_win() { invokeRoot("enterWin"); }

void DeclarativeWindow::enterWin(QVariant args) { invokeRoot("enterWinWithArgs", &args); }

void DeclarativeWindow::exit_win() { invokeRoot("exitWin"); }

void DeclarativeWindow::onResize(QSize size) {
  resize(size);
  if (m_view)
    m_view->resize(size);
  // Emitted after both the page and the view have the new size.
  emit sizeChanged();
}
