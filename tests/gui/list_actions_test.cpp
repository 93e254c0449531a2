// The answer list's context menu and shortcuts, through the window against
// the stand-in site.
#include "app/list_actions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QActionGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/login_window.h"
#include "export/answer_export.h"
#include "net/cookie_store.h"
#include "window_on_site.h"

namespace {

using site::Fault;
using site::FaultKind;

bool Has(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

class ListActionsTest : public WindowOnSite {
 protected:
  void SetUp() override {
    WindowOnSite::SetUp();
    char pattern[] = "/tmp/quillmere-export-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    WindowOnSite::TearDown();
  }

  std::vector<int> Ticks() {
    std::vector<int> out;
    for (int row = 0; row < services.ListRowCount(kList); ++row) out.push_back(services.ListGetRowCheck(kList, row));
    return out;
  }
  std::string Caption() { return Utf8FromGbk(services.GetCaption(Control::分组框1)); }
  std::vector<std::string> FilesInFolder() {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) out.push_back(entry.path());
    return out;
  }

  void AddTitles(const std::vector<const char*>& titles) {
    auto held = services.HoldRows();
    for (const char* title : titles) {
      const int row = services.ListAppendRow(kList, DecimalText(services.ListRowCount(kList) + 1));
      services.ListSetCellText(kList, row, 1, GbkFromUtf8(title));
    }
  }
  static QString ExportFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).exists() ? documents : QDir::homePath();
  }
  QLineEdit* KeywordBox() { return qobject_cast<QLineEdit*>(services.Widget(Control::编辑框关键字)); }

  std::string folder;
};

TEST_F(ListActionsTest, TheListOffersItsMenuOnARightClick) {
  QMenu* menu = window->findChild<QMenu*>(QStringLiteral("listMenu"));
  ASSERT_NE(menu, nullptr);
  QStringList captions;
  for (QAction* action : menu->actions()) {
    if (!action->isSeparator()) captions << action->text() + "|" + action->shortcut().toString();
  }
  EXPECT_EQ(captions, (QStringList{Q("只勾选失败的行|"), Q("取消勾选已隐藏的行|Ctrl+R"), Q("按关键字取消勾选|"),
                                   Q("导出列表…|Ctrl+S"), Q("复制|Ctrl+C"), Q("复制失败详情|"), Q("核对是否已隐藏|"),
                                   Q("请求间隔|"), Q("重新登录|Ctrl+L")}));
  emit List()->customContextMenuRequested(QPoint(20, 20));
  ASSERT_TRUE(WaitUntil([&] { return menu->isVisible(); }, 2000));
  menu->close();
}

// 重新登录 opens the login window over the list, on a browser without the old
// login; confirming replaces the session, closing the window keeps the old one
// and the program.
TEST_F(ListActionsTest, ReLoginReplacesTheSessionOrKeepsItWhenClosed) {
  const auto account = site::StandInSite::GenerateAccount("u", "pw", 3);
  LogIn(account);
  const std::string session = site.Session("u");
  // A fetch sent to the login page says so, and where the way out is.
  Fault toLogin;
  toLogin.kind = FaultKind::Redirect;
  toLogin.location = "/passport?login";
  toLogin.times = 1;
  site.SetFault("/uhome/answer", toLogin);
  Fetch();
  EXPECT_TRUE(Has(Line(), "未登录或登录已过期, 请重新登录 (Ctrl+L 或列表右键菜单)")) << Line();
  EXPECT_EQ(services.ListRowCount(kList), 0);

  auto sessionStored = [] {
    for (const Cookie& cookie : StoredCookies()) {
      if (cookie.name == "BDUSS") return cookie.value;
    }
    return std::string();
  };
  for (const bool confirm : {false, true}) {
    SCOPED_TRACE(confirm ? "confirmed" : "closed");
    std::string storedWhileOpen = "unseen";
    bool mainWindowEnabled = true;
    // Acts from inside the login window's modal loop, once the window shows.
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* login = qobject_cast<LoginWindow*>(services.Widget(Control::LoginWindow));
      if (!login || !login->isVisible()) return;
      poll.stop();
      storedWhileOpen = sessionStored();
      mainWindowEnabled = window->isEnabled();
      if (confirm) {
        QTest::mouseClick(login->ConfirmButton(), Qt::LeftButton);
      } else {
        login->close();
      }
    });
    poll.start();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_L, Qt::ControlModifier);
    Settle(100);
    EXPECT_EQ(storedWhileOpen, "") << "the old login is gone while the new one is made";
    EXPECT_FALSE(mainWindowEnabled);
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(services.Widget(Control::LoginWindow), nullptr);
    if (confirm) {
      // Nobody logged in in the browser here: the old session is not kept.
      EXPECT_EQ(sessionStored(), "");
      EXPECT_TRUE(Has(Line(), "已重新登录")) << Line();
    } else {
      EXPECT_EQ(sessionStored(), session);
      EXPECT_TRUE(Has(Line(), "未重新登录")) << Line();
    }
  }
}

// After a hide the expired login stopped, 重新登录 gives the hide's own next
// step with the rows it leaves, not "fetch again". Each fetch leaves 全选/反选 unticked.
TEST_F(ListActionsTest, AfterAnExpiredLoginStoppedAHideReLoginSaysHowManyCtrlRGoesOnWith) {
  auto account = site::StandInSite::GenerateAccount("u", "pw", 5);
  LogIn(account);
  auto* selectAll = qobject_cast<QCheckBox*>(services.Widget(Control::选择框全选反选));
  Fetch();
  QTest::mouseClick(selectAll, Qt::LeftButton);
  ASSERT_TRUE(selectAll->isChecked());
  // The first hide lands on the login page, and the run stops there.
  site.SetFault("/submit/user", {.kind = FaultKind::Redirect, .location = "/passport?login"});
  RunToEnd(Control::按钮隐藏选中回答记录);
  ASSERT_TRUE(Has(Line(), "登录已过期")) << Line();

  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* login = qobject_cast<LoginWindow*>(services.Widget(Control::LoginWindow));
    if (!login || !login->isVisible()) return;
    poll.stop();
    QTest::mouseClick(login->ConfirmButton(), Qt::LeftButton);
  });
  poll.start();
  QTest::keyClick(window.get(), Qt::Key_L, Qt::ControlModifier);
  Settle(100);
  // All five still ticked: the one that met the login page and four never sent.
  EXPECT_TRUE(Has(Line(), "已重新登录, 按 Ctrl+R 继续隐藏剩下的 5 条")) << Line();
  EXPECT_FALSE(Has(Line(), "重新获取列表")) << Line();

  site.ClearFaults();
  LogIn(account);
  Fetch();
  EXPECT_FALSE(selectAll->isChecked()) << "the new rows are not all ticked";
  EXPECT_EQ(Ticks(), (std::vector<int>{0, 0, 0, 0, 0}));
}

// 核对 reads the site's list in the background as a run of its own (the
// status line, Stop, one run at a time) and marks the rows no longer listed.
TEST_F(ListActionsTest, CheckMarksTheRowsTheSiteNoLongerLists) {
  auto account = site::StandInSite::GenerateAccount("u", "pw", 30);
  LogIn(account);
  Fetch();
  account.answers[1].hidden = true;
  site.AddAccount(account);
  Fault late;
  late.kind = FaultKind::Latency;
  late.milliseconds = 400;
  late.times = 1;
  site.SetFault("/uhome/answer", late);

  Action("checkHidden")->trigger();
  ASSERT_TRUE(WaitUntil([&] { return Has(Line(), "正在核对第 1 页"); }, 2000)) << Line();
  EXPECT_TRUE(StopButton()->isVisible());
  // One run at a time: a fetch clicked now starts nothing.
  QTest::mouseClick(Button(Control::按钮获取所有回答记录), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return !RunActive() && !StopButton()->isVisible(); }, 10000));
  Settle(100);

  EXPECT_EQ(services.ListRowCount(kList), 30);
  for (int row = 0; row < 30; ++row) EXPECT_EQ(Cell(row, 4), row == 1 ? "已不在列表 (已隐藏)" : "获取成功") << row;
  EXPECT_TRUE(Has(Line(), "核对完成: 网站列出 29 条, 1 行已不在列表 (已隐藏)")) << Line();
  EXPECT_EQ(RequestsTo("/uhome/answer").size(), 5u + 3u) << "the fetch, then one request a page";
}

TEST_F(ListActionsTest, UntickByKeywordAfterTickingAllKeepsCountAndCaptionRight) {
  AddTitles({"手机没电了", "电脑坏了", "我的手机", "学Python"});
  QTest::mouseClick(services.Widget(Control::选择框全选反选), Qt::LeftButton);
  ASSERT_EQ(Ticks(), (std::vector<int>{1, 1, 1, 1}));
  KeywordBox()->setText(Q("手机,Python"));

  Action("untickByKeyword")->trigger();
  EXPECT_EQ(Ticks(), (std::vector<int>{0, 1, 0, 0}));
  EXPECT_EQ(SelectionCount.load(), 1);
  ASSERT_TRUE(WaitUntil([&] { return Caption() == "回答记录列表(1/4)"; }, 1000)) << Caption();
  EXPECT_TRUE(Has(Line(), "已勾选 1 / 共 4 条")) << Line();
  EXPECT_TRUE(Has(Line(), "按关键字取消勾选了 3 行")) << Line();

  // A hand tick afterwards counts on from there.
  QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->CheckBoxRect(0).center());
  ASSERT_TRUE(WaitUntil([&] { return Caption() == "回答记录列表(2/4)"; }, 1000)) << Caption();
}

// 一键选中 from its button and from Enter in the keyword box, and what the
// status line then says. With QUILLMERE_SHOTS set to a folder, the window is
// saved there after keywords that tick nothing.
TEST_F(ListActionsTest, KeywordTicksAreToldInTheStatusLine) {
  const struct {
    const char* keywords;
    bool fromScratch;  // no row ticked before
    bool enter;        // or the button
    std::vector<int> ticks;
    const char* said;
    const char* shot = nullptr;
  } cases[] = {
      {"手机", true, true, {1, 0, 1}, "关键字勾选了 2 行"},
      {"手机,电脑", false, false, {1, 1, 1}, "关键字勾选了 1 行 (标题含关键字的共 3 行, 其余已勾选)"},
      {"zzz", true, true, {0, 0, 0}, "关键字勾选了 0 行, 没有标题含这些关键字", "status-nothing-ticked"},
      {"手机，电脑",
       true,
       true,
       {0, 0, 0},
       "关键字勾选了 0 行; 注意: 只有英文逗号 \",\" 分隔关键字",
       "status-full-width-comma"},
      {"", true, true, {0, 0, 0}, "关键字框是空的"},
  };
  AddTitles({"手机没电了", "电脑坏了", "我的手机"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keywords);
    if (c.fromScratch) {
      auto held = services.HoldRows();
      for (int row = 0; row < services.ListRowCount(kList); ++row) services.ListSetRowCheck(kList, row, 0);
      SelectionCount = 0;
      services.SetCaption(Control::分组框1, GbkFromUtf8("回答记录列表(0/3)"));
    }
    KeywordBox()->setText(Q(c.keywords));
    if (c.enter) {
      QTest::keyClick(KeywordBox(), Qt::Key_Return);
    } else {
      QTest::mouseClick(Button(Control::按钮一键选中), Qt::LeftButton);
    }
    EXPECT_EQ(Ticks(), c.ticks);
    EXPECT_TRUE(Has(Line(), c.said)) << Line();
    if (const char* shots = std::getenv("QUILLMERE_SHOTS"); shots && c.shot) {
      Settle(300);
      window->screen()->grabWindow(window->winId()).save(QStringLiteral("%1/%2.png").arg(shots, c.shot));
    }
  }
}

// Keywords that would tick rows nobody asked for, and keywords whose blanks
// change what they find: from the button, Enter in the box and the untick
// action, what is ticked and what the status line says. A character GBK cannot
// hold would be looked for as "?", found in every question: nothing is ticked,
// the keyword and the character are named, and the box keeps what was typed.
TEST_F(ListActionsTest, KeywordsAreRefusedOrNamedBeforeTheyTickWhatWasNotMeant) {
  enum class How { Button, Enter, Untick };
  const struct {
    const char* keywords;
    How how;
    std::vector<int> ticks;  // afterwards; an untick starts from every row ticked
    const char* said;
    const char* shot = nullptr;
  } cases[] = {
      {"\xF0\x9F\x98\x80",
       How::Button,
       {0, 0, 0, 0},
       "关键字「\xF0\x9F\x98\x80」中的「\xF0\x9F\x98\x80」无法用 GBK 表示, 网站的标题里不会有它: 没有勾选任何行",
       "status-emoji-refused"},
      {"手机,a\xF0\xA0\xAE\xB7",
       How::Enter,
       {0, 0, 0, 0},
       "关键字「a\xF0\xA0\xAE\xB7」中的「\xF0\xA0\xAE\xB7」无法用 GBK 表示"},
      {"\xF0\x9F\x98\x80",
       How::Untick,
       {1, 1, 1, 1},
       "「\xF0\x9F\x98\x80」无法用 GBK 表示, 网站的标题里不会有它: 没有取消勾选任何行"},
      {"手机, 电脑",
       How::Button,
       {1, 0, 1, 0},
       "关键字勾选了 2 行; 关键字「 电脑」前后有空格",
       "status-spaced-keyword"},
      {"手机 ,电脑", How::Enter, {0, 1, 0, 0}, "关键字勾选了 1 行; 关键字「手机 」前后有空格"},
      {"手机, 电脑", How::Untick, {0, 1, 0, 1}, "按关键字取消勾选了 2 行; 关键字「 电脑」前后有空格"},
      {"手机，电脑", How::Button, {0, 0, 0, 0}, "关键字勾选了 0 行; 注意: 只有英文逗号 \",\" 分隔关键字"},
      {",手机", How::Button, {1, 1, 1, 1}, "关键字勾选了 4 行; 注意: 有空的关键字 (多余的逗号), 每个标题都含有它"},
      {"电脑,,手机", How::Enter, {1, 1, 1, 1}, "有空的关键字 (多余的逗号)"},
  };
  AddTitles({"手机没电了?", "电脑坏了", "我的手机", "What?"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keywords);
    {
      auto held = services.HoldRows();
      const int start = c.how == How::Untick ? 1 : 0;
      for (int row = 0; row < services.ListRowCount(kList); ++row) services.ListSetRowCheck(kList, row, start);
      SelectionCount = start * services.ListRowCount(kList);
    }
    KeywordBox()->setText(Q(c.keywords));
    switch (c.how) {
      case How::Button:
        QTest::mouseClick(Button(Control::按钮一键选中), Qt::LeftButton);
        break;
      case How::Enter:
        QTest::keyClick(KeywordBox(), Qt::Key_Return);
        break;
      case How::Untick:
        Action("untickByKeyword")->trigger();
        break;
    }
    EXPECT_EQ(Ticks(), c.ticks);
    EXPECT_TRUE(Has(Line(), c.said)) << Line();
    EXPECT_EQ(KeywordBox()->text(), Q(c.keywords));
    if (const char* shots = std::getenv("QUILLMERE_SHOTS"); shots && c.shot) {
      Settle(300);
      window->screen()->grabWindow(window->winId()).save(QStringLiteral("%1/%2.png").arg(shots, c.shot));
    }
  }
}

// A paste of more than Qt's default 32,767 characters is kept whole: cut
// short, its last keyword would be missing or, worse, shorter.
TEST_F(ListActionsTest, TheKeywordBoxKeepsALongPasteWhole) {
  AddTitles({"我的手机", "电脑"});
  QString keywords;
  for (int k = 0; k < 5000; ++k) keywords += QStringLiteral("k%1,").arg(k, 5, 10, QChar('0'));
  keywords += Q("手机");
  ASSERT_GT(keywords.size(), 32767);
  QGuiApplication::clipboard()->setText(keywords);
  KeywordBox()->setFocus();
  KeywordBox()->paste();
  EXPECT_EQ(KeywordBox()->text().size(), keywords.size());
  QTest::keyClick(KeywordBox(), Qt::Key_Return);
  EXPECT_EQ(Ticks(), (std::vector<int>{1, 0}));
}

TEST_F(ListActionsTest, PacingIsOneRadioChoiceThatSetsTheNextHidesPace) {
  const struct {
    const char* name;
    const char* caption;
    HidePacing::Mode mode;
    int ms;
  } choices[] = {
      {"pace10s", "10 秒", HidePacing::Mode::Fixed, 10000}, {"pace1s", "1 秒", HidePacing::Mode::Fixed, 1000},
      {"pace3s", "3 秒", HidePacing::Mode::Fixed, 3000},    {"paceAutoSlow", "自动放慢", HidePacing::Mode::AutoSlow, 0},
      {"paceNone", "不间隔", HidePacing::Mode::None, 0},
  };
  EXPECT_TRUE(Action("paceNone")->isChecked()) << "no pause unless asked for";
  for (const auto& choice : choices) {
    SCOPED_TRACE(choice.name);
    QAction* action = Action(choice.name);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), Q(choice.caption));
    action->trigger();
    EXPECT_EQ(CurrentHidePacing().mode, choice.mode);
    if (choice.mode == HidePacing::Mode::Fixed) {
      EXPECT_EQ(CurrentHidePacing().interval.count(), choice.ms);
    }
    for (QAction* other : action->actionGroup()->actions()) EXPECT_EQ(other->isChecked(), other == action);
    EXPECT_TRUE(Has(Line(), choice.caption)) << Line();
  }
}

TEST_F(ListActionsTest, TickOnlyFailedRowsThenOneClickRetriesJustThose) {
  auto account = HideFourWithTwoRefused();
  ASSERT_EQ(Statuses(), (std::vector<std::string>{"隐藏失败", "隐藏失败", "隐藏成功", "隐藏成功"}));
  Action("tickOnlyFailedRows")->trigger();
  EXPECT_EQ(Ticks(), (std::vector<int>{1, 1, 0, 0}));
  EXPECT_EQ(SelectionCount.load(), 2);
  ASSERT_TRUE(WaitUntil([&] { return Caption() == "回答记录列表(2/4)"; }, 1000)) << Caption();
  EXPECT_TRUE(Has(Line(), "已勾选 2 / 共 4 条")) << Line();

  site.ClearRequests();
  RunToEnd(Control::按钮隐藏选中回答记录);
  EXPECT_EQ(HideBodies(), (std::vector<std::string>{Body(account.answers[0]), Body(account.answers[1])}));
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"隐藏成功", "隐藏成功", "隐藏成功", "隐藏成功"}));
}

// Stop half way, Ctrl+R, hide again: what the site confirmed is not sent again.
TEST_F(ListActionsTest, CtrlRAfterAStoppedHideResumesWithTheRowsNotYetDone) {
  auto account = site::StandInSite::GenerateAccount("u", "pw", 4);
  LogIn(account);
  Fetch();
  Tick({0, 1, 2, 3});
  Action("pace1s")->trigger();
  site.ClearRequests();

  QTest::mouseClick(Button(Control::按钮隐藏选中回答记录), Qt::LeftButton);
  // Stopped in the pause after the second row: no request is cut off.
  ASSERT_TRUE(WaitUntil([&] { return Has(Line(), "暂停") && Has(Line(), "成功 2"); }, 5000)) << Line();
  QTest::keyClick(window.get(), Qt::Key_Escape);
  ASSERT_TRUE(WaitUntil([&] { return ButtonsEnabled() && !StopButton()->isVisible(); }, 1000));
  ASSERT_EQ(Statuses(), (std::vector<std::string>{"隐藏成功", "隐藏成功", "获取成功", "获取成功"}));
  EXPECT_EQ(SelectionCount.load(), 0);

  QTest::keyClick(window.get(), Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(Ticks(), (std::vector<int>{0, 0, 1, 1}));
  EXPECT_EQ(SelectionCount.load(), 2);
  ASSERT_TRUE(WaitUntil([&] { return Caption() == "回答记录列表(2/4)"; }, 1000)) << Caption();
  EXPECT_TRUE(Has(Line(), "下次隐藏将发送 2 条")) << Line();

  Action("paceNone")->trigger();
  RunToEnd(Control::按钮隐藏选中回答记录);
  EXPECT_EQ(HideBodies(), (std::vector<std::string>{Body(account.answers[0]), Body(account.answers[1]),
                                                    Body(account.answers[2]), Body(account.answers[3])}))
      << "each answer sent once over both runs";
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"隐藏成功", "隐藏成功", "隐藏成功", "隐藏成功"}));
  for (const auto& answer : site.Answers("u")) EXPECT_TRUE(answer.hidden) << answer.id;
}

TEST_F(ListActionsTest, CtrlSExportsTheListAsShownIntoTheChosenFile) {
  auto account = HideFourWithTwoRefused();
  {
    auto held = services.HoldRows();
    services.ListSetRowCheck(kList, 3, 0);
    // Texts as a list may hold them: quotes, commas, entities and markup, kept as they are.
    services.ListSetCellText(kList, 2, 1, Gbk("他说\"你好\", 然后 &amp; <b>走了</b>"));
  }
  const std::string target = folder + "/导出.csv";
  QString suggested;
  ListActions::SetSaveFileChooser([&](QWidget* parent, const QString& path, const QString&) {
    EXPECT_EQ(parent, window.get());
    suggested = path;
    return QString::fromStdString(target);
  });
  QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);

  EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(ExportFolder()) + "/回答记录-\\d{8}-\\d{4}\\.csv$")
                  .match(suggested)
                  .hasMatch())
      << suggested.toStdString();
  std::ifstream file(target, std::ios::binary);
  ASSERT_TRUE(file.good());
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto records = ParseCsv(bytes);
  ASSERT_TRUE(records.has_value());
  ASSERT_EQ(records->size(), 5u);
  EXPECT_EQ((*records)[0],
            (std::vector<std::string>{"ID", "问题标题", "答案编号", "效验码", "处理状态", "勾选", "失败原因"}));
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    const auto& record = (*records)[static_cast<size_t>(row) + 1];
    ASSERT_EQ(record.size(), 7u);
    for (int column = 0; column < 5; ++column) EXPECT_EQ(record[static_cast<size_t>(column)], Cell(row, column));
    EXPECT_EQ(record[5], row < 3 ? "1" : "0");
    EXPECT_EQ(record[6], row < 2 ? Utf8FromGbk(Status()->FailureDetails(row)) : "");
  }
  // The reason, then the site's whole reply.
  EXPECT_EQ((*records)[1][6].rfind(Utf8FromGbk(Status()->FailureReason(0)) + "\n", 0), 0u) << (*records)[1][6];
  EXPECT_NE((*records)[1][6].find("<p>The server could not serve this page.</p>"), std::string::npos);
  EXPECT_EQ((*records)[3][1], "他说\"你好\", 然后 &amp; <b>走了</b>");
  EXPECT_TRUE(Has(Line(), ("已导出 4 行到 " + target).c_str())) << Line();
  EXPECT_EQ(FilesInFolder(), std::vector<std::string>{target}) << "no temporary file left";
}

// The save dialog opens in the documents folder, or in the home folder when
// the documents folder does not exist (not in the working directory).
TEST_F(ListActionsTest, TheExportIsOfferedInTheDocumentsFolderElseAtHome) {
  const QByteArray home = qgetenv("HOME");
  const QByteArray config = qgetenv("XDG_CONFIG_HOME");
  const std::string fakeHome = folder + "/home";
  std::filesystem::create_directories(fakeHome + "/.config");
  qputenv("HOME", QByteArray::fromStdString(fakeHome));
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(fakeHome + "/.config"));
  const QString withoutDocuments = QFileInfo(ListActions::SuggestedExportPath()).path();
  std::filesystem::create_directories(fakeHome + "/Documents");
  const QString withDocuments = QFileInfo(ListActions::SuggestedExportPath()).path();
  qputenv("HOME", home);
  config.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", config);
  EXPECT_EQ(withoutDocuments.toStdString(), fakeHome);
  EXPECT_EQ(withDocuments.toStdString(), fakeHome + "/Documents");
}

TEST_F(ListActionsTest, AnExportThatCannotBeWrittenSaysSoAndLeavesNoFile) {
  LogIn(site::StandInSite::GenerateAccount("u", "pw", 3));
  Fetch();
  // Tests run as root, where permission bits stop no write: these folders
  // cannot be written into whoever asks.
  const std::string notAFolder = folder + "/file";
  std::ofstream(notAFolder) << "x";
  const struct {
    const char* what;
    std::string path;
    const char* words;
  } cases[] = {
      {"a folder that does not exist", folder + "/missing/回答记录.csv", "没有这个文件或文件夹"},
      {"a file where the folder should be", notAFolder + "/回答记录.csv", "路径中有一项不是文件夹"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ListActions::SetSaveFileChooser(
        [&](QWidget*, const QString&, const QString&) { return QString::fromStdString(c.path); });
    Action("exportList")->trigger();
    EXPECT_TRUE(Has(Line(), "导出失败, 未写入任何文件: ")) << Line();
    EXPECT_TRUE(Has(Line(), c.words)) << Line();
    EXPECT_EQ(FilesInFolder(), std::vector<std::string>{notAFolder});
    Status()->UserActed();
  }

  // A dialog closed without a file writes nothing and says nothing.
  ListActions::SetSaveFileChooser([](QWidget*, const QString&, const QString&) { return QString(); });
  Action("exportList")->trigger();
  EXPECT_EQ(Line(), "已勾选 0 / 共 3 条");
  EXPECT_EQ(FilesInFolder(), std::vector<std::string>{notAFolder});
}

TEST_F(ListActionsTest, CtrlCCopiesTheHighlightedRowAsTabSeparatedText) {
  auto account = site::StandInSite::GenerateAccount("u", "pw", 3);
  LogIn(account);
  Fetch();
  List()->setFocus();
  List()->selectRow(1);
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(List(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "2\t" + Utf8FromGbk(account.answers[1].title) + "\t" +
                                                                    account.answers[1].id + "\t" +
                                                                    account.answers[1].checkCode + "\t获取成功");
}

// The tooltip tells a failure in one line; the site's whole reply is one
// action away, on the clipboard.
TEST_F(ListActionsTest, CopyFailureDetailsPutsTheWholeReplyOnTheClipboard) {
  HideFourWithTwoRefused();
  QGuiApplication::clipboard()->clear();
  const struct {
    int row;
    bool failed;
  } cases[] = {{0, true}, {2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    List()->selectionModel()->select(List()->model()->index(c.row, 0),
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Action("copyFailureDetails")->trigger();
    const std::string copied = QGuiApplication::clipboard()->text().toStdString();
    if (c.failed) {
      EXPECT_EQ(copied, Utf8FromGbk(Status()->FailureDetails(c.row)));
      EXPECT_EQ(copied.rfind(ToolTip(c.row, 4) + "\n", 0), 0u) << copied;
      EXPECT_NE(copied.find("<title>Error 500</title>"), std::string::npos) << copied;
      EXPECT_NE(copied.find("<p>The server could not serve this page.</p>"), std::string::npos) << copied;
      EXPECT_TRUE(Has(Line(), "已复制第 1 行的失败详情")) << Line();
    } else {
      EXPECT_EQ(copied, "before");
      EXPECT_TRUE(Has(Line(), "第 3 行没有失败详情")) << Line();
    }
  }
}

}  // namespace
