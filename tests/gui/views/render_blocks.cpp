// Renders each building block of the window in each of its states, in a light
// and a dark palette, into PNG files in the folder given as the argument.
// The pictures are for people to look at; nothing is compared. Each block is
// rendered at 1x and at 2x ("NAME@2x.png"); glyphs only enlarged.

#include "gui/intake/drop_area_view.h"
#include "gui/views/file_list.h"
#include "gui/views/folder_icon.h"
#include "gui/views/heading_label.h"
#include "gui/views/rectangle_button.h"
#include "gui/views/star_icon.h"
#include "gui/views/stat.h"
#include "gui/views/visual_vocabulary.h"
#include "scaled_render.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>
#include <cstdio>
#include <functional>

namespace quillmere {
namespace {

constexpr int kMargin = 20;
constexpr int kColumnWidth = 480;
// Applies to both sides of a glyph: an icon of 18 by 18 becomes a picture of 72 by 72 pixels.
constexpr int kGlyphScale = 4;

QPalette paletteFor(bool dark) {
  // Derived roles (scroll bars, frames) are generated from a button and a window colour.
  QPalette palette(dark ? QColor(60, 60, 60) : QColor(239, 239, 239),
                   dark ? QColor(30, 30, 30) : QColor(255, 255, 255));
  const QColor text = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
  const QColor base = dark ? QColor(30, 30, 30) : QColor(255, 255, 255);
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::ButtonText, text);
  palette.setColor(QPalette::Base, base);
  // Glyphs are drawn with this Window colour in their palette; block() replaces it in a copy of
  // its own with windowBackground(), worked out from this palette.
  palette.setColor(QPalette::Window, base);
  return palette;
}

// Runs the event loop for at least this long, so that pending layout, paint and timer events are
// handled before a picture is taken. The time is a lower bound, since a slow handler can overrun
// it, and with 0 no event is processed.
void settle(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

// Renders blocks in one palette and writes them to one folder. Names must differ within a
// renderer, because a later picture of the same name overwrites the earlier one.
class Renderer {
public:
  Renderer(QString folder, bool dark)
      : m_folder(std::move(folder)), m_dark(dark), m_palette(paletteFor(dark)) {}

  // Puts the block on the window background, in a column of the window's width.
  void block(const QString& name, QWidget* content, int width = kColumnWidth,
             const std::function<void()>& prepare = {}) {
    // Becomes the parent of the content through the layout and deletes it when block() returns.
    // The content must therefore come from new, and the caller must not use its pointer
    // afterwards.
    QWidget frame;
    frame.setPalette(m_palette);
    frame.setAutoFillBackground(true);
    QPalette background = m_palette;
    background.setColor(QPalette::Window, windowBackground(m_palette));
    frame.setPalette(background);
    auto* layout = new QVBoxLayout(&frame);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->addWidget(content);
    // The width asked for is that of the content, so both margins are added: 224 gives a frame of
    // 264. The height is left to the layout.
    frame.setFixedWidth(width + 2 * kMargin);
    frame.show();
    settle(20);
    if (prepare) {
      // Runs only once the block is shown and laid out, so events sent from here reach a widget
      // that has its final place and size. Both pictures below show the state it leaves.
      prepare();
    }
    save(name, frame.grab().toImage());
    save(name + QStringLiteral("@2x"), testing::renderedAt(frame, 2));
  }

  // Glyphs are tiny: they are drawn enlarged so that their geometry can be judged.
  void glyph(const QString& name, QWidget* icon) {
    icon->setPalette(m_palette);
    QImage image(icon->size() * kGlyphScale, QImage::Format_ARGB32_Premultiplied);
    image.fill(windowBackground(m_palette));
    QPainter painter(&image);
    painter.scale(kGlyphScale, kGlyphScale);
    // DrawChildren alone leaves out the widget's own window background, so the fill above stays
    // visible around the shape. The painter's scale makes the icon draw its geometry at four times
    // the size instead of stretching finished pixels.
    icon->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    save(name, image);
    // The icon was never given a parent, so it is deleted here; like block(), this takes over a
    // widget made with new.
    delete icon;
  }

private:
  void save(const QString& name, const QImage& image) {
    const QString path =
        QDir(m_folder).filePath((m_dark ? QStringLiteral("dark-") : QStringLiteral("light-")) +
                                name + QStringLiteral(".png"));
    if (!image.save(path)) {
      std::fprintf(stderr, "could not write %s\n", qPrintable(path));
      std::exit(1);
    }
  }

  QString m_folder;
  bool m_dark;
  QPalette m_palette;
};

void sendDragEnter(QWidget* target, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // sendEvent() delivers before it returns, so the event and its data can live on the stack.
  QCoreApplication::sendEvent(target, &event);
}

void sendDrop(QWidget* target, const QList<QUrl>& urls) {
  // A drop follows an enter, as in a real drag, so the target has seen the drag before it is
  // released. The data is built again below because the first set is gone once this call returns.
  sendDragEnter(target, urls);
  QMimeData data;
  data.setUrls(urls);
  QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &event);
}

void renderAll(const QString& folder, bool dark) {
  Renderer r(folder, dark);

  r.block("heading", new HeadingLabel("Selects"));
  r.block("heading-muted", new HeadingLabel("Not found", true));

  const auto button = [](bool prominent, bool enabled, bool down) {
    auto* b = new RectangleButton;
    b->setText("Match selects");
    b->setProminent(prominent);
    b->setLetterSpacing(2);
    b->setEnabled(enabled);
    b->setDown(down);
    return b;
  };
  r.block("button-prominent", button(true, true, false));
  r.block("button-prominent-pressed", button(true, true, true));
  r.block("button-prominent-disabled", button(true, false, false));
  r.block("button-plain", button(false, true, false));
  r.block("button-plain-disabled", button(false, false, false));
  auto* apply = new RectangleButton;
  apply->setProminent(true);
  apply->setLetterSpacing(2);
  apply->setTrailingStarsLabel("Apply", 3, "to 12 RAWs");
  r.block("button-apply-3-stars", apply);
  auto* tight = new RectangleButton;
  tight->setText("No tracking");
  r.block("button-plain-letter-spacing-0", tight);

  r.glyph("star-16-filled", new StarIcon(true, 16));
  r.glyph("star-18-filled", new StarIcon(true, 18));
  r.glyph("star-18-outlined", new StarIcon(false, 18));
  r.glyph("star-11-filled", new StarIcon(true, 11));
  r.glyph("folder-filled", new FolderIcon(true));
  r.glyph("folder-outlined", new FolderIcon(false));

  auto* stats = new QWidget;
  auto* row = new QHBoxLayout(stats);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(56);
  row->addWidget(new Stat(12345, "Matched", false), 0, Qt::AlignTop);
  row->addWidget(new Stat(0, "Not found", true), 0, Qt::AlignTop);
  row->addStretch();
  r.block("stats", stats);
  // Two numbers of five digits each, one above the other: if the digits have equal widths, 11111
  // and 88888 end at the same column.
  auto* digits = new QWidget;
  auto* column = new QVBoxLayout(digits);
  column->addWidget(new Stat(11111, "Ones", false));
  column->addWidget(new Stat(88888, "Eights", false));
  r.block("stats-equal-digit-widths", digits);

  QStringList many;
  for (int i = 1; i <= 30; ++i) {
    many << QStringLiteral("IMG_%1.CR3").arg(i, 4, 10, QLatin1Char('0'));
  }
  // Lands third, after IMG_0002.CR3, so the long name is near the top of the list, between short
  // ones; the list then has 31 entries.
  many.insert(2, "A_very_long_file_name_from_the_wedding_in_the_vineyard_second_shooter_"
                 "camera_B_0001.CR3");
  r.block("file-list", new FileList("Matched RAWs", many, false), 224);
  r.block("file-list-muted", new FileList("Not found", {"IMG_0007-Edit.jpg", "DSC_1000.tif"}, true),
          224);
  r.block("file-list-empty", new FileList("Matched RAWs", {}, false), 224);

  const QString home = QDir::homePath();
  const auto dropArea = [] {
    auto* view = new DropAreaView("Selects", "Drop your selects folder here");
    // Answers at once with no folder, so the view gets a panel that never waits for a person.
    view->setFolderPanel([] { return std::nullopt; });
    return view;
  };
  r.block("drop-area-empty", dropArea());
  auto* hovered = dropArea();
  // Only the enter is sent, with no leave or drop after it, so the drag is still over the view
  // when the picture is taken. The wait gives changes that take time after the enter 200 ms to
  // finish.
  r.block("drop-area-hovered", hovered, kColumnWidth, [hovered, home] {
    sendDragEnter(hovered, {QUrl::fromLocalFile(home)});
    settle(200);
  });
  auto* chosen = dropArea();
  chosen->setFolder(FileURL::fromPath((home + "/Pictures/2026-06-14 Wedding").toStdString()));
  r.block("drop-area-folder", chosen);
  auto* refused = dropArea();
  // The folder is set before the drop of two URLs, so the picture shows the refusal on a view that
  // already had a choice.
  refused->setFolder(FileURL::fromPath((home + "/Pictures/2026-06-14 Wedding").toStdString()));
  r.block("drop-area-refused", refused, kColumnWidth, [refused, home] {
    sendDrop(refused, {QUrl::fromLocalFile(home), QUrl::fromLocalFile("/tmp")});
  });
  auto* longPath = dropArea();
  longPath->setFolder(FileURL::fromPath(
      "/srv/archive/clients/2026/Hochzeit Anna und Benedikt in der Toskana/Zweite Kamera/"
      "RAW Dateien unbearbeitet und sortiert nach Tagen/Freitag"));
  r.block("drop-area-long-path", longPath);
  auto* wrapped = dropArea();
  // Half the usual column width, which leaves the message for a dropped path that is not a folder
  // too little room for one line.
  r.block("drop-area-wrapped-error", wrapped, 240,
          [wrapped] { sendDrop(wrapped, {QUrl::fromLocalFile("/etc/hostname")}); });
}

} // namespace
} // namespace quillmere

int main(int argc, char** argv) {
  // Nothing is shown on a screen, so no display is needed unless asked for.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    // Has to be set before QApplication is constructed, which is when the platform plugin is
    // chosen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication app(argc, argv);
  // Checked after QApplication has taken its own options out of argv, so "render_blocks -style
  // fusion out" still counts as one argument.
  if (argc != 2) {
    std::fprintf(stderr, "usage: render_blocks <output folder>\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  // Creates missing parent folders too, and succeeds when the folder already exists, so a repeated
  // run writes over the earlier pictures.
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "could not create %s\n", argv[1]);
    return 1;
  }
  quillmere::renderAll(folder, false);
  quillmere::renderAll(folder, true);
  std::printf("rendered blocks written to %s\n", qPrintable(folder));
  return 0;
}
