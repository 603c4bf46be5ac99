#pragma once

#include "device/PartialSweep.h"

#include <QByteArray>
#include <QObject>
#include <QVariantList>

// Publishes each decoded sweep on the main thread, in order, and the sweep in
// progress while a long one streams in.
class FrameSeqModel : public QObject {
  Q_OBJECT
public:
  static FrameSeqModel *instance();
  Q_INVOKABLE QByteArray getHeartFrame() const;

signals:
  void scanSuccessed(QVariantList pointList);
  // A sweep that takes seconds as it streams in; sweepAbandoned when the part
  // shown will not become a whole sweep (cut short, broken, port closed).
  void sweepProgress(PartialSweep sweep);
  void sweepAbandoned();

private:
  FrameSeqModel();
};
