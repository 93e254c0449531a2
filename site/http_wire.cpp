/*
 * Moves the bytes of one accepted connection. WireStream reads and writes its non-blocking socket,
 * and every wait goes through WaitSocket, which also watches the wake descriptor so that a stop
 * ends any wait. ReadRequest builds on ReceiveSome to gather one request: it parses the head again
 * as each batch of bytes arrives, then reads the sized body, and carries extra bytes from one
 * request to the next in `pending`. ReplyHead and ReasonPhrase write the status line and headers
 * that start a reply.
 */
#include "site/http_wire.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace site {

int WaitSocket(int socket, short events, int wakeFd, int milliseconds) {
  pollfd fds[2] = {{socket, events, 0}, {wakeFd, POLLIN, 0}};
  for (;;) {
    int n = poll(fds, 2, milliseconds);
    // A signal restarts poll with the full time again; the wake descriptor is checked first, so a
    // stop wins even when the socket is ready as well.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    if (fds[1].revents) return -1;
    return fds[0].revents;
  }
}

WireStream::~WireStream() {
  CloseSocket();
}

void WireStream::CloseSocket() {
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
}

ssize_t WireStream::ReceiveSome(char* buffer, size_t size, int milliseconds) {
  for (;;) {
    ssize_t n = recv(socket_, buffer, size, 0);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    // Any error other than "would block" ends the read as 0 bytes, the same result as a closed
    // peer.
    if (errno != EAGAIN && errno != EWOULDBLOCK) return 0;
    if (WaitSocket(socket_, POLLIN, wakeFd_, milliseconds) <= 0) return 0;
  }
}

bool WireStream::SendAll(std::string_view data) {
  size_t sent = 0;
  while (sent < data.size()) {
    // MSG_NOSIGNAL makes a write to a peer that has gone away fail with an error instead of
    // raising SIGPIPE.
    ssize_t n = send(socket_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (WaitSocket(socket_, POLLOUT, wakeFd_, kIdleMilliseconds) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

void WireStream::CloseGracefully() {
  if (socket_ < 0) return;
  shutdown(socket_, SHUT_WR);
  char buffer[4096];
  // Drains and drops whatever the client still sends until it closes, stays idle for
  // kIdleMilliseconds or a stop wakes the wait.
  while (WireStream::ReceiveSome(buffer, sizeof buffer, kIdleMilliseconds) > 0) {
  }
  CloseSocket();
}

void WireStream::Reset() {
  if (socket_ < 0) return;
  linger hard{1, 0};
  setsockopt(socket_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  CloseSocket();
}

void WireStream::StallUntilGone() {
  char buffer[4096];
  for (;;) {
    // -1 sets no time limit: only the wake descriptor or the client ends this wait, and whatever
    // the client sends is discarded.
    int ready = WaitSocket(socket_, POLLIN, wakeFd_, -1);
    if (ready <= 0) break;
    ssize_t n = recv(socket_, buffer, sizeof buffer, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
  }
  CloseSocket();
}

ParsedRequest ReadRequest(WireStream& stream, std::string& pending, int idleMilliseconds) {
  ParsedRequest parsed;
  std::string data = std::move(pending);
  pending.clear();
  char buffer[16384];
  RequestHead head = ParseRequestHead(data);
  while (!head.complete) {
    // A head that grows past kMaxHeadBytes without its blank line ends the read with nothing
    // received and no refusal.
    if (data.size() > kMaxHeadBytes) return parsed;
    ssize_t n = stream.ReceiveSome(buffer, sizeof buffer, idleMilliseconds);
    if (n <= 0) return parsed;
    data.append(buffer, static_cast<size_t>(n));
    head = ParseRequestHead(data);
  }
  parsed.record = std::move(head.record);
  parsed.received = !parsed.record.requestLine.empty();
  parsed.refusal = head.refusal;
  // On a refusal the body is not read, and bytes already past the head are dropped instead of
  // being kept in pending.
  if (parsed.refusal) return parsed;
  std::string body = data.substr(parsed.record.rawHead.size());
  // 100 Continue goes out only when part of the body is still missing.
  if (head.expectContinue && body.size() < head.contentLength) {
    stream.SendAll("HTTP/1.1 100 Continue\r\n\r\n");
  }
  while (body.size() < head.contentLength) {
    // The body waits use kIdleMilliseconds; the caller's idleMilliseconds applies to the head
    // alone.
    ssize_t n = stream.ReceiveSome(buffer, sizeof buffer, kIdleMilliseconds);
    if (n <= 0) break;
    body.append(buffer, static_cast<size_t>(n));
  }
  // Bytes past the body belong to the next request: Content-Length 10 with 25 bytes after the head
  // keeps 10 as body and 15 in pending.
  if (body.size() > head.contentLength) {
    pending = body.substr(head.contentLength);
    body.resize(head.contentLength);
  }
  parsed.record.body = std::move(body);
  // A body cut short by a close, an idle time-out or a stop becomes a 400 refusal.
  if (parsed.record.body.size() != head.contentLength) parsed.refusal = 400;
  return parsed;
}

const char* ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 411:
      return "Length Required";
    case 413:
      return "Content Too Large";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

std::string ReplyHead(const SiteReply& reply, std::string_view connection) {
  std::string head = "HTTP/1.1 " + DecimalText(reply.status) + " " + ReasonPhrase(reply.status) + "\r\n";
  head += "Server: Apache\r\n";
  head += "Content-Type: " + reply.contentType + "\r\n";
  // Content-Length always comes from the body's size; the reply's own headers follow it, and
  // Connection comes last.
  head += "Content-Length: " + DecimalText(static_cast<long long>(reply.body.size())) + "\r\n";
  for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
  head += "Connection: ";
  head += connection;
  head += "\r\n\r\n";
  return head;
}

}  // namespace site
