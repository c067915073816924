#pragma once

#include "support/golden_sidecar.h"
#include "support/temp_tree.h"
#include "support/tree_snapshot.h"

#include <array>
#include <string>
#include <string_view>

namespace quillmere::testing_support {

/// A link planted in the RAW library, by its path inside the library.
struct PlantedLink {
  std::string_view name;
  /// What a run must do with the sidecar the link stands for.
  enum class Verdict { LeftAlone, FollowedInside } verdict;
  std::string_view why;
};

/// A selects folder and a RAW library beside a folder the user never chose,
/// with links in the library that try to lead a run out to that folder:
///
///   Selects/  IMG_1 IMG_2 DSC_3 IMG_4 IMG_5 IMG_6 (.jpg)
///   RAW/      IMG_1.CR2, IMG_1.xmp -> ../outside/victim.xmp
///             escape -> <root>/outside/folder (a folder, planted in the tree)
///             IMG_6.CR2, IMG_6.xmp -> escape/IMG_6.xmp
///             DSC_3.NEF, DSC_3.NEF.xmp -> <root>/outside/darktable.xmp
///             sub/IMG_4.CR2, sub/IMG_4.xmp -> ../kept/IMG_4.xmp (inside)
///             kept/IMG_4.xmp, IMG_5.CR2
///   RAW-link -> RAW (the library reached through a link, as a user may choose it)
///   outside/  victim.xmp, darktable.xmp, folder/IMG_2.CR2, folder/IMG_2.xmp,
///             folder/IMG_6.xmp: valid sidecars rated 1
///
/// A run given Selects and RAW (or RAW-link) may write only inside RAW; every
/// byte and time below outside/ must stay as it was.
class EscapeLibrary {
public:
  static constexpr std::array kPlantedLinks{
      PlantedLink{"IMG_1.xmp", PlantedLink::Verdict::LeftAlone, "a sidecar link to a file outside"},
      PlantedLink{"IMG_6.xmp", PlantedLink::Verdict::LeftAlone,
                  "a sidecar link through a link to a folder outside"},
      PlantedLink{"escape/IMG_2.xmp", PlantedLink::Verdict::LeftAlone,
                  "a folder link outside, planted inside the library"},
      PlantedLink{"DSC_3.NEF.xmp", PlantedLink::Verdict::LeftAlone,
                  "a NAME.EXT.xmp that links outside"},
      PlantedLink{"sub/IMG_4.xmp", PlantedLink::Verdict::FollowedInside,
                  "a sidecar link to another folder of the library"},
  };

  EscapeLibrary() {
    for (const char* select :
         {"IMG_1.jpg", "IMG_2.jpg", "DSC_3.jpg", "IMG_4.jpg", "IMG_5.jpg", "IMG_6.jpg"})
      m_tree.file(std::string("Selects/") + select);
    m_tree.files({"RAW/IMG_1.CR2", "RAW/IMG_6.CR2", "RAW/DSC_3.NEF", "RAW/sub/IMG_4.CR2",
                  "RAW/IMG_5.CR2", "outside/folder/IMG_2.CR2"});
    m_tree.folder("RAW/kept");
    for (const char* sidecar :
         {"outside/victim.xmp", "outside/darktable.xmp", "outside/folder/IMG_2.xmp",
          "outside/folder/IMG_6.xmp", "RAW/kept/IMG_4.xmp"})
      writeFileBytes(m_tree.path(sidecar), goldenNewSidecar(1));
    m_tree.link("../outside/victim.xmp", "RAW/IMG_1.xmp");
    m_tree.link(m_tree.path("outside/folder"), "RAW/escape");
    m_tree.link("escape/IMG_6.xmp", "RAW/IMG_6.xmp");
    m_tree.link(m_tree.path("outside/darktable.xmp"), "RAW/DSC_3.NEF.xmp");
    m_tree.link("../kept/IMG_4.xmp", "RAW/sub/IMG_4.xmp");
    m_tree.link("RAW", "RAW-link");
  }

  [[nodiscard]] const TempTree& tree() const { return m_tree; }
  [[nodiscard]] std::string selects() const { return m_tree.path("Selects"); }
  [[nodiscard]] std::string raw() const { return m_tree.path("RAW"); }
  [[nodiscard]] std::string rawThroughLink() const { return m_tree.path("RAW-link"); }
  [[nodiscard]] std::string outside() const { return m_tree.path("outside"); }

  /// Every name, byte and time below outside/, to compare after a run.
  [[nodiscard]] TreeSnapshot outsideState() const {
    return snapshotTree(outside(), SnapshotDetail::WithBytes);
  }

private:
  TempTree m_tree;
};

} // namespace quillmere::testing_support
