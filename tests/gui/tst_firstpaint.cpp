// Work held back until a widget's first paint (the automatic update check
// after the main window's first picture).

#include "app/FirstPaint.h"
#include "tests/support/TestSupport.h"

#include <QWidget>

class TestFirstPaint : public QObject {
  Q_OBJECT

private slots:
  void job_runsOnceAfterTheFirstPaint();
  void noWidget_runsFromTheEventLoop();
};

void TestFirstPaint::job_runsOnceAfterTheFirstPaint() {
  QWidget widget;
  widget.resize(200, 100);
  int runs = 0;
  bool paintedBefore = false;
  FirstPaint::after(&widget, [&]() {
    ++runs;
    paintedBefore = widget.isVisible();
  });
  QCoreApplication::processEvents();
  QCOMPARE(runs, 0);  // not shown, not painted

  widget.show();
  QTRY_COMPARE(runs, 1);
  QVERIFY(paintedBefore);
  widget.repaint();
  widget.update();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  QCOMPARE(runs, 1);
}

void TestFirstPaint::noWidget_runsFromTheEventLoop() {
  int runs = 0;
  FirstPaint::after(nullptr, [&]() { ++runs; });
  QCOMPARE(runs, 0);
  QTRY_COMPARE(runs, 1);
}

ORVIK_TEST_MAIN(TestFirstPaint)
#include "tst_firstpaint.moc"
