// The process's one set-up of libcurl, before any handle is made.
#include <curl/curl.h>

#include <mutex>

#include "net/inet.h"

namespace inet {

namespace {

std::once_flag readyOnce;

}  // namespace

void EnsureReady() {
  std::call_once(readyOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace inet
