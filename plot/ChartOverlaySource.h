#pragma once

#include "plot/ChartGeometry.h"
#include "plot/ChartOverlays.h"

#include <QObject>

class QBaseWidgetPlot;

// Fills the spectrum chart's OverlayDescription from the monitoring and mark
// models and the scan switches, mapped to item pixels by the chart's axes. The
// description is kept in four parts, each filled again only after what it
// shows changed: the models announce their own changes, the chart
// invalidates the parts for new ranges and sizes.
class ChartOverlaySource : public QObject {
  Q_OBJECT
public:
  enum Part : unsigned {
    PriorityPart = 1u,  // priority frequencies and interference bands
    MarksPart = 2u,     // peak and valley marks
    ManualPart = 4u,    // manual monitoring points
    LabelPart = 8u,     // the level unit label
    AllParts = 15u
  };

  // What the chart adds to the models: its axis rectangle, the hovered drag
  // band, the priority switch and the level range (marks are drawn from its
  // lower end up to, not including, its upper end).
  struct ChartState {
    ChartGeometry::AxisEdges edges;
    ChartGeometry::BandSegment hovered = ChartGeometry::BandSegment::None;
    bool priorityShown = false;
    double lowestLevel = 0;
    double highestLevel = 0;
  };

  explicit ChartOverlaySource(QObject *parent = nullptr);
  ~ChartOverlaySource() override;

  // Follows the models' changes from now on (once).
  void connectModels();
  void invalidate(unsigned parts = AllParts);

  // The description brought up to date for the chart `plot`.
  const OverlayDescription &describe(const QBaseWidgetPlot &plot, const ChartState &chart);

  // The manual monitoring point whose square, as drawn on `plot` at its
  // current zoom, covers the column at item x (never narrower than the
  // model's match tolerance to either side); -1 when none.
  static int manualPointAt(const QBaseWidgetPlot &plot, double x);

signals:
  // A model changed what a part shows: the overlays need a repaint.
  void partsChanged();

private:
  void describePriority(const QBaseWidgetPlot &plot);
  void describeMarks(const QBaseWidgetPlot &plot, const ChartState &chart);
  void describeManualPoints(const QBaseWidgetPlot &plot);

  OverlayDescription m_overlays;
  unsigned m_dirtyParts = AllParts;
};
