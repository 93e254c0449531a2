#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// How the stand-in site misbehaves on request: which faults there are, which
// request takes one, and what a fault does to the reply on the wire.
namespace site {

class WireStream;

// A fault changes the reply only: the request is recorded and handled as
// usual (a hide still hides), except under ErrorStatus and Redirect, which
// refuse it before any handling.
enum class FaultKind {
  None,
  Latency,       // the normal reply, `milliseconds` late
  Stall,         // no further byte until Stop or the client gives up
  ResetMidBody,  // part of the body, then a TCP reset
  WrongCounts,   // answer pages: one title lacks its right delimiter (25 ids, 25 check codes, 24 titles)
  ErrorStatus,   // `status` with a small HTML body
  HugeHeaders,   // the normal reply behind more than 2 KB of headers and several Set-Cookie lines
  Drop,          // not a byte of reply: the connection is reset at once (a dropped connection)
  Redirect,      // `status` (a 3xx; 302 otherwise) to `location`, as the site answers once a login expired
  // The normal reply, still announcing keep-alive, then the connection is
  // closed: the client finds its kept connection gone on the next request.
  CloseAfterReply,
  SamePage,   // answer pages: the page of pn=0 whatever "pn" asks for
  ExtraCode,  // answer pages: one check-code fragment more, with no answer id before it (25 ids, 26 codes)
  // The normal reply, its body `bodyBytes` bytes (16 when not set) every
  // `milliseconds` (100 when not set): never a stall, never done in time.
  Drip,
  // The request is read, then the connection is closed without a byte of
  // reply: a kept connection the site closes just as a request arrives.
  Hangup,
  // Hides: the site's refusal (errorNo 2), as it answers a hide of an answer
  // already hidden, in place of its reply.
  Refuse,
};

struct Fault {
  FaultKind kind = FaultKind::None;
  int milliseconds = 0;
  int status = 500;
  int times = -1;  // -1: every request
  // Answer pages only: the fault applies to this "pn" alone; -1: any page.
  int pageOffset = -1;
  // Stall: body bytes sent (after the headers) before stalling; -1: nothing at all.
  // ResetMidBody: body bytes sent before the reset; -1: half the body.
  int bodyBytes = -1;
  // Redirect: the Location, taken as it stands (relative or absolute).
  std::string location = "/passport";
  // The value of each Set-Cookie line sent with the reply (Latency of 0 ms
  // for a reply otherwise normal).
  std::vector<std::string> setCookies{};
  // The fault spares this many matching requests before it takes one.
  int after = 0;
  // False: the request is recorded but never handled (a hide is not carried
  // out); where a reply gets through at all, it is an error page (503).
  bool taken = true;
};

// The faults set per path, each taken by the requests it matches until its
// `times` run out.
class FaultTable {
 public:
  void Set(const std::string& path, Fault fault);
  void Clear();
  // The fault for this request (kind None: none), counted as used.
  Fault Take(const std::string& path, const std::string& query);

 private:
  std::mutex mutex_;
  std::map<std::string, Fault> faults_;
};

// Filler for the oversized-headers fault: > 2 KB of headers, several Set-Cookie lines.
std::vector<std::pair<std::string, std::string>> HugeHeaderLines();

// Stall, Drop, ResetMidBody and Hangup on the wire, in place of the normal reply of
// `head` and `body`. False when `fault` is none of these (nothing was sent);
// true when it was applied, and the connection is then closed.
bool SendFaultyReply(WireStream& stream, const Fault& fault, const std::string& head, const std::string& body);

}  // namespace site
