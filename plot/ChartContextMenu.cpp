/*
 * Builds a new context menu for each right press from the facts gathered in a Press. Each entry
 * gets a closure that emits one of this object's signals with values copied from the press,
 * guarded by a QPointer. Entries that do not apply are disabled by their text after the menu is
 * built.
 */
#include "plot/ChartContextMenu.h"

#include <QPointer>

ChartContextMenu::ChartContextMenu(QObject *parent) : QObject(parent) {}

ChartContextMenu::~ChartContextMenu() = default;

std::unique_ptr<RightButtonMenu> ChartContextMenu::create(const Press &press) {
  // The menu can outlive this object; QPointer becomes null when it is destroyed.
  const QPointer<ChartContextMenu> self(this);
  // Each entry emits one signal with what the press gave it.
  const auto emitting = [self](auto signal, auto... arguments) {
    return [self, signal, arguments...] {
      if (self)
        emit(self.data()->*signal)(arguments...);
    };
  };
  RightButtonMenu::MenuActions actions;
  actions.setStart = emitting(&ChartContextMenu::startChosen, press.frequency);
  actions.setStop = emitting(&ChartContextMenu::stopChosen, press.frequency);
  actions.setScaleTop = emitting(&ChartContextMenu::scaleTopChosen, press.level);
  actions.setScaleBottom = emitting(&ChartContextMenu::scaleBottomChosen, press.level);
  // Outside the plot the add action is left unset and its entry is also disabled below.
  if (press.insidePlot)
    actions.addMonitorPoint = emitting(&ChartContextMenu::addMonitorPointChosen, press.frequency, press.level);
  // Only the press's column is passed; its height plays no part in deleting.
  actions.deleteMonitorPoint = emitting(&ChartContextMenu::deleteMonitorPointChosen, press.position.x());
  actions.savePicture = emitting(&ChartContextMenu::savePictureChosen);
  actions.saveCsv = emitting(&ChartContextMenu::saveCsvChosen);
  actions.toggleRecording = emitting(&ChartContextMenu::recordingToggleChosen);

  const RightButtonMenu::VideoRecordState state =
      press.recording ? RightButtonMenu::VideoRecordState::Recording : RightButtonMenu::VideoRecordState::Idle;
  auto menu = std::make_unique<RightButtonMenu>(std::move(actions), state);
  // Entries are looked up by their text, so these calls rely on the texts RightButtonMenu gives
  // them.
  RightButtonMenu::setActionEnabled(menu.get(), RightButtonMenu::addMonitorPointText(), press.insidePlot);
  RightButtonMenu::setActionEnabled(menu.get(), RightButtonMenu::deleteMonitorPointText(), press.onManualPoint);
  RightButtonMenu::setActionEnabled(menu.get(), RightButtonMenu::saveCsvText(), press.hasSweep);
  return menu;
}
