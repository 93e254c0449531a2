#include "export/answer_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "text/fixed_texts.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kRecordEnd = "\r\n";

void AppendField(std::string& out, std::string_view utf8) {
  if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += utf8;
    return;
  }
  out += '"';
  for (char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// A spreadsheet takes a cell that begins with one of these as a formula: a
// title "=HYPERLINK(...)" would be a live link, "@SUM(...)" a calculation. A
// leading apostrophe makes the cell text, as spreadsheet exporters do.
std::string AsText(std::string cell) {
  if (!cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos) {
    cell.insert(0, 1, '\'');
  }
  return cell;
}

void AppendRecord(std::string& out, const std::vector<std::string>& fields) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    AppendField(out, fields[i]);
  }
  out += kRecordEnd;
}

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

std::string AnswerListCsv(const std::vector<ExportRow>& rows) {
  std::string out(kByteOrderMark);
  out.reserve(rows.size() * 160 + 128);
  std::vector<std::string> fields;
  for (int column = 0; column < 5; ++column) fields.push_back(Utf8FromGbk(fixed::ColumnHeader(column)));
  fields.emplace_back("勾选");
  fields.emplace_back("失败原因");
  AppendRecord(out, fields);
  for (const ExportRow& row : rows) {
    fields.clear();
    for (const Text& cell : row.cells) fields.push_back(AsText(Utf8FromGbk(cell)));
    fields.emplace_back(row.ticked ? "1" : "0");
    fields.push_back(AsText(Utf8FromGbk(row.failureReason)));
    AppendRecord(out, fields);
  }
  return out;
}

std::optional<std::vector<std::vector<std::string>>> ParseCsv(std::string_view text) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  bool quoted = false;
  bool fieldStarted = false;
  size_t i = 0;
  const auto endRecord = [&] {
    record.push_back(std::move(field));
    field.clear();
    records.push_back(std::move(record));
    record.clear();
    fieldStarted = false;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          i += 2;
          continue;
        }
        quoted = false;
      } else {
        field += c;
      }
      ++i;
      continue;
    }
    if (c == '"' && field.empty()) {
      quoted = true;
      fieldStarted = true;
    } else if (c == ',') {
      record.push_back(std::move(field));
      field.clear();
      fieldStarted = true;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      endRecord();
      ++i;
    } else if (c == '\n') {
      endRecord();
    } else {
      field += c;
      fieldStarted = true;
    }
    ++i;
  }
  if (quoted) return std::nullopt;
  if (fieldStarted || !field.empty() || !record.empty()) endRecord();
  return records;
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
