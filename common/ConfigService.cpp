/*
 * Provides a lazily created single service that hands out the build constants as strings and a
 * clock text. The constructor starts a repeating timer. Each tick formats the current local time
 * and stores it through setCurrentTime, which emits statusChanged so that listeners reread
 * currentTime.
 */
#include "common/ConfigService.h"

#include <QDateTime>

namespace {

// Build constants of this release.
constexpr const char *kVersion = "1.0.7";
constexpr const char *kCommitId = "6685a19";
// Two-digit year, month, day, hour, minute.
constexpr const char *kCompileTime = "2510281502";

}  // namespace

ConfigService *ConfigService::m_instance = nullptr;

ConfigService *ConfigService::instance() {
  // The first call creates the object and later calls return the same one.
  if (!m_instance) m_instance = new ConfigService;
  return m_instance;
}

ConfigService::ConfigService(QObject *parent) : QObject(parent) {
  connect(&m_clockTimer, &QTimer::timeout, this, &ConfigService::onClockTick);
  m_clockTimer.start(kClockIntervalMs);
}

QString ConfigService::version() const {
  return QString::fromLatin1(kVersion);
}

QString ConfigService::commitId() const {
  return QString::fromLatin1(kCommitId);
}

QString ConfigService::compileTime() const {
  return QString::fromLatin1(kCompileTime);
}

QString ConfigService::currentTime() const {
  return m_currentTime;
}

void ConfigService::setCurrentTime(const QString &text) {
  m_currentTime = text;
  // The signal is emitted on every call, even when the text has not changed.
  emit statusChanged();
}

void ConfigService::onClockTick() {
  // The two-digit year format gives text with seconds resolution, so statusChanged fires once per
  // timer interval.
  setCurrentTime(QDateTime::currentDateTime().toString(QStringLiteral("yy-MM-dd HH:mm:ss")));
}
