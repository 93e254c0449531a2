#include "http/request_worker.h"

#include <array>
#include <string_view>

#include "http/request_address.h"
#include "http/response_decoding.h"
#include "text/fixed_texts.h"
#include "text/text_between.h"

namespace {

constexpr std::size_t kChunkBytes = 2048;
// The raw-header query's buffer size: what a failed query leaves as blanks.
constexpr long long kRawHeaderBlanks = 2048;

// Plain constants: an abandoned worker may still run while statics are torn down.
constexpr char kCrLf[] = "\r\n";
constexpr std::string_view kSetCookie = "Set-Cookie: ";  // 12 bytes with its space

Text CompleteHeaders(Text headers, const Text& url) {
  // Every search ignores case and matches anywhere, so an "Accept-Language"
  // line already counts as an Accept header.
  if (!ContainsText(headers, "Accept", true)) headers += fixed::DefaultAcceptLine();
  if (ContainsText(headers, "RefererNo", true)) {
    int at = FindText(headers, "RefererNo");
    if (at != -1) headers.erase(static_cast<std::size_t>(at - 1), 9);
  } else if (!ContainsText(headers, "Referer", true)) {
    headers += "Referer: " + url + kCrLf;
  }
  if (!ContainsText(headers, "Accept-Language", true)) headers += fixed::DefaultLanguageLine();
  return headers;
}

std::uint32_t RequestFlags(bool secure, const Text& cookies, bool followRedirects) {
  if (secure) return inet::kFlagSecure;
  std::uint32_t flags = inet::kFlagReload | inet::kFlagNeedFile;
  if (!TrimBlanks(cookies).empty()) flags |= inet::kFlagNoCookies;
  if (!followRedirects) flags |= inet::kFlagNoAutoRedirect;
  return flags | inet::kFlagIgnoreRedirectToHttps;
}

// The name=value pair of each line of the response's headers that holds
// "Set-Cookie: " anywhere, each followed by ";" (a line without ";" adds ";"
// alone): the caller's cookie text. Nothing is stored here: the transport
// has already taken the response's real Set-Cookie lines into the shared
// store through its one door, under its rules.
Text CollectCookies(const Text& rawHeaders) {
  Text collected;
  if (!ContainsText(rawHeaders, kSetCookie, true)) return collected;
  std::size_t at = 0;
  while (at < rawHeaders.size()) {
    std::size_t end = rawHeaders.find('\n', at);
    if (end == Text::npos) end = rawHeaders.size();
    Text line = rawHeaders.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!ContainsText(line, kSetCookie, true)) continue;
    collected += TextBefore(line.substr(kSetCookie.size()), ";") + ";";
  }
  return collected;
}

}  // namespace

bool RequestWorker(HandOverBuffer& buffer, const std::shared_ptr<inet::Cancellation>& cancel,
                   const std::shared_ptr<inet::OutcomeReport>& report) {
  buffer.Rewind();
  std::optional<RequestExchange> read = buffer.Read();
  if (!read) return false;
  RequestExchange record = std::move(*read);
  record.resize(kExchangeSlots);

  const Text url = TextOf(record[0]);
  const Text method = TextOf(record[1]);
  const Bytes& proxy = record[2];
  Text headers = TextOf(record[3]);
  const Bytes postData = record[4];
  const Text cookies = TextOf(record[5]);
  const bool followRedirects = record[6] == BoolText(true);
  const bool secure = ContainsText(AsciiLower(url), "https://");
  const Text host = HostOfUrl(url);
  const Text path = PathOfUrl(url);

  // The caller's User-Agent line stays in the header text; its value (up to
  // CR LF, empty without one) also names the session.
  Text agent = fixed::DefaultAgent();
  if (ContainsText(headers, "User-Agent:", true)) agent = TrimBlanks(TextBetween(headers, "User-Agent:", kCrLf));

  inet::Inet& net = inet::Internet();
  inet::Handle session = proxy.empty()
                             ? net.OpenSession(agent, inet::kOpenTypeDirect, "", cancel, report)
                             : net.OpenSession(agent, inet::kOpenTypeProxy, "http=" + TextOf(proxy), cancel, report);
  inet::Handle connection = 0;
  inet::Handle request = 0;
  if (session) connection = net.Connect(session, host, secure ? SecurePortOfUrl(url) : PortOfUrl(url));
  if (connection) {
    request = net.OpenRequest(connection, method, path, "HTTP/1.1", RequestFlags(secure, cookies, followRedirects));
  }

  if (!request) {
    // Nothing was sent: no body, no cookies, no headers.
    if (connection) net.Close(connection);
    if (session) net.Close(session);
    record[0].clear();
    record[1].clear();
    record[5].clear();
  } else {
    headers = CompleteHeaders(headers, url);
    bool post = method == "POST";
    if (post && !postData.empty()) {
      if (!ContainsText(headers, "Content-Type", true)) headers += fixed::FormContentTypeLine();
      if (!ContainsText(headers, "Content-Length", true)) {
        headers += "Content-Length: " + DecimalText(static_cast<long long>(postData.size())) + kCrLf;
      }
    }
    // The untrimmed text decides here: blanks still make a cookie line.
    if (!cookies.empty()) headers += "Cookie: " + cookies + kCrLf + kCrLf;
    net.SendRequest(request, headers, post ? postData : Bytes());

    Bytes body;
    std::array<char, kChunkBytes> chunk{};
    for (;;) {
      chunk.fill('\0');
      std::size_t got = 0;
      if (!net.ReadBody(request, chunk.data(), chunk.size(), got) || got == 0) break;
      if (body.size() + got > inet::kMaxBodyBytes) {
        body.clear();  // refused whole: a cut body could pass for a real one
        break;
      }
      body.append(chunk.data(), got);
    }
    record[0] = std::move(body);

    std::optional<Text> rawHeaders = net.QueryRawHeaders(request);
    record[5] = rawHeaders ? TextOf(*rawHeaders) : BlankText(kRawHeaderBlanks);

    net.Close(request);
    net.Close(connection);
    net.Close(session);

    record[1] = rawHeaders ? CollectCookies(record[5]) : Text();
  }

  buffer.Rewind();
  return buffer.Write(record);
}
