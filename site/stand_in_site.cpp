#include "site/stand_in_site.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>

#include "site/http_wire.h"
#include "site/site_pages.h"
#include "site/tls_identity.h"
#include "site/tls_stream.h"

namespace site {

// done is set by the connection's own thread as its last step; the accept loop joins and drops
// connections that show it.
struct StandInSite::Connection {
  std::thread thread;
  std::atomic<bool> done{false};
};

StandInSite::StandInSite() = default;

// Stopping here joins every thread, so no joinable std::thread is destroyed, which would end the
// process.
StandInSite::~StandInSite() {
  Stop();
}

bool StandInSite::Start(int port) {
  return Listen(plain_, port);
}

bool StandInSite::StartTls(int port, std::chrono::seconds validityShift) {
  // The identity is made on the first call only; a later call reuses it and ignores its
  // validityShift.
  if (!tlsIdentity_) tlsIdentity_ = TlsIdentity::Create(validityShift);
  if (!tlsIdentity_) return false;
  tls_.tls = true;
  return Listen(tls_, port);
}

int StandInSite::TlsPort() const {
  return tls_.port;
}

std::string StandInSite::CertificatePem() const {
  return tlsIdentity_ ? tlsIdentity_->CertificatePem() : std::string();
}

bool StandInSite::Listen(Listener& listener, int port) {
  // A listener already running is not started twice.
  if (listener.thread.joinable()) return false;
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  int one = 1;
  // SO_REUSEADDR lets a fixed port be bound again right after an earlier run.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 128) != 0) {
    close(fd);
    return false;
  }
  socklen_t length = sizeof address;
  // For port 0 the kernel picks the port, and getsockname reads it back for Port() and TlsPort().
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  // One wake pipe for both listeners and all their connections.
  if (wakePipe_[0] < 0 && pipe2(wakePipe_, O_CLOEXEC) != 0) {
    close(fd);
    return false;
  }
  // Non-blocking, so an accept after a wake-up whose client has gone returns EAGAIN instead of
  // blocking.
  fcntl(fd, F_SETFL, O_NONBLOCK);
  listener.socket = fd;
  listener.port = ntohs(address.sin_port);
  // Cleared so that a site stopped before can listen again.
  stopping_ = false;
  // The thread holds a reference to plain_ or tls_, members that live as long as the site.
  listener.thread = std::thread([this, &listener] { AcceptLoop(listener); });
  return true;
}

void StandInSite::Stop() {
  // Nothing was ever started, or Stop already ran: the wake pipe is closed and reset at the end,
  // which makes repeated calls no-ops.
  if (wakePipe_[0] < 0) return;
  {
    // Set under stopMutex_ so that a WaitOrStop between its check and its wait cannot miss it.
    std::lock_guard lock(stopMutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  char byte = 1;
  (void)!write(wakePipe_[1], &byte, 1);
  // Listeners are joined first, so none appends a connection after the list is taken.
  for (Listener* listener : {&plain_, &tls_}) {
    if (listener->thread.joinable()) listener->thread.join();
  }
  std::vector<std::unique_ptr<Connection>> connections;
  {
    std::lock_guard lock(connectionsMutex_);
    // The list is swapped out under the lock and joined outside it.
    connections.swap(connections_);
  }
  for (auto& connection : connections) connection->thread.join();
  for (Listener* listener : {&plain_, &tls_}) {
    if (listener->socket >= 0) close(listener->socket);
    listener->socket = -1;
  }
  close(wakePipe_[0]);
  close(wakePipe_[1]);
  wakePipe_[0] = wakePipe_[1] = -1;
}

int StandInSite::Port() const {
  return plain_.port;
}

std::string StandInSite::SessionCookieName() const {
  return SiteRoutes::kSessionCookie;
}

void StandInSite::AcceptLoop(Listener& listener) {
  while (!stopping_) {
    // Waits up to a second for a client or the wake pipe. A negative result ends the loop, and the
    // timeout still lets finished connections be reaped below.
    int ready = WaitSocket(listener.socket, POLLIN, wakePipe_[0], 1000);
    if (ready < 0) break;
    {
      // Finished connections give back their threads.
      std::lock_guard lock(connectionsMutex_);
      for (auto it = connections_.begin(); it != connections_.end();) {
        if ((*it)->done) {
          (*it)->thread.join();
          it = connections_.erase(it);
        } else {
          ++it;
        }
      }
    }
    if (ready == 0) continue;
    // EAGAIN here means the pending client went away between the wait and the accept.
    int client = accept4(listener.socket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0) {
      // Out of descriptors or the like: do not spin on a listen socket that stays readable.
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) WaitOrStop(50);
      continue;
    }
    // Every reply leaves in one write, so nothing waits on Nagle and a delayed ACK.
    int one = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Ids start at 1 and count connections from both listeners.
    const int connectionId = ++connectionsSoFar_;
    const bool tls = listener.tls;
    auto connection = std::make_unique<Connection>();
    Connection* raw = connection.get();
    try {
      // The thread gets the raw pointer, which stays valid until the connection is erased after
      // done, or until Stop joins it.
      raw->thread = std::thread([this, client, connectionId, tls, raw] {
        Serve(client, connectionId, tls);
        raw->done = true;
      });
    } catch (const std::system_error&) {
      close(client);
      continue;
    }
    std::lock_guard lock(connectionsMutex_);
    connections_.push_back(std::move(connection));
  }
}

bool StandInSite::WaitOrStop(int milliseconds) const {
  std::unique_lock lock(stopMutex_);
  // True when the full time passed, false as soon as stopping is set. The predicate is also
  // checked on entry, so a stop already made returns at once.
  return !stopped_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return stopping_.load(); });
}

void StandInSite::Serve(int socket, int connectionId, bool tls) {
  // OpenSSL writes with write(), not send(MSG_NOSIGNAL): a client gone
  // mid-reply must be an error here, not a SIGPIPE for the whole process.
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  // The mask is per thread and is set before any byte of this connection is sent.
  pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

  std::unique_ptr<WireStream> stream;
  bool resumed = false;
  if (tls) {
    auto tlsStream = std::make_unique<TlsStream>(socket, wakePipe_[0], tlsIdentity_->Context());
    // A failed handshake ends the connection before any request is read or recorded.
    if (!tlsStream->Handshake()) return;
    resumed = tlsStream->Resumed();
    stream = std::move(tlsStream);
  } else {
    stream = std::make_unique<WireStream>(socket, wakePipe_[0]);
  }
  // Bytes read past one request belong to the next (a pipelining client).
  std::string pending;
  for (;;) {
    ParsedRequest parsed = ReadRequest(*stream, pending, kIdleMilliseconds);
    if (!parsed.received) return;
    parsed.record.connection = connectionId;
    parsed.record.tls = tls;
    parsed.record.tlsResumed = resumed;
    {
      std::lock_guard lock(requestsMutex_);
      // Every request is recorded before faults and handlers run, refused ones included.
      requests_.push_back(parsed.record);
    }
    const RecordedRequest& request = parsed.record;
    std::string path;
    std::string query;
    SplitTarget(request.requestLine, path, query);

    // At most one fault is taken per request, for its path and query.
    Fault fault = faults_.Take(path, query);
    // Latency delays the normal reply; a stop during the wait ends the connection.
    if (fault.kind == FaultKind::Latency && !WaitOrStop(fault.milliseconds)) return;

    SiteReply reply;
    if (fault.kind == FaultKind::ErrorStatus) {
      // Refused before any handler runs: the request changes nothing.
      reply.status = fault.status;
      reply.body = ErrorPage(fault.status);
    } else if (fault.kind == FaultKind::Redirect) {
      // A redirect fault with a status outside 300 to 399 is sent as 302.
      reply.status = fault.status >= 300 && fault.status < 400 ? fault.status : 302;
      reply.headers.emplace_back("Location", fault.location);
      reply.body = RedirectPage(fault.location);
    } else if (parsed.refusal) {
      reply.status = parsed.refusal;
      reply.body = ErrorPage(parsed.refusal);
    } else if (!fault.taken) {
      // Never handled: the site did nothing with it.
      reply.status = 503;
      reply.body = ErrorPage(503);
    } else {
      reply = routes_.Handle(request, path, query, fault);
    }
    // Refuse lets the handler run, so its change, such as a hide, takes effect, and then replaces
    // the reply with a refused submit.
    if (fault.kind == FaultKind::Refuse && fault.taken) {
      reply.status = 200;
      reply.body = SubmitErrorReply(2);
    }
    for (const std::string& cookie : fault.setCookies) reply.headers.emplace_back("Set-Cookie", cookie);
    if (fault.kind == FaultKind::HugeHeaders) {
      for (auto& line : HugeHeaderLines()) reply.headers.push_back(std::move(line));
    }

    // A refused request may have left its body unread: the connection cannot go on.
    const bool keepAlive = parsed.refusal == 0 && WantsKeepAlive(request);
    std::string wire = ReplyHead(reply, keepAlive ? "keep-alive" : "close");
    // A true result means the fault has dealt with the reply, and the connection ends.
    if (SendFaultyReply(*stream, fault, wire, reply.body)) return;
    if (fault.kind == FaultKind::Drip) {
      // Drip sends the head at once, then the body in steps of bodyBytes (default 16), each after
      // a wait of milliseconds (default 100). A 40-byte body goes as 16, 16 and 8 bytes.
      const size_t step = fault.bodyBytes > 0 ? static_cast<size_t>(fault.bodyBytes) : 16;
      const int every = fault.milliseconds > 0 ? fault.milliseconds : 100;
      if (!stream->SendAll(wire)) return;
      for (size_t at = 0; at < reply.body.size(); at += step) {
        if (!WaitOrStop(every) || !stream->SendAll(std::string_view(reply.body).substr(at, step))) return;
      }
      if (keepAlive) continue;
      stream->CloseGracefully();
      return;
    }
    // A HEAD reply gets the head alone.
    if (request.requestLine.rfind("HEAD ", 0) != 0) wire += reply.body;
    if (!stream->SendAll(wire)) return;
    // CloseAfterReply closes even when the client asked to keep the connection.
    if (!keepAlive || fault.kind == FaultKind::CloseAfterReply) {
      stream->CloseGracefully();
      return;
    }
  }
}

void StandInSite::AddAccount(Account account) {
  routes_.AddAccount(std::move(account));
}

std::vector<Answer> StandInSite::Answers(const std::string& accountName) const {
  return routes_.Answers(accountName);
}

std::string StandInSite::Session(const std::string& accountName) const {
  return routes_.Session(accountName);
}

Bytes StandInSite::AnswerPage(const std::string& session, int pageOffset) const {
  // Never breaks a title.
  return routes_.AnswerPage(session, pageOffset, false);
}

std::vector<RecordedRequest> StandInSite::Requests() const {
  std::lock_guard lock(requestsMutex_);
  // Returns a copy, so callers can read it while connections keep recording.
  return requests_;
}

void StandInSite::ClearRequests() {
  std::lock_guard lock(requestsMutex_);
  requests_.clear();
}

void StandInSite::SetFault(const std::string& path, Fault fault) {
  faults_.Set(path, std::move(fault));
}

void StandInSite::ClearFaults() {
  faults_.Clear();
}

void StandInSite::AddStaticRoute(const std::string& path, Bytes body, std::string contentType) {
  routes_.AddStaticRoute(path, std::move(body), std::move(contentType));
}

}  // namespace site
