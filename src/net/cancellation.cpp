/*
 * Provides cancellation, outcome reporting and the process-wide stop link for transfers. Cancel
 * sets the flag and calls the wake callback under the same mutex that SetWake takes, so the
 * callback cannot be swapped mid-call. LinkedToStop attaches to the link installed at its
 * construction and detaches from that same link later, even if another link has been installed
 * since.
 */
#include <algorithm>
#include <atomic>

#include "net/inet.h"

namespace inet {

namespace {
std::atomic<StopLink*> installedLink{nullptr};
}  // namespace

void Cancellation::Cancel() {
  std::lock_guard lock(mutex_);
  cancelled_.store(true, std::memory_order_release);
  if (wake_) wake_();
}

std::chrono::milliseconds Cancellation::WaitAtMost(std::chrono::milliseconds longest) const {
  const auto deadline = deadline_.load();
  if (deadline == kNoDeadline) return longest;
  const auto left = Clock::duration(deadline) - Clock::now().time_since_epoch();
  // The time is rounded up, so 0.2 ms left still allows a 1 ms wait, and a deadline already past
  // gives 0.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left);
  return std::clamp(ms, std::chrono::milliseconds(0), longest);
}

void Cancellation::SetWake(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

void OutcomeReport::Report(const TransferOutcome& outcome) {
  std::lock_guard lock(mutex_);
  outcome_ = outcome;
}

TransferOutcome OutcomeReport::Outcome() const {
  std::lock_guard lock(mutex_);
  return outcome_;
}

StopLink* InstallStopLink(StopLink* link) {
  return installedLink.exchange(link);
}

StopLink* InstalledStopLink() {
  return installedLink.load();
}

LinkedToStop::LinkedToStop(Cancellation& cancel) : cancel_(cancel), link_(installedLink.load()) {
  if (link_) link_->Attach(cancel_);
}

LinkedToStop::~LinkedToStop() {
  if (link_) link_->Detach(cancel_);
}

}  // namespace inet
