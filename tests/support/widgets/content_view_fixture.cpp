/*
 * Creates and releases the folder, dialog log and window a Qt test uses.
 */
#include "content_view_fixture.h"

#include <QTest>

namespace quillmere::testing {

void ContentViewFixture::setUpWindowFixture() {
  m_dir = std::make_unique<QTemporaryDir>();
  QVERIFY(m_dir->isValid());
  m_log = std::make_shared<DialogLog>();
}

void ContentViewFixture::tearDownWindowFixture() {
  m_view.reset();
  m_dir.reset();
}

void ContentViewFixture::openView() {
  // The presenter shares m_log, so setUpWindowFixture() must run first; records stay readable
  // after the view is gone.
  m_view = std::make_unique<ContentView>(std::make_unique<RecordingPresenter>(m_log));
  m_view->resize(m_view->sizeHint());
  m_view->show();
  QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
}

} // namespace quillmere::testing
