/*
 * Reads a named input file whole through the C runtime's descriptor calls on Windows. The UTF-8
 * name is widened for _wopen, a small owner class closes the descriptor on every return path, and
 * failures become CannotRead or TooLarge lines.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "cli/cli_input_system.h"
#include "text/code_page_win.h"

namespace {

// Closes the descriptor when it goes.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) _close(fd_);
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
  // The name is UTF-8; the wide call takes any name the file system holds.
  const FileDescriptor file(_wopen(WideFromUtf8(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT));
  if (file.get() < 0) return fail(errno);
  struct _stat64 status {};
  if (_fstat64(file.get(), &status) != 0) return fail(errno);
  // A directory is told from the mode bits and reported as EISDIR, matching the POSIX reader's
  // words.
  if ((status.st_mode & _S_IFMT) == _S_IFDIR) return fail(EISDIR);
  text.clear();
  char buffer[65536];
  for (;;) {
    // _read gives the byte count, 0 at end of file and -1 with errno set on failure.
    const int n = _read(file.get(), buffer, sizeof buffer);
    if (n < 0) return fail(errno);
    if (n == 0) return true;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > kMaxInputBytes) {
      error = Say(language, Msg::TooLarge, {path});
      return false;
    }
  }
}
