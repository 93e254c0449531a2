/*
 * Windows form of the output path check. Paths are widened from UTF-8 for the wide C runtime
 * calls, and either slash counts as a separator, so the parent folder is found after the last one.
 */
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

#include "cli/output_file.h"
#include "text/code_page_win.h"

namespace {

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

}  // namespace

std::string OutputFileProblem(const std::string& path, Language language) {
  const auto cannot = [&](const std::string& why) { return Say(language, Msg::CannotWrite, {path, why}); };
  struct _stat64 status {};
  const bool exists = _wstat64(WideFromUtf8(path).c_str(), &status) == 0;
  if ((exists && (status.st_mode & _S_IFMT) == _S_IFDIR) || path.empty() || IsSeparator(path.back())) {
    return cannot(Say(language, Msg::IsADirectory));
  }
  const size_t slash = path.find_last_of("/\\");
  // Example: "\out.csv" leaves an empty folder, which becomes "\"; "C:\out.csv" leaves "C:", which
  // becomes "C:\"; "C:out.csv" has no separator and checks ".".
  std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
  // "C:" alone is that drive's current folder; "C:\" its top.
  if (folder.empty() || (folder.size() == 2 && folder[1] == ':')) folder += '\\';
  struct _stat64 folderStatus {};
  if (_wstat64(WideFromUtf8(folder).c_str(), &folderStatus) != 0) {
    return cannot(errno == ENOENT ? Say(language, Msg::NotADirectory, {folder}) : SystemErrorText(language, errno));
  }
  if ((folderStatus.st_mode & _S_IFMT) != _S_IFDIR) return cannot(SystemErrorText(language, ENOTDIR));
  // Mode 2 asks for write access only; there is no separate search permission to check here.
  if (_waccess(WideFromUtf8(folder).c_str(), 2) != 0) return cannot(SystemErrorText(language, errno));
  return {};
}
