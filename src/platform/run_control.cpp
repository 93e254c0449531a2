/*
 * Keeps the process-wide run state. An atomic flag admits one run at a time. A stop flag, with a
 * lock-guarded list of in-flight cancellations, lets RequestStop cut transfers and wake pending
 * waits. Installed clock and observer pointers are not owned, and fall back to heap defaults that
 * are never freed. The helpers at the end turn a row failure or a fetch end into one GBK line for
 * display.
 */
#include "platform/run_control.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/inet.h"

namespace {

// Both flags are read without the lock.
std::atomic<bool> runActive{false};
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

std::atomic<RunClock*> installedClock{nullptr};
std::atomic<RunObserver*> installedObserver{nullptr};

// One line of text, at most `characters` characters, double-byte characters kept whole.
Text OneLine(const Text& text, int characters) {
  Text out;
  int count = 0;
  // A lead byte with a byte after it is copied as one two-byte character. A lead byte at the very
  // end takes the single-byte path. With a limit of 3, "ab" followed by a double-byte character
  // and "c" yields "ab" and that character.
  for (size_t i = 0; i < text.size() && count < characters; ++count) {
    if (IsLeadByte(text[i]) && i + 1 < text.size()) {
      out.append(text, i, 2);
      i += 2;
    } else {
      const char c = text[i++];
      // Control bytes and DEL become a space, so the result stays on one line.
      out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
    }
  }
  return out;
}

// Whole seconds, or tenths below ten seconds ("0.3", "60").
Text Seconds(double seconds) {
  // At 10 s or more, and at zero or less, the value is rounded to whole seconds. Otherwise 0.34
  // gives 3 tenths and "0.3", while 9.96 gives 100 tenths and "10.0".
  if (seconds >= 10 || seconds <= 0) return DecimalText(static_cast<long long>(seconds + 0.5));
  const long long tenths = static_cast<long long>(seconds * 10 + 0.5);
  return DecimalText(tenths / 10) + "." + DecimalText(tenths % 10);
}

Text Gbk(const char* utf8) {
  return GbkFromUtf8(utf8);
}

}  // namespace

bool TryBeginRun(RunKind) {
  bool expected = false;
  // Only the caller that turns the flag from false to true gets the run.
  if (!runActive.compare_exchange_strong(expected, true)) return false;
  ClearStop();
  return true;
}

void EndRun() {
  ClearStop();
  runActive.store(false);
}

bool RunActive() {
  return runActive.load();
}

void RequestStop() {
  StopState& state = State();
  std::lock_guard lock(state.mutex);
  // The flag is set under the lock, so a StopGuard built at the same moment either sees it or is
  // already in the list and gets cancelled here.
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

StopGuard::StopGuard(std::shared_ptr<inet::Cancellation> cancel) : cancel_(std::move(cancel)) {
  if (!cancel_) return;
  StopState& state = State();
  std::lock_guard lock(state.mutex);
  state.inFlight.push_back(cancel_.get());
  // A stop requested before this guard existed cancels the transfer at once.
  if (stopRequested.load()) cancel_->Cancel();
}

StopGuard::~StopGuard() {
  if (!cancel_) return;
  StopState& state = State();
  std::lock_guard lock(state.mutex);
  auto& inFlight = state.inFlight;
  // The constructor always pushed this pointer, so find locates it.
  inFlight.erase(std::find(inFlight.begin(), inFlight.end(), cancel_.get()));
}

std::chrono::steady_clock::time_point RunClock::Now() {
  return std::chrono::steady_clock::now();
}

bool RunClock::Wait(std::chrono::milliseconds duration) {
  StopState& state = State();
  std::unique_lock lock(state.mutex);
  // The predicate is checked under the lock, so a notify cannot slip in between the check and the
  // sleep. wait_for reports true when stopped, so the result is false on a stop.
  return !state.stopped.wait_for(lock, duration, [] { return stopRequested.load(); });
}

void InstallRunClock(RunClock* clock) {
  installedClock.store(clock);
}

RunClock& RunTime() {
  static RunClock* real = new RunClock;
  RunClock* clock = installedClock.load();
  return clock ? *clock : *real;
}

void InstallRunObserver(RunObserver* observer) {
  installedObserver.store(observer);
}

RunObserver& Observer() {
  static RunObserver* silent = new RunObserver;
  RunObserver* observer = installedObserver.load();
  return observer ? *observer : *silent;
}

Text DescribeFailure(const RowFailure& failure) {
  using Kind = RowFailure::Kind;
  switch (failure.kind) {
    case Kind::None:
      return {};
    case Kind::TimedOut:
      return Gbk("超时: ") + Seconds(failure.seconds) + Gbk(" 秒内网站没有回应");
    case Kind::Refused:
      return Gbk("连接被拒绝");
    case Kind::Reset:
      return Gbk("连接被重置");
    case Kind::NameLookup:
      return Gbk("找不到网站的主机名");
    case Kind::Redirected:
      return Gbk("被重定向到 ") + OneLine(failure.address, 200) + Gbk(" (登录可能已过期)");
    case Kind::Reply:
      return Gbk("网站回复 HTTP ") + DecimalText(failure.status) + ": " + OneLine(failure.reply, 120);
    case Kind::Stopped:
      return Gbk("已停止: 网站可能已隐藏, 也可能没有隐藏");
    case Kind::MissingIdOrCode:
      return Gbk("缺少答案编号或效验码, 未发送请求");
    case Kind::NoReply:
      return Gbk("网站没有回应");
  }
  return {};
}

Text DescribeFetchEnd(FetchEnd end, int pageOffset) {
  // The page number assumes 25 answers per page: offset 50 gives page 3.
  const Text page = DecimalText(pageOffset / 25 + 1);
  switch (end) {
    case FetchEnd::EndMarker:
      return Gbk("已获取全部回答");
    case FetchEnd::Unreachable:
      return Gbk("第 ") + page + Gbk(" 页试了 3 次都没有取回任何内容 (网站无法连接或没有回应), 列表可能不完整");
    case FetchEnd::NoAnswers:
      return Gbk("连续多页没有回答 (可能未登录, 或网站页面已改变), 列表可能不完整");
    case FetchEnd::RepeatedPage:
      return Gbk("第 ") + page + Gbk(" 页与上一页相同, 列表可能不完整");
    case FetchEnd::Stopped:
      return Gbk("已停止, 列表可能不完整");
    case FetchEnd::OffsetLimit:
      return Gbk("页数超出上限, 列表可能不完整");
  }
  return {};
}
