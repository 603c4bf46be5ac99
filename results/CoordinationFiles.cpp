/*
 * Connects the coordination commands to files. Each save method first checks that there is
 * something to write: a plan, a sweep, selected list entries, or a result or priority points. If
 * there is nothing, it tells the user and stops. Otherwise it builds the bytes with ScanFormats,
 * PlanModel or CoordinationReport and hands them to write(), which asks for a path through
 * ResModel and replaces the file whole. openPlan goes the other way and loads a size-capped file
 * into PlanModel. Both list exports share selectedEntries(), and saveReport falls back to
 * reportWithoutPlan() when PlanModel holds no result.
 */
#include "results/CoordinationFiles.h"

#include "analysis/MonitorModel.h"
#include "analysis/PlanModel.h"
#include "common/FileReadWrite.h"
#include "common/LoggerService.h"
#include "common/UserNotice.h"
#include "common/VariantListModel.h"
#include "coordination/Coordination.h"
#include "coordination/CoordinationReport.h"
#include "coordination/ScanFormats.h"
#include "results/FileDialogs.h"
#include "results/ResModel.h"

#include <QDateTime>
#include <QFileInfo>
#include <QVariantMap>

#include <algorithm>

namespace {

const QString kPlanFilter = QStringLiteral("协调方案 (*.json);;所有文件 (*)");
const QString kCsvFilter = QStringLiteral("CSV 文件 (*.csv);;所有文件 (*)");
const QString kTextFilter = QStringLiteral("文本文件 (*.txt);;所有文件 (*)");
const QString kHtmlFilter = QStringLiteral("HTML 文件 (*.html);;所有文件 (*)");
// The name a scan carries inside a WSM file.
const QString kReceiverName = QStringLiteral("Veltro Orvik");

// The selected entries of the automatic list, named as the list shows them
// ("IEM 3", "IEM 备用 1"; "频率 2" without a plan).
QVector<ScanFormats::ListEntry> selectedEntries() {
  QVector<ScanFormats::ListEntry> entries;
  // Counts entries per prefix over the whole list, selected or not, so a name keeps the number the
  // list shows. With three "IEM" entries of which only the third is selected, that entry is still
  // called "IEM 3".
  QHash<QString, int> numbers;
  const VariantListModel *list = MonitorModel::instance()->autoMonitorPoints();
  for (int i = 0; i < list->count(); ++i) {
    const QVariantMap entry = list->at(i).toMap();
    const QString group = entry.value(QStringLiteral("group")).toString();
    const bool backup = entry.value(QStringLiteral("backup")).toBool();
    const QString prefix =
        group.isEmpty() ? QStringLiteral("频率") : (backup ? group + QStringLiteral(" 备用") : group);
    // Counted before the selection test for that reason; a prefix's first entry gets 1 because a
    // new hash value starts at 0.
    const int number = ++numbers[prefix];
    if (!entry.value(QStringLiteral("select")).toBool()) continue;
    entries.append({prefix + QLatin1Char(' ') + QString::number(number),
                    Coordination::toKhz(entry.value(QStringLiteral("fre")).toString().toDouble())});
  }
  return entries;
}

// Without a plan: the automatic list as one group over the scan's span, with
// the single-band rules it was found by.
bool reportWithoutPlan(CoordinationReport::Input *input) {
  const MonitorModel *monitor = MonitorModel::instance();
  // The held maximum of the one-click scan is preferred; without one the latest sweep is used as
  // the span.
  input->scan = monitor->scanHold().isEmpty() ? monitor->latestPoints() : monitor->scanHold();
  QVector<int> channels;
  for (const QPointF &point : monitor->priorityPoints()) channels.append(Coordination::toKhz(point.x()));
  // Either empty means no report, and the caller tells the user.
  if (input->scan.isEmpty() || channels.isEmpty()) return false;
  // Sorted so that first() and last() are the lowest and highest channels used for the span below.
  std::sort(channels.begin(), channels.end());
  Coordination::Group group;
  group.name = QStringLiteral("优先频率");
  group.count = channels.size();
  int first = 0;
  int last = 0;
  if (!Coordination::gridBoundsKhz(input->scan.first().x(), input->scan.last().x(), &first, &last)) return false;
  // The span is widened until it holds every channel. Grid bounds 470000 to 700000 kHz with
  // channels 468000 and 600000 give a span of 468000 to 700000.
  group.startKhz = std::min(first, channels.first());
  group.stopKhz = std::max(last, channels.last());
  group.stepKhz = Coordination::kGridKhz;
  input->plan.groups = {group};
  Coordination::GroupResult result;
  // The single result carries the same sorted channels as the single group; its other fields keep
  // their defaults.
  result.channelsKhz = channels;
  input->result.groups = {result};
  return true;
}

}  // namespace

CoordinationFiles *CoordinationFiles::m_instance = nullptr;

CoordinationFiles *CoordinationFiles::instance() {
  // Created on first use with no parent; nothing here deletes it.
  if (!m_instance) m_instance = new CoordinationFiles();
  return m_instance;
}

CoordinationFiles::CoordinationFiles(QObject *parent) : QObject(parent) {}

bool CoordinationFiles::openPlan() {
  const QString path = FileDialogs::openFileName(QStringLiteral("打开协调方案"), kPlanFilter);
  if (path.isEmpty()) {
    LOG_INFO(QStringLiteral("Opening a coordination plan cancelled."));
    return false;
  }
  QByteArray bytes;
  QString reason;
  // The read is capped at Coordination::kMaxPlanBytes. The reason text goes to both the log and
  // the notice.
  if (!FileReadWrite::readFile(path, bytes, reason, Coordination::kMaxPlanBytes)) {
    LOG_WARNING(QStringLiteral("Coordination plan %1 not read: %2").arg(path, reason));
    UserNotice::instance()->say(QStringLiteral("协调方案无法读取：%1").arg(reason), UserNotice::Warning);
    return false;
  }
  // The plan is named after the file without its last suffix. Whether the content is accepted is
  // loadJson's answer.
  return PlanModel::instance()->loadJson(bytes, QFileInfo(path).completeBaseName());
}

bool CoordinationFiles::savePlan() {
  PlanModel *plan = PlanModel::instance();
  if (!plan->hasPlan()) {
    LOG_INFO(QStringLiteral("No coordination plan to save."));
    UserNotice::instance()->say(QStringLiteral("没有协调方案可供保存"), UserNotice::Warning);
    return false;
  }
  const QString path =
      write(QStringLiteral("协调方案"), QStringLiteral("Veltro_%1_plan.json"), kPlanFilter, plan->toJson());
  if (path.isEmpty()) return false;
  // Renamed only after a successful write; saveReport later uses this name as the report's scan
  // name.
  plan->setPlanName(QFileInfo(path).completeBaseName());
  LOG_INFO(QStringLiteral("Coordination plan saved to %1").arg(path));
  return true;
}

QString CoordinationFiles::write(const QString &typeName, const QString &defaultFileName, const QString &filter,
                              const QByteArray &bytes) {
  const QString path = ResModel::getSaveFilePath(typeName, defaultFileName, filter);
  // An empty path is a cancelled dialog, so it is only logged and no notice appears.
  if (path.isEmpty()) {
    LOG_INFO(QStringLiteral("Saving %1 cancelled.").arg(typeName));
    return QString();
  }
  QString reason;
  // On failure the notice names only the file type; the reason goes to the log.
  if (!FileReadWrite::replaceFile(path, bytes, reason)) {
    LOG_WARNING(QStringLiteral("Saving %1 failed: %2").arg(typeName, reason));
    UserNotice::instance()->say(QStringLiteral("保存%1失败").arg(typeName), UserNotice::Error);
    return QString();
  }
  LOG_INFO(QStringLiteral("Saved %1 to %2").arg(typeName, path));
  return path;
}

void CoordinationFiles::saveWorkbenchScan(const QVector<QPointF> &points) {
  if (points.isEmpty()) {
    LOG_INFO(QStringLiteral("No sweep to save as a Workbench scan."));
    UserNotice::instance()->say(ResModel::noSweepNotice(), UserNotice::Warning);
    return;
  }
  // The returned path is not needed here, because write() already reports cancellation and
  // failure.
  write(QStringLiteral("Workbench 扫描"), QStringLiteral("Veltro_%1_workbench.csv"), kCsvFilter,
        ScanFormats::workbenchScan(points));
}

void CoordinationFiles::saveWsmScan(const QVector<QPointF> &points) {
  if (points.isEmpty()) {
    LOG_INFO(QStringLiteral("No sweep to save as a WSM scan."));
    UserNotice::instance()->say(ResModel::noSweepNotice(), UserNotice::Warning);
    return;
  }
  // The latest sweep's time is used when MonitorModel has one, otherwise the current time. The
  // same time stamps the file and forms its title text.
  const QDateTime time = MonitorModel::instance()->latestTime().isValid() ? MonitorModel::instance()->latestTime()
                                                                          : QDateTime::currentDateTime();
  write(QStringLiteral("WSM 扫描"), QStringLiteral("Veltro_%1_wsm.csv"), kCsvFilter,
        ScanFormats::wsmScan(points, kReceiverName, time, QStringLiteral("Veltro %1").arg(time.toString(Qt::ISODate))));
}

void CoordinationFiles::saveWorkbenchList() {
  const QVector<ScanFormats::ListEntry> entries = selectedEntries();
  if (entries.isEmpty()) {
    LOG_INFO(QStringLiteral("No selected priority frequency to save."));
    UserNotice::instance()->say(ResModel::noSelectionNotice(), UserNotice::Warning);
    return;
  }
  // The inclusion list takes only the kHz values. The entry names are used only by the WSM list
  // below.
  QVector<int> khz;
  for (const ScanFormats::ListEntry &entry : entries) khz.append(entry.khz);
  write(QStringLiteral("Workbench 频率表"), QStringLiteral("Veltro_%1_inclusion.txt"), kTextFilter,
        ScanFormats::workbenchFrequencyList(khz));
}

void CoordinationFiles::saveWsmList() {
  const QVector<ScanFormats::ListEntry> entries = selectedEntries();
  if (entries.isEmpty()) {
    LOG_INFO(QStringLiteral("No selected priority frequency to save."));
    UserNotice::instance()->say(ResModel::noSelectionNotice(), UserNotice::Warning);
    return;
  }
  write(QStringLiteral("WSM 频率表"), QStringLiteral("Veltro_%1_wsm_list.csv"), kCsvFilter,
        ScanFormats::wsmFrequencyList(entries));
}

void CoordinationFiles::saveReport() {
  const PlanModel *plan = PlanModel::instance();
  CoordinationReport::Input input;
  // Plan, scan and result are taken as they were when solved (resultPlan, resultScan), so a later
  // edit of the plan does not change the report.
  if (plan->hasPlan() && plan->hasResult()) {
    input.plan = plan->resultPlan();
    input.scan = plan->resultScan();
    input.result = plan->result();
    input.scanName = plan->planName();
  } else if (!reportWithoutPlan(&input)) {
    LOG_INFO(QStringLiteral("No coordination result for a report."));
    UserNotice::instance()->say(QStringLiteral("没有协调结果可供保存：请先进行一键扫描"), UserNotice::Warning);
    return;
  }
  input.title = QStringLiteral("Veltro Orvik");
  input.time = QDateTime::currentDateTime();
  // A report without a plan, or one from an unnamed plan, gets the one-click scan's name.
  if (input.scanName.isEmpty()) input.scanName = QStringLiteral("一键扫描");
  write(QStringLiteral("协调报告"), QStringLiteral("Veltro_%1_report.html"), kHtmlFilter,
        CoordinationReport::html(input));
}
