/*
 * A message label that removes itself. The constructor styles it from process-wide defaults: the
 * font size times the WinManager scale factor, plus the text and background colours. show() starts
 * one timer of m_duringMs milliseconds, and the timer event hides the toast and schedules its
 * deletion. Callers create it with new, set the text and duration, then show it; they must not use
 * it after the timer fires.
 */
#include "app/Toast.h"

#include "app/WinManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimerEvent>

namespace {
int s_defaultFontSize = 20;
QColor s_defaultBackgroundColor = Qt::white;
QColor s_defaultTextColor = Qt::black;
}  // namespace

Toast::Toast(QWidget *parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  QFont font = this->font();
  // Example: the default size 20 at scale 0.75 gives 15 points; qMax keeps at least 1 when the
  // scale is tiny or zero.
  font.setPointSize(qMax(1, int(s_defaultFontSize * WinManager::instance()->scaleFactor())));
  setFont(font);
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, s_defaultTextColor);
  pal.setColor(QPalette::Window, s_defaultBackgroundColor);
  setPalette(pal);
  setAutoFillBackground(true);

  auto *layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  m_label = new QLabel(this);
  m_label->setFont(font);
  m_label->setAlignment(Qt::AlignCenter);
  m_label->setStyleSheet(QStringLiteral("background:white; border:2px solid gray; border-radius:10px; "));
  layout->addWidget(m_label);
  hide();
}

void Toast::setText(const QString &text) {
  m_label->setText(text);
  // The widget is resized to fit the new text, so a caller can place it by its size.
  adjustSize();
}

// The value is read only when show() starts the timer, so it must be set before show().
void Toast::setDuring(int ms) { m_duringMs = ms; }

int Toast::getDuring() const { return m_duringMs; }

void Toast::setBackgroundColor(const QColor &color) {
  m_label->setStyleSheet(QStringLiteral("color:white; background:%1; border:2px solid %2; border-radius:10px;")
                             .arg(color.name(), color.name()));
}

// These defaults affect only toasts constructed afterwards.
void Toast::setDefaultFontSize(int size) { s_defaultFontSize = size; }
void Toast::setDefaultBackgroundColor(const QColor &color) { s_defaultBackgroundColor = color; }
void Toast::setDefaultTextColor(const QColor &color) { s_defaultTextColor = color; }
int Toast::defaultFontSize() { return s_defaultFontSize; }

void Toast::show() {
  // Only the first show() starts a timer; later calls neither restart it nor extend it.
  if (m_timerId == 0)
    m_timerId = startTimer(m_duringMs, Qt::CoarseTimer);
  QWidget::show();
}

void Toast::timerEvent(QTimerEvent *event) {
  // Timers other than the toast's own go to the base class.
  if (event->timerId() != m_timerId) {
    QWidget::timerEvent(event);
    return;
  }
  killTimer(m_timerId);
  m_timerId = 0;
  hide();
  deleteLater();
}
