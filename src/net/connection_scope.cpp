#include "net/connection_scope.h"

#include <curl/curl.h>

#include "net/curl_handles.h"
#include "net/inet.h"
#include "net/system_net.h"

namespace inet {

namespace {

// What the calling thread's transfers share: the multi handle holds the
// connection cache (each request has an easy handle of its own; the TLS
// sessions are in the process's share, so a connection opened again resumes).
struct ThreadTransport {
  CURLM* multi = nullptr;
  int scopes = 0;
  // The socket of the connection the last transfer left open; -1: none.
  curl_socket_t kept = CURL_SOCKET_BAD;

  // Closes the kept connections (the multi handle's cleanup closes its cache).
  void Drop() { DropConnections(); }
  void DropConnections() {
    if (multi) curl_multi_cleanup(multi);
    multi = nullptr;
    kept = CURL_SOCKET_BAD;
  }
  ~ThreadTransport() { Drop(); }
};

ThreadTransport& Transport() {
  thread_local ThreadTransport transport;
  return transport;
}

}  // namespace

ConnectionScope::ConnectionScope() {
  EnsureReady();
  ++Transport().scopes;
}

ConnectionScope::~ConnectionScope() {
  ThreadTransport& transport = Transport();
  if (--transport.scopes == 0) transport.Drop();
}

CURLM* ThreadMultiHandle() {
  ThreadTransport& transport = Transport();
  if (!transport.multi) transport.multi = curl_multi_init();
  return transport.multi;
}

bool InConnectionScope() {
  return Transport().scopes > 0;
}

void NoteKeptConnection(CURL* easy) {
  ThreadTransport& transport = Transport();
  curl_socket_t socket = CURL_SOCKET_BAD;
  if (transport.scopes > 0 && curl_easy_getinfo(easy, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK) {
    socket = CURL_SOCKET_BAD;
  }
  transport.kept = transport.scopes > 0 ? socket : CURL_SOCKET_BAD;
}

void DropKeptConnectionIfClosed() {
  ThreadTransport& transport = Transport();
  if (transport.kept == CURL_SOCKET_BAD) return;
  // Between two requests nothing may arrive on an HTTP/1.1 connection: any
  // byte is the site's close (a FIN, or TLS's close_notify before it, which
  // libcurl's own check takes for a live connection). Sending on it would
  // meet a reset after the request went out.
  if (SocketReadableNow(static_cast<std::intptr_t>(transport.kept))) transport.DropConnections();
}

RequestEasy::RequestEasy() : handle_(curl_easy_init()) {}

RequestEasy::~RequestEasy() {
  curl_easy_cleanup(handle_);
}

}  // namespace inet
