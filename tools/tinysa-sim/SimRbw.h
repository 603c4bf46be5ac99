#pragma once

// The resolution bandwidth and the time a scan takes, after the firmware's
// sa_core.c (update_rbw, step_delay_table) and sa_cmd.c (cmd_rbw). RBWs are
// in units of 100 Hz ("x10" of kHz), as the firmware keeps them.

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace tinysasim {

constexpr int kAutoRbw = 0;  // rbw_x10 == 0: the RBW follows the frequency step
// Measuring one point takes this long besides the settling delay (MEASURE_TIME).
constexpr int kMeasureTimeUs = 127;

// The RBW the analyser uses for a frequency step (update_rbw): the manual one,
// or twice the step; limited to 2.6...600 kHz (Basic) or 0.1...850 kHz (Ultra).
int actualRbwX10(bool ultra, int rbwX10, qint64 frequencyStepHz);
// Measurements per point: more than one when twice the step exceeds the RBW (vbwSteps).
int measurementsPerPoint(bool ultra, int rbwX10, qint64 frequencyStepHz);
// The settling delay before a measurement at this RBW (step_delay_table), in µs.
int stepDelayUs(bool ultra, int actualRbwX10);
// The time of a scanraw of `points` points over start...stop, in ms: per point
// the measurements times (step delay + kMeasureTimeUs).
int scanDurationMs(bool ultra, int rbwX10, qint64 startHz, qint64 stopHz, int points);

// "100kHz": an RBW as cmd_rbw prints it (the firmware's "%.1F" of hertz, then "Hz").
QByteArray rbwText(int actualRbwX10);
// Reads "rbw" as the option --rbw and cmd_rbw take it: "auto" or "0", or kHz in
// 0.2...600 (Basic) or 0.2...850 (Ultra). False when out of range or no number.
bool parseRbwKhz(const QByteArray &text, bool ultra, int *rbwX10);
// cmd_rbw: sets *rbwX10 and answers nothing, or answers its usage and the RBW
// in use for the analyser's own sweep step (`words` includes the command).
QByteArray rbwCommand(const QList<QByteArray> &words, bool ultra, qint64 sweepStepHz, int *rbwX10);

}  // namespace tinysasim
