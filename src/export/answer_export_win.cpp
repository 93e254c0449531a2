/*
 * The Windows versions of the file-writing and error-wording functions. WriteFileWhole creates a
 * temporary file beside the target under a fresh name, writes it fully, commits it to disk and
 * closes it. It then gives the temporary the old file's hidden and archive marks and moves it over
 * the target; any failure removes the temporary. Paths arrive as UTF-8 and are widened for the
 * wide-character calls. ErrorNumber maps a Windows error to a C library number so the same word
 * table serves both.
 */
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "export/answer_export.h"
#include "text/code_page_win.h"

namespace {

std::string SystemError(const std::string& what, int error) {
  return what + ": " + ErrorInWords(error);
}

// The C library's numbers for what Windows says went wrong in a call of its own.
int ErrorNumber(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    default:
      return EIO;
  }
}

}  // namespace

// An unlisted number shows its own number next to the C library's text for it.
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
      return "文件正被占用";
    default:
      return "系统错误 " + std::to_string(error) + " (" + std::strerror(error) + ")";
  }
}

std::string WriteFileWhole(const std::string& path, std::string_view bytes) {
  // Either separator counts. For example, "C:\\out\\a.csv" gives directory "C:\\out" and name
  // "a.csv", so the temporary is "C:\\out/.a.csv.<pid>-<n>.tmp".
  const size_t slash = path.find_last_of("/\\");
  const std::string directory = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A name no one else uses, created here and now.
  static std::atomic<unsigned> counter{0};
  std::string temporary;
  int fd = -1;
  // Up to 100 names are tried. EEXIST moves on to the next counter value, while any other error
  // stops the loop.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = directory + "/." + name + "." + std::to_string(_getpid()) + "-" + std::to_string(counter++) + ".tmp";
    // _O_EXCL fails on an existing name, _O_BINARY writes CRLF bytes as given without translation,
    // and _O_NOINHERIT keeps the handle out of child processes.
    fd = _wopen(WideFromUtf8(temporary).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                _S_IREAD | _S_IWRITE);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return SystemError(directory, errno);
  const std::wstring wideTemporary = WideFromUtf8(temporary);
  const std::wstring widePath = WideFromUtf8(path);
  const auto fail = [&](int error) {
    _close(fd);
    _wunlink(wideTemporary.c_str());
    return SystemError(path, error);
  };
  size_t written = 0;
  while (written < bytes.size()) {
    // _write takes an unsigned count and returns an int, so each call writes at most 1 GiB.
    const unsigned chunk = static_cast<unsigned>(std::min<size_t>(bytes.size() - written, 1u << 30));
    const int n = _write(fd, bytes.data() + written, chunk);
    if (n < 0) return fail(errno);
    written += static_cast<size_t>(n);
  }
  // On the disk before it takes the old file's place.
  if (_commit(fd) != 0) return fail(errno);
  // A failed close still removes the temporary.
  if (_close(fd) != 0) {
    const int error = errno;
    _wunlink(wideTemporary.c_str());
    return SystemError(path, error);
  }
  // The old file's hidden and archive marks stay with the name, as its mode does on Linux.
  const DWORD old = GetFileAttributesW(widePath.c_str());
  if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    SetFileAttributesW(wideTemporary.c_str(), old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  }
  // MOVEFILE_REPLACE_EXISTING lets the move overwrite the target, and MOVEFILE_WRITE_THROUGH makes
  // it return only after the move is on disk.
  if (!MoveFileExW(wideTemporary.c_str(), widePath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // The Windows error is read right after the failed move, before _wunlink can change it.
    const int error = ErrorNumber(GetLastError());
    _wunlink(wideTemporary.c_str());
    return SystemError(path, error);
  }
  return {};
}
