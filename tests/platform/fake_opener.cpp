// Stands in for xdg-open in the opener's test: writes its arguments, its open
// descriptors (with what each points at) and its environment to "record"
// beside its own executable, then ends.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

extern char** environ;

namespace {

std::string LinkTarget(const std::string& path) {
  char target[4096];
  ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
  return n < 0 ? std::string() : std::string(target, static_cast<size_t>(n));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string self = LinkTarget("/proc/self/exe");
  const std::string dir = self.substr(0, self.rfind('/'));
  std::string record;
  for (int i = 1; i < argc; ++i) record += std::string("arg ") + argv[i] + "\n";
  DIR* fds = opendir("/proc/self/fd");
  if (!fds) return 1;
  const int listing = dirfd(fds);
  while (dirent* entry = readdir(fds)) {
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || name == std::to_string(listing)) continue;
    record += "fd " + name + " " + LinkTarget("/proc/self/fd/" + name) + "\n";
  }
  closedir(fds);
  for (char** entry = environ; *entry; ++entry) record += std::string("env ") + *entry + "\n";
  // Written whole, then renamed: the test reads it only once it is complete.
  {
    std::ofstream out(dir + "/record.part");
    out << record;
  }
  return std::rename((dir + "/record.part").c_str(), (dir + "/record").c_str()) == 0 ? 0 : 1;
}
