#pragma once

#include "core/platform/confinement.h"

#include <QObject>
#include <functional>
#include <optional>
#include <stop_token>

class QThread;

namespace quillmere {

/// One long piece of work at a time on a thread of its own, so that the window
/// keeps repainting and answering while it runs. The work gets a stop token;
/// what it leaves behind is handed back on this object's thread.
class BackgroundRun final : public QObject {
  Q_OBJECT

public:
  using Work = std::function<void(std::stop_token stop)>;

  explicit BackgroundRun(QObject* parent = nullptr);
  /// Asks a run in progress to stop and waits until it has returned;
  /// its onFinished is then not called.
  ~BackgroundRun() override;

  /// Starts \p work on a new thread. \p onFinished is called on this object's
  /// thread once the work has returned. Does nothing while a run is going.
  /// Given \p confinement, the thread confines itself to those folders before
  /// the work begins (unconfined where the kernel cannot); each run has a
  /// thread of its own, so the next run may have other folders.
  void start(Work work, std::function<void()> onFinished,
             std::optional<ConfinementRules> confinement = std::nullopt);

  /// Sets the running work's stop token; the work decides where it stops.
  void requestStop();

  [[nodiscard]] bool isRunning() const { return m_thread != nullptr; }
  [[nodiscard]] bool isStopRequested() const { return m_stop.stop_requested(); }

private:
  void finish();

  QThread* m_thread = nullptr;
  std::stop_source m_stop;
  std::function<void()> m_onFinished;
};

} // namespace quillmere
