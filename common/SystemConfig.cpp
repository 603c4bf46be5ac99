/*
 * Creates on first call, and then keeps, the one ConfigFile bound to the default system
 * configuration path.
 */
#include "common/SystemConfig.h"

#include "common/FileReadWrite.h"

SystemConfig *SystemConfig::m_instance = nullptr;

SystemConfig::SystemConfig() : ConfigFile(FileReadWrite::DEAFULT_SYSTEM_CONFIG_PATH, nullptr) {}

SystemConfig *SystemConfig::instance() {
  if (!m_instance)
    m_instance = new SystemConfig;
  return m_instance;
}
