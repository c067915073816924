#include "gui/window/background_run.h"

#include <QThread>

namespace quillmere {

BackgroundRun::BackgroundRun(QObject* parent) : QObject(parent) {}

BackgroundRun::~BackgroundRun() {
  if (m_thread == nullptr)
    return;
  m_stop.request_stop();
  m_thread->wait();
  delete m_thread;
}

void BackgroundRun::start(Work work, std::function<void()> onFinished,
                          std::optional<ConfinementRules> confinement) {
  if (m_thread != nullptr)
    return;
  m_stop = std::stop_source();
  m_onFinished = std::move(onFinished);
  m_thread = QThread::create([work = std::move(work), stop = m_stop.get_token(),
                              confinement = std::move(confinement)]() mutable {
    // A confinement that cannot be set up (a folder gone) leaves the run as
    // it would be without Landlock; the run then meets the missing folder.
    if (confinement)
      static_cast<void>(confineCurrentThread(*confinement));
    work(std::move(stop));
  });
  // Emitted on the work's thread; queued, the rest runs on this object's thread.
  connect(m_thread, &QThread::finished, this, &BackgroundRun::finish, Qt::QueuedConnection);
  m_thread->start();
}

void BackgroundRun::requestStop() { m_stop.request_stop(); }

void BackgroundRun::finish() {
  m_thread->wait();
  delete m_thread;
  m_thread = nullptr;
  auto onFinished = std::exchange(m_onFinished, {});
  if (onFinished)
    onFinished();
}

} // namespace quillmere
