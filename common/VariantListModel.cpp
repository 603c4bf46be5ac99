/*
 * Holds a QList of QVariant values and exposes each to views through a single role. Each change is
 * wrapped in the matching begin/end insert, remove or reset call, so attached views stay in step.
 * remove, update and clear also emit listChanged; append and insert do not.
 */
#include "common/VariantListModel.h"

#include <QVariantMap>

VariantListModel::VariantListModel(QObject *parent) : QAbstractListModel(parent) {}

int VariantListModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : m_items.size();
}

// The role is ignored; a row out of range gives an invalid QVariant.
QVariant VariantListModel::data(const QModelIndex &index, int /*role*/) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= m_items.size())
    return QVariant();
  return m_items.at(index.row());
}

QHash<int, QByteArray> VariantListModel::roleNames() const { return {{kModelDataRole, "modelData"}}; }

void VariantListModel::append(const QVariant &value) {
  const int row = m_items.size();
  beginInsertRows(QModelIndex(), row, row);
  m_items.append(value);
  endInsertRows();
}

void VariantListModel::append(const QList<QVariant> &values) {
  // One insert notification per value, in order.
  for (const QVariant &value : values)
    append(value);
}

void VariantListModel::insert(int pos, const QVariant &value) {
  // pos equal to the size appends; any other out-of-range pos is ignored without a signal.
  if (pos < 0 || pos > m_items.size())
    return;
  beginInsertRows(QModelIndex(), pos, pos);
  m_items.insert(pos, value);
  endInsertRows();
}

int VariantListModel::indexOf(const QVariant &value) const { return m_items.indexOf(value); }

int VariantListModel::indexOf(const QString &key, const QVariant &value) const {
  for (int i = 0; i < m_items.size(); ++i) {
    // Reads each element as a map and compares the entry under key; the first match wins, and -1
    // means none.
    if (m_items.at(i).toMap().value(key) == value)
      return i;
  }
  return -1;
}

void VariantListModel::remove(int index) {
  if (index < 0 || index >= m_items.size())
    return;
  beginRemoveRows(QModelIndex(), index, index);
  m_items.removeAt(index);
  endRemoveRows();
  emit listChanged();
}

// Replaces the element at index; index equal to the size appends instead (size 3, update(3, x)
// puts x at row 3). Any other index changes nothing, but listChanged is still emitted.
void VariantListModel::update(int index, QVariant data) {
  // The removal is announced to views, but listChanged comes once, at the end.
  if (index >= 0 && index < m_items.size()) {
    beginRemoveRows(QModelIndex(), index, index);
    m_items.removeAt(index);
    endRemoveRows();
  }
  if (index >= 0 && index <= m_items.size())
    insert(index, data);
  emit listChanged();
}

void VariantListModel::clear() {
  beginResetModel();
  m_items.clear();
  endResetModel();
  emit listChanged();
}

int VariantListModel::count() const { return m_items.size(); }

QVariant VariantListModel::at(int index) const {
  return (index >= 0 && index < m_items.size()) ? m_items.at(index) : QVariant();
}

QList<QVariant> VariantListModel::data() const { return m_items; }
