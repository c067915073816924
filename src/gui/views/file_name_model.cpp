/*
 * Holds a flat list of names that changes only as a whole, through a reset that makes attached
 * views drop their old indexes and read the rows again.
 */
#include "gui/views/file_name_model.h"

namespace quillmere {

void FileNameModel::setNames(QStringList names) {
  beginResetModel();
  m_names = std::move(names);
  endResetModel();
}

int FileNameModel::rowCount(const QModelIndex& parent) const {
  // A list has rows only at its root.
  return parent.isValid() ? 0 : static_cast<int>(m_names.size());
}

QVariant FileNameModel::data(const QModelIndex& index, int role) const {
  // Turns away an index that is invalid, out of range or from another model, which keeps at()
  // below within bounds.
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return {};
  if (role == Qt::DisplayRole)
    return m_names.at(index.row());
  return {};
}

Qt::ItemFlags FileNameModel::flags(const QModelIndex& index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

} // namespace quillmere
