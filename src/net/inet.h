#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

#include "net/transfer_outcome.h"
#include "text/gbk_text.h"

// The transport: the HTTP operations the request worker makes, shaped after
// the classic session / connection / request handle model. Nothing here names
// the library that sends the bytes (libcurl today, WinHTTP on Windows); the
// worker is written against the `Inet` interface so that a test can install a
// recording fake and check every call, flag and header.
namespace inet {

// Session access types.
inline constexpr int kOpenTypeDirect = 1;  // INTERNET_OPEN_TYPE_DIRECT
inline constexpr int kOpenTypeProxy = 3;   // INTERNET_OPEN_TYPE_PROXY

// Request flags (the WinInet values the worker computes).
inline constexpr std::uint32_t kFlagReload = 0x80000000;                 // INTERNET_FLAG_RELOAD
inline constexpr std::uint32_t kFlagNeedFile = 0x00000010;               // INTERNET_FLAG_NEED_FILE
inline constexpr std::uint32_t kFlagNoCookies = 0x00080000;              // INTERNET_FLAG_NO_COOKIES
inline constexpr std::uint32_t kFlagNoAutoRedirect = 0x00200000;         // INTERNET_FLAG_NO_AUTO_REDIRECT
inline constexpr std::uint32_t kFlagIgnoreRedirectToHttps = 0x00004000;  // INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS
inline constexpr std::uint32_t kFlagSecure = 0x00800000;                 // INTERNET_FLAG_SECURE
// The transport's own (no WinInet request flag has this value): a GET that
// reads a page the way an old browser's address bar does. The path goes out
// as given (no escaping); every redirect is followed, up to kMaxRedirects and
// never from https down to http, with the same header text; a body that
// breaks off, is stopped or passes kMaxBodyBytes is kept as far as it came
// (cut there: TransferOutcome::Kind::TooLarge); a connection takes at most
// 30 seconds to open.
inline constexpr std::uint32_t kFlagPageRead = 0x00000001;

// A body larger than this is refused: the transfer stops and the request
// reads as empty (a page read's is cut there instead). Nothing the site sends comes near it; a hostile or broken
// reply must not exhaust memory.
inline constexpr std::size_t kMaxBodyBytes = std::size_t{64} * 1024 * 1024;
// Raw response headers larger than this stop the transfer the same way.
inline constexpr std::size_t kMaxHeaderBytes = std::size_t{1024} * 1024;

// 0 is no handle (a failed open).
using Handle = std::uintptr_t;

// Lets another thread stop every transfer of a session at once: a blocked
// send returns, and whatever the worker calls next fails quickly. It tells
// the two ways a transfer is cut apart: Cancel (from outside: a stop, a
// caller that gave up) and the deadline (a time-out).
class Cancellation {
 public:
  using Clock = std::chrono::steady_clock;

  void Cancel();
  // Also cancelled once the deadline has passed (a request run on its
  // caller's own thread, where no other thread is there to cancel it).
  void SetDeadline(Clock::time_point deadline) { deadline_.store(deadline.time_since_epoch().count()); }
  bool IsCancelled() const { return WasCancelled() || DeadlinePassed(); }
  // Cancel was called.
  bool WasCancelled() const { return cancelled_.load(std::memory_order_acquire); }
  bool DeadlinePassed() const {
    const auto deadline = deadline_.load();
    return deadline != kNoDeadline && Clock::now().time_since_epoch().count() >= deadline;
  }
  bool HasDeadline() const { return deadline_.load() != kNoDeadline; }
  // How long a wait may last before the deadline (`longest` when there is none).
  std::chrono::milliseconds WaitAtMost(std::chrono::milliseconds longest) const;
  // For implementations: `wake` is called (under this object's lock) on
  // Cancel while it is set, so a wait in progress can end at once. Set an
  // empty function before the waited-on object goes away.
  void SetWake(std::function<void()> wake);

 private:
  static constexpr Clock::rep kNoDeadline = std::numeric_limits<Clock::rep>::max();
  std::atomic<bool> cancelled_{false};
  std::atomic<Clock::rep> deadline_{kNoDeadline};
  std::mutex mutex_;
  std::function<void()> wake_;
};

// How the last transfer of a session ended: written by the implementation
// when a transfer is over, read by the caller afterwards (from another thread
// when the request ran on a worker).
class OutcomeReport {
 public:
  void Report(const TransferOutcome& outcome);
  TransferOutcome Outcome() const;

 private:
  mutable std::mutex mutex_;
  TransferOutcome outcome_;
};

// Where a transfer that no caller can cancel registers for as long as it
// runs, so that something above the transport (the user's stop) can cut it.
// The transport knows only this interface; the default links nothing.
class StopLink {
 public:
  virtual ~StopLink() = default;
  virtual void Attach(Cancellation& cancel) = 0;
  virtual void Detach(Cancellation& cancel) = 0;
};
// nullptr restores the default.
// Returns the link installed before.
StopLink* InstallStopLink(StopLink* link);
// The link installed now (nullptr: the default, which links nothing).
StopLink* InstalledStopLink();

// Attaches a cancellation to the installed link while it lives.
class LinkedToStop {
 public:
  explicit LinkedToStop(Cancellation& cancel);
  ~LinkedToStop();
  LinkedToStop(const LinkedToStop&) = delete;
  LinkedToStop& operator=(const LinkedToStop&) = delete;

 private:
  Cancellation& cancel_;
  StopLink* link_;
};

class Inet {
 public:
  virtual ~Inet() = default;

  // A session with the agent string; with kOpenTypeProxy, `proxy` lists the
  // proxy per scheme ("http=host:port"). `cancel` and `report` may be null.
  virtual Handle OpenSession(const Text& agent, int accessType, const Text& proxy, std::shared_ptr<Cancellation> cancel,
                             std::shared_ptr<OutcomeReport> report) = 0;
  // A connection to host:port (nothing goes on the wire yet).
  virtual Handle Connect(Handle session, const Text& host, int port) = 0;
  // A request on the connection: method, path with query, version, flags.
  virtual Handle OpenRequest(Handle connection, const Text& method, const Text& path, const Text& version,
                             std::uint32_t flags) = 0;
  // Sends the request with the header text (lines ended by CR LF) and the
  // body, and receives the response's headers. False when no response came.
  virtual bool SendRequest(Handle request, const Text& headers, const Bytes& body) = 0;
  // Reads up to `size` bytes of the body into `buffer`; `read` is 0 at the
  // end. False on failure (then `read` is 0).
  virtual bool ReadBody(Handle request, char* buffer, std::size_t size, std::size_t& read) = 0;
  // The response's status line and headers, each ended by CR LF, as
  // received; nothing when there is no response.
  virtual std::optional<Text> QueryRawHeaders(Handle request) = 0;
  // The address of the response that QueryRawHeaders reads (after any
  // redirects); nothing when there is no response.
  virtual std::optional<Text> QueryResponseUrl(Handle /*request*/) { return std::nullopt; }
  // Closes a request, connection or session handle.
  virtual void Close(Handle handle) = 0;
  // Before SendRequest: a transfer that receives no byte for this many
  // seconds ends with what it has (0: no such limit, the default).
  virtual void SetReceiveTimeout(Handle /*request*/, long /*seconds*/) {}
  // The cookies a response sets reach the shared store inside the transport,
  // each hop's as it arrives, through the store's one door and its rules
  // (StoreReplyCookies): the caller stores none of its own.
};

// The store refuses a reply's try to set, shadow or remove a cookie of the
// session (the names the login stored). A run marks its start (a new mark, or
// a new login, forgets what an earlier run saw); then the host of the first
// such reply since the mark is taken once: empty when none tried, or when it
// was taken before.
void MarkSessionWatch();
std::string TakeSessionCookieAttempt();

// Rows listed under one login say nothing of another account's list: a fetch
// marks the login it ran under; once the login cookies change (another login,
// perhaps as another account, or the store cleared), the list read for a
// check or to settle a hide would speak of other answers and is not read.
// Nothing is known before the first mark.
void MarkListSession();
bool ListSessionChanged();

// Makes the transport ready for the process (safe from any thread, but call
// it first on the main thread before other threads start).
void EnsureReady();

// The installed instance; the libcurl one unless a test installed another.
Inet& Internet();
// nullptr restores the libcurl implementation.
// Returns the instance installed before.
Inet* InstallInet(Inet* instance);
// The instance installed now (nullptr: the libcurl one).
Inet* InstalledInet();

// The real implementation, for tests that wrap it.
Inet& CurlInet();

}  // namespace inet
