#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <QVector>

// The files of coordination: opening and saving the plan of the one-click
// scan's "互调兼容" mode (PlanModel), and the files coordinators exchange,
// written from the current sweep or the automatic list: Workbench and WSM
// scans, Workbench inclusion and WSM frequency lists, and the HTML
// coordination report. Each call is one dialog of FileDialogs and one atomic
// write; with nothing to write the user is told so and no dialog opens.
class CoordinationFiles : public QObject {
  Q_OBJECT
public:
  static CoordinationFiles *instance();

  // Opens a plan file; false when cancelled or refused (the user is told why).
  Q_INVOKABLE bool openPlan();
  Q_INVOKABLE bool savePlan();

  Q_INVOKABLE void saveWorkbenchScan(const QVector<QPointF> &points);
  Q_INVOKABLE void saveWsmScan(const QVector<QPointF> &points);
  // The selected entries of the automatic list, in list order.
  Q_INVOKABLE void saveWorkbenchList();
  Q_INVOKABLE void saveWsmList();
  // The last plan result on the scan it was solved from; without a plan, the
  // automatic list as one group on the one-click scan's max-hold.
  Q_INVOKABLE void saveReport();

private:
  explicit CoordinationFiles(QObject *parent = nullptr);
  // Asks where (the remembered folder) and writes the bytes whole; the path
  // written, or empty when cancelled or failed (the user is told).
  QString write(const QString &typeName, const QString &defaultFileName, const QString &filter,
                const QByteArray &bytes);

  static CoordinationFiles *m_instance;
};
