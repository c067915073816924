#include "gui/window/message_box_presenter.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>

namespace quillmere {

namespace {

void prepare(QMessageBox& box, const QString& title, const QString& message) {
  box.setWindowTitle(title);
  box.setTextFormat(Qt::PlainText);
  box.setText(title);
  // The informative label guesses its format; escaping keeps a file name
  // such as "<b>.CR2" literal and turns line feeds into line breaks.
  box.setInformativeText(Qt::convertFromPlainText(message, Qt::WhiteSpaceNormal));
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
