// WriteFileWhole through the system's own calls, on Linux and on Windows
// alike: a new file, a file replaced whole, a name in Chinese, and a failure
// that leaves nothing behind. (answer_export_test has the Linux-only cases:
// file modes, a full disk, a crash midway.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "export/answer_export.h"

namespace {

namespace fs = std::filesystem;

// Fixture that gives each test its own empty folder under the system temp directory, named after
// the running test. SetUp first removes anything left there by an earlier run, so
// create_directories can return true.
class FileReplaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string unique = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    folder_ = fs::temp_directory_path() / ("quillmere-file-replace-" + unique);
    fs::remove_all(folder_);
    ASSERT_TRUE(fs::create_directories(folder_));
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Reads in binary mode, so "\r\n" and an embedded NUL come back byte for byte on Windows as well
  // as Linux.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // WriteFileWhole takes a std::string, so the path is passed as its UTF-8 bytes, copied one by
  // one from u8string into char.
  static std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  }
  // Counts only the folder's top-level entries. The tests use it to show that no temporary or
  // half-written file is left beside the target.
  int Entries() const {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_)) ++n;
    return n;
  }

  fs::path folder_;
};

TEST_F(FileReplaceTest, WritesAndReplacesWholeLeavingNoTemporary) {
  const fs::path target = folder_ / "list.csv";
  // The explicit length 21 keeps the NUL and the five bytes after it. Built from a plain C string,
  // the text would stop at the NUL.
  const std::string first("first\r\nwith a \0 byte\n", 21);
  ASSERT_EQ(WriteFileWhole(Utf8(target), first), "");
  EXPECT_EQ(Read(target), first);
  // The second content differs from the first in both bytes and length, so Read must return
  // exactly it and nothing of the first.
  const std::string second(70000, 'x');
  ASSERT_EQ(WriteFileWhole(Utf8(target), second), "");
  EXPECT_EQ(Read(target), second);
  EXPECT_EQ(Entries(), 1);
}

TEST_F(FileReplaceTest, TakesAChineseFileName) {
  const fs::path target = folder_ / fs::path(u8"回答列表.csv");
  ASSERT_EQ(WriteFileWhole(Utf8(target), "数据"), "");
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(Read(target), "数据");
  EXPECT_EQ(Entries(), 1);
}

TEST_F(FileReplaceTest, AMissingFolderIsSaidAndNothingIsMade) {
  const fs::path target = folder_ / "missing" / "list.csv";
  const std::string error = WriteFileWhole(Utf8(target), "data");
  // Nothing may be created in folder_, not even the missing subfolder or a temporary file, so the
  // count stays 0.
  EXPECT_NE(error.find("没有这个文件或文件夹"), std::string::npos) << error;
  EXPECT_EQ(Entries(), 0);
}

TEST_F(FileReplaceTest, AFolderInTheWayIsSaidAndKept) {
  const fs::path target = folder_ / "taken";
  ASSERT_TRUE(fs::create_directory(target));
  // The target name is an existing directory. The write must fail with a message and leave the
  // directory as it was.
  const std::string error = WriteFileWhole(Utf8(target), "data");
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(Entries(), 1);
}

}  // namespace
