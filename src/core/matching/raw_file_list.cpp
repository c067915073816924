/*
 * Stores folder paths, names and entries as flat data addressed by 32-bit numbers, and joins
 * folder and name into a path only when a URL is asked for. An offset into the names or entries
 * splits in two: its high bits choose the chunk and its low bits the place inside. Adding writes
 * the folder first, then the name, then the entry that refers to both.
 */
#include "core/matching/raw_file_list.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace quillmere {

// A name never spans two chunks, so a chunk must hold the longest name.
static_assert(NAME_MAX < (1u << 20));

std::string_view RawFileList::folderPath(std::uint32_t folder) const {
  const std::size_t start = m_folderStarts[folder];
  const std::size_t end =
      folder + 1 < m_folderStarts.size() ? m_folderStarts[folder + 1] : m_folderPaths.size();
  return std::string_view(m_folderPaths).substr(start, end - start);
}

const RawFileList::Entry& RawFileList::entry(std::uint32_t position) const {
  // Position 70000 is place 4464 of chunk 1, as a chunk holds 65536 entries.
  return m_entryChunks[position >> kEntryChunkShift][position & (kEntryChunkSize - 1)];
}

std::uint32_t RawFileList::storeName(std::string_view name) {
  const std::uint32_t usedInChunk = m_nameEnd & (kNameChunkSize - 1);
  // The first test fails for an empty list, and also when the last chunk is exactly full, since
  // m_nameEnd then already points into a chunk that does not exist yet.
  const bool hasRoom = (m_nameEnd >> kNameChunkShift) < m_nameChunks.size() &&
                       usedInChunk + name.size() <= kNameChunkSize;
  if (!hasRoom) {
    m_nameChunks.push_back(std::make_unique_for_overwrite<char[]>(kNameChunkSize));
    // The rest of the old chunk stays unused: with m_nameEnd at 1048570, a name of 10 bytes does
    // not fit and starts at 1048576 instead.
    m_nameEnd = static_cast<std::uint32_t>(m_nameChunks.size() - 1) << kNameChunkShift;
  }
  const std::uint32_t start = m_nameEnd;
  std::memcpy(&m_nameChunks[start >> kNameChunkShift][start & (kNameChunkSize - 1)], name.data(),
              name.size());
  m_nameEnd += static_cast<std::uint32_t>(name.size());
  return start;
}

void RawFileList::add(std::string_view folderPath, std::string_view name) {
  // Only the last folder is compared, so a folder that comes back later is stored a second time,
  // which costs space but leaves every entry right.
  const bool isNewFolder =
      m_folderStarts.empty() ||
      this->folderPath(static_cast<std::uint32_t>(m_folderStarts.size() - 1)) != folderPath;
  if (isNewFolder) {
    m_folderStarts.push_back(static_cast<std::uint32_t>(m_folderPaths.size()));
    m_folderPaths += folderPath;
  }
  // The size is a multiple of the chunk size when there is no chunk yet or the last one is full.
  if ((m_size & (kEntryChunkSize - 1)) == 0)
    m_entryChunks.push_back(std::make_unique_for_overwrite<Entry[]>(kEntryChunkSize));
  m_entryChunks.back()[m_size & (kEntryChunkSize - 1)] = {
      static_cast<std::uint32_t>(m_folderStarts.size() - 1), storeName(name),
      static_cast<std::uint32_t>(name.size())};
  ++m_size;
}

void RawFileList::append(const RawFileList& other) {
  // Folder numbers and name offsets mean something only within their own list, so entries are
  // added again by their text.
  for (std::uint32_t position = 0; position < other.m_size; ++position)
    add(other.folderPath(other.entry(position).folder), other.name(position));
}

std::string_view RawFileList::name(std::uint32_t position) const {
  const Entry& found = entry(position);
  return {&m_nameChunks[found.nameStart >> kNameChunkShift][found.nameStart & (kNameChunkSize - 1)],
          found.nameLength};
}

FileURL RawFileList::url(std::uint32_t position) const {
  const std::string_view folder = folderPath(entry(position).folder);
  const std::string_view entryName = name(position);
  std::string path;
  path.reserve(folder.size() + entryName.size());
  path += folder;
  path += entryName;
  // Folder paths come from the walk, which starts at an absolute FileURL.
  auto url = FileURL::fromPath(std::move(path));
  if (!url)
    std::abort();
  return *std::move(url);
}

std::vector<FileURL> RawFileList::urls() const {
  std::vector<FileURL> all;
  all.reserve(m_size);
  for (std::uint32_t position = 0; position < m_size; ++position)
    all.push_back(url(position));
  return all;
}

} // namespace quillmere
