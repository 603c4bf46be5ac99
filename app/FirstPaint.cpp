#include "app/FirstPaint.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// Watches the widget's events until its first paint, then hands the job to
// the event loop and goes.
class PaintWatcher : public QObject {
public:
  PaintWatcher(QWidget *widget, std::function<void()> job) : QObject(widget), m_job(std::move(job)) {
    widget->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Paint && !m_done) {
      m_done = true;
      watched->removeEventFilter(this);
      // After the paint (and the flush to the screen that follows it in the same pass).
      QTimer::singleShot(0, parent(), [job = std::move(m_job)]() { job(); });
      deleteLater();
    }
    return false;
  }

private:
  std::function<void()> m_job;
  bool m_done = false;
};

}  // namespace

namespace FirstPaint {

void after(QWidget *widget, std::function<void()> job) {
  if (!widget) {
    QTimer::singleShot(0, std::move(job));
    return;
  }
  new PaintWatcher(widget, std::move(job));
}

}  // namespace FirstPaint
