/*
 * Appends RAW entries to flat strings and turns stored offsets back into names, folder paths and
 * URLs. A position is an entry's place in the order of add() calls; the readers index with it
 * unchecked, so it must be below size(). Views from name() point into the shared string and may
 * dangle after a later add().
 */
#include "matching/raw_file_list.h"

namespace quillmere {

std::string_view RawFileList::folderPath(std::uint32_t folder) const {
  const std::size_t start = m_folderStarts[folder];
  // A folder's end is not stored: with starts 0 and 10 and 25 characters in all, folder 0 spans 0
  // to 10 and the last one 10 to 25.
  const std::size_t end =
      folder + 1 < m_folderStarts.size() ? m_folderStarts[folder + 1] : m_folderPaths.size();
  return std::string_view(m_folderPaths).substr(start, end - start);
}

void RawFileList::add(std::string_view folderPath, std::string_view name) {
  // Only the latest folder is compared, so one that comes back after another is stored a second
  // time; its entries still resolve correctly.
  const bool isNewFolder =
      m_folderStarts.empty() ||
      this->folderPath(static_cast<std::uint32_t>(m_folderStarts.size() - 1)) != folderPath;
  if (isNewFolder) {
    // The start is the length before appending, so it must be taken before the string grows; the
    // same holds for nameStart below.
    m_folderStarts.push_back(static_cast<std::uint32_t>(m_folderPaths.size()));
    m_folderPaths += folderPath;
  }
  m_entries.push_back({static_cast<std::uint32_t>(m_folderStarts.size() - 1),
                       static_cast<std::uint32_t>(m_names.size()),
                       static_cast<std::uint32_t>(name.size())});
  m_names += name;
}

std::string_view RawFileList::name(std::uint32_t position) const {
  const Entry& entry = m_entries[position];
  return std::string_view(m_names).substr(entry.nameStart, entry.nameLength);
}

FileURL RawFileList::url(std::uint32_t position) const {
  const std::string_view folder = folderPath(m_entries[position].folder);
  const std::string_view entryName = name(position);
  std::string path;
  path.reserve(folder.size() + entryName.size());
  path += folder;
  path += entryName;
  return *FileURL::fromPath(std::move(path));
}

std::vector<FileURL> RawFileList::urls() const {
  std::vector<FileURL> all;
  all.reserve(m_entries.size());
  for (std::uint32_t position = 0; position < m_entries.size(); ++position)
    all.push_back(url(position));
  return all;
}

} // namespace quillmere
