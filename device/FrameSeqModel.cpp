/*
 * Relays the frame processor's signals as this model's own on the main thread: whole sweeps after
 * marking the hand-over, sweep progress pulled only while it still waits, and interrupted scans as
 * abandoned sweeps.
 */
#include "device/FrameSeqModel.h"

#include "common/ThreadHandoff.h"
#include "device/FrameProcessor.h"

FrameSeqModel *FrameSeqModel::instance() {
  static FrameSeqModel *const s_instance = new FrameSeqModel();
  return s_instance;
}

FrameSeqModel::FrameSeqModel() : QObject(nullptr) {
  FrameProcessor::instance()->initialize();
  // Queued from the decoder thread; the hand-over is marked here once, for every listener.
  connect(FrameProcessor::instance(), &FrameProcessor::scanSuccessed, this, [this](const QVariantList &pointList) {
    ThreadHandoff::acquire();
    emit scanSuccessed(pointList);
  });
  connect(FrameProcessor::instance(), &FrameProcessor::sweepProgressReady, this, [this] {
    PartialSweep sweep;
    // False when an earlier notification already took the newest state; then nothing is emitted.
    if (FrameProcessor::instance()->takeSweepProgress(&sweep))
      emit sweepProgress(sweep);
  });
  connect(FrameProcessor::instance(), &FrameProcessor::sweepAbandoned, this, &FrameSeqModel::sweepAbandoned);
  // An interrupted scan's frame is dropped without being published, so listeners treat it as an
  // abandoned sweep.
  connect(FrameProcessor::instance(), &FrameProcessor::scanInterrupted, this, &FrameSeqModel::sweepAbandoned);
}

QByteArray FrameSeqModel::getHeartFrame() const {
  return FrameProcessor::instance()->getCommandBytes(FrameProcessor::VERSION);
}
