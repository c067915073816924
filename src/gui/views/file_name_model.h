#pragma once

#include <QAbstractListModel>
#include <QStringList>

namespace quillmere {

/// The names a FileList shows, one row each in list order. Nothing in the
/// window edits, selects, drags or drops them.
class FileNameModel final : public QAbstractListModel {
  Q_OBJECT

public:
  using QAbstractListModel::QAbstractListModel;

  /// Replaces every name in one model reset.
  void setNames(QStringList names);
  [[nodiscard]] const QStringList& names() const { return m_names; }

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
  QStringList m_names;
};

} // namespace quillmere
