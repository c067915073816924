// Renders the window in its main states, in a light and a dark palette, to PNG
// files: quillmere-screenshots <output folder>. The folders shown are made up
// in a temporary home folder, so their paths read "~/Pictures/...".

#include "gui/window/content_view.h"
#include "window_driver.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

using namespace quillmere;
using namespace quillmere::testing;

namespace {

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

struct Shot {
  const char* name;
  std::function<void(ContentView&, const QString& root)> prepare;
};

void chooseBoth(ContentView& view, const QString& root) {
  dropPath(dropArea(&view, "Selects"), root + "/Pictures/Lisbon/Selects");
  dropPath(dropArea(&view, "RAW library"), root + "/Pictures/Lisbon/RAW");
}

bool render(const Shot& shot, const QPalette& palette, const QString& root, const QString& file) {
  ContentView view;
  view.setPalette(palette);
  view.show();
  shot.prepare(view, root);
  QApplication::processEvents();
  view.resize(view.sizeHint());
  QApplication::processEvents();
  return view.grab().save(file);
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: quillmere-screenshots <output folder>\n", stderr);
    return 2;
  }
  QTemporaryDir home;
  if (!home.isValid())
    return 1;
  qputenv("HOME", QFile::encodeName(home.path()));
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  makeShoot(home.path());

  const QString output = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(output);
  const Shot shots[] = {
      {"empty", [](ContentView&, const QString&) {}},
      {"ready", chooseBoth},
      {"matched",
       [](ContentView& view, const QString& root) {
         chooseBoth(view, root);
         matchButton(&view)->click();
         waitForRun(&view);
         starButton(&view, 3)->click();
       }},
      {"error",
       [](ContentView& view, const QString& root) {
         dropPath(dropArea(&view, "Selects"), root + "/Pictures/Lisbon/Selects");
         dropPath(dropArea(&view, "RAW library"),
                  root + "/Pictures/Lisbon/RAW/2026-06-14/DSC_1041.NEF");
       }},
  };
  const std::pair<const char*, QPalette> palettes[] = {
      {"light", QApplication::style()->standardPalette()}, {"dark", darkPalette()}};
  int failures = 0;
  for (const auto& [paletteName, palette] : palettes) {
    for (const Shot& shot : shots) {
      const QString file = QStringLiteral("%1/%2-%3.png").arg(output, shot.name, paletteName);
      if (!render(shot, palette, home.path(), file)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
        ++failures;
        continue;
      }
      std::printf("%s\n", qPrintable(file));
    }
  }
  return failures == 0 ? 0 : 1;
}
