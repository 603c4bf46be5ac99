#pragma once

// A coordination plan: several groups of transmitters (each on its own tuning
// grid, band, count, spacing and intermodulation guards), frequencies already
// in use that must be protected, ranges that must stay clear and the level a
// quiet frequency may not exceed. Read from JSON (docs/COORDINATION.md shows
// the layout); pure, so the command line, the application and the tests share it.
//
// Everything is held in whole kHz, as in Coordination.h.

#include <QByteArray>
#include <QString>
#include <QVector>

namespace Coordination {

// The distances a transmitter keeps (kHz). A product of other transmitters
// may not land closer than the guard of the channel it hits; two channels are
// at least the larger of their spacings apart. A guard of 0 switches that rule
// off for the channel (the fifth order is off unless set).
struct GroupRules {
  int spacingKhz = 350;
  int im2Khz = 100;  // 2a - b
  int im3Khz = 50;   // a + b - c
  int fifthKhz = 0;  // 3a - 2b
};

struct Group {
  QString name;
  int count = 0;
  int startKhz = 0;  // the grid starts here: start + k * step
  int stopKhz = 0;
  int stepKhz = 25;
  GroupRules rules;
  int backups = 0;
  QString profile;  // the equipment profile the rules came from, if any
};

struct KhzRange {
  int startKhz = 0;
  int stopKhz = 0;
  bool contains(int khz) const { return khz >= startKhz && khz <= stopKhz; }
};

struct Plan {
  double thresholdDbm = -90.0;
  QVector<KhzRange> exclude;
  QVector<int> fixedKhz;  // transmitters already on air: never moved, always protected
  QVector<Group> groups;
  int totalCount() const;
};

// The rules a fixed frequency gets (the handheld defaults).
GroupRules fixedRules();

// Bounds of a plan, so that no plan can ask for unbounded work or memory.
constexpr int kMaxGroups = 32;
constexpr int kMaxGroupCount = 10000;
constexpr int kMaxTotalCount = 10000;
constexpr int kMaxBackups = 100;
constexpr int kMaxFixed = 1000;
constexpr int kMaxExclusions = 1000;
constexpr int kMaxRuleKhz = 100000;
constexpr int kMaxStepKhz = 100000;
constexpr double kMaxPlanFrequencyMhz = 1e6;
constexpr int kMaxPlanBytes = 1024 * 1024;

struct PlanParse {
  Plan plan;
  QString error;  // one line naming the member (or the line of a JSON syntax error)
  bool ok() const { return error.isEmpty(); }
};

// Reads and checks a plan; a group names either a profile or its numbers
// (numbers given beside a profile override the profile's).
PlanParse parsePlan(const QByteArray &json);

// A named set of rules for a kind of equipment, shipped as data (profiles.json).
struct Profile {
  QString name;
  QString description;
  GroupRules rules;
};
QVector<Profile> equipmentProfiles();

// The plan's JSON layout again (for tests and for the application to save).
QByteArray planToJson(const Plan &plan);

}  // namespace Coordination
