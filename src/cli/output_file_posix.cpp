/*
 * Decides before a run whether the export's target path can be replaced. The path must not name a
 * folder, and its parent folder must exist, be a folder, and be writable and searchable.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/output_file.h"

std::string OutputFileProblem(const std::string& path, Language language) {
  const auto cannot = [&](const std::string& why) { return Say(language, Msg::CannotWrite, {path, why}); };
  struct stat status {};
  const bool exists = stat(path.c_str(), &status) == 0;
  if ((exists && S_ISDIR(status.st_mode)) || path.empty() || path.back() == '/') {
    return cannot(Say(language, Msg::IsADirectory));
  }
  const size_t slash = path.rfind('/');
  // Example: "out.csv" checks ".", "/out.csv" checks "/", and "a/b/out.csv" checks "a/b".
  const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  struct stat folderStatus {};
  if (stat(folder.c_str(), &folderStatus) != 0) {
    return cannot(errno == ENOENT ? Say(language, Msg::NotADirectory, {folder}) : SystemErrorText(language, errno));
  }
  if (!S_ISDIR(folderStatus.st_mode)) return cannot(SystemErrorText(language, ENOTDIR));
  if (access(folder.c_str(), W_OK | X_OK) != 0) return cannot(SystemErrorText(language, errno));
  return {};
}
