/*
 * Holds a process-wide table from names to objects, filled by setContext() and published by
 * DeclarativeWindow to each QML page as context properties.
 */
#include "app/ApplicationContext.h"

#include <QtGlobal>

ApplicationContext *ApplicationContext::instance() {
  // Created on the first call and never deleted.
  static ApplicationContext *const s_instance = new ApplicationContext();
  return s_instance;
}

void ApplicationContext::setContext(const QString &name, QObject *object) {
  // A name maps to one object, the latest one set.
  m_objects.remove(name);
  m_objects.insert(name, object);
}

QObject *ApplicationContext::getContextObject(const QString &name) const {
  const auto it = m_objects.constFind(name);
  if (it == m_objects.constEnd()) {
    qDebug("ERROR: [ApplicationContext] no such object in context: %s", name.toLocal8Bit().constData());
    // A missing name is logged and gives null, which callers must check.
    return nullptr;
  }
  return it.value();
}

QMap<QString, QObject *> ApplicationContext::getContextMap() const { return m_objects; }
