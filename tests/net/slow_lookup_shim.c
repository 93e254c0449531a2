/* Preloaded into stop_during_lookup_test: the name "slow.invalid" takes eight
   seconds to look up and then stands for 127.0.0.1; every other name is looked
   up as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <netdb.h>
#include <string.h>
#include <unistd.h>

int quillmere_slow_lookup_shim = 1;

int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** res) {
  static int (*real)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
  if (!real) real = (int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**))dlsym(RTLD_NEXT, "getaddrinfo");
  if (node && strcmp(node, "slow.invalid") == 0) {
    sleep(8);
    node = "127.0.0.1";
  }
  return real(node, service, hints, res);
}
