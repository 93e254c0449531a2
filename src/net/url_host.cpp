#include "net/url_host.h"

#include <curl/curl.h>

#include "text/gbk_text.h"

namespace inet {

std::string UrlHost(const std::string& url) {
  CURLU* parsed = curl_url();
  if (!parsed) return {};
  std::string host;
  char* text = nullptr;
  // Any scheme: the question is only whose host it is.
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_HOST, &text, 0) == CURLUE_OK && text) {
    host = AsciiLower(text);
  }
  curl_free(text);
  curl_url_cleanup(parsed);
  return host;
}

}  // namespace inet
