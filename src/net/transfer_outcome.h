#pragma once

#include <chrono>

#include "text/gbk_text.h"

// How one HTTP transfer ended, as far as the network library can tell. The
// routines judge the body alone; this only says why a body is missing or not
// the one hoped for (shown to the user as a failure's reason).
struct TransferOutcome {
  enum class Kind {
    None,         // no transfer was made
    Answered,     // a complete response came back (any status)
    TimedOut,     // no complete answer within the time allowed
    Refused,      // the connection was refused
    Reset,        // the connection broke (before or during the response)
    NameLookup,   // the host name could not be resolved
    Stopped,      // cut off from outside while under way (the user's stop)
    Certificate,  // the site's certificate did not pass the checks (wrong host, untrusted, expired)
    Failed,       // any other failure of the transfer
    // A redirect from https to a plain http address, refused before anything went there.
    InsecureRedirect,
    TooLarge,  // the body passed the size limit and was cut there
  };
  Kind kind = Kind::None;
  // Status of the last response received; 0 without one.
  long status = 0;
  // Redirects followed on the way, and the address of the last response.
  int redirects = 0;
  Text finalUrl;
  // Target of a redirect that was not followed.
  Text location;
  std::chrono::milliseconds elapsed{0};
  // Some bytes of the request left this machine: without a whole response,
  // the site may or may not have acted on it.
  bool requestSent = false;
};
