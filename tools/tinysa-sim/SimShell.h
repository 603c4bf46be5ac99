#pragma once

// The analyser's USB shell as a pure state machine: bytes in, timed bytes out.
// It knows nothing of file descriptors or clocks; the caller passes the time
// (milliseconds of a monotonic clock) and writes out what falls due. Like the
// firmware, it reads no input while a command is still running, so commands
// sent in one go are answered one after the other.

#include "tools/tinysa-sim/SimFaults.h"
#include "tools/tinysa-sim/SimFirmware.h"
#include "tools/tinysa-sim/SimFrame.h"
#include "tools/tinysa-sim/SimRbw.h"
#include "tools/tinysa-sim/SimScene.h"

#include <QByteArray>
#include <QList>
#include <QVector>
#include <QtGlobal>

namespace tinysasim {

enum class Model {
  Basic,  // tinySA, version "tinySA_v1.4-105-g090fcb8"
  Ultra,  // tinySA Ultra, version "tinySA4_v1.4-143-g864bb27" plus a hardware line
};

constexpr int kDefaultBannerDelayMs = 1500;
// DeviceConfig::sweepMs: the scan takes the time of the firmware's timing model (SimRbw.h).
constexpr int kSweepMsFromModel = -1;

struct DeviceConfig {
  SceneConfig scene;
  QVector<FaultPlan> faults;
  Model model = Model::Basic;
  // The zero level set with "zero N" and saved on the analyser; 0: the model's (128 or 174).
  int zeroLevelDbm = 0;
  // An Ultra restores its last mode at power-on: true when that was a generator mode.
  bool bootsAsGenerator = false;
  // The firmware's build number (v1.4-N); 0: the model's banner (105 or 143).
  // It decides scanraw's fourth argument, the prompt after an interrupted scan
  // and whether input is read during a scan (SimFirmware.h).
  int firmwareBuild = 0;
  // Time of a 1000-point scan, scaled by the points; kSweepMsFromModel: the
  // firmware's timing model with the RBW below.
  int sweepMs = kSweepMsFromModel;
  int rbwX10 = kAutoRbw;  // the RBW set on the analyser, in 100 Hz; kAutoRbw: auto
  int bannerDelayMs = kDefaultBannerDelayMs;
};

// One scanraw answer, for the log.
struct FrameRecord {
  quint64 sweepIndex = 0;
  qint64 startHz = 0;
  qint64 stopHz = 0;
  int points = 0;
  FaultSet faults = 0;
  int bytes = 0;  // frame and prompt bytes as sent
  bool lowInput = false;  // a tinySA measured it on its low input
  qint64 atMs = 0;        // when the command was read (the device's clock)
  qint64 durationMs = 0;  // how long the scan measures
};

// The exact texts of the shell.
constexpr char kShellBanner[] = "\r\ntinySA Shell\r\n";
constexpr char kBasicVersion[] = "tinySA_v1.4-105-g090fcb8\r\n";
constexpr char kUltraVersion[] = "tinySA4_v1.4-143-g864bb27\r\nHW Version:V0.4.5.1.1 \r\n";
constexpr char kWrongVersion[] = "tinySA_v1.4-105\r\n";
constexpr char kInvalidRange[] = "frequency range is invalid\r\n";
constexpr char kBasicModeUsage[] = "usage: mode low|high input|output\r\n";
constexpr char kUltraModeUsage[] = "usage: mode [low] input|output\r\n";
// cmd_zero without an argument prints its usage and the level: "usage: zero {level}\r\n174dBm\r\n".
constexpr char kZeroUsage[] = "usage: zero {level}\r\n";
// main.c: VNA_SHELL_MAX_LENGTH 48, so a line holds 47 characters; the rest is
// neither kept nor echoed.
constexpr int kMaxLineBytes = 47;

class SimShell {
public:
  explicit SimShell(const DeviceConfig &config);

  // A client opened the port: the shell greets it.
  void clientOpened(qint64 nowMs);
  // The client went away: half-typed lines and pending output are forgotten.
  void clientClosed();
  // Bytes from the client; they are read (echoed, executed) when the shell is idle.
  void receive(const QByteArray &bytes, qint64 nowMs);
  // Runs the shell up to nowMs and hands out the chunks that are due, in order;
  // each is meant for one write.
  QList<QByteArray> takeDue(qint64 nowMs);
  // The next time something happens without new input, or -1.
  qint64 nextEventMs(qint64 nowMs) const;

  // Frames begun since the last call.
  QVector<FrameRecord> takeFrameRecords();
  // The "mode" commands carried out since the last call, as typed ("mode high input").
  QVector<QByteArray> takeModeCommands();
  // "version" has been answered at least once.
  bool versionAnswered() const { return m_versionAnswered; }
  // A tinySA measuring on its low input (it starts there).
  bool lowInput() const { return m_config.scene.lowInput; }
  // Sweeps whose complete frame ended in the chunks handed out by takeDue since the last call.
  QVector<quint64> takeFrameEnds();
  // Frames begun so far (= index of the next sweep).
  quint64 sweepCount() const { return m_sweepIndex; }
  // The run's unplug point is reached and its last frame is out.
  bool unplugDue(qint64 nowMs) const;

  qint64 sweepStartHz() const { return m_startHz; }
  qint64 sweepStopHz() const { return m_stopHz; }
  int sweepPoints() const { return m_points; }

private:
  struct Pending {
    qint64 atMs;
    QByteArray bytes;
    bool sealed;  // a chunk of a frame: sent as it is, never merged with text
    qint64 frameEndOfSweep = -1;  // the chunk carries the final "}" of this sweep's complete frame
    qint64 sweep = -1;            // a write of this sweep's frame
    int frameBytes = 0;           // how many of its bytes belong to that frame (not to the prompt)
  };

  void enqueue(qint64 atMs, const QByteArray &bytes, bool sealed = false, qint64 frameEndOfSweep = -1,
               qint64 sweep = -1, int frameBytes = 0);
  void process(qint64 nowMs);
  void handleByte(char byte, qint64 nowMs);
  void execute(const QByteArray &line, qint64 nowMs);
  void version(qint64 nowMs);
  void sweep(const QList<QByteArray> &words, qint64 nowMs);
  void scanraw(const QList<QByteArray> &words, qint64 nowMs);
  void mode(const QList<QByteArray> &words, qint64 nowMs);
  void zero(const QList<QByteArray> &words, qint64 nowMs);
  // Starts the frame of the next sweep at atMs (a scanraw, or the next frame of a repeating one).
  void startFrame(const ScanrawArguments &scan, qint64 atMs);
  // A repeating scan starts its next frame when the last one is measured.
  void continueRepeat(qint64 nowMs);
  int firmwareBuild() const;
  // Firmware from 222 reads input during a scan that has run 5 s: echoed into
  // the binary stream; a line naming a command of the sweep thread ends the
  // scan ("}" and no prompt) and then runs, any other is answered in the stream.
  bool readsDuringScan(qint64 nowMs) const;
  void endScanForCommand(qint64 nowMs);
  bool inputBlocked(qint64 nowMs) const;

  DeviceConfig m_config;
  FaultSet m_runFaults = 0;
  quint64 m_unplugAfterSweeps = 0;  // 0 = never
  QByteArray m_input;
  QByteArray m_line;
  QList<Pending> m_output;
  qint64 m_busyUntilMs = 0;
  // The scan in flight (from its command to its last byte), for input during it.
  bool m_scanning = false;
  bool m_insertNow = false;  // output goes into the stream now, before the scan's packets to come
  qint64 m_scanStartedMs = 0;
  // The frame in flight, so that a command read during it can end it after
  // the records measured so far.
  struct Frame {
    qint64 sweep = -1;
    qint64 startMs = 0;
    int durationMs = 0;
    int points = 0;
    QByteArray bytes;     // the frame as the scan sends it, without a prompt
    bool closed = false;  // it ends with its "}"
  };
  Frame m_frame;
  // scanraw's repeat option: the scan whose frames follow each other until interrupted.
  bool m_repeating = false;
  ScanrawArguments m_repeatScan;
  int m_rbwX10 = kAutoRbw;
  quint64 m_sweepIndex = 0;
  QVector<FrameRecord> m_records;
  QVector<QByteArray> m_modeCommands;
  bool m_versionAnswered = false;
  QVector<quint64> m_frameEnds;
  qint64 m_startHz = 0;
  qint64 m_stopHz = 0;
  int m_points = 0;
};

}  // namespace tinysasim
