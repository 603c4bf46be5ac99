#pragma once

#include <functional>

class QWidget;

// Runs a job once a widget has been painted for the first time, after the
// event that painted it: work that may wait (the automatic update check)
// does not hold up the first picture of the window.
namespace FirstPaint {

void after(QWidget *widget, std::function<void()> job);

}  // namespace FirstPaint
