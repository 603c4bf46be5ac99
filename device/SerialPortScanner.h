#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

// Keeps the list of serial ports present on the machine up to date: the
// operating system's ports, then the virtual ports (links to character
// devices in the application's "devices" directory, where the analyser
// simulator announces itself). Announces the list only when it changed.
class SerialPortScanner : public QObject {
  Q_OBJECT
public:
  explicit SerialPortScanner(QObject *parent = nullptr);
  ~SerialPortScanner() override;

  void startScanning(int periodMs);
  void stopScanning();
  bool isScanning() const;

  QVariantList getAvailablePorts() const;
  QVariantMap findPortByName(const QString &name) const;
  int findPortIndexByName(const QString &name) const;

  // The list as one scan sees it now.
  static QVariantList scanSerialPorts();

  // Asking the operating system for its serial ports is the expensive part of
  // a tick (on Linux udev walks every tty device: about 14 ms). The scanner
  // asks only when it has no answer yet, when the names in the device
  // directory changed (a port came or went), at every tick for a few ticks
  // after such a change (the system fills in a new port's description a
  // moment after its node appears, and a port without one is not listed), and
  // otherwise every kSystemScanEveryTicks ticks. The virtual ports are read at
  // every tick.
  static constexpr int kSystemScanEveryTicks = 10;
  static constexpr int kSettleTicks = 6;
  // ticksSinceNodesChanged: ticks since the device names last changed (0: at this tick).
  static bool systemScanDue(bool haveSystemPorts, const QStringList &lastNodes, const QStringList &nodes,
                            int ticksSinceSystemScan, int ticksSinceNodesChanged = kSettleTicks + 1);
  // The schedule of the system's answers, tick by tick: nextTick() with the
  // names in the device directory tells whether this tick asks the system.
  class SystemScanSchedule {
  public:
    bool nextTick(const QStringList &nodes);

  private:
    bool m_haveSystemPorts = false;
    QStringList m_scannedNodes;  // as the last system scan saw them
    QStringList m_seenNodes;     // as the last tick saw them
    int m_ticksSinceSystemScan = 0;
    int m_ticksSinceNodesChanged = kSettleTicks + 1;
  };

  // The names in the device directory ("/dev"), sorted.
  static QStringList deviceNodes();
  // The directory whose links to character devices are listed as ports.
  static QString virtualPortsDir();
  static QVariantMap makePortRecord(const QString &portName, int position, const QString &description,
                                    const QString &manufacturer, const QString &serialNumber,
                                    const QString &systemLocation, int vendorId, int productId);

public slots:
  void onScanTimeout();

signals:
  void portsListUpdated(const QVariantList &portList);

private:
  struct SystemPorts {
    QVariantList records;  // ports with a description, as makePortRecord gives them
    int count = 0;         // every port the system listed (the aliases count them all)
  };
  static SystemPorts systemPorts();
  static void appendVirtualPorts(QVariantList &list, int position);

  QTimer m_scanTimer;
  QVariantList m_currentList;
  SystemPorts m_systemPorts;
  SystemScanSchedule m_schedule;
};
