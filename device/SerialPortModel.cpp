/*
 * Owns the analyser's serial port and its connection cycle. Each scanner tick reaches
 * onPortsListUpdated, which keeps the remembered port found by name. openSerialPort drives the
 * state stack to connecting, which clears the last device's identity and writes the version and
 * zero queries. Every received line passes checkBanner first, and when the one-second handshake
 * timer fires, the result leads either to connected, with the input selected, or to disconnected;
 * m_connectState mirrors this for the UI.
 */
#include "device/SerialPortModel.h"

#include "common/LoggerService.h"
#include "common/SystemConfig.h"
#include "common/ThreadHandoff.h"
#include "common/UserNotice.h"
#include "device/DataReceiver.h"
#include "device/FrameCodec.h"

#include <QJsonObject>

namespace {
const QByteArray kVersionCommand = QByteArrayLiteral("version\r\n");
// The zero level of the raw values is a setting of the analyser ("zero N");
// "zero" answers "usage: zero {level}\r\n<N>dBm\r\n".
const QByteArray kZeroCommand = QByteArrayLiteral("zero\r\n");
// A tinySA starts on its low input (0.1-350 MHz), which measures nothing
// useful in the wireless-microphone bands; its high input covers 240-960 MHz.
// A tinySA Ultra has one input ("mode [low] input|output") and restores its
// last mode at power-on, a signal-generator mode included, so it is told to
// receive. Either answers with the echo and the prompt only.
const QByteArray kHighInputCommand = QByteArrayLiteral("mode high input\r\n");
const QByteArray kUltraInputCommand = QByteArrayLiteral("mode low input\r\n");
const QByteArray kHardwareVersionPrefix = QByteArrayLiteral("HW Version:");
// The device's version texts are shown and logged: a few dozen characters at most.
constexpr int kMaxVersionTextChars = 64;
}

SerialPortModel *SerialPortModel::instance() {
  static SerialPortModel *const s_instance = new SerialPortModel();
  return s_instance;
}

SerialPortModel::SerialPortModel() : QObject(nullptr) {
  // Direct, and connected before any outside listener can connect, so each line is checked for the
  // banner before others see it.
  connect(this, &SerialPortModel::dataReady, this, &SerialPortModel::checkBanner, Qt::DirectConnection);
  // Every index change, whether it comes from the UI or from a port-list update, syncs the port
  // name and the config at once through followIndex.
  connect(this, &SerialPortModel::currentIndexChanged, this, &SerialPortModel::followIndex, Qt::DirectConnection);

  // The three transitions form one cycle. Each callback also sets the stack's current state
  // itself, and onHandshakeTimeout sets the starting state before it commands from elsewhere.
  m_stack.addTransition(StateDisconnected, StateConnecting, [this](const QByteArray &) { connectingTransition(); });
  m_stack.addTransition(StateConnecting, StateConnected, [this](const QByteArray &) { connectedTransition(); });
  m_stack.addTransition(StateConnected, StateDisconnected,
                        [this](const QByteArray &) { disconnectingTransition(); });
  m_stack.setCurrentState(StateDisconnected);
  setConnectState(DISCONNECTED);

  m_handshakeTimer.setSingleShot(true);
  m_handshakeTimer.setInterval(kHandshakeTimeoutMs);
  connect(&m_handshakeTimer, &QTimer::timeout, this, &SerialPortModel::onHandshakeTimeout);

  connect(&m_scanner, &SerialPortScanner::portsListUpdated, this, &SerialPortModel::onPortsListUpdated);
  // The first scan is queued for the event loop, so it runs after loadConfig below has restored
  // the remembered port name.
  m_scanner.startScanning(kScanPeriodMs);

  m_receiver = new DataReceiver(&m_port, this);
  // Each whole line is marked as handed over before dataReady; raw chunks go out as rawDataReady
  // without that mark.
  connect(m_receiver, &DataReceiver::lineReceived, this, [this](QByteArray line) {
    ThreadHandoff::acquire();
    emit dataReady(line);
  });
  connect(m_receiver, &DataReceiver::dataReceived, this, [this](QByteArray data) { emit rawDataReady(data); });
  m_receiver->start();

  loadConfig();
}

// A missing config entry reads as an empty name, which leaves no port chosen; portNameChanged
// fires only on a real change.
void SerialPortModel::loadConfig() {
  const QJsonObject config = SystemConfig::instance()->readConfigInfo();
  const QString name =
      config.value(QStringLiteral("serialPort")).toObject().value(QStringLiteral("portName")).toString();
  if (name != m_currentPortName) {
    m_currentPortName = name;
    emit portNameChanged();
  }
}

void SerialPortModel::saveConfig() {
  QJsonObject config = SystemConfig::instance()->readConfigInfo();
  QJsonObject serialPort = config.value(QStringLiteral("serialPort")).toObject();
  serialPort.insert(QStringLiteral("portName"), m_currentPortName);
  config.insert(QStringLiteral("serialPort"), serialPort);
  SystemConfig::instance()->writeConfigToFile(config);
}

// Lines count only while connecting. The banner sets the model, the version and m_connected.
// Hardware and zero-level lines are taken only after the banner, so anything that arrives before
// it is ignored.
void SerialPortModel::checkBanner(const QByteArray &line) {
  if (m_connectState != CONNECTING)
    return;
  const FrameCodec::AnalyserModel model = FrameCodec::bannerModel(line);
  if (model != FrameCodec::AnalyserModel::Unknown) {
    m_analyserModel = model;
    m_firmwareVersion = FrameCodec::bannerVersion(line).left(kMaxVersionTextChars);
    m_connected = true;
    emit statusChanged();
  } else if (m_connected && line.startsWith(kHardwareVersionPrefix)) {
    // An Ultra names its hardware on the line after the version.
    m_hardwareVersion = QString::fromLatin1(line.left(kMaxVersionTextChars)).trimmed();
  } else if (m_connected && FrameCodec::parseZeroLevelLine(line, &m_zeroLevelDbm)) {
    m_reportedZeroLevel = true;
  }
}

// Runs once the handshake has succeeded; with an unknown model nothing is written. It writes to
// the port directly, without going through send.
void SerialPortModel::selectAnalyserInput() {
  if (m_analyserModel == FrameCodec::AnalyserModel::Basic) {
    m_port.write(kHighInputCommand);
    LOG_INFO(QStringLiteral("High input selected: %1").arg(QString::fromLatin1(kHighInputCommand.trimmed())));
  } else if (m_analyserModel == FrameCodec::AnalyserModel::Ultra) {
    m_port.write(kUltraInputCommand);
    LOG_INFO(QStringLiteral("Input selected: %1").arg(QString::fromLatin1(kUltraInputCommand.trimmed())));
  }
}

// An index in range takes the port name from the list and always saves the config, even when the
// name is unchanged. An index out of range clears the name and leaves the saved config as it was.
void SerialPortModel::followIndex() {
  if (m_currentIndex >= 0 && m_currentIndex < m_portList.size()) {
    const QString name = m_portList.at(m_currentIndex).toMap().value(QStringLiteral("portName")).toString();
    if (name != m_currentPortName) {
      m_currentPortName = name;
      emit portNameChanged();
    }
    saveConfig();
  } else if (!m_currentPortName.isEmpty()) {
    m_currentPortName.clear();
    emit portNameChanged();
  }
}

// Replaces the list, then finds the remembered port again by name, because its index can shift
// when other ports come or go.
void SerialPortModel::onPortsListUpdated(const QVariantList &list) {
  m_portList = list;
  emit portListChanged();
  LOG_INFO(QStringLiteral("Available serial ports updated:"));
  if (m_currentPortName.isEmpty())
    return;
  const int index = m_scanner.findPortIndexByName(m_currentPortName);
  // The remembered port is no longer listed, so the stack is commanded to disconnect whatever the
  // connect state.
  if (index < 0) {
    if (m_currentIndex != -1) {
      m_currentIndex = -1;
      emit currentIndexChanged();
    }
    emit portNotFound(m_currentPortName);
    if (m_connectState != DISCONNECTED)
      UserNotice::instance()->say(QStringLiteral("分析仪已断开：%1 不见了").arg(m_currentPortName), UserNotice::Error);
    m_stack.command(StateDisconnected);
    return;
  }
  const QVariantMap record = m_scanner.findPortByName(m_currentPortName);
  const QString name = record.value(QStringLiteral("portName")).toString();
  if (name != m_currentPortName) {
    m_currentPortName = name;
    emit portNameChanged();
  }
  if (index != m_currentIndex) {
    // The emit below runs followIndex directly, which saves the port name to the config.
    m_currentIndex = index;
    emit currentIndexChanged();
  }
  emit portFound(record, index);
}

void SerialPortModel::setCurrentIndex(int index) {
  if (index == m_currentIndex)
    return;
  m_currentIndex = index;
  emit currentIndexChanged();
}

// Data written while the port is closed is dropped without notice.
void SerialPortModel::send(const QByteArray &data) {
  if (!m_port.isOpen())
    return;
  m_port.write(data);
}

void SerialPortModel::openSerialPort() {
  if (m_currentPortName.isEmpty())
    return;
  LOG_INFO(QStringLiteral("Open serial Port: ") + m_currentPortName);
  m_port.setPortName(m_currentPortName);
  m_port.setBaudRate(kBaudRate, QSerialPort::AllDirections);
  m_port.setDataBits(QSerialPort::Data8);
  m_port.setStopBits(QSerialPort::OneStop);
  m_port.setParity(QSerialPort::NoParity);
  m_port.setFlowControl(QSerialPort::NoFlowControl);
  LOG_INFO(QStringLiteral("Try to open serial Port: ") + m_currentPortName);
  if (m_port.isOpen()) {
    // Only the connecting state holds the port open here; the handshake decides.
    m_stack.command(StateConnecting);
    return;
  }
  if (m_port.open(QIODevice::ReadWrite)) {
    m_stack.command(StateConnecting);
  } else {
    LOG_INFO(QStringLiteral("%1 %2").arg(QStringLiteral("Failed to open device port: "), m_currentPortName));
    LOG_INFO(QStringLiteral("SerialPortError %1").arg(int(m_port.error())));
    m_stack.command(StateDisconnected);
  }
}

void SerialPortModel::closeSerialPort() { m_stack.command(StateDisconnected); }

void SerialPortModel::setConnectState(ConnectState state) {
  if (state == m_connectState)
    return;
  m_connectState = state;
  emit statusChanged();
}

// The receiver is reset, the identity cleared and the state set to connecting before the queries
// are written, so every answer line meets checkBanner from a clean start.
void SerialPortModel::connectingTransition() {
  LOG_INFO(QStringLiteral("Serial port is connecting..."));
  // A new connection starts clean: nothing of what the last one left half-read
  // may run into the banner.
  m_receiver->reset();
  m_analyserModel = FrameCodec::AnalyserModel::Unknown;
  m_firmwareVersion.clear();
  m_hardwareVersion.clear();
  m_reportedZeroLevel = false;
  setConnectState(CONNECTING);
  m_port.write(kVersionCommand + kZeroCommand);
  m_stack.setCurrentState(StateConnecting);
  // The result is judged only when this timer fires, not when the banner arrives, so the hardware
  // and zero-level lines that follow the banner can still come in.
  m_handshakeTimer.start();
}

// Success sets the stack to connecting before commanding connected, and failure sets it to
// connected before commanding disconnected, so each command starts from the state its registered
// transition begins at.
void SerialPortModel::onHandshakeTimeout() {
  if (m_connected) {
    LOG_INFO(QStringLiteral("Serial port connection succeeded."));
    LOG_INFO(QStringLiteral("Analyser: %1, firmware %2%3")
                 .arg(analyserModelName(), m_firmwareVersion,
                      m_hardwareVersion.isEmpty() ? QString() : QStringLiteral(", ") + m_hardwareVersion));
    if (m_reportedZeroLevel)
      LOG_INFO(QStringLiteral("Zero level %1 dBm, as the analyser reports it").arg(zeroLevelDbm()));
    else
      LOG_INFO(QStringLiteral("Zero level %1 dBm, the model's default (the analyser did not report one)")
                   .arg(zeroLevelDbm()));
    selectAnalyserInput();
    m_stack.setCurrentState(StateConnecting);
    m_stack.command(StateConnected);
  } else {
    LOG_INFO(QStringLiteral("Serial port connection timed out."));
    m_stack.setCurrentState(StateConnected);
    m_stack.command(StateDisconnected);
  }
}

void SerialPortModel::connectedTransition() {
  LOG_INFO(QStringLiteral("Serial port is connected."));
  setConnectState(CONNECTED);
  m_busy = false;
  m_stack.setCurrentState(StateConnected);
}

void SerialPortModel::disconnectingTransition() {
  LOG_INFO(QStringLiteral("Serial port is disconnecting..."));
  // statusChanged fires here and again below, after the identity is cleared, so listeners end on
  // the disconnected values with connected false.
  setConnectState(DISCONNECTED);
  m_connected = false;
  m_analyserModel = FrameCodec::AnalyserModel::Unknown;
  m_reportedZeroLevel = false;
  m_firmwareVersion.clear();
  m_hardwareVersion.clear();
  emit statusChanged();
  m_busy = false;
  m_port.close();
  m_receiver->reset();
  m_stack.setCurrentState(StateDisconnected);
  emit closeConnect();
}
