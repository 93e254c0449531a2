/*
 * Holds the program's words as two compile-time tables, English and Chinese, each with one entry
 * per Msg value in enum order. Say picks a table by Language, indexes it by the enum's value and
 * fills the {1} to {9} marks from its arguments. LanguageFromLocale chooses the language from
 * locale variables, and SystemErrorText turns an errno value into words, translated for the
 * commonest file errors. The static_asserts reject a build where either table skips, reorders or
 * leaves empty a message, so adding a Msg means adding its text to both tables in the same place.
 */
#include "cli/cli_messages.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace {

// Each entry carries its own id, even though the index already decides the lookup, so that InOrder
// can check the index and the id agree.
struct Entry {
  Msg id;
  std::string_view text;
};

// The table size is taken from the last enumerator, so ListIncompleteNote must stay last in Msg. A
// new message goes before it, or the new last one takes its place here; otherwise the tables and
// Say's index would stop at the wrong message.
constexpr size_t kMessages = static_cast<size_t>(Msg::ListIncompleteNote) + 1;
using Table = std::array<Entry, kMessages>;

// Each table lists every message in the order of Msg (checked below), so
// that a message missing in one language is a build error.
constexpr Table kEnglish{{
    {Msg::HelpDescription, "Lists the answers of a Baidu Zhidao account and hides them in a batch, from a terminal."},
    {Msg::HelpFooter, R"(
The session:
  quillmere-cli acts for the account that is logged in in your browser. Log in
  at zhidao.baidu.com, open the browser's developer tools (F12), tab Network,
  reload the page, click the first request and copy the value of its "Cookie"
  request header (it holds BDUSS=...). Then, so that it stays out of your shell
  history:
      read -rs QUILLMERE_COOKIE && export QUILLMERE_COOKIE
  and paste it, or pass it as the first line of standard input with
  --cookie-stdin. The cookie stays in this process's memory: it is never
  written anywhere.

Exit codes: 0 everything asked succeeded, 1 some rows failed or stay unconfirmed (or the list was
cut short, or the output file could not be written), 2 usage error or no
session, 130 stopped with Ctrl+C (a second Ctrl+C quits at once).)"},
    {Msg::HelpCookieStdin, "Read the session cookie from the first line of standard input instead of QUILLMERE_COOKIE"},
    {Msg::HelpSiteHost,
     "Talk to a local stand-in site at HOST:PORT (127.0.0.1 or localhost) instead of the real site: for tests and "
     "trying things out"},
    {Msg::HelpVersion, "Print the version and exit"},
    {Msg::HelpList, "Fetch every answer and print it (or write it to a file)"},
    {Msg::HelpFormat, "table (default), csv (the window's export) or json"},
    {Msg::HelpListOutput, "Write the list whole to FILE instead of standard output"},
    {Msg::HelpHide, "Fetch every answer, tick some as the window would, and hide the ticked ones on the site"},
    {Msg::HelpWhich, "Exactly one of these"},
    {Msg::HelpKeywords,
     "Tick the answers whose title holds one of the keywords, separated by ASCII commas, exactly as the window's "
     "一键选中 (case matters; a full-width comma is part of a keyword)"},
    {Msg::HelpKeywordsFile,
     "As --keywords, with the keywords read from FILE: one a line, UTF-8 (or GBK), blank lines ignored; - reads "
     "standard "
     "input"},
    {Msg::HelpAll, "Tick every answer"},
    {Msg::HelpIds,
     "Tick the answers whose ids FILE lists: one id a line (or separated by blanks or commas), or a CSV with an "
     "答案编号 column such as an edited `list --format csv`; - reads standard input"},
    {Msg::HelpExcept, "Then untick the answers whose title holds one of these keywords (the same rule as --keywords)"},
    {Msg::HelpExceptFile, "As --except, with the keywords read from FILE, one a line"},
    {Msg::HelpDryRun, "Show what would be hidden and send no hide request"},
    {Msg::HelpYes, "Do not ask before hiding (needed when standard input is not a terminal)"},
    {Msg::HelpPace, "Wait SECONDS between two hide requests"},
    {Msg::HelpAutoSlow, "No pause while the site confirms; after 3 refusals in a row wait 30 s, doubling up to 10 min"},
    {Msg::HelpHideOutput, "After the run, write the list with every row's status and failure reason to FILE (CSV)"},
    {Msg::HelpHelp, "Print this help (or a command's: help list, help hide) and exit"},
    {Msg::Note, "note: "},
    {Msg::SiteHostNotLocal,
     "--site-host takes a stand-in site on this machine (127.0.0.1:PORT or localhost:PORT), not {1}"},
    {Msg::SiteHostNoPort, "--site-host: \"{1}\" has no port (127.0.0.1:PORT or localhost:PORT)"},
    {Msg::SiteHostBadPort, "--site-host: \"{1}\" is not a port"},
    {Msg::KeywordGbkLacks,
     "the keyword \"{2}\" holds \"{1}\", which the site's titles (GBK) cannot hold; nothing was sent"},
    {Msg::KeywordEmpty,
     "an empty keyword (a leading or doubled comma) is found in every title: every answer is ticked"},
    {Msg::KeywordBlank, "a keyword of blanks only is found in every title that holds a blank"},
    {Msg::KeywordHasComma,
     "{1}: line {2} holds a comma; commas separate keywords, so a keyword cannot hold one: \"{3}\""},
    {Msg::KeywordsFileEmpty, "{1}: no keyword in it"},
    {Msg::CookiePrompt, "session cookie (not shown): "},
    {Msg::NoSession,
     "no session: set QUILLMERE_COOKIE to the cookie of a logged-in browser session, or pass it with --cookie-stdin "
     "(see --help)"},
    {Msg::CookieNoPairs, "the session cookie holds no name=value pair (see --help)"},
    {Msg::StandardInput, "standard input"},
    {Msg::CannotRead, "cannot read {1}: {2}"},
    {Msg::TooLarge, "{1}: larger than 64 MB, not a list of answer ids or keywords"},
    {Msg::NoIdInFile, "{1}: no answer id in it"},
    {Msg::CsvUnclosedQuote, "the CSV has a quoted field that is never closed"},
    {Msg::CsvNoIdColumn, "the CSV's header row has no 答案编号 column"},
    {Msg::CsvBadId, "record {1}: the 答案编号 column holds \"{2}\", not an answer id"},
    {Msg::ListBadId,
     "line {1}: \"{2}\" is not an answer id (a list of ids, or a CSV with a 答案编号 column, is expected)"},
    {Msg::OnlyMarkedRows, "only the rows marked 1 in the 勾选 column are taken ({1} rows left out)"},
    {Msg::CannotWrite, "cannot write {1}: {2}"},
    {Msg::NotADirectory, "the folder {1} does not exist"},
    {Msg::IsADirectory, "it is a folder"},
    {Msg::NotLoggedIn, "the site listed 0 answers. If this account has answers, the session may not be logged in"},
    {Msg::NoLoginCookie, " (the cookie text has no BDUSS, the login cookie)"},
    {Msg::CopyCookieAgain, ": copy the cookie again from a browser where you are logged in (see --help)."},
    {Msg::ListStopped, "stopped: the list was not complete, nothing was written"},
    {Msg::AnswersListed, "{1} answers"},
    {Msg::AnswersWritten, "{1} answers written to {2}"},
    {Msg::HideStoppedWhileListing, "stopped while listing: no hide request was sent"},
    {Msg::GoingOnWith, "{1}; going on with the {2} answers listed"},
    {Msg::IdsMissing,
     "{1} of the {2} ids are not in the list (already hidden, or not this account's answers), e.g. {3}"},
    {Msg::NothingTicked, "no answer is ticked: nothing to hide"},
    {Msg::ExceptUnticked, "--except left out {1} of the ticked answers"},
    {Msg::DryRun, "dry run: {1} answers would be hidden; no hide request was sent"},
    {Msg::NotATerminal,
     "standard input is not a terminal, so there is no one to ask: add --yes to hide the {1} answers without asking "
     "(or --dry-run to see them)"},
    {Msg::Confirm, "hide {1} answers? [y/N] "},
    {Msg::NothingHidden, "nothing was hidden"},
    {Msg::SummaryCounts, "{1} hidden, {2} failed"},
    {Msg::SummaryNotSent, ", {1} not sent"},
    {Msg::SummaryTicked, " (of {1} ticked)"},
    {Msg::SummaryStopped, "; stopped"},
    {Msg::FetchingPage, "fetching: page {1}, {2} answers so far"},
    {Msg::Stopping, "  stopping..."},
    {Msg::FetchRetry, "page {1} could not be read; asking again in {2} s (try {3} of 3)"},
    {Msg::KeepsRefusing, "the site keeps refusing: waiting {1} before the next request"},
    {Msg::NextRequestIn, "  next request in {1} s"},
    {Msg::StoppingRun,
     "stopping: the request in flight is cancelled and nothing more is sent (Ctrl+C again quits at once)"},
    {Msg::SummaryLoginExpired, "; stopped: the login has expired (the site answered with its login page)"},
    {Msg::WaitingForSite, "  waiting for the site {1} s (gives up after {2} s)"},
    {Msg::LoginExpiredHint,
     "the login has expired: copy the cookie again from a browser where you are logged in (see --help), then run "
     "the same command again; answers already hidden are no longer listed"},
    {Msg::LoginExpired,
     "the site sent the request to its login page: the session is not logged in or has expired. Log in at "
     "zhidao.baidu.com in a browser, copy the Cookie request header again (F12, Network, reload; it holds BDUSS=...) "
     "and run again with it in QUILLMERE_COOKIE or --cookie-stdin (see --help)."},
    {Msg::KeywordOuterBlank,
     "the keyword \"{1}\" begins or ends with a blank, which is part of it (\"a, b\" looks for \" b\")"},
    {Msg::KeywordFullWidthComma,
     "the keywords hold a full-width comma \"\xEF\xBC\x8C\", which is part of a keyword: only \",\" separates "
     "keywords"},
    {Msg::Cancelled, "cancelled"},
    {Msg::Eta, "  ETA {1}"},
    {Msg::EtaUnknown, "  ETA --:--"},
    {Msg::UsageSeeHelp, "Run with --help for more information."},
    {Msg::UsageNoCommand, "a command is required: list, hide or help"},
    {Msg::UsageUnknownCommand, "unknown command \"{1}\" (the commands are list, hide and help)"},
    {Msg::UsageDidYouMean, "unknown command \"{1}\"; did you mean \"{2}\"?"},
    {Msg::UsageUnexpected, "unexpected argument: {1}"},
    {Msg::UsageExactlyOne, "hide needs exactly one of {1} ({2} given)"},
    {Msg::UsageExcludes, "{1} and {2} cannot be used together"},
    {Msg::UsageNeedsValue, "{1} needs a value"},
    {Msg::UsageBadValue, "{1}: \"{2}\" is not a valid value"},
    {Msg::UsageNotAllowed, "{1}: \"{2}\" is not one of {3}"},
    {Msg::UsageOutOfRange, "{1}: {2} is not between {3} and {4}"},
    {Msg::UsageOther, "the command line is not understood"},
    {Msg::HelpUsage, "Usage"},
    {Msg::HelpOptionsHeading, "Options"},
    {Msg::HelpCommandsHeading, "Subcommands"},
    {Msg::HelpCommandHeading, "SUBCOMMAND"},
    {Msg::HelpPositionalsHeading, "Positionals"},
    {Msg::HelpWhichHeading, "which answers"},
    {Msg::HelpRequired, "REQUIRED"},
    {Msg::HelpExcludes, "Excludes"},
    {Msg::HelpNeeds, "Needs"},
    {Msg::SummaryUnconfirmed, ", {1} unconfirmed (the site may have hidden them)"},
    {Msg::SummaryCheckIncomplete, "; the unconfirmed rows were not settled: {1}"},
    {Msg::CheckingUnconfirmed, "checking {1} unclear rows against the site's list..."},
    {Msg::CheckingListPage, "checking against the site's list: page {1}"},
    {Msg::ListIncompleteNote, "note: the list is incomplete, the site may hold answers that were not listed"},
}};

// Holds the same keys in the same order as kEnglish. A placeholder's number, not its position,
// picks the argument, so the Chinese text can put {2} before {1} where the sentence needs it, as
// IdsMissing does.
constexpr Table kChinese{{
    {Msg::HelpDescription, "在终端中列出百度知道账号的回答，并批量隐藏。"},
    {Msg::HelpFooter, R"(
会话：
  quillmere-cli 以浏览器中已登录的账号操作。在 zhidao.baidu.com 登录，
  打开浏览器的开发者工具（F12）的“网络”（Network）页，刷新页面，点第一个
  请求，复制其请求头“Cookie”的值（其中有 BDUSS=...）。为了不留在命令历史中：
      read -rs QUILLMERE_COOKIE && export QUILLMERE_COOKIE
  然后粘贴；或用 --cookie-stdin 作为标准输入的第一行传入。Cookie 只留在本进程
  的内存中，从不写到任何地方。

退出码：0 要求的都已完成，1 有行失败或未确认（或列表不完整，或输出文件无法写入），
2 用法错误或没有会话，130 被 Ctrl+C 停止（再按一次 Ctrl+C 立即退出）。)"},
    {Msg::HelpCookieStdin, "从标准输入的第一行读取会话 Cookie，而不是 QUILLMERE_COOKIE"},
    {Msg::HelpSiteHost, "连接本机 HOST:PORT（127.0.0.1 或 localhost）上的模拟网站而不是真实网站：用于测试和试用"},
    {Msg::HelpVersion, "显示版本号并退出"},
    {Msg::HelpList, "获取全部回答并显示（或写入文件）"},
    {Msg::HelpFormat, "table（默认）、csv（与窗口导出相同）或 json"},
    {Msg::HelpListOutput, "把整个列表写入 FILE，而不是标准输出"},
    {Msg::HelpHide, "获取全部回答，像窗口一样勾选其中一些，并在网站上隐藏勾选的回答"},
    {Msg::HelpWhich, "以下选项恰好选一个"},
    {Msg::HelpKeywords,
     "勾选标题含有任一关键字的回答，关键字以半角逗号分隔，与窗口的“一键选中”完全相同（区分大小写；全角逗号属于关键字"
     "）"},
    {Msg::HelpKeywordsFile, "同 --keywords，关键字从 FILE 读取：每行一个，UTF-8（或 GBK），忽略空行；- 读取标准输入"},
    {Msg::HelpAll, "勾选全部回答"},
    {Msg::HelpIds,
     "勾选 FILE 中列出编号的回答：每行一个编号（或以空白、逗号分隔），或带“答案编号”列的 CSV，"
     "例如编辑过的 `list --format csv`；- 读取标准输入"},
    {Msg::HelpExcept, "然后取消勾选标题含有这些关键字中任一个的回答（规则同 --keywords）"},
    {Msg::HelpExceptFile, "同 --except，关键字从 FILE 读取，每行一个"},
    {Msg::HelpDryRun, "只显示将隐藏的回答，不发送隐藏请求"},
    {Msg::HelpYes, "隐藏前不询问（标准输入不是终端时必须加）"},
    {Msg::HelpPace, "两次隐藏请求之间等待 SECONDS 秒"},
    {Msg::HelpAutoSlow, "网站确认时不停顿；连续 3 次被拒后等待 30 秒，逐次加倍，最多 10 分钟"},
    {Msg::HelpHideOutput, "运行结束后，把带每行状态和失败原因的列表写入 FILE（CSV）"},
    {Msg::HelpHelp, "显示本帮助（或某个命令的帮助：help list、help hide）并退出"},
    {Msg::Note, "提示："},
    {Msg::SiteHostNotLocal, "--site-host 只接受本机上的模拟网站（127.0.0.1:PORT 或 localhost:PORT），不接受 {1}"},
    {Msg::SiteHostNoPort, "--site-host：“{1}”没有端口（应为 127.0.0.1:PORT 或 localhost:PORT）"},
    {Msg::SiteHostBadPort, "--site-host：“{1}”不是端口号"},
    {Msg::KeywordGbkLacks, "关键字“{2}”中的“{1}”无法用网站标题的 GBK 编码表示；未发送任何请求"},
    {Msg::KeywordEmpty, "空关键字（开头或连续的逗号）在每个标题中都能找到：将勾选全部回答"},
    {Msg::KeywordBlank, "只由空格组成的关键字在每个含空格的标题中都能找到"},
    {Msg::KeywordHasComma, "{1}：第 {2} 行含有逗号；逗号用于分隔关键字，关键字中不能有逗号：“{3}”"},
    {Msg::KeywordsFileEmpty, "{1}：其中没有关键字"},
    {Msg::CookiePrompt, "会话 Cookie（输入不显示）："},
    {Msg::NoSession,
     "没有会话：请把已登录浏览器的 Cookie 设到 QUILLMERE_COOKIE，或用 --cookie-stdin 传入（见 --help）"},
    {Msg::CookieNoPairs, "会话 Cookie 中没有 名称=值 对（见 --help）"},
    {Msg::StandardInput, "标准输入"},
    {Msg::CannotRead, "无法读取 {1}：{2}"},
    {Msg::TooLarge, "{1}：超过 64 MB，不是回答编号或关键字列表"},
    {Msg::NoIdInFile, "{1}：其中没有回答编号"},
    {Msg::CsvUnclosedQuote, "CSV 中有一个引号字段没有结束"},
    {Msg::CsvNoIdColumn, "CSV 的标题行没有“答案编号”列"},
    {Msg::CsvBadId, "第 {1} 条记录：“答案编号”列是“{2}”，不是回答编号"},
    {Msg::ListBadId, "第 {1} 行：“{2}”不是回答编号（应为编号列表，或带“答案编号”列的 CSV）"},
    {Msg::OnlyMarkedRows, "只取“勾选”列标为 1 的行（未取 {1} 行）"},
    {Msg::CannotWrite, "无法写入 {1}：{2}"},
    {Msg::NotADirectory, "文件夹 {1} 不存在"},
    {Msg::IsADirectory, "这是一个文件夹"},
    {Msg::NotLoggedIn, "网站列出了 0 条回答。如果这个账号有回答，会话可能没有登录"},
    {Msg::NoLoginCookie, "（Cookie 中没有登录 Cookie BDUSS）"},
    {Msg::CopyCookieAgain, "：请从已登录的浏览器重新复制 Cookie（见 --help）。"},
    {Msg::ListStopped, "已停止：列表不完整，未写入任何内容"},
    {Msg::AnswersListed, "共 {1} 条回答"},
    {Msg::AnswersWritten, "{1} 条回答已写入 {2}"},
    {Msg::HideStoppedWhileListing, "获取列表时已停止：未发送隐藏请求"},
    {Msg::GoingOnWith, "{1}；继续处理已列出的 {2} 条回答"},
    {Msg::IdsMissing, "{2} 个编号中有 {1} 个不在列表中（已隐藏，或不是这个账号的回答），例如 {3}"},
    {Msg::NothingTicked, "没有勾选任何回答：无需隐藏"},
    {Msg::ExceptUnticked, "--except 取消勾选了 {1} 条回答"},
    {Msg::DryRun, "试运行：将隐藏 {1} 条回答；未发送隐藏请求"},
    {Msg::NotATerminal, "标准输入不是终端，无法询问：加 --yes 可不询问直接隐藏这 {1} 条回答（或加 --dry-run 查看）"},
    {Msg::Confirm, "隐藏 {1} 条回答? [y/N] "},
    {Msg::NothingHidden, "未隐藏任何回答"},
    {Msg::SummaryCounts, "已隐藏 {1} 条，失败 {2} 条"},
    {Msg::SummaryNotSent, "，未发送 {1} 条"},
    {Msg::SummaryTicked, "（共勾选 {1} 条）"},
    {Msg::SummaryStopped, "；已停止"},
    {Msg::FetchingPage, "正在获取：第 {1} 页，已有 {2} 条回答"},
    {Msg::Stopping, "  正在停止…"},
    {Msg::FetchRetry, "第 {1} 页未能读取；{2} 秒后重试（第 {3} 次，共 3 次）"},
    {Msg::KeepsRefusing, "网站一再拒绝：等待 {1} 后再发送下一个请求"},
    {Msg::NextRequestIn, "  {1} 秒后发送下一个请求"},
    {Msg::StoppingRun, "正在停止：进行中的请求已取消，不再发送（再按 Ctrl+C 立即退出）"},
    {Msg::SummaryLoginExpired, "；登录已过期：已停止（网站转到了登录页）"},
    {Msg::WaitingForSite, "  等待网站回应 {1} 秒 ({2} 秒后放弃)"},
    {Msg::LoginExpiredHint,
     "登录已过期：请从已登录的浏览器重新复制 Cookie（见 --help），再运行同一命令；已隐藏的回答不会再列出"},
    {Msg::LoginExpired,
     "网站把请求转到了登录页：未登录或登录已过期。请在浏览器中登录 zhidao.baidu.com，重新复制请求头 Cookie"
     "（F12，网络，刷新；其中有 BDUSS=...），放入 QUILLMERE_COOKIE 或用 --cookie-stdin 再运行（见 --help）。"},
    {Msg::KeywordOuterBlank, "关键字「{1}」前后有空格，空格也算在关键字里（“a, b”找的是“ b”）"},
    {Msg::KeywordFullWidthComma, "关键字中有全角逗号“，”，它属于关键字：只有英文逗号“,”分隔关键字"},
    {Msg::Cancelled, "已取消"},
    {Msg::Eta, "  约剩 {1}"},
    {Msg::EtaUnknown, "  约剩 --:--"},
    {Msg::UsageSeeHelp, "用法见 quillmere-cli --help。"},
    {Msg::UsageNoCommand, "需要一个命令：list、hide 或 help"},
    {Msg::UsageUnknownCommand, "没有“{1}”这个命令（命令有 list、hide 和 help）"},
    {Msg::UsageDidYouMean, "没有“{1}”这个命令；是不是要用“{2}”？"},
    {Msg::UsageUnexpected, "多余的参数：{1}"},
    {Msg::UsageExactlyOne, "hide 需要 {1} 中的一个，且只能一个（给了 {2} 个）"},
    {Msg::UsageExcludes, "{1} 和 {2} 不能同时使用"},
    {Msg::UsageNeedsValue, "{1} 后面缺少值"},
    {Msg::UsageBadValue, "{1}：“{2}”不是有效的值"},
    {Msg::UsageNotAllowed, "{1}：“{2}”不是 {3} 之一"},
    {Msg::UsageOutOfRange, "{1}：{2} 不在 {3} 到 {4} 之间"},
    {Msg::UsageOther, "无法理解命令行"},
    {Msg::HelpUsage, "用法"},
    {Msg::HelpOptionsHeading, "选项"},
    {Msg::HelpCommandsHeading, "命令"},
    {Msg::HelpCommandHeading, "命令"},
    {Msg::HelpPositionalsHeading, "参数"},
    {Msg::HelpWhichHeading, "要隐藏哪些回答"},
    {Msg::HelpRequired, "必需"},
    {Msg::HelpExcludes, "不能与之同用"},
    {Msg::HelpNeeds, "需要"},
    {Msg::SummaryUnconfirmed, "，未确认 {1} 条（网站可能已隐藏）"},
    {Msg::SummaryCheckIncomplete, "；未确认的行没有核对：{1}"},
    {Msg::CheckingUnconfirmed, "正在按网站的列表核对 {1} 条结果不明的回答…"},
    {Msg::CheckingListPage, "正在按网站的列表核对：第 {1} 页"},
    {Msg::ListIncompleteNote, "注意: 列表不完整, 网站上可能还有未列出的回答"},
}};

// Runs at compile time. It fails on an entry whose id is not its index or whose text is empty. A
// table given one initializer too few has its last entry value-initialized, with id
// HelpDescription and empty text, so it fails at that index.
constexpr bool InOrder(const Table& table) {
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i].id != static_cast<Msg>(i) || table[i].text.empty()) return false;
  }
  return true;
}
static_assert(InOrder(kEnglish), "the English table must list every message in the order of Msg");
static_assert(InOrder(kChinese), "the Chinese table must list every message in the order of Msg");

// Takes "zh" on its own, or "zh" followed by a territory, codeset, modifier or BCP 47 separator.
// The test is case-sensitive, so "ZH_CN" is English.
bool IsChineseLocale(std::string_view name) {
  if (name.substr(0, 2) != "zh") return false;
  // Checking the third character keeps a name that merely begins with "zh" and goes on with
  // letters, such as "zhx", out.
  return name.size() == 2 || name[2] == '_' || name[2] == '.' || name[2] == '@' || name[2] == '-';
}

}  // namespace

// A null pointer or an empty string is passed over, and the first value with text decides even
// when it is "C". For example, LC_ALL "", LC_MESSAGES "C" and LANG "zh_CN.UTF-8" give English,
// because LC_MESSAGES is the first with text.
Language LanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang) {
  for (const char* value : {lcAll, lcMessages, lang}) {
    if (value != nullptr && *value != '\0') return IsChineseLocale(value) ? Language::Chinese : Language::English;
  }
  return Language::English;
}

// Copies the chosen text character by character, putting an argument wherever a mark of a brace,
// one digit from 1 to 9 and a closing brace appears. A mark whose number is past the arguments
// given is dropped, not left in the text; any other brace is copied as it is.
std::string Say(Language language, Msg id, std::initializer_list<std::string_view> args) {
  // Msg values index the table directly; the static_asserts above guarantee entry i is message i.
  const std::string_view text = (language == Language::Chinese ? kChinese : kEnglish)[static_cast<size_t>(id)].text;
  std::string out;
  out.reserve(text.size() + 32);
  for (size_t i = 0; i < text.size(); ++i) {
    // For example, with "cannot read {1}: {2}" and the arguments "a.txt" and "Permission denied",
    // the mark at "{1}" gives n = 0 and appends "a.txt", then "{2}" gives n = 1, so the result is
    // "cannot read a.txt: Permission denied".
    if (text[i] == '{' && i + 2 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9' && text[i + 2] == '}') {
      const auto n = static_cast<size_t>(text[i + 1] - '1');
      if (n < args.size()) out += *(args.begin() + n);
      // Moves past the digit; the loop's own step then passes the closing brace, so the whole
      // three-character mark is consumed.
      i += 2;
      continue;
    }
    out += text[i];
  }
  return out;
}

// Only Chinese has its own words, and only for the errno values listed. EACCES and EPERM share one
// text, and every other value, in either language, falls through to strerror.
std::string SystemErrorText(Language language, int error) {
  if (language == Language::Chinese) {
    switch (error) {
      case ENOENT:
        return "没有那个文件或目录";
      case EACCES:
      case EPERM:
        return "权限不够";
      case EISDIR:
        return "是一个目录";
      case ENOTDIR:
        return "路径中有一部分不是目录";
      case EROFS:
        return "只读文件系统";
      case ENOSPC:
        return "设备上没有空间";
      default:
        break;
    }
  }
  // strerror's text is copied into the returned string, so later strerror calls cannot change what
  // the caller holds.
  return std::strerror(error);
}
