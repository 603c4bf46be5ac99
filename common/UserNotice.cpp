/*
 * Keeps the text of the latest notice and broadcasts each one through noticed.
 */
#include "common/UserNotice.h"

UserNotice *UserNotice::instance() {
  static UserNotice *const s_instance = new UserNotice();
  return s_instance;
}

void UserNotice::say(const QString &text, int kind) {
  m_lastText = text;
  emit noticed(text, kind);
}
