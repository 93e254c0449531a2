#include "cli/terminal_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <sstream>

#include "report/outcome_words.h"

namespace {

constexpr Control kList = Control::超级列表框1;

std::ptrdiff_t ControlBytes(const std::string& text) {
  return std::count_if(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\n') || byte == 0x7F;
  });
}

// A failed row's line: the reason holds what the site wrote (the title of
// its reply), shown with escapes as the row's title is, never obeyed.
TEST(TerminalReportTest, AFailedRowsReasonShowsTheSitesControlsAsEscapes) {
  MemoryWindowServices window;
  const int row = window.ListAppendRow(kList, "1");
  window.ListSetCellText(kList, row, 1, "title\x1b[31m");
  window.ListSetCellText(kList, row, 2, "3000000");
  std::ostringstream out;
  std::ostringstream err;
  {
    TerminalReport report(window, out, err, false, Language::Chinese);
    TransferFailure failure;
    failure.kind = TransferFailure::Kind::Reply;
    failure.status = 200;
    // The words keep a GBK lead byte and the byte after it together, so an
    // ESC right after a lead byte comes through them.
    failure.reply = "<html><title>owned\x81\x1b]52;c;b3duZWQ=\x07</title></html>";
    report.HideStarted(1);
    report.HideRowFinished(row, false, failure);
    report.HideEnded(0, 1, false);
  }
  EXPECT_EQ(ControlBytes(out.str()), 0) << out.str();
  EXPECT_NE(out.str().find("title\\x1b[31m"), std::string::npos) << out.str();
  EXPECT_NE(out.str().find("owned\xEF\xBF\xBD\\x1b]52;c;b3duZWQ="), std::string::npos) << out.str();
}

// A reply's try at the session is said once, at the run's end.
TEST(TerminalReportTest, TheRunsEndSaysOnceThatTheSessionWasKept) {
  MemoryWindowServices window;
  std::ostringstream out;
  std::ostringstream err;
  {
    TerminalReport report(window, out, err, false, Language::Chinese);
    report.HideStarted(0);
    report.SessionKept("sib.baidu.com");
    EXPECT_EQ(err.str().find("sib.baidu.com"), std::string::npos);  // not before the end
    report.HideEnded(0, 0, false);
    report.HideStarted(0);
    report.HideEnded(0, 0, false);
  }
  const std::string said = Utf8FromGbk(DescribeSessionKept("sib.baidu.com"));
  const size_t at = err.str().find(said);
  ASSERT_NE(at, std::string::npos) << err.str();
  EXPECT_EQ(err.str().find(said, at + 1), std::string::npos) << err.str();
}

}  // namespace
