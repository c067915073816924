// Renders the window in its main states, in a light and a dark palette, at 1x
// and 2x ("NAME@2x.png"), to PNG files: quillmere-screenshots <output folder>.
// The "focus-..." shots show the keyboard focus ring on each control that
// takes the focus. The folders shown are made up in a temporary home folder,
// so their paths read "~/Pictures/...".

#include "gui/window/content_view.h"
#include "scaled_render.h"
#include "picture_bytes.h"
#include "window_driver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

using namespace quillmere;
using namespace quillmere::testing;

namespace {

// Each colour is set for the active, inactive and disabled groups alike, so disabled text has no
// dimmer colour of its own here. Roles not set here are resolved from the palette the widget would
// otherwise have.
QPalette darkPalette() {
  QPalette palette;
  const QColor text(236, 236, 236);
  const QColor base(30, 30, 30);
  palette.setColor(QPalette::Window, QColor(40, 40, 40));
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Base, base);
  palette.setColor(QPalette::AlternateBase, QColor(45, 45, 45));
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Button, QColor(50, 50, 50));
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
  palette.setColor(QPalette::HighlightedText, Qt::white);
  palette.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
  palette.setColor(QPalette::Mid, QColor(70, 70, 70));
  palette.setColor(QPalette::Dark, QColor(20, 20, 20));
  palette.setColor(QPalette::Light, QColor(80, 80, 80));
  return palette;
}

// The two sides differ on purpose: DSC_1088 and DSC_1094 have no RAW file of their number, and
// DSC_1071 has no select. DSC_1042 and DSC_1094 also carry a suffix after the number.
void makeShoot(const QString& root) {
  const QString selects = root + "/Pictures/Lisbon/Selects/";
  const QString raws = root + "/Pictures/Lisbon/RAW/";
  for (const char* name : {"DSC_1041.jpg", "DSC_1042-Edit.jpg", "DSC_1057.jpg", "DSC_1063.tif",
                           "DSC_1070.jpg", "DSC_1088.jpg", "DSC_1094-Pano.jpg"})
    touch(selects + name);
  for (const char* name :
       {"2026-06-14/DSC_1041.NEF", "2026-06-14/DSC_1042.NEF", "2026-06-14/DSC_1057.NEF",
        "2026-06-15/DSC_1063.NEF", "2026-06-15/DSC_1070.NEF", "2026-06-15/DSC_1071.NEF"})
    touch(raws + name);
}

// A second shoot whose selects carry their own stars, as a fast viewer leaves
// them in the XMP: the window then offers to use them.
void makeRatedShoot(const QString& root) {
  const QString selects = root + "/Pictures/Porto/Selects/";
  const QString raws = root + "/Pictures/Porto/RAW/";
  // The selects are opened directly below, and QFile creates no missing folders.
  QDir().mkpath(selects);
  // DSC_2010 appears twice with different stars, 5 and 3, against a single RAW file. In XMP a
  // rating of -1 means rejected.
  const std::pair<const char*, const char*> rated[] = {
      {"DSC_2010.jpg", "5"}, {"DSC_2010-Edit.jpg", "3"}, {"DSC_2014.jpg", "4"},
      {"DSC_2021.jpg", ""},  {"DSC_2033.jpg", "-1"},     {"DSC_2040.jpg", ""}};
  for (const auto& [name, rating] : rated) {
    QFile file(selects + name);
    if (!file.open(QIODevice::WriteOnly))
      continue;
    const std::string bytes = testing_support::minimalJpeg(
        testing_support::jpegXmpSegment(testing_support::xmpPacket(rating)));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  for (const char* name : {"DSC_2010.NEF", "DSC_2014.NEF", "DSC_2021.NEF", "DSC_2033.NEF",
                           "DSC_2040.NEF"})
    touch(raws + name);
}

// The match runs asynchronously, so the star is clicked only after the wait: the star buttons are
// inactive during a run, and click() does nothing on a disabled button.
void matchRatedShoot(ContentView& view, const QString& root) {
  dropPath(dropArea(&view, "Selects"), root + "/Pictures/Porto/Selects");
  dropPath(dropArea(&view, "RAW library"), root + "/Pictures/Porto/RAW");
  matchButton(&view)->click();
  waitForRun(&view);
  starButton(&view, 2)->click();
}

// Found by accessible name, so a change of that wording must be made here too. Null when no button
// has it, which both callers check.
QAbstractButton* selectRatingsChoice(ContentView& view) {
  for (QAbstractButton* button : view.findChildren<QAbstractButton*>())
    if (button->accessibleName() == QStringLiteral("Use each select's own rating"))
      return button;
  return nullptr;
}

// Two stars are already chosen when the choice is clicked, so the shot shows the window after a
// switch from one rating for all to the selects' own.
void useRatedShootsOwnRatings(ContentView& view, const QString& root) {
  matchRatedShoot(view, root);
  if (QAbstractButton* choice = selectRatingsChoice(view))
    choice->click();
}

// The name becomes part of the file name. The preparation gets a new view, already shown, and the
// temporary home folder.
struct Shot {
  const char* name;
  std::function<void(ContentView&, const QString& root)> prepare;
};

// Stops short of matching, which is what the "ready" shot needs.
void chooseBoth(ContentView& view, const QString& root) {
  dropPath(dropArea(&view, "Selects"), root + "/Pictures/Lisbon/Selects");
  dropPath(dropArea(&view, "RAW library"), root + "/Pictures/Lisbon/RAW");
}

void matchAndRateThree(ContentView& view, const QString& root) {
  chooseBoth(view, root);
  matchButton(&view)->click();
  waitForRun(&view);
  starButton(&view, 3)->click();
}

// The matched window with the keyboard focus on the part \p find gives.
std::function<void(ContentView&, const QString&)>
focusedOn(std::function<QWidget*(ContentView&)> find) {
  // Takes a finder rather than a widget because render makes a new view for each shot, long after
  // this table entry is built. The closure owns the finder for the same reason.
  return [find = std::move(find)](ContentView& view, const QString& root) {
    matchAndRateThree(view, root);
    view.activateWindow();
    // The ring follows the application's focus, which only an active window has.
    if (!QTest::qWaitForWindowActive(&view))
      std::fputs("the window did not become active\n", stderr);
    // The focus is set last, after the run and the activation, so neither can move it away. The
    // Tab reason marks it as keyboard focus, which styles may require before they draw a ring.
    if (QWidget* part = find(view))
      part->setFocus(Qt::TabFocusReason);
  };
}

// The focus belongs to the list view inside the titled list, not to its container. A null result
// leaves the focus where it was.
QWidget* listIn(ContentView& view, const QString& title) {
  FileList* list = fileList(&view, title);
  return list != nullptr ? list->findChild<QListView*>() : nullptr;
}

// Writes STEM.png and STEM@2x.png; false when either cannot be written.
bool render(const Shot& shot, const QPalette& palette, const QString& root, const QString& stem) {
  // A new view for each shot keeps folders, stars and focus from carrying over to the next.
  ContentView view;
  view.setPalette(palette);
  view.show();
  shot.prepare(view, root);
  // Pending layout work from the preparation must be done before the size hint is read; the second
  // pass below delivers the resize before anything is drawn.
  QApplication::processEvents();
  view.resize(view.sizeHint());
  QApplication::processEvents();
  bool written = true;
  for (const qreal scale : {1.0, 2.0}) {
    const QString file = scaledFileName(stem, scale);
    const bool saved = scale == 1 ? view.grab().save(file) : renderedAt(view, scale).save(file);
    if (!saved)
      std::fprintf(stderr, "could not write %s\n", qPrintable(file));
    else
      std::printf("%s\n", qPrintable(file));
    // A failed save does not end the loop, so the other scale is still tried, yet one failure
    // makes the result false.
    written = written && saved;
  }
  return written;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: quillmere-screenshots <output folder>\n", stderr);
    return 2;
  }
  // Declared before the application, so it is destroyed after it, and the made-up folders are
  // removed last.
  QTemporaryDir home;
  if (!home.isValid())
    return 1;
  qputenv("HOME", QFile::encodeName(home.path()));
  // The platform plugin is chosen when QApplication is constructed, so this must come first. A
  // value set by the caller wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  // A fixed style keeps the shots independent of the desktop's own. It is set before the light
  // palette is read from the style below.
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  makeShoot(home.path());
  makeRatedShoot(home.path());

  const QString output = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(output);
  // These six shots are rendered in both palettes and the eight focus shots in the light one, each
  // at two scales: 6 x 2 x 2 + 8 x 2 = 40 files.
  const Shot shots[] = {
      {"empty", [](ContentView&, const QString&) {}},
      {"ready", chooseBoth},
      {"matched", matchAndRateThree},
      {"error",
       [](ContentView& view, const QString& root) {
         dropPath(dropArea(&view, "Selects"), root + "/Pictures/Lisbon/Selects");
         // A file is dropped where a folder is expected, which brings up the error state.
         dropPath(dropArea(&view, "RAW library"),
                  root + "/Pictures/Lisbon/RAW/2026-06-14/DSC_1041.NEF");
       }},
      {"own-ratings-offered", matchRatedShoot},
      {"own-ratings", useRatedShootsOwnRatings},
  };
  // The focus ring on each stop of the tab order, in the light palette.
  const Shot focusShots[] = {
      {"focus-selects", focusedOn([](ContentView& view) { return dropArea(&view, "Selects"); })},
      {"focus-raw-library",
       focusedOn([](ContentView& view) { return dropArea(&view, "RAW library"); })},
      {"focus-match", focusedOn([](ContentView& view) { return matchButton(&view); })},
      {"focus-rating", focusedOn([](ContentView& view) { return starButton(&view, 3); })},
      {"focus-apply", focusedOn([](ContentView& view) { return applyButton(&view); })},
      {"focus-own-ratings",
       [](ContentView& view, const QString& root) {
         // focusedOn prepares the Lisbon shoot, whose selects carry no ratings, so its steps are
         // repeated here with the rated one.
         useRatedShootsOwnRatings(view, root);
         view.activateWindow();
         if (!QTest::qWaitForWindowActive(&view))
           std::fputs("the window did not become active\n", stderr);
         if (QAbstractButton* choice = selectRatingsChoice(view))
           choice->setFocus(Qt::TabFocusReason);
       }},
      {"focus-matched-list",
       focusedOn([](ContentView& view) { return listIn(view, "Matched RAWs"); })},
      {"focus-not-found-list",
       focusedOn([](ContentView& view) { return listIn(view, "Not found"); })},
  };
  // The light palette must stay first: the focus shots take it by index and put "light" in their
  // names.
  const std::pair<const char*, QPalette> palettes[] = {
      {"light", QApplication::style()->standardPalette()}, {"dark", darkPalette()}};
  // Counts shots, not files: one that fails at both scales adds one. The remaining shots are still
  // rendered, and any failure makes the exit code 1, while wrong usage gives 2.
  int failures = 0;
  for (const auto& [paletteName, palette] : palettes)
    for (const Shot& shot : shots)
      if (!render(shot, palette, home.path(),
                  QStringLiteral("%1/%2-%3").arg(output, shot.name, paletteName)))
        ++failures;
  for (const Shot& shot : focusShots)
    if (!render(shot, palettes[0].second, home.path(),
                QStringLiteral("%1/%2-light").arg(output, shot.name)))
      ++failures;
  return failures == 0 ? 0 : 1;
}
