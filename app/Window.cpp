/*
 * Each page starts at WinManager's stack geometry; its enter and exit hooks do nothing by default.
 */
#include "app/Window.h"

#include "app/WinManager.h"

Window::Window(const QString &name, QWidget *parent) : QWidget(parent), m_name(name) {
  setGeometry(WinManager::instance()->getWindowArea());
}

void Window::enter_win() {}
void Window::enterWin(QVariant) {}
void Window::exit_win() {}
