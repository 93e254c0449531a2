#include "run/run_control.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

std::atomic<bool> runActive{false};
// Which run holds runActive; read only while it is set.
std::atomic<RunKind> activeKind{RunKind::Fetch};
std::atomic<bool> stopRequested{false};

// Guards the transfers in flight and wakes the clock's waits on a stop.
// Never destroyed: a detached run may still use it while the process ends.
struct StopState {
  std::mutex mutex;
  std::condition_variable stopped;
  std::vector<inet::Cancellation*> inFlight;
};

StopState& State() {
  static StopState* state = new StopState;
  return *state;
}

// The transport's own transfers reach the stop through this.
class StopRelay : public inet::StopLink {
 public:
  void Attach(inet::Cancellation& cancel) override;
  void Detach(inet::Cancellation& cancel) override;
};

StopRelay relay;

}  // namespace

inet::StopLink* LinkStopToTransport() {
  return inet::InstallStopLink(&relay);
}

bool TryBeginRun(RunKind kind) {
  bool expected = false;
  if (!runActive.compare_exchange_strong(expected, true)) return false;
  activeKind.store(kind);
  ClearStop();
  // What the run reports about its session starts from here.
  inet::MarkSessionWatch();
  return true;
}

void EndRun() {
  ClearStop();
  runActive.store(false);
}

bool RunActive() {
  return runActive.load();
}

std::optional<RunKind> CurrentRun() {
  if (!runActive.load()) return std::nullopt;
  return activeKind.load();
}

void RequestStop() {
  StopState& state = State();
  std::lock_guard lock(state.mutex);
  stopRequested.store(true);
  for (inet::Cancellation* cancel : state.inFlight) cancel->Cancel();
  state.stopped.notify_all();
}

bool StopRequested() {
  return stopRequested.load();
}

void ClearStop() {
  StopState& state = State();
  std::lock_guard lock(state.mutex);
  stopRequested.store(false);
}

void StopRelay::Attach(inet::Cancellation& cancel) {
  StopState& state = State();
  std::lock_guard lock(state.mutex);
  state.inFlight.push_back(&cancel);
  if (stopRequested.load()) cancel.Cancel();
}

void StopRelay::Detach(inet::Cancellation& cancel) {
  StopState& state = State();
  std::lock_guard lock(state.mutex);
  auto& inFlight = state.inFlight;
  inFlight.erase(std::find(inFlight.begin(), inFlight.end(), &cancel));
}

StopGuard::StopGuard(std::shared_ptr<inet::Cancellation> cancel) : cancel_(std::move(cancel)) {
  if (cancel_) StopRelay().Attach(*cancel_);
}

StopGuard::~StopGuard() {
  if (cancel_) StopRelay().Detach(*cancel_);
}

bool WaitUnlessStopped(std::chrono::milliseconds duration) {
  StopState& state = State();
  std::unique_lock lock(state.mutex);
  return !state.stopped.wait_for(lock, duration, [] { return stopRequested.load(); });
}
