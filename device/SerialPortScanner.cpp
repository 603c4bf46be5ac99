/*
 * Keeps a list of serial ports up to date on a repeating timer. Each tick re-reads the virtual
 * ports, which are symlinks in a documents folder that lead to character devices. The system
 * enumeration runs only when the /dev listing has changed, on the settle ticks after a change, or
 * every kSystemScanEveryTicks ticks. Each record is a map keyed by portName with a positional COM
 * alias, and portsListUpdated fires only when the combined list differs.
 */
#include "device/SerialPortScanner.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QStandardPaths>
#include <sys/stat.h>

SerialPortScanner::SerialPortScanner(QObject *parent) : QObject(parent) {
  m_scanTimer.setSingleShot(false);
  connect(&m_scanTimer, &QTimer::timeout, this, &SerialPortScanner::onScanTimeout);
}

SerialPortScanner::~SerialPortScanner() { m_scanTimer.stop(); }

void SerialPortScanner::startScanning(int periodMs) {
  if (m_scanTimer.isActive())
    return;
  m_scanTimer.start(periodMs);
  // A queued first scan fills the list without waiting one period; a second call while the timer
  // runs does nothing.
  QTimer::singleShot(0, this, &SerialPortScanner::onScanTimeout);
}

void SerialPortScanner::stopScanning() { m_scanTimer.stop(); }

bool SerialPortScanner::isScanning() const { return m_scanTimer.isActive(); }

QVariantList SerialPortScanner::getAvailablePorts() const { return m_currentList; }

QVariantMap SerialPortScanner::findPortByName(const QString &name) const {
  const int index = findPortIndexByName(name);
  return index < 0 ? QVariantMap() : m_currentList.at(index).toMap();
}

int SerialPortScanner::findPortIndexByName(const QString &name) const {
  for (int i = 0; i < m_currentList.size(); ++i) {
    if (m_currentList.at(i).toMap().value(QStringLiteral("portName")).toString() == name)
      return i;
  }
  return -1;
}

QString SerialPortScanner::virtualPortsDir() {
  return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Veltro-Orvik/devices");
}

QVariantMap SerialPortScanner::makePortRecord(const QString &portName, int position, const QString &description,
                                              const QString &manufacturer, const QString &serialNumber,
                                              const QString &systemLocation, int vendorId, int productId) {
  QVariantMap record;
  record.insert(QStringLiteral("portName"), portName);
  // The alias counts by position in the enumeration, not by the port's own name.
  record.insert(QStringLiteral("aliasName"), QStringLiteral("COM%1").arg(position));
  record.insert(QStringLiteral("description"), description);
  record.insert(QStringLiteral("manufacturer"), manufacturer);
  record.insert(QStringLiteral("serialNumber"), serialNumber);
  record.insert(QStringLiteral("systemLocation"), systemLocation);
  record.insert(QStringLiteral("vendorIdentifier"), vendorId);
  record.insert(QStringLiteral("productIdentifier"), productId);
  return record;
}

// Ports without a description are left out but still counted, so aliases keep their enumeration
// positions and virtual ports are numbered after all system ports. With three system ports, the
// second without a description, the records are COM0 and COM2, and the first virtual port is COM3.
SerialPortScanner::SystemPorts SerialPortScanner::systemPorts() {
  SystemPorts ports;
  const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
  for (const QSerialPortInfo &info : infos) {
    if (!info.description().isEmpty()) {
      ports.records.append(makePortRecord(info.portName(), ports.count, info.description(), info.manufacturer(),
                                          info.serialNumber(), info.systemLocation(), info.vendorIdentifier(),
                                          info.productIdentifier()));
    }
    ++ports.count;
  }
  return ports;
}

void SerialPortScanner::appendVirtualPorts(QVariantList &list, int position) {
  // Virtual ports: links (sorted by name) that lead to a character device.
  const QDir dir(virtualPortsDir());
  const QFileInfoList links = dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo &link : links) {
    if (!link.isSymLink())
      continue;
    struct stat target {};
    // stat follows the link, so a broken link fails here and is skipped, as is a link to anything
    // but a character device.
    if (::stat(QFile::encodeName(link.absoluteFilePath()).constData(), &target) != 0 || !S_ISCHR(target.st_mode))
      continue;
    // The link's absolute path serves as the port name to open, and its file name as the
    // description.
    list.append(makePortRecord(link.absoluteFilePath(), position, link.fileName(), QString(), QString(), QString(),
                               0, 0));
    ++position;
  }
}

QVariantList SerialPortScanner::scanSerialPorts() {
  const SystemPorts system = systemPorts();
  QVariantList list = system.records;
  appendVirtualPorts(list, system.count);
  return list;
}

bool SerialPortScanner::systemScanDue(bool haveSystemPorts, const QStringList &lastNodes, const QStringList &nodes,
                                      int ticksSinceSystemScan, int ticksSinceNodesChanged) {
  // Due when nothing has been enumerated yet, when /dev differs from the listing at the last
  // enumeration, during the settle ticks after a change, or once kSystemScanEveryTicks ticks have
  // passed.
  return !haveSystemPorts || nodes != lastNodes || ticksSinceNodesChanged <= kSettleTicks ||
         ticksSinceSystemScan >= kSystemScanEveryTicks;
}

QStringList SerialPortScanner::deviceNodes() {
  return QDir(QStringLiteral("/dev"))
      .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

bool SerialPortScanner::SystemScanSchedule::nextTick(const QStringList &nodes) {
  ++m_ticksSinceSystemScan;
  if (nodes != m_seenNodes) {
    m_seenNodes = nodes;
    m_ticksSinceNodesChanged = 0;
  } else if (m_ticksSinceNodesChanged <= kSettleTicks) {
    ++m_ticksSinceNodesChanged;
  }
  if (!systemScanDue(m_haveSystemPorts, m_scannedNodes, nodes, m_ticksSinceSystemScan, m_ticksSinceNodesChanged))
    return false;
  m_haveSystemPorts = true;
  m_scannedNodes = nodes;
  m_ticksSinceSystemScan = 0;
  return true;
}

void SerialPortScanner::onScanTimeout() {
  if (m_schedule.nextTick(deviceNodes()))
    m_systemPorts = systemPorts();
  // Virtual ports are read on every tick and appended after the last enumerated system port.
  QVariantList newList = m_systemPorts.records;
  appendVirtualPorts(newList, m_systemPorts.count);
  if (newList == m_currentList)
    return;
  m_currentList = newList;
  emit portsListUpdated(m_currentList);
}
