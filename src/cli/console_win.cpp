#include <fcntl.h>
#include <io.h>

#include "cli/console.h"

// shellapi.h needs windows.h first.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cstdio>
#include <iostream>
#include <streambuf>

namespace {

HANDLE StreamHandle(int stream) {
  switch (stream) {
    case 0:
      return GetStdHandle(STD_INPUT_HANDLE);
    case 1:
      return GetStdHandle(STD_OUTPUT_HANDLE);
    default:
      return GetStdHandle(STD_ERROR_HANDLE);
  }
}

std::string Utf8(const wchar_t* wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), n, nullptr, nullptr);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

// The bytes of `text` up to its last whole UTF-8 character; a character cut
// by the buffer's end waits for its other bytes.
size_t WholeUtf8(std::string_view text) {
  const size_t end = text.size();
  for (size_t back = 1; back <= 3 && back <= end; ++back) {
    const auto byte = static_cast<unsigned char>(text[end - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return length > back ? end - back : end;
  }
  return end;
}

// A console shows UTF-8 text right only when written as UTF-16 with
// WriteConsoleW; the C library's byte writes garble Chinese.
class ConsoleBuffer : public std::streambuf {
 public:
  explicit ConsoleBuffer(HANDLE console) : console_(console) { setp(buffer_, buffer_ + sizeof buffer_); }

 protected:
  int_type overflow(int_type c) override {
    if (Flush() != 0) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  int sync() override { return Flush(); }

 private:
  int Flush() {
    pending_.append(pbase(), static_cast<size_t>(pptr() - pbase()));
    setp(buffer_, buffer_ + sizeof buffer_);
    const size_t whole = WholeUtf8(pending_);
    if (whole == 0) return 0;
    std::wstring wide(whole, L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, pending_.data(), static_cast<int>(whole), wide.data(),
                                      static_cast<int>(wide.size()));
    pending_.erase(0, whole);
    DWORD at = 0;
    while (n > 0 && at < static_cast<DWORD>(n)) {
      DWORD written = 0;
      if (!WriteConsoleW(console_, wide.data() + at, static_cast<DWORD>(n) - at, &written, nullptr) || written == 0) {
        return -1;
      }
      at += written;
    }
    return 0;
  }

  HANDLE console_;
  char buffer_[4096];
  std::string pending_;
};

}  // namespace

void PrepareConsole() {
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
  const struct {
    std::ostream& stream;
    int number;
    std::FILE* file;
  } outputs[] = {{std::cout, 1, stdout}, {std::cerr, 2, stderr}};
  for (const auto& output : outputs) {
    const HANDLE handle = StreamHandle(output.number);
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
      // Never destroyed: threads may still write while the process ends.
      output.stream.rdbuf(new ConsoleBuffer(handle));
    } else {
      // Into a file or a pipe the bytes go as they are, "\n" as on Linux.
      std::fflush(output.file);
      _setmode(_fileno(output.file), _O_BINARY);
    }
  }
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  // argv holds the arguments in the ANSI code page, where Chinese may not fit.
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

bool IsTerminal(int stream) {
  DWORD mode = 0;
  return GetConsoleMode(StreamHandle(stream), &mode) != 0;
}

int TerminalColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(StreamHandle(1), &info)) return 0;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? columns : 0;
}

int StandardErrorWidth() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(StreamHandle(2), &info)) return 0;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? columns : 0;
}

Language SessionLanguage() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE ? Language::Chinese : Language::English;
}

std::string EraseLine(int cells) {
  // Consoles that take no escape sequences (Wine's among them): overwrite with blanks.
  return "\r" + std::string(static_cast<size_t>(cells > 0 ? cells : 0), ' ') + "\r";
}
