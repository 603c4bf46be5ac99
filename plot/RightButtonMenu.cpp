/*
 * Builds the chart's context menu from a fixed list of entries, each holding a text, an optional
 * icon resource and a callback. menuItems picks the recording entry's text and icon from the
 * record state, and the constructor turns that list into the pairs setupMenu takes. findAction and
 * setActionEnabled locate entries by their exact text.
 */
#include "plot/RightButtonMenu.h"

#include <QAction>

RightButtonMenu::RightButtonMenu(MenuActions actions, VideoRecordState state, QWidget *parent)
    : CustomMenu(parent), m_actions(std::move(actions)), m_state(state) {
  Items items;
  // An empty icon path gives a null QIcon, which is what separator entries get; their text and
  // empty callback are passed on like those of any other entry.
  for (const MenuItem &item : menuItems(m_actions, m_state))
    items.append(qMakePair(item.text, qMakePair(item.iconPath.isEmpty() ? QIcon() : QIcon(item.iconPath),
                                                item.callback)));
  setupMenu(this, items);
}

RightButtonMenu::~RightButtonMenu() = default;

QList<RightButtonMenu::MenuItem> RightButtonMenu::menuItems(const MenuActions &actions, VideoRecordState state) {
  // Only the recording entry depends on the state: its text and icon switch together, so the same
  // position carries a different text in each state.
  const bool recording = state == VideoRecordState::Recording;
  return {
      {setStartText(), QStringLiteral(":/res/start_fre_icon.png"), actions.setStart},
      {setStopText(), QStringLiteral(":/res/end_fre_icon.jpg"), actions.setStop},
      {separatorText(), QString(), Callback()},
      {setScaleTopText(), QStringLiteral(":/res/highest_scale_icon.png"), actions.setScaleTop},
      {setScaleBottomText(), QStringLiteral(":/res/lowest_scale_icon.png"), actions.setScaleBottom},
      {separatorText(), QString(), Callback()},
      {addMonitorPointText(), QStringLiteral(":/res/add_detection_points_icon.png"), actions.addMonitorPoint},
      {deleteMonitorPointText(), QStringLiteral(":/res/del_detection_points_icon.png"), actions.deleteMonitorPoint},
      {separatorText(), QString(), Callback()},
      {savePictureText(), QStringLiteral(":/res/save_picture_icon.png"), actions.savePicture},
      {recording ? stopRecordingText() : startRecordingText(),
       recording ? QStringLiteral(":/res/video_record_icon_pressed.png")
                 : QStringLiteral(":/res/video_record_icon_normal.png"),
       actions.toggleRecording},
      {saveCsvText(), QStringLiteral(":/res/save_csv_file_icon.png"), actions.saveCsv},
  };
}

QAction *RightButtonMenu::findAction(QMenu *menu, const QString &text) {
  if (!menu)
    return nullptr;
  const QList<QAction *> actions = menu->actions();
  for (QAction *action : actions) {
    // The comparison is exact and case-sensitive; for the recording entry, look up the text that
    // matches the menu's state.
    if (action->text() == text)
      return action;
  }
  return nullptr;
}

// Does nothing if the menu is null or if no entry has that text.
void RightButtonMenu::setActionEnabled(QMenu *menu, const QString &text, bool enabled) {
  if (QAction *action = findAction(menu, text))
    action->setEnabled(enabled);
}
