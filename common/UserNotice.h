#pragma once

#include <QObject>
#include <QString>

// What the user is told on screen, beside the log: a short message the main
// window shows as a toast for a few seconds. Any layer may say something; the
// window manager shows each notice, and tests listen for them. The caller
// logs what happened; a notice is what the user reads.
class UserNotice : public QObject {
  Q_OBJECT
public:
  // The same values as the window manager's message types.
  enum Kind { Succeeded = 0, Normal = 1, Warning = 2, Error = 3 };
  Q_ENUM(Kind)

  static UserNotice *instance();

  Q_INVOKABLE void say(const QString &text, int kind = Normal);
  // The last thing said, for tests and the log.
  QString lastText() const { return m_lastText; }

signals:
  void noticed(QString text, int kind);

private:
  UserNotice() = default;
  QString m_lastText;
};
