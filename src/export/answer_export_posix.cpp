#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "export/answer_export.h"

namespace {

std::string SystemError(const char* what, int error) {
  return std::string(what) + ": " + ErrorInWords(error);
}

}  // namespace

std::string ErrorInWords(int error) {
  switch (error) {
    case ENOENT:
      return "没有这个文件或文件夹";
    case ENOTDIR:
      return "路径中有一项不是文件夹";
    case EISDIR:
      return "这是一个文件夹";
    case EACCES:
    case EPERM:
      return "没有权限";
    case EROFS:
      return "磁盘是只读的";
    case ENOSPC:
      return "磁盘已满";
    case EDQUOT:
      return "超出了磁盘配额";
    case EFBIG:
      return "文件太大";
    case ENAMETOOLONG:
      return "文件名太长";
    case EEXIST:
      return "文件已存在";
    case EIO:
      return "读写磁盘出错";
    case EMFILE:
    case ENFILE:
      return "打开的文件太多";
    case EINVAL:
      return "文件名无效";
    case EBUSY:
    case ETXTBSY:
      return "文件正被占用";
    case ELOOP:
      return "路径中的符号链接太多";
    default:
      return "系统错误 " + std::to_string(error) + " (" + std::strerror(error) + ")";
  }
}

std::string WriteFileWhole(const std::string& path, std::string_view bytes) {
  const size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A name no one else uses, created here and now; the mode is an ordinary
  // document's, as the user's umask makes it, unless an old file is replaced.
  static std::atomic<unsigned> counter{0};
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = directory + "/." + name + "." + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return SystemError(directory.c_str(), errno);
  const auto fail = [&](int error) {
    close(fd);
    unlink(temporary.c_str());
    return SystemError(path.c_str(), error);
  };
  // The rename replaces the old file, mode and all: a file the user had made
  // private must stay private. Set while the temporary is still empty, so the
  // contents are never readable more widely than the old file was. Only the
  // read/write/execute bits: a set-user-ID bit would now name us as owner.
  struct stat old {};
  if (stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode) && fchmod(fd, old.st_mode & 0777) != 0) {
    return fail(errno);
  }
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    written += static_cast<size_t>(n);
  }
  if (fsync(fd) != 0) return fail(errno);
  if (close(fd) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    return SystemError(path.c_str(), error);
  }
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    return SystemError(path.c_str(), error);
  }
  return {};
}
