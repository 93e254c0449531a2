#include "site/tls_stream.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>

namespace site {

TlsStream::TlsStream(int socket, int wakeFd, SSL_CTX* context) : WireStream(socket, wakeFd), ssl_(SSL_new(context)) {
  if (ssl_) SSL_set_fd(ssl_, socket);
}

TlsStream::~TlsStream() {
  SSL_free(ssl_);
}

bool TlsStream::WaitFor(int result, int milliseconds) {
  const int error = SSL_get_error(ssl_, result);
  ERR_clear_error();
  if (error == SSL_ERROR_WANT_READ) return WaitSocket(socket_, POLLIN, wakeFd_, milliseconds) > 0;
  if (error == SSL_ERROR_WANT_WRITE) return WaitSocket(socket_, POLLOUT, wakeFd_, milliseconds) > 0;
  return false;
}

bool TlsStream::Handshake() {
  if (!ssl_ || socket_ < 0) return false;
  for (;;) {
    const int result = SSL_accept(ssl_);
    if (result == 1) return true;
    if (!WaitFor(result, kIdleMilliseconds)) return false;
  }
}

bool TlsStream::Resumed() const {
  return ssl_ && SSL_session_reused(ssl_) == 1;
}

ssize_t TlsStream::ReceiveSome(char* buffer, size_t size, int milliseconds) {
  if (socket_ < 0) return 0;
  for (;;) {
    size_t read = 0;
    const int result = SSL_read_ex(ssl_, buffer, size, &read);
    if (result == 1) return static_cast<ssize_t>(read);
    if (!WaitFor(result, milliseconds)) return 0;
  }
}

bool TlsStream::SendAll(std::string_view data) {
  if (socket_ < 0) return false;
  if (data.empty()) return true;
  // One call for the whole reply: OpenSSL cuts it into records itself. After
  // a "want", the same bytes go again as OpenSSL requires.
  for (;;) {
    size_t written = 0;
    const int result = SSL_write_ex(ssl_, data.data(), data.size(), &written);
    if (result == 1) return true;
    if (!WaitFor(result, kIdleMilliseconds)) return false;
  }
}

void TlsStream::CloseGracefully() {
  if (socket_ < 0) return;
  // close_notify, so the client reads the end of the stream rather than a cut.
  SSL_shutdown(ssl_);
  WireStream::CloseGracefully();
}

}  // namespace site
