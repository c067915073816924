#include "core/sidecar/sidecar_spelling.h"

#include "core/platform/directory_listing.h"
#include "core/sidecar/sidecar_error.h"

#include <algorithm>
#include <cctype>

namespace quillmere {

namespace {

bool isXmpInAnyCase(std::string_view extension) {
  return std::ranges::equal(extension, std::string_view("xmp"), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == b;
  });
}

// "“A” and “B”", "“A”, “B” and “C”".
std::string quotedList(const std::vector<std::string>& names) {
  std::string list;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0)
      list += i + 1 == names.size() ? " and " : ", ";
    list += "\u201C" + names[i] + "\u201D";
  }
  return list;
}

Error caseVariantsError(std::vector<std::string> names) {
  std::ranges::sort(names);
  return {SidecarErrc::caseVariants,
          "The files " + quotedList(names) +
              " differ only in letter case, so it isn\u2019t clear which one is the "
              "sidecar; keep one of them."};
}

} // namespace

const std::optional<SidecarSpellings::Spellings>& SidecarSpellings::listing(const FileURL& folder) {
  auto listed = m_folders.find(folder.path());
  if (listed == m_folders.end()) {
    Spellings spellings;
    // Hidden names (our temporaries among them) are never reported.
    const auto read = listFolder(folder.path(), [&](std::string_view name) {
      if (isXmpInAnyCase(pathExtensionOfName(name)))
        spellings[std::string(baseNameOfName(name))].emplace_back(name);
    });
    listed =
        m_folders.emplace(folder.path(), read ? std::optional(std::move(spellings)) : std::nullopt)
            .first;
  }
  return listed->second;
}

bool SidecarSpellings::mayExist(const FileURL& sidecar) {
  const auto& spellings = listing(sidecar.deletingLastPathComponent());
  return !spellings || spellings->contains(baseNameOfName(sidecar.lastPathComponent()));
}

std::expected<SidecarTarget, Error> SidecarSpellings::resolve(const SidecarTarget& target) {
  // Only the sidecar that is created when missing could be doubled.
  if (!target.createdWhenMissing)
    return target;
  const FileURL folder = target.sidecar.deletingLastPathComponent();
  const auto& spellings = listing(folder);
  if (!spellings)
    return target;
  const std::string_view name = target.sidecar.lastPathComponent();
  const auto names = spellings->find(baseNameOfName(name));
  if (names == spellings->end() || std::ranges::find(names->second, name) != names->second.end())
    return target;
  if (names->second.size() > 1)
    return std::unexpected(caseVariantsError(names->second));
  // On FAT and exFAT this is the very file the exact name reaches; elsewhere
  // the only sidecar the RAW file has. Either way it is replaced under the
  // spelling it has.
  return SidecarTarget{folder.appendingPathComponent(names->second.front()),
                       target.createdWhenMissing};
}

} // namespace quillmere
