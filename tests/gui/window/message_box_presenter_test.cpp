/*
 * Each test first arms a zero-delay timer, then makes a presenter call that stays in the message
 * box's modal loop until the box closes. The timer fires inside that loop, where a callback notes
 * what the box shows and then presses a button or key to end it. The presenter returns after that,
 * and the test compares its answer and the notes. The timer must be armed before the call, since
 * nothing after the call runs while the box is open.
 */
#include "gui/window/message_box_presenter.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <functional>

using namespace quillmere;

class MessageBoxPresenterTest : public QObject {
  Q_OBJECT

private slots:
  void confirmationAnswersThePressedButton_data();
  void confirmationAnswersThePressedButton();
  void resultShowsTheMessageAsPlainText_data();
  void resultShowsTheMessageAsPlainText();
};

namespace {

// Sorted because the order of the box's buttons can follow the platform's layout: Cancel before
// Apply still gives Apply, Cancel.
QStringList buttonTexts(const QMessageBox& box) {
  QStringList texts;
  for (QAbstractButton* button : box.buttons())
    texts.append(button->text());
  texts.sort();
  return texts;
}

// The match is exact, so a mnemonic "&" in a button's text would count as part of it.
QAbstractButton* buttonWithText(const QMessageBox& box, const QString& text) {
  for (QAbstractButton* button : box.buttons())
    if (button->text() == text)
      return button;
  return nullptr;
}

// The characters a label shows: its text as it is when it takes it as plain
// text, otherwise what its rich-text document holds.
QString shownText(const QLabel& label) {
  // A label left on AutoText picks its format by this same Qt heuristic, so its format alone does
  // not tell.
  const bool rich = label.textFormat() == Qt::RichText ||
                    (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
  if (!rich)
    return label.text();
  QTextDocument document;
  // Reading HTML drops tags and collapses runs of spaces: "IMG  1.CR2" taken as rich text comes
  // back with one space and no longer equals the message.
  document.setHtml(label.text());
  return document.toPlainText();
}

// Runs \p inspect on the message box as soon as it is on screen, while its own
// modal loop is running.
void whenBoxShows(std::function<void(QMessageBox&)> inspect) {
  // The closure owns the callback, as this function returns before the timer fires.
  QTimer::singleShot(0, [inspect = std::move(inspect)] {
    // On a timeout the macro leaves the lambda, so the dereference below never meets a null box.
    QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr);
    inspect(*qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
  });
}

} // namespace

void MessageBoxPresenterTest::confirmationAnswersThePressedButton_data() {
  QTest::addColumn<QString>("press");
  QTest::addColumn<bool>("applies");
  QTest::newRow("Apply") << "Apply" << true;
  QTest::newRow("Cancel") << "Cancel" << false;
  // Escape is no button's text; the test sends it as a key, and it must answer as Cancel does.
  QTest::newRow("Escape") << "Escape" << false;
}

void MessageBoxPresenterTest::confirmationAnswersThePressedButton() {
  QFETCH(QString, press);
  QFETCH(bool, applies);
  QWidget parent;
  parent.show();
  QStringList shownButtons;
  QString shownTitle;
  whenBoxShows([&](QMessageBox& box) {
    shownButtons = buttonTexts(box);
    shownTitle = box.windowTitle();
    if (press == "Escape")
      QTest::keyClick(&box, Qt::Key_Escape);
    else
      buttonWithText(box, press)->click();
  });

  MessageBoxPresenter presenter;
  QCOMPARE(presenter.confirmApply(&parent, "Apply Rating?", "Apply 2 star rating to 1 matched"),
           applies);
  QCOMPARE(shownTitle, QString("Apply Rating?"));
  QCOMPARE(shownButtons, QStringList({"Apply", "Cancel"}));
}

void MessageBoxPresenterTest::resultShowsTheMessageAsPlainText_data() {
  QTest::addColumn<QString>("name");
  // Each name holds something that HTML would swallow, collapse or decode.
  QTest::newRow("markup") << "<b>.CR2";
  QTest::newRow("double space") << "IMG  1.CR2";
  QTest::newRow("leading spaces") << "  IMG_1.CR2";
  QTest::newRow("trailing space") << "IMG_1 .CR2";
  QTest::newRow("tabs") << "\tIMG\t\t1.CR2";
  QTest::newRow("entity") << "IMG&nbsp;1 &amp; 2.CR2";
}

void MessageBoxPresenterTest::resultShowsTheMessageAsPlainText() {
  QFETCH(QString, name);
  QWidget parent;
  parent.show();
  const QString message = "0 rated. 0 already rated this high or higher.\n1 failed.\n" + name +
                          " \u2014 This XMP document cannot be safely updated.";
  QString shownMessage;
  QStringList shownButtons;
  whenBoxShows([&](QMessageBox& box) {
    shownButtons = buttonTexts(box);
    // Qt's own object name for the informative text. If no such label is found, the message stays
    // empty and the last comparison fails.
    if (const auto* label = box.findChild<QLabel*>("qt_msgbox_informativelabel"))
      shownMessage = shownText(*label);
    QTest::keyClick(&box, Qt::Key_Return);
  });

  MessageBoxPresenter presenter;
  presenter.showResult(&parent, "Quillmere", message);
  QCOMPARE(shownButtons, QStringList({"OK"}));
  QCOMPARE(shownMessage, message);
}

QTEST_MAIN(MessageBoxPresenterTest)
#include "message_box_presenter_test.moc"
