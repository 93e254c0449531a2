#include "cli/cli_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "cli/answer_listing.h"
#include "cli/cli_messages.h"
#include "cli/json_reader.h"
#include "export/answer_export.h"
#include "http/web_access.h"
#include "site/site_pages.h"
#include "support/raw_http_server.h"
#include "support/run_recorder.h"
#include "support/site_fixture.h"
#include "text/fixed_texts.h"

namespace {

struct CliRun {
  int code = -1;
  std::string out;
  std::string err;
};

// The front end against the stand-in site, in this process: what a person
// types after "quillmere-cli --site-host 127.0.0.1:PORT".
class CliProgramTest : public SiteFixture {
 protected:
  CliRun Cli(std::vector<std::string> args, std::optional<std::string> cookie, const std::string& input = "",
             bool inIsTerminal = false) {
    if (std::find(args.begin(), args.end(), "--site-host") == args.end()) {
      args.insert(args.begin(), {"--site-host", "127.0.0.1:" + std::to_string(site.Port())});
    }
    args.insert(args.begin(), "quillmere-cli");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    CliContext context{in,
                       out,
                       err,
                       inIsTerminal,
                       errIsTerminal,
                       std::move(cookie),
                       language,
                       outIsTerminal,
                       columns,
                       [width = errColumns] { return width; }};
    CliRun run;
    run.code = RunCli(static_cast<int>(argv.size()), argv.data(), context);
    run.out = out.str();
    run.err = err.str();
    return run;
  }

  // An account whose titles are given; its cookie text.
  std::string AddAccount(const std::string& name, const std::vector<std::string>& titlesUtf8) {
    site::Account account;
    account.name = name;
    account.password = "pw";
    for (size_t i = 0; i < titlesUtf8.size(); ++i) {
      site::Answer answer;
      answer.id = std::to_string(2000000 + i);
      answer.checkCode = "c" + std::to_string(i) + name;
      answer.title = GbkFromUtf8(titlesUtf8[i]);
      account.answers.push_back(answer);
    }
    site.AddAccount(account);
    return site.SessionCookieName() + "=" + site.Session(name);
  }

  std::set<size_t> HiddenRows(const std::string& name) {
    std::set<size_t> hidden;
    const auto answers = site.Answers(name);
    for (size_t i = 0; i < answers.size(); ++i) {
      if (answers[i].hidden) hidden.insert(i);
    }
    return hidden;
  }

  size_t HideRequests() { return RequestsTo("/submit/user").size(); }

  Language language = Language::English;
  // The width of the terminal on standard error (0: unknown).
  int errColumns = 0;
  bool errIsTerminal = false;
  bool outIsTerminal = false;
  int columns = 0;
};

const std::vector<std::string> kAwkwardTitles = {"手机充不进电怎么办", "He said \"hi\" \\ back",
                                                 "A&amp;B <b>x</b>, and more", "Ｅｘｃｅｌ 全角，逗号", "Python"};

TEST_F(CliProgramTest, ListInEveryFormatIsTheSitesAnswers) {
  const std::string cookie = AddAccount("u", kAwkwardTitles);
  const auto answers = site.Answers("u");

  // CSV: the window's export of the fetched list, byte for byte.
  const CliRun csv = Cli({"list", "--format", "csv"}, cookie);
  EXPECT_EQ(csv.code, 0) << csv.err;
  std::vector<ExportRow> expected;
  for (size_t i = 0; i < answers.size(); ++i) {
    ExportRow row;
    row.cells = {DecimalText(static_cast<long long>(i + 1)), answers[i].title, answers[i].id, answers[i].checkCode,
                 fixed::StatusFetched()};
    expected.push_back(row);
  }
  EXPECT_EQ(csv.out, AnswerListCsv(expected));

  const CliRun json = Cli({"list", "--format", "json"}, cookie);
  EXPECT_EQ(json.code, 0) << json.err;
  const auto document = json_test::Parse(json.out);
  ASSERT_TRUE(document) << json.out;
  ASSERT_EQ(document->items.size(), answers.size());
  for (size_t i = 0; i < answers.size(); ++i) {
    EXPECT_EQ(document->items[i].members.at("title").text, kAwkwardTitles[i]);
    EXPECT_EQ(document->items[i].members.at("answerId").text, answers[i].id);
    EXPECT_EQ(document->items[i].members.at("checkCode").text, answers[i].checkCode);
  }

  const CliRun table = Cli({"list"}, cookie);
  EXPECT_EQ(table.code, 0) << table.err;
  std::istringstream lines(table.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line.rfind("ID", 0), 0u);
  for (size_t i = 0; i < answers.size(); ++i) {
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_EQ(line.rfind(std::to_string(i + 1) + " ", 0), 0u) << line;
    EXPECT_NE(line.find(kAwkwardTitles[i]), std::string::npos) << line;
    EXPECT_LT(line.find(answers[i].id), line.find(answers[i].checkCode)) << line;
    EXPECT_NE(line.find(answers[i].checkCode), std::string::npos) << line;
  }
  EXPECT_FALSE(std::getline(lines, line));

  // --output: the same bytes in the file, nothing on standard output.
  const std::string path = ::testing::TempDir() + "cli_list.json";
  const CliRun file = Cli({"list", "--format", "json", "--output", path}, cookie);
  EXPECT_EQ(file.code, 0) << file.err;
  EXPECT_EQ(file.out, "");
  std::ifstream written(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), json.out);
  std::remove(path.c_str());
  EXPECT_EQ(HideRequests(), 0u);
}

TEST_F(CliProgramTest, KeywordsHideExactlyWhatTheWindowWouldTick) {
  const std::vector<std::string> titles = {
      "手机充不进电怎么办",  // 0
      "Python 入门",         // 1
      "python 小写",         // 2
      "电脑,手机都坏了",     // 3 an ASCII comma inside a title
      "电脑，手机哪个好",    // 4 a full-width comma
      "PYTHON",              // 5
      "微信",                // 6
  };
  const struct {
    std::string keywords;
    std::set<size_t> hidden;
  } cases[] = {
      {"手机", {0, 3, 4}},
      {"Python", {1}},  // case matters
      {"python,微信", {2, 6}},
      {"Python,微信,", {1, 6}},  // a trailing comma adds no keyword
      {"电脑，手机", {4}},       // a full-width comma is part of the keyword
      {"电脑,手机", {0, 3, 4}},
      {",微信", {0, 1, 2, 3, 4, 5, 6}},  // a leading comma makes an empty keyword: every title
      {"微信,,PYTHON", {0, 1, 2, 3, 4, 5, 6}},
      {" Python", {}},  // blanks are kept
      {"", {}},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "k" + std::to_string(n++);
    const std::string cookie = AddAccount(name, titles);
    const CliRun run = Cli({"hide", "--keywords", c.keywords, "--yes"}, cookie);
    EXPECT_EQ(run.code, 0) << c.keywords << "\n" << run.err;
    EXPECT_EQ(HiddenRows(name), c.hidden) << "keywords \"" << c.keywords << "\"";
    if (!c.hidden.empty()) {
      EXPECT_NE(run.out.find(std::to_string(c.hidden.size()) + " hidden, 0 failed"), std::string::npos) << run.out;
    }
  }
}

TEST_F(CliProgramTest, IdsFromAnEditedExportHideJustThoseRows) {
  const std::string cookie = AddAccount("u", kAwkwardTitles);
  const std::string path = ::testing::TempDir() + "cli_export.csv";
  ASSERT_EQ(Cli({"list", "--format", "csv", "--output", path}, cookie).code, 0);

  std::ifstream file(path, std::ios::binary);
  auto records = *ParseCsv(std::string(std::istreambuf_iterator<char>(file), {}));
  file.close();
  // What a person does in a spreadsheet: keep the rows to hide (2 and 3: titles with quotes and
  // commas), delete the rest, save.
  std::vector<ExportRow> kept;
  for (size_t r : {2u, 3u}) {
    ExportRow row;
    for (size_t f = 0; f < 5; ++f) row.cells[f] = GbkFromUtf8(records[r][f]);
    kept.push_back(row);
  }
  ASSERT_EQ(WriteFileWhole(path, AnswerListCsv(kept)), "");

  const CliRun run = Cli({"hide", "--ids", path, "--yes"}, cookie);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(HiddenRows("u"), (std::set<size_t>{1, 2}));
  EXPECT_EQ(HideRequests(), 2u);
  EXPECT_NE(run.out.find("2 hidden, 0 failed"), std::string::npos) << run.out;

  // The same file again: those answers are gone from the list, nothing is sent, and that is no failure.
  site.ClearRequests();
  const CliRun again = Cli({"hide", "--ids", path, "--yes"}, cookie);
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(HideRequests(), 0u);
  EXPECT_NE(again.err.find("2 of the 2 ids are not in the list"), std::string::npos) << again.err;

  // A plain list on standard input, after the cookie line.
  const CliRun piped = Cli({"--cookie-stdin", "hide", "--ids", "-", "--yes"}, std::nullopt,
                           cookie + "\n" + site.Answers("u")[4].id + "\n");
  EXPECT_EQ(piped.code, 0) << piped.err;
  EXPECT_EQ(HiddenRows("u"), (std::set<size_t>{1, 2, 4}));
  std::remove(path.c_str());
}

// The files a person is likely to hand to --ids say more than which ids they hold: the export's
// 勾选 column, and the after-run file's statuses. An answer the file does not ask to hide must
// not be hidden (whether the fix honours the column or refuses the file).
TEST_F(CliProgramTest, IdsFromAFileThatMarksSomeRowsHideNoUnmarkedRow) {
  const std::string path = ::testing::TempDir() + "cli_marked.csv";

  // The export with two rows ticked in its 勾选 column, every row still in the file.
  {
    const std::string cookie = AddAccount("tick", kAwkwardTitles);
    ASSERT_EQ(Cli({"list", "--format", "csv", "--output", path}, cookie).code, 0);
    std::ifstream file(path, std::ios::binary);
    auto records = *ParseCsv(std::string(std::istreambuf_iterator<char>(file), {}));
    file.close();
    ASSERT_EQ(records[0][5], "勾选");
    std::vector<ExportRow> edited;
    for (size_t r = 1; r < records.size(); ++r) {
      ExportRow row;
      for (size_t f = 0; f < 5; ++f) row.cells[f] = GbkFromUtf8(records[r][f]);
      row.ticked = r == 2 || r == 4;
      edited.push_back(row);
    }
    ASSERT_EQ(WriteFileWhole(path, AnswerListCsv(edited)), "");
    Cli({"hide", "--ids", path, "--yes"}, cookie);
    const std::set<size_t> allowed{1, 3};
    for (const size_t row : HiddenRows("tick")) EXPECT_EQ(allowed.count(row), 1u) << "row " << row << " was not ticked";
  }

  // The after-run file of a hide by keyword, handed back to retry: the rows never ticked stay.
  {
    site.ClearRequests();
    const std::string cookie = AddAccount("retry", kAwkwardTitles);
    site::Fault fault;
    fault.kind = site::FaultKind::ErrorStatus;
    fault.status = 503;
    fault.times = 1;
    site.SetFault("/submit/user", fault);
    ASSERT_EQ(Cli({"hide", "--keywords", "Python", "--yes", "--output", path}, cookie).code, 1);
    site.ClearFaults();
    ASSERT_TRUE(HiddenRows("retry").empty());  // the one ticked row failed
    Cli({"hide", "--ids", path, "--yes"}, cookie);
    const std::set<size_t> allowed{4};
    for (const size_t row : HiddenRows("retry"))
      EXPECT_EQ(allowed.count(row), 1u) << "row " << row << " was never ticked";
  }
  std::remove(path.c_str());
}

// A keyword with a character GBK cannot hold becomes "?" in GBK; the run must not then hide
// every title that holds a question mark.
TEST_F(CliProgramTest, AKeywordGbkCannotHoldHidesNoTitleForItsQuestionMark) {
  const std::vector<std::string> titles = {"手机为什么充不进电?", "What is this?", "电脑"};
  int n = 0;
  // An emoji, the won sign, a byte that is no UTF-8 (a terminal in a GBK locale).
  for (const std::string keywords : {"\xF0\x9F\x98\x80", "\xE2\x82\xA9", "\xFF"}) {
    const std::string name = "g" + std::to_string(n++);
    const std::string cookie = AddAccount(name, titles);
    Cli({"hide", "--keywords", keywords, "--yes"}, cookie);
    EXPECT_TRUE(HiddenRows(name).empty()) << "keywords \"" << keywords << "\" hid titles with a question mark";
  }
  // The refusal names the keyword and the character, for --except too.
  const std::string cookie = AddAccount("named", titles);
  for (const char* option : {"--keywords", "--except"}) {
    std::vector<std::string> args = {"hide", "--yes", option,
                                     "手机,a\xF0\xA0\xAE\xB7"
                                     "b"};
    if (std::string(option) == "--except") args.push_back("--all");
    const CliRun run = Cli(args, cookie);
    EXPECT_EQ(run.code, 2) << option;
    EXPECT_NE(run.err.find("the keyword \"a\xF0\xA0\xAE\xB7"
                           "b\" holds \"\xF0\xA0\xAE\xB7\""),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(HiddenRows("named").empty());
  }
}

// A keyword with a blank at either end keeps it (the box's rule), and the
// person hears which keyword, for --keywords and --except alike.
TEST_F(CliProgramTest, AKeywordWithABlankAtAnEndIsNamedOnStandardError) {
  const std::vector<std::string> titles = {"学 Python", "Excel 公式", "用 Excel 画图", "Word"};
  const struct {
    std::vector<std::string> args;
    std::set<size_t> hidden;
    const char* warned;  // empty: no note
  } cases[] = {
      {{"--keywords", "Python,Excel"}, {0, 1, 2}, ""},
      {{"--keywords", "Python, Excel"}, {0, 2}, "the keyword \" Excel\" begins or ends with a blank"},
      {{"--all", "--except", "Word ,Python"}, {1, 2, 3}, "the keyword \"Word \" begins or ends with a blank"},
      {{"--keywords", "Python，Excel"}, {}, "full-width comma"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "s" + std::to_string(n++);
    const std::string cookie = AddAccount(name, titles);
    std::vector<std::string> args = {"hide", "--yes"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = Cli(args, cookie);
    EXPECT_EQ(HiddenRows(name), c.hidden) << c.args.back();
    if (*c.warned) {
      EXPECT_NE(run.err.find(c.warned), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(run.err.find("blank"), std::string::npos) << run.err;
    }
  }
}

TEST_F(CliProgramTest, DryRunSendsNoHideRequest) {
  const std::string cookie = AddAccount("u", kAwkwardTitles);
  const CliRun run = Cli({"hide", "--all", "--dry-run"}, cookie);
  EXPECT_EQ(run.code, 0) << run.err;
  for (const auto& request : site.Requests()) EXPECT_EQ(request.requestLine.rfind("POST", 0), std::string::npos);
  EXPECT_EQ(HideRequests(), 0u);
  EXPECT_TRUE(HiddenRows("u").empty());
  for (const auto& answer : site.Answers("u")) EXPECT_NE(run.out.find(answer.id), std::string::npos);
  EXPECT_NE(run.err.find("5 answers would be hidden"), std::string::npos) << run.err;
}

TEST_F(CliProgramTest, AsksOnATerminalAndRefusesWithoutOne) {
  const struct {
    std::string input;
    bool terminal;
    int code;
    bool hides;
  } cases[] = {
      {"y\n", true, 0, true},   {"n\n", true, 0, false}, {"\n", true, 0, false},  // the default is no
      {"", true, 0, false},                                                       // end of input is no
      {"y\n", false, 2, false},                                                   // not a terminal: no one to ask
  };
  int n = 0;
  for (const auto& c : cases) {
    site.ClearRequests();
    const std::string cookie = AddAccount("a" + std::to_string(n++), kAwkwardTitles);
    const CliRun run = Cli({"hide", "--keywords", "Python"}, cookie, c.input, c.terminal);
    EXPECT_EQ(run.code, c.code) << c.input << run.err;
    EXPECT_EQ(HideRequests(), c.hides ? 1u : 0u) << c.input;
    EXPECT_EQ(run.err.find("hide 1 answers? [y/N]") != std::string::npos, c.terminal) << run.err;
    if (!c.terminal) {
      EXPECT_NE(run.err.find("--yes"), std::string::npos) << run.err;
    }
  }
}

TEST_F(CliProgramTest, FailedRowsNameTheirReasonAndExitWithOne) {
  auto account = site::StandInSite::GenerateAccount("u", "pw", 3);
  site.AddAccount(account);
  const std::string cookie = site.SessionCookieName() + "=" + site.Session("u");
  site::Fault fault;
  fault.kind = site::FaultKind::ErrorStatus;
  fault.status = 503;
  fault.times = 1;
  site.SetFault("/submit/user", fault);
  const std::string path = ::testing::TempDir() + "cli_after.csv";
  const CliRun run = Cli({"hide", "--all", "--yes", "--output", path}, cookie);
  EXPECT_EQ(run.code, 1) << run.err;
  EXPECT_NE(run.out.find("隐藏失败  " + account.answers[0].id), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("网站回复 HTTP 503"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("隐藏成功  " + account.answers[1].id), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("2 hidden, 1 failed (of 3 ticked)"), std::string::npos) << run.out;
  // The file after the run: statuses and the reason, as the window's export has them.
  std::ifstream file(path, std::ios::binary);
  const auto records = *ParseCsv(std::string(std::istreambuf_iterator<char>(file), {}));
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[1][4], "隐藏失败");
  EXPECT_EQ(records[1][6].rfind("网站回复 HTTP 503: Error 503; 稍后重试\n", 0), 0u) << records[1][6];
  EXPECT_NE(records[1][6].find("<p>The server could not serve this page.</p>"), std::string::npos);
  EXPECT_EQ(records[2][4], "隐藏成功");
  std::remove(path.c_str());
}

// The login expires part way: the run stops at the first row that meets the
// login page, says so, and exits as for no session, with how to go on.
TEST_F(CliProgramTest, AnExpiredLoginStopsTheHideWithExitTwo) {
  const struct {
    Language language;
    const char* summary;
    const char* hint;
  } cases[] = {
      {Language::English, "0 hidden, 1 failed, 2 not sent (of 3 ticked); stopped: the login has expired",
       "the login has expired: copy the cookie again"},
      {Language::Chinese, "已隐藏 0 条，失败 1 条，未发送 2 条（共勾选 3 条）；登录已过期：已停止",
       "登录已过期：请从已登录的浏览器重新复制 Cookie"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.summary);
    language = c.language;
    const std::string name = c.language == Language::English ? "en" : "zh";
    site.AddAccount(site::StandInSite::GenerateAccount(name, "pw", 3));
    const std::string cookie = site.SessionCookieName() + "=" + site.Session(name);
    site.SetFault("/submit/user", {.kind = site::FaultKind::Redirect, .location = "/passport?login"});
    site.ClearRequests();

    const CliRun run = Cli({"hide", "--all", "--yes"}, cookie);

    site.ClearFaults();
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_EQ(HideRequests(), 1u);
    EXPECT_NE(run.out.find("隐藏失败  "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("登录已过期: 网站转到了登录页; 重新登录"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.summary), std::string::npos) << run.out;
    EXPECT_NE(run.err.find(c.hint), std::string::npos) << run.err;
  }
}

// A hide without a whole reply is unconfirmed, and the end of the run holds
// it against the site's list: gone from the list, it is hidden; still there,
// it was never taken and goes out once more, on a new connection. A refusal
// of the site (its answer to a repeated hide) is hidden when the list no
// longer holds the answer. The middle row of three meets the fault (the last
// one, where its one more sending is to meet it too).
TEST_F(CliProgramTest, UnclearHidesAreSettledAgainstTheList) {
  FakeRunClock clock;  // the page tries' pauses pass at once
  InstallRunClock(&clock);
  SetWebAccessDefaultTimeout(std::chrono::milliseconds(400));
  using site::FaultKind;
  struct Case {
    const char* name;
    FaultKind kind;
    bool taken;  // the site carried the hide out (the list no longer holds it)
    int times;   // hides the fault takes (the row's resend is the third hide)
    bool listUnreadable;
    const char* status;
    size_t posts;  // for the faulted row's answer
    const char* summary;
    int code;
  };
  const char* allHidden = "3 hidden, 0 failed (of 3 ticked)";
  const char* oneUnconfirmed = "2 hidden, 0 failed, 1 unconfirmed (the site may have hidden them) (of 3 ticked)";
  const Case cases[] = {
      {"reset before the reply, gone", FaultKind::Drop, true, 1, false, "隐藏成功", 1, allHidden, 0},
      {"reset before the reply, listed", FaultKind::Drop, false, 1, false, "隐藏成功", 2, allHidden, 0},
      {"drop mid-reply, gone", FaultKind::ResetMidBody, true, 1, false, "隐藏成功", 1, allHidden, 0},
      {"drop mid-reply, listed", FaultKind::ResetMidBody, false, 1, false, "隐藏成功", 2, allHidden, 0},
      {"time-out, gone", FaultKind::Stall, true, 1, false, "隐藏成功", 1, allHidden, 0},
      {"time-out, listed", FaultKind::Stall, false, 1, false, "隐藏成功", 2, allHidden, 0},
      {"kept connection closed by the site, gone", FaultKind::Hangup, true, 1, false, "隐藏成功", 1, allHidden, 0},
      {"kept connection closed by the site, listed", FaultKind::Hangup, false, 1, false, "隐藏成功", 2, allHidden, 0},
      {"repeated hide, gone", FaultKind::Refuse, true, 1, false, "隐藏成功", 1, allHidden, 0},
      {"repeated hide, listed", FaultKind::Refuse, false, 1, false, "隐藏失败", 1, "2 hidden, 1 failed (of 3 ticked)",
       1},
      {"listed, and the one more sending is reset too", FaultKind::Drop, false, 2, false,
       "未确认: 连接被重置, 网站可能已隐藏", 2, oneUnconfirmed, 1},
      {"the list cannot be read", FaultKind::Drop, true, 1, true, "未确认: 连接被重置, 网站可能已隐藏", 1,
       oneUnconfirmed, 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = "s" + std::to_string(n++);
    const std::string cookie = AddAccount(name, {"one", "two", "three"});
    // The resend of the last row comes right after it; of the middle row, after the last.
    const int faulted = c.times == 2 ? 2 : 1;
    const std::string id = std::to_string(2000000 + faulted);
    const std::string body = "cm=100121&co=" + id + "+c" + std::to_string(faulted) + name;
    site::Fault fault;
    fault.kind = c.kind;
    fault.taken = c.taken;
    fault.after = faulted;
    fault.times = c.times;
    fault.bodyBytes = c.kind == FaultKind::ResetMidBody ? 10 : -1;
    site.SetFault("/submit/user", fault);
    if (c.listUnreadable) {
      // The fetch reads pn=0 twice and the end page: every later page read fails.
      site.SetFault("/uhome/answer", {.kind = FaultKind::ErrorStatus, .after = 3});
    }
    site.ClearRequests();
    const std::string path = ::testing::TempDir() + "cli_settled.csv";

    const CliRun run = Cli({"hide", "--all", "--yes", "--output", path}, cookie);

    site.ClearFaults();
    EXPECT_EQ(run.code, c.code) << run.out << run.err;
    std::ifstream file(path, std::ios::binary);
    const auto records = *ParseCsv(std::string(std::istreambuf_iterator<char>(file), {}));
    std::remove(path.c_str());
    ASSERT_EQ(records.size(), 4u);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(records[row + 1][4], row == faulted ? c.status : "隐藏成功");
    size_t posts = 0;
    int lastConnection = 0;
    for (const auto& r : RequestsTo("/submit/user")) {
      EXPECT_EQ(r.requestLine.rfind("POST", 0), 0u);
      // The one more sending goes on a connection of its own, after every earlier one.
      if (r.body == body && ++posts == 2) {
        EXPECT_GT(r.connection, lastConnection);
      }
      lastConnection = std::max(lastConnection, r.connection);
    }
    EXPECT_EQ(posts, c.posts);
    EXPECT_EQ(RequestsTo("/submit/user").size(), c.posts + 2);
    EXPECT_NE(run.out.find(c.summary), std::string::npos) << run.out;
    if (c.listUnreadable) {
      EXPECT_NE(run.out.find("the unconfirmed rows were not settled: 网站的列表未能完整读取, 没有核对"),
                std::string::npos)
          << run.out;
    }
    // The row's last line tells how it ended; unconfirmed is never a failure.
    const size_t last = run.out.rfind("  " + id + "  ");
    ASSERT_NE(last, std::string::npos) << run.out;
    const std::string line = run.out.substr(run.out.rfind('\n', last) + 1);
    const std::string shown = std::string(c.status).substr(0, std::string(c.status).find(':'));
    EXPECT_EQ(line.rfind(shown + "  " + id, 0), 0u) << run.out;
    if (c.kind == FaultKind::Refuse && c.taken) {
      EXPECT_NE(line.find(" -- 此前已隐藏"), std::string::npos) << line;
    }
    // What the site did: the words agree with it.
    const bool hidden = c.taken || std::string(c.status) == "隐藏成功";
    std::set<size_t> expected = {0, 1, 2};
    if (!hidden) expected.erase(static_cast<size_t>(faulted));
    EXPECT_EQ(HiddenRows(name), expected);
  }
}

// After a fetch that did not list every answer, the summary of a hide ends by saying so.
TEST_F(CliProgramTest, TheSummaryOfAHideAfterAnIncompleteFetchSaysSo) {
  FakeRunClock clock;
  InstallRunClock(&clock);
  std::vector<std::string> titles;
  for (int i = 0; i < 60; ++i) titles.push_back("title " + std::to_string(i));
  for (const Language chosen : {Language::Chinese, Language::English}) {
    language = chosen;
    const std::string cookie = AddAccount(chosen == Language::Chinese ? "zh" : "en", titles);
    site.SetFault("/uhome/answer", {.kind = site::FaultKind::ErrorStatus, .pageOffset = 25});
    const CliRun hide = Cli({"hide", "--all", "--yes"}, cookie);
    site.ClearFaults();
    EXPECT_EQ(hide.code, 1) << hide.err;
    const std::string note = chosen == Language::Chinese
                                 ? "注意: 列表不完整, 网站上可能还有未列出的回答\n"
                                 : "note: the list is incomplete, the site may hold answers that were not listed\n";
    ASSERT_GE(hide.out.size(), note.size());
    EXPECT_EQ(hide.out.substr(hide.out.size() - note.size()), note) << hide.out;
  }
  EXPECT_EQ(Say(Language::Chinese, Msg::ListIncompleteNote), Utf8FromGbk(fixed::IncompleteListNote()));
  InstallRunClock(nullptr);
}

// On a terminal the bar tells a request the site does not answer: how long
// it has waited, and when it will be given up.
TEST_F(CliProgramTest, TheBarTellsARequestWaitingForTheSite) {
  errIsTerminal = true;
  language = Language::Chinese;
  site.AddAccount(site::StandInSite::GenerateAccount("u", "pw", 1));
  const std::string cookie = site.SessionCookieName() + "=" + site.Session("u");
  site.SetFault("/submit/user", {.kind = site::FaultKind::Stall});
  SetWebAccessDefaultTimeout(std::chrono::milliseconds(3500));

  const CliRun run = Cli({"hide", "--all", "--yes"}, cookie);

  // The site took the hide it never answered: the list at the end tells.
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.err.find("等待网站回应 2 秒 (3 秒后放弃)"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("未确认: 3.5 秒内网站没有回应"), std::string::npos) << run.out;
}

// In a terminal narrower than the bar each redraw is cut to the width, never
// wrapped (a wrapped line cannot be drawn over with "\r"), and the bar speaks the locale's language.
TEST_F(CliProgramTest, TheBarIsCutToANarrowTerminalAndSpeaksItsLanguage) {
  errIsTerminal = true;
  site.AddAccount(site::StandInSite::GenerateAccount("u", "pw", 4));
  const std::string cookie = site.SessionCookieName() + "=" + site.Session("u");
  for (const Language each : {Language::Chinese, Language::English}) {
    for (const int width : {30, 200}) {
      SCOPED_TRACE(width);
      language = each;
      errColumns = width;
      site.AddAccount(site::StandInSite::GenerateAccount("u", "pw", 4));
      const CliRun run = Cli({"hide", "--all", "--yes", "--pace", "0.3"}, cookie);
      EXPECT_EQ(run.code, 0) << run.err;
      size_t redraws = 0;
      for (size_t at = run.err.find("\r\x1b[K"); at != std::string::npos; at = run.err.find("\r\x1b[K", at + 1)) {
        const size_t start = at + 4;
        const std::string line = run.err.substr(start, run.err.find_first_of("\r\n", start) - start);
        if (line.empty()) continue;
        ++redraws;
        EXPECT_LT(DisplayWidth(line), width) << line;
        if (width == 200 && line.find("] 1/4") != std::string::npos) {
          EXPECT_NE(line.find(each == Language::Chinese ? "约剩 " : "ETA "), std::string::npos) << line;
          EXPECT_EQ(line.find(each == Language::Chinese ? "ETA" : "约剩"), std::string::npos) << line;
        }
      }
      EXPECT_GT(redraws, 2u) << run.err;
    }
  }
  errColumns = 0;
  language = Language::English;
}

// Under zh_CN, CLI11's own usage errors are the program's Chinese words,
// with the names from the command line: no line starts in one language and
// ends in the other.
TEST_F(CliProgramTest, UsageErrorsSpeakTheLocalesLanguage) {
  language = Language::Chinese;
  const std::string cookie = AddAccount("u", kAwkwardTitles);
  const struct {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{}, "需要一个命令：list、hide 或 help"},
      {{"hdie", "--all"}, "没有“hdie”这个命令；是不是要用“hide”？"},
      {{"lsit"}, "没有“lsit”这个命令；是不是要用“list”？"},
      {{"remove"}, "没有“remove”这个命令（命令有 list、hide 和 help）"},
      {{"hide", "--yes"}, "hide 需要 --keywords、--keywords-file、--all、--ids 中的一个，且只能一个（给了 0 个）"},
      {{"hide", "--all", "--keywords", "x"}, "（给了 2 个）"},
      {{"hide", "--all", "--pace", "1", "--auto-slow"}, "--pace 和 --auto-slow 不能同时使用"},
      {{"hide", "--all", "--keywords"}, "--keywords 后面缺少值"},
      {{"list", "--format", "xml"}, "--format：“xml”不是 table、csv、json 之一"},
      {{"hide", "--all", "--pace", "0"}, "--pace：0 不在 0.001 到 3600 之间"},
      {{"list", "extra"}, "多余的参数：extra"},
  };
  for (const auto& c : cases) {
    const CliRun run = Cli(c.args, cookie);
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("用法见 quillmere-cli --help。"), std::string::npos) << run.err;
    for (const char* english : {"required", "Run with", "expected", "excludes", "Exactly", "not in", "Expected"}) {
      EXPECT_EQ(run.err.find(english), std::string::npos) << run.err;
    }
  }
  // The help's headings too.
  const CliRun help = Cli({"help", "hide"}, std::nullopt);
  EXPECT_NE(help.out.find("用法: quillmere-cli hide [选项]"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("\n要隐藏哪些回答:\n"), std::string::npos) << help.out;
  for (const char* english : {"Usage", "Options", "OPTIONS", "Option Group", "Exactly", "Excludes"}) {
    EXPECT_EQ(help.out.find(english), std::string::npos) << english << "\n" << help.out;
  }
  // In English, a mistyped command is named with the nearest one as well.
  language = Language::English;
  EXPECT_NE(Cli({"hdie"}, cookie).err.find("unknown command \"hdie\"; did you mean \"hide\"?"), std::string::npos);
  EXPECT_TRUE(site.Requests().empty());
}

TEST_F(CliProgramTest, SessionsThatCannotWork) {
  AddAccount("u", kAwkwardTitles);
  // No cookie at all, or nothing usable in it: a usage error before any request.
  for (const std::optional<std::string>& cookie :
       {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("no pairs here")}) {
    const CliRun run = Cli({"list"}, cookie);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find(cookie && !cookie->empty() ? "no name=value" : "no session: set QUILLMERE_COOKIE"),
              std::string::npos)
        << run.err;
  }
  EXPECT_TRUE(site.Requests().empty());

  // The site sends the request to its login page: no session, whatever the command.
  site::Fault toLogin;
  toLogin.kind = site::FaultKind::Redirect;
  toLogin.location = "/passport?login&tpl=zd&u=http%3A%2F%2F127.0.0.1%2Fuhome%2Fanswer";
  site.SetFault("/uhome/answer", toLogin);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list"}, std::vector<std::string>{"hide", "--all", "--yes"}}) {
    const CliRun run = Cli(args, "BDUSS=expired");
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.err.find("not logged in or has expired"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("copy the Cookie request header again"), std::string::npos) << run.err;
  }
  EXPECT_EQ(HideRequests(), 0u);
  site.ClearFaults();

  // A cookie the site does not know: the site itself sends the pages to its
  // login page, for list and hide alike, and no hide is sent.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"list"}, std::vector<std::string>{"hide", "--all", "--yes"}}) {
    const CliRun run = Cli(args, "BDUSS=not-a-session");
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.err.find("not logged in or has expired"), std::string::npos) << run.err;
  }
  EXPECT_EQ(HideRequests(), 0u);
  const CliRun noLogin = Cli({"list"}, "OTHER=1");
  EXPECT_EQ(noLogin.code, 2) << noLogin.err;
}

// A page sent on to another host that says the list has ended ends
// nothing: the page is lost, the run says so, and a hide of listed ids does
// not pass for done with nothing sent.
TEST_F(CliProgramTest, AnEndMarkerFromAnotherHostIsNoEmptyList) {
  const std::string cookie = AddAccount("u", kAwkwardTitles);
  test_support::RawHttpServer other(test_support::ScriptedReply::Answer(site::AnswerListPage({}, 0)));
  site::Fault elsewhere;
  elsewhere.kind = site::FaultKind::Redirect;
  elsewhere.location = "http://localhost:" + std::to_string(other.Port()) + "/uhome/answer?filter=1&pn=0";
  elsewhere.pageOffset = 0;
  site.SetFault("/uhome/answer", elsewhere);
  const std::string path = ::testing::TempDir() + "cli_other_host_ids.txt";
  ASSERT_EQ(WriteFileWhole(path, "2000000\n2000001\n"), "");
  RunRecorderScope pauses;  // the tries of the lost page pass at once

  const CliRun run = Cli({"hide", "--ids", path, "--yes"}, cookie);

  EXPECT_EQ(run.code, 1) << run.err;
  EXPECT_EQ(HideRequests(), 0u);
  EXPECT_NE(run.err.find("不是网站自己的主机"), std::string::npos) << run.err;
  EXPECT_TRUE(HiddenRows("u").empty());
}

TEST_F(CliProgramTest, UsageErrors) {
  const std::string cookie = AddAccount("u", kAwkwardTitles);
  const std::string missing = ::testing::TempDir() + "no_such_ids_file";
  const std::string badIds = ::testing::TempDir() + "bad_ids";
  ASSERT_EQ(WriteFileWhole(badIds, "12\nabc\n"), "");
  const struct {
    std::vector<std::string> args;
    std::string errorHas;
  } cases[] = {
      {{}, "A subcommand is required"},
      {{"hide", "--yes"}, "Exactly 1 option"},
      {{"hide", "--all", "--keywords", "x"}, "Exactly 1 option"},
      {{"hide", "--all", "--pace", "1", "--auto-slow"}, "excludes"},
      {{"hide", "--all", "--pace", "0"}, "--pace"},
      {{"list", "--format", "xml"}, "--format"},
      {{"hide", "--ids", missing}, "cannot read " + missing + ": No such file or directory"},
      {{"hide", "--ids", ::testing::TempDir()}, "cannot read " + ::testing::TempDir() + ": Is a directory"},
      {{"hide", "--ids", badIds}, "line 2"},
      {{"--site-host", "example.com:80", "list"}, "on this machine"},
      {{"--site-host", "127.0.0.1", "list"}, "\"127.0.0.1\" has no port"},
      {{"--site-host", "localhost:", "list"}, "is not a port"},
      {{"help", "delete"}, "delete"},
  };
  for (const auto& c : cases) {
    const CliRun run = Cli(c.args, cookie);
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.err.find(c.errorHas), std::string::npos) << run.err;
  }
  EXPECT_TRUE(site.Requests().empty());
  std::remove(badIds.c_str());
  const CliRun help = Cli({"--help"}, std::nullopt);
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("QUILLMERE_COOKIE"), std::string::npos);
  EXPECT_NE(help.out.find("--site-host"), std::string::npos);

  // help as a command: the program's help, or a command's.
  const CliRun helpCommand = Cli({"help"}, std::nullopt);
  EXPECT_EQ(helpCommand.code, 0);
  EXPECT_EQ(helpCommand.out, help.out);
  const CliRun helpHide = Cli({"help", "hide"}, std::nullopt);
  EXPECT_EQ(helpHide.code, 0);
  EXPECT_NE(helpHide.out.find("--keywords"), std::string::npos) << helpHide.out;
  EXPECT_EQ(helpHide.out, Cli({"hide", "--help"}, std::nullopt).out);

  const CliRun version = Cli({"--version"}, std::nullopt);
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "quillmere-cli " QUILLMERE_VERSION "\n");
  EXPECT_TRUE(site.Requests().empty());
}

// The program's own lines are in one language, the locale's; the window's words (statuses,
// reasons) stay as they are in both.
TEST_F(CliProgramTest, OwnLinesFollowTheLocale) {
  const struct {
    const char* lcAll;
    const char* lang;
    bool chinese;
  } locales[] = {
      {nullptr, "zh_CN.UTF-8", true}, {"", "zh_TW.UTF-8", true},  // an empty LC_ALL does not count
      {"C", "zh_CN.UTF-8", false},    {nullptr, "en_US.UTF-8", false}, {nullptr, nullptr, false},
  };
  const struct {
    std::vector<std::string> args;
    bool withCookie;
    std::string input;
    bool terminal;
    const char* english;
    const char* chinese;
  } lines[] = {
      {{"list"}, false, "", false, "no session: set QUILLMERE_COOKIE", "没有会话：请把已登录浏览器的 Cookie"},
      {{"--site-host", "example.com:80", "list"}, true, "", false, "on this machine", "只接受本机上的模拟网站"},
      {{"list", "--format", "json"}, true, "", false, "5 answers\n", "共 5 条回答\n"},
      {{"hide", "--keywords", "Python"},
       true,
       "n\n",
       true,
       "hide 1 answers? [y/N] nothing was hidden\n",
       "隐藏 1 条回答? [y/N] 未隐藏任何回答\n"},
      {{"hide", "--keywords", "Python", "--yes"},
       true,
       "",
       false,
       "1 hidden, 0 failed (of 1 ticked)\n",
       "已隐藏 1 条，失败 0 条（共勾选 1 条）\n"},
      {{"--help"}, false, "", false, "Exit codes: 0 everything asked succeeded", "退出码：0 要求的都已完成"},
  };
  int n = 0;
  for (const auto& locale : locales) {
    language = LanguageFromLocale(locale.lcAll, nullptr, locale.lang);
    for (const auto& line : lines) {
      const std::string name = "lang" + std::to_string(n++);
      const std::string cookie = AddAccount(name, kAwkwardTitles);
      const CliRun run =
          Cli(line.args, line.withCookie ? std::optional(cookie) : std::nullopt, line.input, line.terminal);
      const std::string all = run.out + run.err;
      const char* wanted = locale.chinese ? line.chinese : line.english;
      const char* other = locale.chinese ? line.english : line.chinese;
      EXPECT_NE(all.find(wanted), std::string::npos) << (locale.lang ? locale.lang : "-") << ": " << all;
      EXPECT_EQ(all.find(other), std::string::npos) << (locale.lang ? locale.lang : "-") << ": " << all;
      // The window's word for a hidden row is the same in both.
      if (line.args.back() == "--yes") {
        EXPECT_NE(run.out.find("隐藏成功"), std::string::npos) << run.out;
      }
    }
  }
  language = Language::English;
}

// An output that cannot be written is found before the first request: a hide must not run and
// then lose the statuses it was asked to keep.
TEST_F(CliProgramTest, AnOutputThatCannotBeWrittenStopsBeforeAnyRequest) {
  const std::string cookie = AddAccount("u", kAwkwardTitles);
  const std::string aFile = ::testing::TempDir() + "cli_plain_file";
  ASSERT_EQ(WriteFileWhole(aFile, "x"), "");
  const struct {
    std::string output;
    std::string errorHas;
  } outputs[] = {
      {::testing::TempDir() + "no_such_folder/result.csv",
       "the folder " + ::testing::TempDir() + "no_such_folder does not exist"},
      {::testing::TempDir(), "it is a folder"},
      {aFile + "/result.csv", "Not a directory"},
  };
  for (const auto& o : outputs) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"list", "-o"}, std::vector<std::string>{"hide", "--all", "--yes", "-o"}}) {
      std::vector<std::string> args = command;
      args.push_back(o.output);
      const CliRun run = Cli(args, cookie);
      EXPECT_EQ(run.code, 2) << o.output << "\n" << run.err;
      EXPECT_NE(run.err.find("cannot write " + o.output + ": " + o.errorHas), std::string::npos) << run.err;
    }
  }
  EXPECT_TRUE(site.Requests().empty());
  EXPECT_TRUE(HiddenRows("u").empty());
  std::remove(aFile.c_str());
}

// CSV on a terminal shows what the site wrote as the table does: an escape
// cannot clear the screen, retitle the window, plant a link or fill the
// clipboard. Into a pipe or a file the bytes are exact.
TEST_F(CliProgramTest, CsvOnATerminalEscapesControlCharactersAndAFileGetsTheBytes) {
  const std::vector<std::string> titles = {"clear\x1b[2J", "title\x1b]0;pwned\x07", "clip\x1b]52;c;ZXZpbA==\x07",
                                           "link\x1b]8;;https://evil.example/\x1b\\x\x1b]8;;\x1b\\", "del\x7f"};
  const std::string cookie = AddAccount("u", titles);
  const std::string file = ::testing::TempDir() + "cli_csv_exact.csv";
  for (const bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "terminal" : "pipe");
    outIsTerminal = terminal;
    const CliRun run = Cli({"list", "--format", "csv"}, cookie);
    EXPECT_EQ(run.code, 0) << run.err;
    const bool raw = run.out.find_first_of("\x1b\x07\x7f") != std::string::npos;
    EXPECT_EQ(raw, !terminal) << run.out;
    EXPECT_EQ(run.out.find("clear\\x1b[2J") != std::string::npos, terminal) << run.out;
    EXPECT_EQ(run.out.find("title\\x1b]0;pwned\\x07") != std::string::npos, terminal) << run.out;
    for (const std::string& title : titles) {
      EXPECT_EQ(run.out.find(GbkFromUtf8(title)) != std::string::npos, !terminal) << title;
    }
    // A file named on a terminal gets the bytes the pipe gets.
    ASSERT_EQ(Cli({"list", "--format", "csv", "-o", file}, cookie).code, 0);
    std::ifstream in(file, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const std::string& title : titles) EXPECT_NE(written.find(GbkFromUtf8(title)), std::string::npos) << title;
  }
  outIsTerminal = false;
  std::remove(file.c_str());
}

// On a terminal the table keeps to its width; into a pipe or a file the titles stay whole.
TEST_F(CliProgramTest, TheTableIsCutToTheTerminalOnly) {
  const std::string longTitle = "手机充不进电怎么办，换了充电器也不行，是不是电池坏了还是主板坏了";
  const std::string cookie = AddAccount("u", {longTitle, "Python"});
  for (const bool terminal : {true, false}) {
    outIsTerminal = terminal;
    columns = 60;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list"}, std::vector<std::string>{"hide", "--all", "--dry-run"}}) {
      const CliRun run = Cli(args, cookie);
      EXPECT_EQ(run.code, 0) << run.err;
      std::istringstream lines(run.out);
      std::string line;
      while (std::getline(lines, line)) {
        if (terminal) {
          EXPECT_LE(DisplayWidth(line), 60) << line;
        }
      }
      EXPECT_EQ(run.out.find(longTitle) != std::string::npos, !terminal) << run.out;
      EXPECT_EQ(run.out.find("…") != std::string::npos, terminal) << run.out;
    }
  }
  outIsTerminal = false;
  columns = 0;
}

// Rows picked by --keywords, --keywords-file, --all or --ids, then --except unticks by the keyword
// box's own rule: found at a character, case counting.
TEST_F(CliProgramTest, KeywordFilesAndExceptionsPickWhatTheBoxWould) {
  const std::vector<std::string> titles = {
      "Python 入门",         // 0
      "Django 部署 Python",  // 1
      "Python Django ORM",   // 2
      "Flask 还是 Django",   // 3
      "python django 小写",  // 4
      "微信 Python 机器人",  // 5
      "手机",                // 6
  };
  const std::string keywordFile = ::testing::TempDir() + "cli_keywords.txt";
  const std::string exceptFile = ::testing::TempDir() + "cli_except.txt";
  ASSERT_EQ(WriteFileWhole(keywordFile, "Python\r\n\n  \n手机\n"), "");
  ASSERT_EQ(WriteFileWhole(exceptFile,
                           "\xEF\xBB\xBF"
                           "Django\n微信\n"),
            "");
  // Saved as GBK by an older Notepad: 微信, 手机.
  const std::string gbkFile = ::testing::TempDir() + "cli_keywords_gbk.txt";
  ASSERT_EQ(WriteFileWhole(gbkFile, "\xCE\xA2\xD0\xC5\r\n\xCA\xD6\xBB\xFA\r\n"), "");
  const struct {
    std::vector<std::string> args;
    std::set<size_t> hidden;
  } cases[] = {
      // All Python answers except the Django ones.
      {{"--keywords", "Python", "--except", "Django"}, {0, 5}},
      {{"--keywords", "Python", "--except", "Django,微信"}, {0}},
      {{"--keywords", "Python", "--except-file", exceptFile}, {0}},
      {{"--all", "--except", "Django"}, {0, 4, 5, 6}},  // case counts: "django" stays ticked
      {{"--keywords-file", keywordFile}, {0, 1, 2, 5, 6}},
      {{"--keywords-file", keywordFile, "--except", "Django", "--except-file", exceptFile}, {0, 6}},
      {{"--keywords", "Python", "--except", "Python"}, {}},
      {{"--keywords-file", gbkFile}, {5, 6}},
      {{"--keywords", "Python", "--except-file", gbkFile}, {0, 1, 2}},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "x" + std::to_string(n++);
    const std::string cookie = AddAccount(name, titles);
    std::vector<std::string> args = {"hide", "--yes"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = Cli(args, cookie);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(HiddenRows(name), c.hidden) << run.out << run.err;
    if (!c.hidden.empty()) {
      EXPECT_NE(run.out.find(std::to_string(c.hidden.size()) + " hidden, 0 failed (of " +
                             std::to_string(c.hidden.size()) + " ticked)"),
                std::string::npos)
          << run.out;
    }
  }

  // --except against ids from a file too.
  {
    const std::string cookie = AddAccount("ids", titles);
    const auto answers = site.Answers("ids");
    const std::string idsFile = ::testing::TempDir() + "cli_except_ids.txt";
    ASSERT_EQ(WriteFileWhole(idsFile, answers[1].id + "\n" + answers[3].id + "\n" + answers[6].id + "\n"), "");
    const CliRun run = Cli({"hide", "--yes", "--ids", idsFile, "--except", "Django"}, cookie);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(HiddenRows("ids"), (std::set<size_t>{6}));
    std::remove(idsFile.c_str());
  }

  // Keyword files that cannot be used stop before any request.
  site.ClearRequests();
  const std::string comma = ::testing::TempDir() + "cli_comma.txt";
  const std::string blank = ::testing::TempDir() + "cli_blank.txt";
  const std::string emoji = ::testing::TempDir() + "cli_emoji.txt";
  ASSERT_EQ(WriteFileWhole(comma, "Python\nDjango,Flask\n"), "");
  ASSERT_EQ(WriteFileWhole(blank, "\n  \r\n"), "");
  ASSERT_EQ(WriteFileWhole(emoji, "Python\n\xF0\x9F\x98\x80\n"), "");
  const struct {
    std::vector<std::string> args;
    std::string errorHas;
  } refused[] = {
      {{"--keywords-file", comma}, "line 2 holds a comma"},
      {{"--all", "--except-file", comma}, "line 2 holds a comma"},
      {{"--keywords-file", blank}, "no keyword in it"},
      {{"--keywords-file", emoji}, "cannot hold"},
      {{"--all", "--except", "\xF0\x9F\x98\x80"}, "cannot hold"},
      {{"--keywords-file", ::testing::TempDir() + "no_such_keywords"}, "No such file or directory"},
      {{"--keywords-file", keywordFile, "--keywords", "x"}, "Exactly 1 option"},
  };
  const std::string cookie = AddAccount("refused", titles);
  site.ClearRequests();
  for (const auto& r : refused) {
    std::vector<std::string> args = {"hide", "--yes"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    const CliRun run = Cli(args, cookie);
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.err.find(r.errorHas), std::string::npos) << run.err;
  }
  EXPECT_TRUE(site.Requests().empty());
  for (const auto& path : {keywordFile, exceptFile, comma, blank, emoji}) std::remove(path.c_str());
}

// Every option the help shows is in the manual page too.
TEST_F(CliProgramTest, TheManualPageNamesEveryOption) {
  std::ifstream file(QUILLMERE_MANUAL_PAGE);
  ASSERT_TRUE(file) << QUILLMERE_MANUAL_PAGE;
  const std::string manual(std::istreambuf_iterator<char>(file), {});
  std::set<std::string> options;
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"help"}, std::vector<std::string>{"help", "list"},
        std::vector<std::string>{"help", "hide"}}) {
    const std::string help = Cli(command, std::nullopt).out;
    for (size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
      const size_t end = help.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 2);
      options.insert(help.substr(at, end - at));
    }
  }
  EXPECT_EQ(options.count("--site-host"), 1u);
  EXPECT_EQ(options.count("--except-file"), 1u);
  for (std::string option : options) {
    for (size_t dash = option.find('-'); dash != std::string::npos; dash = option.find('-', dash + 2)) {
      option.replace(dash, 1, "\\-");
    }
    // The whole option, not the start of a longer one (--except in --except-file).
    bool found = false;
    for (size_t at = manual.find(option); at != std::string::npos && !found; at = manual.find(option, at + 1)) {
      const char next = at + option.size() < manual.size() ? manual[at + option.size()] : '\n';
      found = next == ' ' || next == '\n' || next == '"';
    }
    EXPECT_TRUE(found) << option;
  }
}

// What the site writes reaches a terminal with its control characters shown, not obeyed: titles in
// the table and the row lines, and the reasons of failed rows. JSON and CSV keep them exactly.
TEST_F(CliProgramTest, TheSiteCannotSteerTheTerminal) {
  site::Account account;
  account.name = "ctl";
  account.password = "pw";
  // GBK bytes as the site sends them: ESC right after a lead byte (no GBK character), a bell.
  const std::vector<Text> titles = {"A\x81\x1b[2J\x1b]0;owned\x07", "bell\x07\x07", "\xCA\xD6\xBB\xFA\x1b[31m"};
  for (size_t i = 0; i < titles.size(); ++i) {
    site::Answer answer;
    answer.id = std::to_string(3000000 + i);
    answer.checkCode = "c" + std::to_string(i);
    answer.title = titles[i];
    account.answers.push_back(answer);
  }
  site.AddAccount(account);
  const std::string cookie = site.SessionCookieName() + "=" + site.Session("ctl");
  const auto controls = [](const std::string& text) {
    return std::count_if(text.begin(), text.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return (byte < 0x20 && byte != '\n') || byte == 0x7F;
    });
  };

  const CliRun table = Cli({"list"}, cookie);
  EXPECT_EQ(controls(table.out), 0) << table.out;
  EXPECT_NE(table.out.find("A\xEF\xBF\xBD\\x1b[2J\\x1b]0;owned\\x07"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("手机\\x1b[31m"), std::string::npos) << table.out;

  const CliRun json = Cli({"list", "--format", "json"}, cookie);
  EXPECT_NE(json.out.find("\"bell\\u0007\\u0007\""), std::string::npos) << json.out;

  site::Fault refusal;
  refusal.kind = site::FaultKind::ErrorStatus;
  refusal.status = 503;
  refusal.times = 1;
  site.SetFault("/submit/user", refusal);
  const CliRun hide = Cli({"hide", "--all", "--yes"}, cookie);
  EXPECT_EQ(controls(hide.out + hide.err), 0) << hide.out << hide.err;
  EXPECT_NE(hide.out.find("隐藏失败  3000000  A\xEF\xBF\xBD\\x1b[2J"), std::string::npos) << hide.out;
  EXPECT_NE(hide.out.find("隐藏成功  3000001  bell\\x07\\x07"), std::string::npos) << hide.out;
  EXPECT_NE(hide.out.find("网站回复 HTTP 503"), std::string::npos) << hide.out;
}

// A list with a page lost is no whole list: the terminal says which page and
// why, and exits 1; so does a site that errs on every page.
TEST_F(CliProgramTest, AListWithALostPageExitsWithOne) {
  FakeRunClock clock;  // the tries' pauses pass at once
  InstallRunClock(&clock);
  std::vector<std::string> titles;
  for (int i = 0; i < 60; ++i) titles.push_back("title " + std::to_string(i));
  const std::string cookie = AddAccount("u", titles);
  struct Case {
    const char* name;
    int pageOffset;
    const char* says;
  };
  const Case cases[] = {
      {"one page", 25, "列表不完整: 第 2 页 (pn=25) 未能读取 (HTTP 500)"},
      {"every page", -1, "列表不完整: 第 1 页 (pn=0) 未能读取 (HTTP 500)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    site::Fault fault;
    fault.kind = site::FaultKind::ErrorStatus;
    fault.pageOffset = c.pageOffset;
    site.SetFault("/uhome/answer", fault);
    const CliRun list = Cli({"list", "--format", "json"}, cookie);
    EXPECT_EQ(list.code, 1) << list.err;
    EXPECT_NE(list.err.find(c.says), std::string::npos) << list.err;
    EXPECT_EQ(list.err.find("listed 0 answers"), std::string::npos) << list.err;
    const CliRun hide = Cli({"hide", "--all", "--yes"}, cookie);
    EXPECT_EQ(hide.code, 1) << hide.err;
    EXPECT_NE(hide.err.find(c.says), std::string::npos) << hide.err;
    site.ClearFaults();
  }
}

// On a terminal, a page request the site leaves waiting shows its wait on the
// bar, and when it will be given up, instead of a bar that looks frozen.
TEST_F(CliProgramTest, AWaitingPageRequestCountsOnTheBar) {
  const std::string cookie = AddAccount("u", kAwkwardTitles);
  site::Fault late;
  late.kind = site::FaultKind::Latency;
  late.milliseconds = 3600;
  late.times = 1;
  site.SetFault("/uhome/answer", late);
  errIsTerminal = true;
  const CliRun run = Cli({"list"}, cookie);
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.err.find("fetching: page 1, 0 answers so far  waiting for the site 3 s (gives up after 30 s)"),
            std::string::npos)
      << run.err;
}

}  // namespace
