#pragma once

#include "plot/RightButtonMenu.h"

#include <QObject>
#include <QPointF>
#include <memory>

// The spectrum chart's context menu for one right press: built from where the
// press was and what applies there, with every entry reporting its choice
// through a signal of this object. The chart keeps one and connects the
// signals once; it asks for a menu at each press.
class ChartContextMenu : public QObject {
  Q_OBJECT
public:
  // A right press and what applies at it.
  struct Press {
    QPointF position;  // item pixels
    double frequency = 0;
    double level = 0;
    bool insidePlot = false;     // a monitoring point can be added here
    bool onManualPoint = false;  // a manual point's square is under the press
    bool hasSweep = false;       // there is a sweep to save as CSV
    bool recording = false;      // the screen recording runs
  };

  explicit ChartContextMenu(QObject *parent = nullptr);
  ~ChartContextMenu() override;

  // The menu for a press, its entries enabled as they will be shown. An entry
  // triggered after this object is gone does nothing.
  std::unique_ptr<RightButtonMenu> create(const Press &press);

signals:
  void startChosen(double frequency);
  void stopChosen(double frequency);
  void scaleTopChosen(double level);
  void scaleBottomChosen(double level);
  // Only for a press inside the plot.
  void addMonitorPointChosen(double frequency, double level);
  // x: the press's pixel column, matched against the squares at the time of
  // the choice.
  void deleteMonitorPointChosen(double x);
  void savePictureChosen();
  void saveCsvChosen();
  void recordingToggleChosen();
};
