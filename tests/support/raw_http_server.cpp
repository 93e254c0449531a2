/*
 * A loopback HTTP server for tests that records every request and answers it with a scripted
 * reply. The constructor binds a free port and starts an accept thread that polls every 20 ms and
 * gives each connection its own worker thread running Serve. Serve reads the head up to the blank
 * line, then as many body bytes as Content-Length says, records the request, picks the default
 * reply or the last path-specific one matching, and sends it in its mode: answer with optional
 * filler, reset partway, or stall. One mutex guards the recorded requests, replies, open count,
 * stop flag and worker list, and one condition variable wakes WaitForRequests, delayed replies and
 * shutdown.
 */
#include "support/raw_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <stdexcept>

namespace test_support {

namespace {

// Once more than this is buffered without a blank line, Serve drops the connection unrecorded.
constexpr std::size_t kMaxHeadBytes = 1024 * 1024;

// ASCII case-insensitive comparison, used for header names; the unsigned char cast keeps tolower
// defined for high bytes.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Loops over partial sends; MSG_NOSIGNAL turns a closed peer into an error return instead of
// SIGPIPE. Returns false on error or a zero-byte send.
bool SendAll(int socket, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = send(socket, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// Returns the value of the first header whose name matches case-insensitively, with leading spaces
// and tabs skipped and trailing ones kept; lines without a colon are skipped. An absent header and
// an empty value both give an empty string.
std::string RecordedRequest::Header(std::string_view name) const {
  for (const std::string& line : headers) {
    std::size_t colon = line.find(':');
    if (colon == std::string::npos || !SameName(std::string_view(line).substr(0, colon), name)) continue;
    std::size_t value = line.find_first_not_of(" \t", colon + 1);
    return value == std::string::npos ? std::string() : line.substr(value);
  }
  return {};
}

// A line without a colon yields the whole line, since find returns npos and substr then takes
// everything.
std::vector<std::string> RecordedRequest::HeaderNames() const {
  std::vector<std::string> names;
  for (const std::string& line : headers) names.push_back(line.substr(0, line.find(':')));
  return names;
}

// Builds the full reply bytes at once; extraHeaders are inserted verbatim, so each line must end
// with CRLF, and Connection: close tells the client no second request follows.
ScriptedReply ScriptedReply::Answer(std::string_view body, std::string_view extraHeaders, int status,
                                    std::string_view reason) {
  ScriptedReply reply;
  reply.bytes = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
  reply.bytes += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  reply.bytes += std::string(extraHeaders);
  reply.bytes += "Connection: close\r\n\r\n";
  reply.bytes += std::string(body);
  return reply;
}

ScriptedReply ScriptedReply::Stall() {
  ScriptedReply reply;
  reply.mode = Mode::Stall;
  return reply;
}

ScriptedReply ScriptedReply::ResetMidBody(std::string_view body, std::size_t bodyBytesSent) {
  ScriptedReply reply = Answer(body);
  reply.mode = Mode::ResetAfter;
  // Head length plus as many body bytes as asked, capped at the body: with a 60-byte head, a
  // 100-byte body and 40 requested, the reset comes after byte 100.
  reply.resetAfter = reply.bytes.size() - body.size() + std::min(bodyBytesSent, body.size());
  return reply;
}

// Only the head is stored; Serve writes the body as 'x' filler in 64 KiB pieces, so a huge body
// never sits in memory.
ScriptedReply ScriptedReply::Huge(std::size_t bodyBytes) {
  ScriptedReply reply;
  reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(bodyBytes) + "\r\nConnection: close\r\n\r\n";
  reply.fillerBytes = bodyBytes;
  return reply;
}

// Port 0 lets the kernel choose a free port, which getsockname reads back; the accept thread
// starts only once port_ is set.
RawHttpServer::RawHttpServer(ScriptedReply reply) : reply_(std::move(reply)) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;  // a free port
  socklen_t length = sizeof address;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 128) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(listener_);
    throw std::runtime_error("bind/listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

// Sets the stop flag, wakes delayed workers, joins the acceptor first so no worker is added
// afterwards, then joins every worker before closing the listener.
RawHttpServer::~RawHttpServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  acceptor_.join();
  for (Worker& worker : workers_) worker.thread.join();
  close(listener_);
}

std::string RawHttpServer::Url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

void RawHttpServer::SetReply(ScriptedReply reply) {
  std::lock_guard lock(mutex_);
  reply_ = std::move(reply);
}

void RawHttpServer::SetReplyFor(std::string path, ScriptedReply reply) {
  std::lock_guard lock(mutex_);
  // Entries are appended, not replaced; Serve takes the last one that matches, so a later entry
  // for the same path wins.
  pathReplies_.emplace_back(std::move(path), std::move(reply));
}

std::vector<RecordedRequest> RawHttpServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Serve notifies after each recorded request, so this returns as soon as count requests exist or
// the timeout passes.
bool RawHttpServer::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

int RawHttpServer::OpenConnections() const {
  std::lock_guard lock(mutex_);
  return open_;
}

bool RawHttpServer::Stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

// The 20 ms poll lets the loop notice the stop flag without blocking in accept.
void RawHttpServer::AcceptLoop() {
  while (!Stopping()) {
    pollfd wait{listener_, POLLIN, 0};
    if (poll(&wait, 1, 20) <= 0) continue;
    int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    std::lock_guard lock(mutex_);
    // Reap the threads of connections already served.
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (*it->finished) {
        it->thread.join();
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
    ++open_;
    // Shared with the worker, which sets it under the mutex after closing its socket, so reaping
    // joins only threads already done with their work.
    auto finished = std::make_shared<bool>(false);
    workers_.push_back({std::thread([this, connection, finished] {
                          Serve(connection);
                          close(connection);
                          std::lock_guard done(mutex_);
                          --open_;
                          *finished = true;
                        }),
                        finished});
  }
}

// Handles one connection from reading the request to sending the reply; the socket is closed by
// the worker thread once this returns.
void RawHttpServer::Serve(int socket) {
  // Waits up to 20 ms for the socket; false when the server is stopping.
  auto readable = [&]() {
    for (;;) {
      if (Stopping()) return false;
      pollfd wait{socket, POLLIN, 0};
      if (poll(&wait, 1, 20) > 0) return true;
    }
  };
  std::string raw;
  char chunk[16384];
  std::size_t headEnd = std::string::npos;
  // Lines are split on CRLF only; a head using bare line feeds never completes and is dropped when
  // the cap or the stop flag ends the wait.
  while ((headEnd = raw.find("\r\n\r\n")) == std::string::npos) {
    if (raw.size() > kMaxHeadBytes || !readable()) return;
    ssize_t n = recv(socket, chunk, sizeof chunk, 0);
    if (n <= 0) return;
    raw.append(chunk, static_cast<std::size_t>(n));
  }
  RecordedRequest request;
  std::size_t lineEnd = raw.find("\r\n");
  request.requestLine = raw.substr(0, lineEnd);
  for (std::size_t at = lineEnd + 2; at < headEnd;) {
    std::size_t end = raw.find("\r\n", at);
    request.headers.push_back(raw.substr(at, end - at));
    at = end + 2;
  }
  std::size_t bodyLength = 0;
  try {
    if (std::string length = request.Header("Content-Length"); !length.empty()) bodyLength = std::stoul(length);
  } catch (const std::exception&) {
    bodyLength = 0;  // a malformed length: take the request as bodiless
  }
  std::size_t bodyStart = headEnd + 4;
  // Waits for the whole body; a client that closes early leaves the request unrecorded.
  while (raw.size() < bodyStart + bodyLength) {
    if (!readable()) return;
    ssize_t n = recv(socket, chunk, sizeof chunk, 0);
    if (n <= 0) return;
    raw.append(chunk, static_cast<std::size_t>(n));
  }
  request.body = raw.substr(bodyStart, bodyLength);
  // The raw record holds head and body only; any bytes after the declared body are discarded.
  request.raw = raw.substr(0, bodyStart + bodyLength);
  // "METHOD target VERSION": the target's path picks the reply.
  std::size_t targetAt = request.requestLine.find(' ') + 1;
  std::string target = request.requestLine.substr(targetAt, request.requestLine.find(' ', targetAt) - targetAt);
  std::string path = target.substr(0, target.find('?'));
  ScriptedReply reply;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
    // The reply is copied under the lock, so a SetReply during sending does not affect a request
    // already recorded.
    reply = reply_;
    for (const auto& [replyPath, pathReply] : pathReplies_) {
      if (replyPath == path) reply = pathReply;
    }
  }
  changed_.notify_all();

  if (reply.delay.count() > 0) {
    std::unique_lock lock(mutex_);
    // The delay ends early, without replying, when the server starts stopping.
    if (changed_.wait_for(lock, reply.delay, [&] { return stopping_; })) return;
  }
  switch (reply.mode) {
    case ScriptedReply::Mode::Stall:
      // Hold the connection until the client gives up or the server stops.
      while (readable()) {
        if (recv(socket, chunk, sizeof chunk, 0) <= 0) return;
      }
      return;
    case ScriptedReply::Mode::ResetAfter: {
      // SO_LINGER of zero makes the worker's close send RST, so the client sees a reset after
      // exactly resetAfter bytes.
      SendAll(socket, reply.bytes.data(), std::min(reply.resetAfter, reply.bytes.size()));
      linger abort{1, 0};  // close with RST instead of FIN
      setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
      return;
    }
    case ScriptedReply::Mode::Answer: {
      if (!SendAll(socket, reply.bytes.data(), reply.bytes.size())) return;
      std::string filler(65536, 'x');
      for (std::size_t left = reply.fillerBytes; left > 0 && !Stopping();) {
        std::size_t n = std::min(left, filler.size());
        if (!SendAll(socket, filler.data(), n)) return;
        left -= n;
      }
      // Sends FIN after the last byte, then drains until the client closes or the server stops, so
      // unread reply data is not lost to a reset.
      shutdown(socket, SHUT_WR);
      // Let the client read everything before the socket closes.
      while (readable()) {
        if (recv(socket, chunk, sizeof chunk, 0) <= 0) return;
      }
      return;
    }
  }
}

}  // namespace test_support
