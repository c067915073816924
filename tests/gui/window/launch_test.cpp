// The desktop program's command line: the parser's rules, and the real
// `quillmere` started with folders, each row checked against what its window
// shows (the drop areas' folders and refusals) or its exit status.

#include "core/platform/confinement.h"
#include "gui/window/launch_arguments.h"
#include "support/cli_run.h"
#include "support/temp_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere {
namespace {

using testing::EndsWith;
using testing::HasSubstr;
using testing_support::fileContents;
using testing_support::shellQuoted;
using testing_support::TempTree;

constexpr std::string_view kRefusal = "Please choose a folder, rather than a file or app.";
constexpr std::string_view kSurplus = "Please choose one selects folder and one RAW folder.";

struct ParseCase {
  std::vector<std::string_view> arguments;
  LaunchRequest::Kind kind;
  std::vector<std::string> folders;
  std::optional<std::string> error;
};

TEST(LaunchArgumentsTest, ReadsFoldersOptionsAndMistakes) {
  using Kind = LaunchRequest::Kind;
  const std::vector<ParseCase> cases = {
      {{}, Kind::openWindow, {}, {}},
      {{"selects"}, Kind::openWindow, {"selects"}, {}},
      {{"selects", "raw"}, Kind::openWindow, {"selects", "raw"}, {}},
      // A file manager's "Open With" hands over its whole selection.
      {{"a", "b", "c"}, Kind::openWindow, {"a", "b", "c"}, {}},
      {{"a", "b", "c", "-x"}, Kind::openWindow, {}, "unknown option -x"},
      {{"--frobnicate"}, Kind::openWindow, {}, "unknown option --frobnicate"},
      {{"selects", "-x"}, Kind::openWindow, {}, "unknown option -x"},
      {{"--help"}, Kind::printHelp, {}, {}},
      {{"-h"}, Kind::printHelp, {}, {}},
      {{"--version"}, Kind::printVersion, {}, {}},
      // Help wins over what would otherwise be a mistake, so that it needs no display.
      {{"a", "b", "c", "--frobnicate", "--help"}, Kind::printHelp, {}, {}},
      {{"--version", "--help"}, Kind::printHelp, {}, {}},
      // After "--" everything is a folder, even what looks like an option.
      {{"--", "-dash", "--help"}, Kind::openWindow, {"-dash", "--help"}, {}},
      {{"-", "raw"}, Kind::openWindow, {"-", "raw"}, {}},
      {{"--", "a", "b", "c"}, Kind::openWindow, {"a", "b", "c"}, {}},
      {{"caf\xC3\xA9", "\xFF"}, Kind::openWindow, {"caf\xC3\xA9", "\xFF"}, {}},
  };
  for (const ParseCase& row : cases) {
    SCOPED_TRACE(testing::PrintToString(row.arguments));
    const auto parsed = parseLaunchArguments(row.arguments);
    if (row.error) {
      ASSERT_FALSE(parsed.has_value());
      EXPECT_EQ(parsed.error(), *row.error);
      continue;
    }
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(parsed->kind, row.kind);
    EXPECT_EQ(parsed->folders, row.folders);
  }
}

TEST(LaunchArgumentsTest, FolderIsAbsoluteWithLinksKept) {
  const DroppedURL absolute = launchFolder("/shoot/./raw//2026/");
  ASSERT_TRUE(absolute.isFileURL());
  EXPECT_EQ(absolute.fileURL()->path(), "/shoot/raw/2026");
  const DroppedURL relative = launchFolder("../selects");
  ASSERT_TRUE(relative.isFileURL());
  EXPECT_TRUE(relative.fileURL()->path().starts_with('/'));
  EXPECT_TRUE(relative.fileURL()->path().ends_with("/../selects"));
}

struct Launch {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Starts the built program in \p folder, on Qt's offscreen platform unless
// \p environment says otherwise; the probe plugin has it report its window
// and quit at once.
Launch launch(const TempTree& tree, std::string_view arguments,
              std::string_view environment = "QT_QPA_PLATFORM=offscreen") {
  const std::string out = tree.path("stdout.txt");
  const std::string err = tree.path("stderr.txt");
  const std::string command = "cd " + shellQuoted(tree.path("shoot")) +
                              " && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                              std::string(environment) +
                              " QT_PLUGIN_PATH=" + shellQuoted(QUILLMERE_PROBE_PLUGIN_PATH) +
                              " QT_QPA_GENERIC_PLUGINS=quillmere_probe QUILLMERE_SMOKE_QUIT_MS=0 " +
                              shellQuoted(QUILLMERE_APP_PATH) + " " + std::string(arguments) +
                              " >" + shellQuoted(out) + " 2>" + shellQuoted(err);
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, fileContents(out), fileContents(err)};
}

struct AreaReport {
  std::string folder; // "-" for none
  std::string error;  // "-" for none
};

std::string areaLine(std::string_view title, const AreaReport& area) {
  return "area " + std::string(title) + "\t" + area.folder + "\t" + area.error + "\n";
}

class LaunchedWindowTest : public testing::Test {
protected:
  LaunchedWindowTest() {
    tree.files({"shoot/Selects/IMG_0001.jpg", "shoot/RAW/IMG_0001.CR2", "shoot/picture.jpg",
                "shoot/-dash/IMG_0002.jpg"});
  }
  [[nodiscard]] std::string at(std::string_view relative) const {
    return tree.path("shoot/" + std::string(relative));
  }
  TempTree tree;
};

TEST_F(LaunchedWindowTest, FoldersGoThroughTheDropAreas) {
  const std::string refusal(kRefusal);
  const std::string surplus(kSurplus);
  struct Row {
    std::string arguments;
    AreaReport selects;
    AreaReport raw;
  };
  const std::vector<Row> rows = {
      {"Selects RAW", {at("Selects"), "-"}, {at("RAW"), "-"}},
      {shellQuoted(at("Selects")) + " ./RAW/", {at("Selects"), "-"}, {at("RAW"), "-"}},
      {"Selects", {at("Selects"), "-"}, {"-", "-"}},
      {"", {"-", "-"}, {"-", "-"}},
      {"picture.jpg", {"-", refusal}, {"-", "-"}},
      {"missing", {"-", refusal}, {"-", "-"}},
      {"Selects picture.jpg", {at("Selects"), "-"}, {"-", refusal}},
      {"missing RAW", {"-", refusal}, {at("RAW"), "-"}},
      {"-- -dash", {at("-dash"), "-"}, {"-", "-"}},
      // Qt's own options are taken out before the folders are read.
      {"-style Fusion Selects", {at("Selects"), "-"}, {"-", "-"}},
      // Three or more, as "Open With" from a file manager gives them (the
      // desktop entry's %F): which is which cannot be known, so none is taken.
      {"Selects RAW picture.jpg", {"-", surplus}, {"-", "-"}},
      {"Selects RAW -- -dash Selects", {"-", surplus}, {"-", "-"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments);
    const Launch result = launch(tree, row.arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr(areaLine("Selects", row.selects)));
    EXPECT_THAT(result.out, HasSubstr(areaLine("RAW library", row.raw)));
  }
}

TEST_F(LaunchedWindowTest, UsageErrorsExitTwoWithoutAWindow) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"--frobnicate", "quillmere: unknown option --frobnicate\n"},
      {"Selects RAW picture.jpg --frobnicate", "quillmere: unknown option --frobnicate\n"},
      {"Selects -x", "quillmere: unknown option -x\n"},
  };
  for (const auto& [arguments, message] : rows) {
    SCOPED_TRACE(arguments);
    const Launch result = launch(tree, arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    // Qt may warn about its environment before the arguments are read.
    EXPECT_THAT(result.err, EndsWith(message + launchUsage() + "Try 'quillmere --help'.\n"));
  }
}

TEST_F(LaunchedWindowTest, HelpAndVersionNeedNoDisplay) {
  const Launch help = launch(tree, "--help", "");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out, launchHelp());
  EXPECT_EQ(help.err, "");

  const Launch version = launch(tree, "Selects --version", "");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "quillmere " QUILLMERE_VERSION "\n" + confinementDescription() + "\n");

  const Launch noDisplay = launch(tree, "Selects", "");
  EXPECT_EQ(noDisplay.exitCode, 1);
  EXPECT_THAT(noDisplay.err, HasSubstr("no display"));
  EXPECT_EQ(noDisplay.out, "");
}

} // namespace
} // namespace quillmere
