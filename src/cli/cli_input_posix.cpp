#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/cli_input.h"

namespace {

// A file larger than this is no list of answers or keywords (an export of
// 100,000 answers is some 10 MB).
constexpr size_t kMaxInputBytes = 64u * 1024 * 1024;

bool ReadStream(std::istream& in, const std::string& name, Language language, std::string& text, std::string& error) {
  text.clear();
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxInputBytes) {
      error = Say(language, Msg::TooLarge, {name});
      return false;
    }
  }
  return true;
}

// Closes the descriptor when it goes.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool ReadInputFile(const std::string& path, std::istream& in, Language language, std::string& text,
                   std::string& error) {
  if (path == "-") return ReadStream(in, Say(language, Msg::StandardInput), language, text, error);
  const auto fail = [&](int errorNumber) {
    error = Say(language, Msg::CannotRead, {path, SystemErrorText(language, errorNumber)});
    return false;
  };
  const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return fail(errno);
  struct stat status {};
  if (fstat(file.get(), &status) != 0) return fail(errno);
  if (S_ISDIR(status.st_mode)) return fail(EISDIR);
  text.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(file.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    if (n == 0) return true;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > kMaxInputBytes) {
      error = Say(language, Msg::TooLarge, {path});
      return false;
    }
  }
}
