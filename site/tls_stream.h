#pragma once

#include <sys/types.h>

#include <string_view>

#include "site/http_wire.h"

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace site {

// An accepted socket spoken to through TLS. Resets and stalls act on the
// socket below, as they would on a plain connection.
class TlsStream : public WireStream {
 public:
  TlsStream(int socket, int wakeFd, SSL_CTX* context);
  ~TlsStream() override;

  // The server's side of the handshake; false when the client fails it,
  // goes quiet for the idle time, or Stop comes first.
  bool Handshake();
  // The client resumed an earlier session instead of a full handshake.
  bool Resumed() const;

  ssize_t ReceiveSome(char* buffer, size_t size, int milliseconds) override;
  bool SendAll(std::string_view data) override;
  void CloseGracefully() override;

 private:
  // Waits for what OpenSSL asked for after `result`; false on an error, time-out or Stop.
  bool WaitFor(int result, int milliseconds);
  SSL* ssl_ = nullptr;
};

}  // namespace site
