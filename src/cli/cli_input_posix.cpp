/*
 * Reads a named input file whole through POSIX descriptor calls. A small owner class closes the
 * descriptor on every return path, failures become a CannotRead line built from errno, and a file
 * past kMaxInputBytes becomes a TooLarge line.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/cli_input_system.h"

namespace {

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

bool ReadNamedInputFile(const std::string& path, Language language, std::string& text, std::string& error) {
  const auto fail = [&](int errorNumber) {
    error = Say(language, Msg::CannotRead, {path, SystemErrorText(language, errorNumber)});
    return false;
  };
  // O_CLOEXEC keeps the descriptor out of any program this process starts with exec.
  const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return fail(errno);
  struct stat status {};
  if (fstat(file.get(), &status) != 0) return fail(errno);
  // open succeeds on a directory, so it is caught here and reported as EISDIR with the same words
  // as any other read failure.
  if (S_ISDIR(status.st_mode)) return fail(EISDIR);
  text.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(file.get(), buffer, sizeof buffer);
    // A read cut short by a signal is tried again rather than reported.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    // A count of 0 is end of file; the whole file is then in `text`.
    if (n == 0) return true;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > kMaxInputBytes) {
      error = Say(language, Msg::TooLarge, {path});
      return false;
    }
  }
}
