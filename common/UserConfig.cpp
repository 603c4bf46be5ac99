/*
 * Creates on first call the one ConfigFile for the default user configuration path, and logs two
 * info lines each time ConfigFile reports a successful write.
 */
#include "common/UserConfig.h"

#include "common/FileReadWrite.h"
#include "common/LoggerService.h"

UserConfig *UserConfig::m_instance = nullptr;

UserConfig::UserConfig() : ConfigFile(FileReadWrite::DEAFULT_USER_CONFIG_PATH, nullptr) {}

UserConfig *UserConfig::instance() {
  if (!m_instance)
    m_instance = new UserConfig;
  return m_instance;
}

void UserConfig::writeSucceeded() {
  LOG_INFO(QStringLiteral("Success To Write User Config"));
  LOG_INFO(QStringLiteral("User Config File Path: ") + path());
}
