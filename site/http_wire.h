#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "site/request_head.h"
#include "text/gbk_text.h"

// The site's side of one connection: bytes in and out of an accepted socket,
// one request read whole, one reply written whole.
namespace site {

// A client that sends nothing for this long loses its connection.
inline constexpr int kIdleMilliseconds = 15000;

// Waits until `socket` is ready for `events` or the wake pipe fires or the time runs out.
// Returns the socket's revents, 0 on time-out, -1 when woken for stopping.
int WaitSocket(int socket, short events, int wakeFd, int milliseconds);

// An accepted, non-blocking socket. Every wait also watches the wake pipe, so
// Stop ends a read or write that waits on a silent client.
class WireStream {
 public:
  WireStream(int socket, int wakeFd) : socket_(socket), wakeFd_(wakeFd) {}
  virtual ~WireStream();
  WireStream(const WireStream&) = delete;
  WireStream& operator=(const WireStream&) = delete;

  // Reads what is there, waiting at most `milliseconds`; 0 bytes: closed, woken or idle.
  virtual ssize_t ReceiveSome(char* buffer, size_t size, int milliseconds);
  // One write of the whole of `data` (partial sends continue it; nothing is split on purpose).
  virtual bool SendAll(std::string_view data);
  // Half-close, then let the client read to the end before the socket goes:
  // closing with unread input would reset the connection under it.
  virtual void CloseGracefully();
  // Linger 0: close sends RST instead of FIN, the client sees the connection reset.
  void Reset();
  // Until Stop, or until the client hangs up; then closes.
  virtual void StallUntilGone();

  int Socket() const { return socket_; }
  int WakeFd() const { return wakeFd_; }

 protected:
  void CloseSocket();
  int socket_;
  int wakeFd_;
};

struct ParsedRequest {
  RecordedRequest record;
  int refusal = 0;        // a status to refuse the request with; 0: it is whole
  bool received = false;  // a request line arrived at all
};

// Reads one request: head up to the blank line, then Content-Length bytes of
// body. `pending` holds bytes read past the previous request on the same
// connection and keeps those read past this one.
ParsedRequest ReadRequest(WireStream& stream, std::string& pending, int idleMilliseconds);

struct SiteReply {
  int status = 200;
  std::string contentType = "text/html; charset=gbk";
  Bytes body;
  std::vector<std::pair<std::string, std::string>> headers;
};

const char* ReasonPhrase(int status);

// Status line and headers up to the blank line, with "Connection: <connection>".
std::string ReplyHead(const SiteReply& reply, std::string_view connection);

}  // namespace site
