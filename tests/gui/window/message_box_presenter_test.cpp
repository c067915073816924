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
  void resultShowsTheMessageAsPlainText();
};

namespace {

QStringList buttonTexts(const QMessageBox& box) {
  QStringList texts;
  for (QAbstractButton* button : box.buttons())
    texts.append(button->text());
  texts.sort();
  return texts;
}

QAbstractButton* buttonWithText(const QMessageBox& box, const QString& text) {
  for (QAbstractButton* button : box.buttons())
    if (button->text() == text)
      return button;
  return nullptr;
}

// Runs \p inspect on the message box as soon as it is on screen, while its own
// modal loop is running.
void whenBoxShows(std::function<void(QMessageBox&)> inspect) {
  QTimer::singleShot(0, [inspect = std::move(inspect)] {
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

void MessageBoxPresenterTest::resultShowsTheMessageAsPlainText() {
  QWidget parent;
  parent.show();
  const QString message = "0 rated. 0 already rated this high or higher.\n1 failed.\n"
                          "<b>.CR2 \u2014 This XMP document cannot be safely updated.";
  QString shownMessage;
  QStringList shownButtons;
  whenBoxShows([&](QMessageBox& box) {
    shownButtons = buttonTexts(box);
    QTextDocument document;
    document.setHtml(box.informativeText());
    shownMessage = document.toPlainText();
    QTest::keyClick(&box, Qt::Key_Return);
  });

  MessageBoxPresenter presenter;
  presenter.showResult(&parent, "Quillmere", message);
  QCOMPARE(shownButtons, QStringList({"OK"}));
  QCOMPARE(shownMessage, message);
}

QTEST_MAIN(MessageBoxPresenterTest)
#include "message_box_presenter_test.moc"
