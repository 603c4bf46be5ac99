/*
 * Exports a sweep or the selected priority frequencies as CSV files. Each export first checks that
 * it has something to write. It then asks for a path in a save dialog that proposes a time-stamped
 * name, turns the CSV text into bytes as a text stream would, and hands them to
 * FileReadWrite::replaceFile. Nothing to write, or a failed write, is logged and shown through
 * UserNotice; a cancelled dialog is only logged.
 */
#include "results/ResModel.h"

#include "analysis/MonitorModel.h"
#include "common/FileReadWrite.h"
#include "common/LoggerService.h"
#include "common/UserNotice.h"
#include "common/VariantListModel.h"
#include "results/CsvFormat.h"
#include "results/FileDialogs.h"

#include <QDateTime>
#include <QTextStream>

namespace {

// The text as a text stream writes it (the locale's encoding), as the exports always were.
QByteArray encoded(const QString &text) {
  QByteArray bytes;
  QTextStream stream(&bytes, QIODevice::WriteOnly);
  stream << text;
  // QTextStream buffers its output, so without the flush the byte array could still be empty when
  // it is returned.
  stream.flush();
  return bytes;
}

}  // namespace

ResModel *ResModel::m_instance = nullptr;

ResModel *ResModel::instance() {
  // Created on the first call, without a parent; later calls return the same object.
  if (!m_instance) m_instance = new ResModel();
  return m_instance;
}

ResModel::ResModel(QObject *parent) : QObject(parent) {}

void ResModel::saveCsv(const QString &defaultFileName, const QVector<QPointF> &points) {
  // Checked before the dialog, so the user is never asked for a path when there is nothing to
  // write.
  if (points.isEmpty()) {
    LOG_INFO(noSweepNotice());
    UserNotice::instance()->say(noSweepNotice(), UserNotice::Warning);
    return;
  }
  const QString path =
      getSaveFilePath(QStringLiteral("CSV"), defaultFileName, QStringLiteral("CSV 文件 (*.csv);;所有文件 (*)"));
  if (path.isEmpty()) {
    LOG_INFO(QStringLiteral("取消保存频谱图数据"));
    return;
  }
  // Written to a temporary file that replaces the target only when complete, so a
  // failed export (a full disk) never leaves a truncated table behind (nor destroys an old one).
  QString reason;
  if (!FileReadWrite::replaceFile(path, encoded(CsvFormat::formatPoints(points)), reason)) {
    LOG_INFO(QStringLiteral("保存频谱图数据失败，无法创建文件"));
    // The reason filled in by replaceFile goes only to the log; the user sees a fixed message.
    LOG_INFO(reason);
    UserNotice::instance()->say(QStringLiteral("保存频谱图数据失败，无法创建文件"), UserNotice::Error);
    return;
  }
  LOG_INFO(QStringLiteral("保存频谱图数据成功"));
}

void ResModel::saveFrequencyList(const QString &defaultFileName) {
  QVector<double> frequencies;
  // Entries are maps, and only those whose "select" is true count, in list order; a "fre" text
  // that is not a number becomes 0.
  const VariantListModel *entries = MonitorModel::instance()->autoMonitorPoints();
  for (int i = 0; i < entries->count(); ++i) {
    const QVariantMap entry = entries->at(i).toMap();
    if (entry.value(QStringLiteral("select")).toBool())
      frequencies.append(entry.value(QStringLiteral("fre")).toString().toDouble());
  }
  if (frequencies.isEmpty()) {
    LOG_INFO(QStringLiteral("No selected priority frequency to save."));
    UserNotice::instance()->say(noSelectionNotice(), UserNotice::Warning);
    return;
  }
  const QString path =
      getSaveFilePath(QStringLiteral("频率列表"), defaultFileName, QStringLiteral("CSV 文件 (*.csv);;所有文件 (*)"));
  if (path.isEmpty()) {
    LOG_INFO(QStringLiteral("Saving the frequency list cancelled."));
    return;
  }
  // Replaces the target only when complete, as every export does.
  QString reason;
  // As in saveCsv, the target is left untouched on failure, and the detailed reason is logged
  // rather than shown.
  if (!FileReadWrite::replaceFile(path, encoded(CsvFormat::formatFrequencyList(frequencies)), reason)) {
    LOG_INFO(QStringLiteral("Saving the frequency list failed: %1").arg(reason));
    UserNotice::instance()->say(QStringLiteral("保存频率列表失败"), UserNotice::Error);
    return;
  }
  LOG_INFO(QStringLiteral("Saved %1 frequencies to %2").arg(frequencies.size()).arg(path));
}

QString ResModel::noSweepNotice() { return QStringLiteral("没有频谱图数据可供保存"); }

QString ResModel::noSelectionNotice() { return QStringLiteral("频率列表为空：请先在自动列表中选择要保存的频率"); }

QString ResModel::getSaveFilePath(const QString &typeName, const QString &defaultFileName, const QString &filter) {
  // The proposal comes from defaultFileName and the current time through
  // CsvFormat::defaultFileName; the dialog's title names the type.
  const QString name = CsvFormat::defaultFileName(defaultFileName, QDateTime::currentDateTime());
  const QString title = tr("保存 %1").arg(typeName);
  return FileDialogs::saveFileName(title, name, filter);
}
