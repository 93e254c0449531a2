#pragma once

// While a scope lives, the transfers made on the thread that holds it keep
// their connection from one request to the next (an HTTP keep-alive and a
// resumable TLS session) instead of opening one per request. When the last
// scope of the thread ends, the thread's connections and TLS sessions are
// dropped, so a connection never outlives the run that opened it and never
// serves another thread. Outside any scope every transfer has a connection of
// its own. A scope nested in another on the same thread changes nothing.
namespace inet {

class ConnectionScope {
 public:
  ConnectionScope();
  ~ConnectionScope();
  ConnectionScope(const ConnectionScope&) = delete;
  ConnectionScope& operator=(const ConnectionScope&) = delete;
};

// A ConnectionScope lives on the calling thread.
bool InConnectionScope();

}  // namespace inet
