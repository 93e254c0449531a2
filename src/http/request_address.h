#pragma once

#include "text/gbk_text.h"

// The host, path and port a request goes to, read from its address by the
// transport's one URL parser (net/url_parts).

// The host of a URL, lower-cased, without scheme, user-info, port or path
// ("[::1]" for an IPv6 one); empty when the URL does not parse. A URL without
// a scheme is read as http.
Text HostOfUrl(const Text& url);
// The path with query (and fragment) of a URL; "/" when there is none.
Text PathOfUrl(const Text& url);
// The port of a URL: the one it names, else its scheme's (80 for http); 0
// when it does not parse.
int PortOfUrl(const Text& url);
// The port of an "https://" address: the one it names, 443 without one.
int SecurePortOfUrl(const Text& url);
