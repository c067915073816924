#include "gui/window/message_box_presenter.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>

namespace quillmere {

namespace {

// The informative label guesses its format and takes no other. As escaped
// rich text a file name such as "<b>.CR2" stays literal, and pre-wrap keeps
// every space, tab and line feed where the name and the summary put them
// (a name may hold "IMG  1" or start with a space) while long lines still wrap.
QString verbatim(const QString& plain) {
  return QStringLiteral("<p style=\"white-space: pre-wrap\">") + plain.toHtmlEscaped() +
         QStringLiteral("</p>");
}

void prepare(QMessageBox& box, const QString& title, const QString& message) {
  box.setWindowTitle(title);
  box.setTextFormat(Qt::PlainText);
  box.setText(title);
  box.setInformativeText(verbatim(message));
  box.setIcon(QMessageBox::NoIcon);
  box.setWindowModality(Qt::WindowModal);
}

} // namespace

bool MessageBoxPresenter::confirmApply(QWidget* parent, const QString& title,
                                       const QString& message) {
  QMessageBox box(parent);
  prepare(box, title, message);
  QPushButton* cancel = box.addButton(tr("Cancel"), QMessageBox::RejectRole);
  QPushButton* apply = box.addButton(tr("Apply"), QMessageBox::AcceptRole);
  box.setEscapeButton(cancel);
  box.setDefaultButton(apply);
  box.exec();
  return box.clickedButton() == apply;
}

void MessageBoxPresenter::showResult(QWidget* parent, const QString& title,
                                     const QString& message) {
  QMessageBox box(parent);
  prepare(box, title, message);
  QPushButton* ok = box.addButton(tr("OK"), QMessageBox::AcceptRole);
  box.setEscapeButton(ok);
  box.setDefaultButton(ok);
  box.exec();
}

} // namespace quillmere
