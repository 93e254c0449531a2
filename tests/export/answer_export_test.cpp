#include "export/answer_export.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

Text G(const char* utf8) {
  return GbkFromUtf8(utf8);
}

ExportRow Row(const Text& title, bool ticked = false, const Text& reason = {}) {
  ExportRow row;
  row.cells = {"1", title, "123", "a+b&c", G("获取成功")};
  row.ticked = ticked;
  row.failureReason = reason;
  return row;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A folder of its own under /tmp for each test.
class ExportFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quillmere-export-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  size_t Entries() { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }
  fs::path dir;
};

TEST(AnswerListCsvTest, ExactBytesOfASmallList) {
  std::vector<ExportRow> rows = {Row(G("怎么办, \"真的\"")), Row("plain", true, G("连接被拒绝"))};
  const std::string expected =
      "\xEF\xBB\xBF"
      "ID,问题标题,答案编号,效验码,处理状态,勾选,失败原因\r\n"
      "1,\"怎么办, \"\"真的\"\"\",123,a+b&c,获取成功,0,\r\n"
      "1,plain,123,a+b&c,获取成功,1,连接被拒绝\r\n";
  EXPECT_EQ(AnswerListCsv(rows), expected);
}

// Titles as a hostile page may carry them come back from a CSV reader as
// they stand in the list.
TEST(AnswerListCsvTest, HostileTitlesSurviveARoundTrip) {
  struct Case {
    const char* name;
    Text title;
    std::string expected;  // UTF-8
    bool exact = true;     // the GBK bytes come back from it
  };
  const std::vector<Case> cases = {
      {"quotes", "say \"hi\"", "say \"hi\""},
      {"lone quote at the start", "\"abc", "\"abc"},
      {"commas", "a,b,,c,", "a,b,,c,"},
      {"entities untouched", "&amp; &lt;b&gt; &#20013;", "&amp; &lt;b&gt; &#20013;"},
      {"markup untouched", "<b>bold</b> <a href=\"x\">", "<b>bold</b> <a href=\"x\">"},
      {"line breaks inside", "one\r\ntwo\nthree\rfour", "one\r\ntwo\nthree\rfour"},
      {"plus and ampersand", "1+1 & 2", "1+1 & 2"},
      {"leading and trailing blanks", "  x  ", "  x  "},
      {"Chinese with a full-width comma", G("手机，电脑　怎么办"), "手机，电脑　怎么办"},
      // The code page gives every single byte a character (0x80 the euro sign,
      // 0xFF one of the private use area): nothing is lost on the way.
      {"bytes outside the double-byte table", std::string("a\x80z\xFF", 4), "a\u20ACz\uF8F5"},
      // A lead byte with no trail byte is no character at all: it cannot be
      // written in UTF-8 and shows as the replacement character.
      {"a lead byte cut off", std::string("a\x81", 2), "a\uFFFD", false},
      {"empty", "", ""},
  };
  std::vector<ExportRow> rows;
  for (const Case& c : cases) rows.push_back(Row(c.title, rows.size() % 2 == 0, G("网站回复 HTTP 500: \"x\", y")));
  auto parsed = ParseCsv(AnswerListCsv(rows));
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->size(), cases.size() + 1);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const auto& record = (*parsed)[i + 1];
    ASSERT_EQ(record.size(), 7u);
    EXPECT_EQ(record[1], cases[i].expected);
    if (cases[i].exact) {
      EXPECT_EQ(GbkFromUtf8(record[1]), cases[i].title);
    }
    EXPECT_EQ(record[3], "a+b&c");
    EXPECT_EQ(record[5], i % 2 == 0 ? "1" : "0");
    EXPECT_EQ(record[6], "网站回复 HTTP 500: \"x\", y");
  }
}

// A title a spreadsheet would run as a formula is written as text: a leading apostrophe, as
// spreadsheet exporters do. Everything else, and the order of the rest, stays exact.
TEST(AnswerListCsvTest, FormulaCellsAreWrittenAsText) {
  const struct {
    std::string title;    // UTF-8
    std::string written;  // the field as a CSV reader gives it back
  } cases[] = {
      {"=HYPERLINK(\"http://x\",\"y\")", "'=HYPERLINK(\"http://x\",\"y\")"},
      {"+86 138", "'+86 138"},
      {"-1 是多少", "'-1 是多少"},
      {"@SUM(A1:A9)", "'@SUM(A1:A9)"},
      {"\t=1+1", "'\t=1+1"},
      {"\r=1+1", "'\r=1+1"},
      {"1+1=2", "1+1=2"},
      {"'quoted", "'quoted"},
      {" =x", " =x"},
      {"＝全角", "＝全角"},
      {"", ""},
  };
  std::vector<ExportRow> rows;
  for (const auto& c : cases) rows.push_back(Row(GbkFromUtf8(c.title), false, GbkFromUtf8("-" + c.title)));
  const auto parsed = ParseCsv(AnswerListCsv(rows));
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->size(), std::size(cases) + 1);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ((*parsed)[i + 1][1], cases[i].written) << cases[i].title;
    EXPECT_EQ((*parsed)[i + 1][6], "'-" + cases[i].title);  // a failure reason is a cell too
    EXPECT_EQ((*parsed)[i + 1][2], "123");
  }
}

TEST(ParseCsvTest, Forms) {
  using Records = std::vector<std::vector<std::string>>;
  EXPECT_EQ(*ParseCsv("a,b\r\nc,d"), (Records{{"a", "b"}, {"c", "d"}}));
  EXPECT_EQ(*ParseCsv("a,b\nc,d\n"), (Records{{"a", "b"}, {"c", "d"}}));
  EXPECT_EQ(*ParseCsv("\xEF\xBB\xBF"
                      "x"),
            (Records{{"x"}}));
  EXPECT_EQ(*ParseCsv("\"a\"\"b\",\"c,d\",\"\"\r\n"), (Records{{"a\"b", "c,d", ""}}));
  EXPECT_EQ(*ParseCsv(",\r\n"), (Records{{"", ""}}));
  EXPECT_TRUE(ParseCsv("")->empty());
  EXPECT_FALSE(ParseCsv("\"never closed"));
}

TEST_F(ExportFileTest, WritesTheWholeFileAndReplacesAnOldOne) {
  const fs::path target = dir / "回答记录.csv";
  ASSERT_EQ(WriteFileWhole(target, "old"), "");
  const std::string bytes = AnswerListCsv(std::vector<ExportRow>(1000, Row("x")));
  ASSERT_EQ(WriteFileWhole(target, bytes), "");
  EXPECT_EQ(ReadFile(target), bytes);
  EXPECT_EQ(Entries(), 1u);  // no temporary file left beside it
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_NE(info.st_mode & S_IRGRP, 0u) << "an export is an ordinary document, not a private file";
}

// The file is written beside the old one and renamed over it: a private file
// must not come back readable by others, nor a shared one come back private.
// A file that was not there takes the umask, as any new document does.
TEST_F(ExportFileTest, AnExportOverAnOldFileKeepsItsPermissionBits) {
  const struct {
    mode_t umaskBits;
    int oldMode;  // -1: no file there yet
    mode_t expected;
  } cases[] = {
      {022, 0640, 0640}, {022, 0600, 0600}, {077, 0644, 0644}, {022, 0604, 0604}, {022, -1, 0644}, {077, -1, 0600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "umask " << std::oct << c.umaskBits << ", old " << c.oldMode);
    const fs::path target = dir / "list.csv";
    fs::remove(target);
    if (c.oldMode >= 0) {
      std::ofstream(target) << "old";
      ASSERT_EQ(chmod(target.c_str(), static_cast<mode_t>(c.oldMode)), 0);
    }
    const mode_t before = umask(c.umaskBits);
    const std::string error = WriteFileWhole(target, "new");
    umask(before);
    ASSERT_EQ(error, "");
    EXPECT_EQ(ReadFile(target), "new");
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.expected) << std::oct << (info.st_mode & 07777);
  }
}

TEST_F(ExportFileTest, AFolderThatCannotHoldTheFileIsReportedAndLeavesNothing) {
  // Tests may run as root, whom permission bits do not stop: a folder that is
  // really a file, and one that does not exist, refuse the write for anyone.
  const fs::path notAFolder = dir / "file";
  ASSERT_EQ(WriteFileWhole(notAFolder, "x"), "");
  const struct {
    fs::path target;
    const char* words;
  } cases[] = {
      {notAFolder / "list.csv", ": 路径中有一项不是文件夹"},
      {dir / "missing" / "list.csv", ": 没有这个文件或文件夹"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const std::string error = WriteFileWhole(c.target, "data");
    EXPECT_NE(error.find(c.words), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(c.target));
  }
  EXPECT_EQ(Entries(), 1u);
  if (geteuid() != 0) {
    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    chmod(locked.c_str(), 0500);
    EXPECT_NE(WriteFileWhole(locked / "list.csv", "data").find(": 没有权限"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(locked));
    chmod(locked.c_str(), 0700);
  }
}

// A disk that fills up half way: the write fails, the old file stays as it
// was and no partial file is left. The file size limit stands in for a full
// disk, in a child process so that the limit ends with it.
TEST_F(ExportFileTest, AWriteThatRunsOutOfRoomLeavesTheOldFile) {
  const fs::path target = dir / "list.csv";
  ASSERT_EQ(WriteFileWhole(target, "old contents"), "");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string error = WriteFileWhole(target, std::string(100'000, 'x'));
    _exit(error.empty() ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write must be reported";
  EXPECT_EQ(ReadFile(target), "old contents");
  EXPECT_EQ(Entries(), 1u);
}

}  // namespace
