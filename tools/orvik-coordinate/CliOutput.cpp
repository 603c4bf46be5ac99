/*
 * Renders a coordination result for the command-line tool in one of three forms: group-labelled
 * lines, bare MHz lines, or a hand-built JSON object. It also writes output files through
 * QSaveFile. The text and JSON forms pair plan groups with result groups by index and stop at the
 * shorter list. Frequencies stay in kHz until formatMhz turns them into text.
 */
#include "tools/orvik-coordinate/CliOutput.h"

#include "coordination/Coordination.h"

#include <QSaveFile>

namespace CliOutput {

namespace {

using Coordination::formatMhz;

QByteArray jsonString(const QString &text) {
  QByteArray out = "\"";
  for (const QChar c : text) {
    if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
      out += '\\';
      out += char(c.unicode());
    } else if (c.unicode() < 0x20) {
      out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toLatin1();
    } else {
      out += QString(c).toUtf8();
    }
  }
  return out + '"';
}

QByteArray mhzArray(const QVector<int> &khz) {
  QByteArray out = "[";
  // ", " goes before every element after the first; an empty vector gives "[]".
  for (int i = 0; i < khz.size(); ++i) out += (i ? ", " : "") + formatMhz(khz[i]).toLatin1();
  return out + ']';
}

}  // namespace

QByteArray text(const Coordination::Plan &plan, const Coordination::PlanResult &result) {
  QByteArray out;
  for (int g = 0; g < plan.groups.size() && g < result.groups.size(); ++g) {
    const QByteArray name = plan.groups[g].name.toUtf8();
    for (int khz : result.groups[g].channelsKhz) out += name + ' ' + formatMhz(khz).toLatin1() + '\n';
    for (int khz : result.groups[g].backupsKhz) out += name + " backup " + formatMhz(khz).toLatin1() + '\n';
  }
  return out;
}

// Only channels are listed; backups and group names are left out.
QByteArray bareList(const Coordination::PlanResult &result) {
  QByteArray out;
  for (const Coordination::GroupResult &group : result.groups) {
    for (int khz : group.channelsKhz) out += formatMhz(khz).toLatin1() + '\n';
  }
  return out;
}

QByteArray json(const Coordination::Plan &plan, const Coordination::PlanResult &result) {
  QByteArray out = "{\"groups\": [";
  for (int g = 0; g < plan.groups.size() && g < result.groups.size(); ++g) {
    out += QByteArray(g ? ",\n  " : "\n  ") + "{\"name\": " + jsonString(plan.groups[g].name) +
           ", \"asked\": " + QByteArray::number(plan.groups[g].count) +
           ", \"channels\": " + mhzArray(result.groups[g].channelsKhz) +
           ", \"backups\": " + mhzArray(result.groups[g].backupsKhz) + '}';
  }
  // The fixed frequencies come from the plan, not from the result.
  out += "],\n \"fixed\": " + mhzArray(plan.fixedKhz) +
         ",\n \"firstFit\": " + QByteArray::number(result.firstFitCount) +
         ", \"maximumProven\": " + (result.maximumProven ? "true" : "false") +
         ", \"stoppedEarly\": " + (result.stoppedEarly ? "true" : "false") + "}\n";
  return out;
}

bool save(const QString &path, const QByteArray &content, QString *error) {
  QSaveFile file(path);
  // QSaveFile replaces the target only on commit, so any failed step, including a short write,
  // leaves an existing file as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
    *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return false;
  }
  return true;
}

}  // namespace CliOutput
