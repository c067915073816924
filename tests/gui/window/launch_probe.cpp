// A plugin that Qt loads into the real application when a test asks for it
// (QT_PLUGIN_PATH naming its folder, QT_QPA_GENERIC_PLUGINS=quillmere_probe),
// so that the program the package ships carries no test hook of its own.
// QUILLMERE_SMOKE_QUIT_MS milliseconds after the application starts, it
// reports the windowing platform, each open window's size and what its drop
// areas hold on stdout, and closes every window as a person would.

#include "gui/intake/drop_area_view.h"

#include <QApplication>
#include <QGenericPlugin>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

// The application's classes are known here by name only: the plugin has a
// copy of no code of the program, just the layout of a drop area's state.
void reportWindows() {
  std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->inherits("quillmere::MainWindow") || !widget->isVisible())
      continue;
    const QRect frame = widget->geometry();
    std::printf("window %dx%d\n", frame.width(), frame.height());
    for (const QWidget* child : widget->findChildren<QWidget*>()) {
      if (!child->inherits("quillmere::DropAreaView"))
        continue;
      const quillmere::DropArea& state =
          static_cast<const quillmere::DropAreaView*>(child)->state();
      std::printf("area %s\t%s\t%s\n", state.title.c_str(),
                  state.folder ? state.folder->path().c_str() : "-",
                  state.dropError ? state.dropError->c_str() : "-");
    }
  }
  std::fflush(stdout);
}

class LaunchProbe final : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "launch_probe.json")

public:
  // Called while the application object is being made; Qt deletes what it returns.
  QObject* create(const QString&, const QString&) override {
    auto* probe = new QObject;
    bool valid = false;
    const int delay = qEnvironmentVariableIntValue("QUILLMERE_SMOKE_QUIT_MS", &valid);
    if (valid)
      QTimer::singleShot(delay, probe, [] {
        reportWindows();
        QApplication::closeAllWindows();
      });
    return probe;
  }
};

} // namespace

#include "launch_probe.moc"
