/*
 * Turns the run's outcome values (transfer failures, fetch ends, lost pages, settlements, hide
 * checks) into short lines for the user, with fixed Chinese texts passed through Gbk. Helpers in
 * the anonymous namespace boil a reply down to one line: its title or first line of text, blanks
 * collapsed, length capped. DescribeFailure picks the unconfirmed wording or ReasonThisTime, then
 * adds the resend, still-listed and confirmed-before context. Fetch and check words go through
 * DescribeFetchOutcome, which names a few lost pages, counts them all and appends
 * DescribeFetchEnd.
 */
#include "report/outcome_words.h"

#include "net/url_parts.h"
#include "report/reply_judge.h"
#include "text/fixed_texts.h"

namespace {

// One line of text, at most `characters` characters, double-byte characters kept whole.
Text OneLine(const Text& text, int characters) {
  // A lead byte with a byte after it is copied as a pair and counts as one character. Control
  // bytes and DEL become spaces, so "ab", a newline, "cd" with 3 gives "ab" and a space.
  Text out;
  int count = 0;
  for (size_t i = 0; i < text.size() && count < characters; ++count) {
    if (IsLeadByte(text[i]) && i + 1 < text.size()) {
      out.append(text, i, 2);
      i += 2;
    } else {
      const char c = text[i++];
      out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? ' ' : c;
    }
  }
  return out;
}

// Whole seconds, or tenths below ten seconds ("0.3", "60").
Text Seconds(double seconds) {
  // Ten seconds or more, and zero or less, round to whole seconds (12.6 gives 13). Below ten the
  // tenths can carry: 9.96 gives 100 tenths, read "10.0", and 0.34 gives "0.3".
  if (seconds >= 10 || seconds <= 0) return DecimalText(static_cast<long long>(seconds + 0.5));
  const long long tenths = static_cast<long long>(seconds * 10 + 0.5);
  return DecimalText(tenths / 10) + "." + DecimalText(tenths % 10);
}

Text Gbk(const char* utf8) {
  return GbkFromUtf8(utf8);
}

// "host" of "scheme://user@host:port/path" ("[::1]" for an IPv6 one).
Text HostOfAddress(const Text& url) {
  return inet::HostOfAddress(url);
}

// Blanks of any kind, line breaks included, as one space; none at either end.
Text CollapseBlanks(const Text& text) {
  // Nothing is written while out is empty, so leading blanks vanish, and a run of blanks adds one
  // space; the end trims the one trailing space left, so " a  b " gives "a b".
  Text out;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    if (blank) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// What a reply is about in a few words: its <title>, else its first line of
// text with the markup taken out.
Text GistOf(const Text& reply) {
  // The tag is searched in a lowercased copy so that <TITLE> matches too, and the offsets found
  // there cut the original reply. A title with no closing tag, or one that is blank, falls through
  // to the text scan.
  const Text lower = AsciiLower(reply);
  const size_t open = lower.find("<title");
  if (open != Text::npos) {
    const size_t from = lower.find('>', open);
    const size_t to = from == Text::npos ? Text::npos : lower.find("</title", from);
    if (to != Text::npos) {
      Text title = CollapseBlanks(reply.substr(from + 1, to - from - 1));
      if (!title.empty()) return OneLine(title, 40);
    }
  }
  Text text;
  bool inTag = false;
  // Markup is dropped byte by byte: '<' opens a tag, only a '>' inside one closes it, a stray '>'
  // stays as text, and an unclosed '<' drops the rest of the reply.
  for (size_t i = 0; i < reply.size(); ++i) {
    const char c = reply[i];
    if (c == '<') {
      inTag = true;
    } else if (c == '>' && inTag) {
      inTag = false;
    } else if (!inTag) {
      text += c;
    }
  }
  // Lines split on '\n' only; the first one with anything but blanks wins, capped at 40
  // characters. A reply of only markup or blanks gives empty.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == Text::npos) end = text.size();
    Text line = CollapseBlanks(text.substr(start, end - start));
    if (!line.empty()) return OneLine(line, 40);
    start = end + 1;
  }
  return {};
}

// What the user can do about an answer with this status; empty when nothing helps.
Text NextStepForStatus(long status) {
  // Server errors and 429 suggest waiting, 401 and 403 logging in again; any other status, 404
  // included, adds nothing.
  if (status >= 500 || status == 429) return Gbk("; 稍后重试");
  if (status == 401 || status == 403) return Gbk("; 重新登录");
  return {};
}

// Why the row failed this time, without what came before.
Text ReasonThisTime(const TransferFailure& failure) {
  using Kind = TransferFailure::Kind;
  switch (failure.kind) {
    case Kind::None:
      return {};
    case Kind::TimedOut:
      return Gbk("超时: ") + Seconds(failure.seconds) +
             Gbk(" 秒内网站没有回应, 网站可能已隐藏, 也可能没有隐藏; 重新获取列表可核对, 或检查网络或代理");
    case Kind::Refused:
      return Gbk("连接被拒绝; 检查网络或代理");
    case Kind::Reset:
      return Gbk("连接被重置; 检查网络或代理");
    case Kind::NameLookup:
      return Gbk("找不到网站的主机名; 检查网络或代理");
    case Kind::Redirected:
      return Gbk("被重定向到 ") + OneLine(HostOfAddress(failure.address) + PathOfAddress(failure.address), 60) +
             Gbk(" (登录可能已过期); 重新登录");
    case Kind::LoginPage:
      return Gbk("登录已过期: 网站转到了登录页; 重新登录");
    case Kind::Reply: {
      // The refusal number is looked for only in a 2xx reply and shown capped at 12 characters;
      // any other reply is quoted by its status and gist.
      const Text refusal = failure.status >= 200 && failure.status < 300 ? HideRefusalNumber(failure.reply) : Text();
      if (!refusal.empty()) return Gbk("网站拒绝隐藏 (errorNo ") + OneLine(refusal, 12) + ")";
      const Text gist = GistOf(failure.reply);
      return Gbk("网站回复 HTTP ") + DecimalText(failure.status) + (gist.empty() ? Text() : ": " + gist) +
             NextStepForStatus(failure.status);
    }
    case Kind::Stopped:
      if (failure.stillListed) return Gbk("已停止");
      return Gbk("已停止, 请求未发出");
    case Kind::Certificate:
      return Gbk("证书无效: ") + OneLine(failure.address, 200) +
             Gbk(" 的证书没有通过校验 (网络上可能有人拦截), 请求未发送; 检查网络或代理");
    case Kind::MissingIdOrCode:
      return Gbk("缺少答案编号或效验码, 未发送请求");
    case Kind::NoReply:
      return Gbk("网站没有回应; 检查网络或代理");
  }
  return {};
}

// What happened to a request that got no whole reply, in a few words.
Text UnconfirmedCause(const TransferFailure& failure) {
  using Kind = TransferFailure::Kind;
  switch (failure.kind) {
    case Kind::TimedOut:
      return Seconds(failure.seconds) + Gbk(" 秒内网站没有回应");
    case Kind::Reset:
      // A reset with a status means the reply had begun before the connection broke; without one,
      // it reset before any reply.
      return failure.status > 0 ? Gbk("回复不完整, 连接中途断开") : Gbk("连接被重置");
    case Kind::Stopped:
      return Gbk("已停止, 请求已发出");
    default:
      return Gbk("传输中断");
  }
}

Text DescribeUnconfirmed(const TransferFailure& failure) {
  // A resend takes precedence over an unread list; with neither, the text says the list read at
  // the end of the hide will decide.
  Text text = UnconfirmedStatus(failure);
  if (failure.resent) {
    return text + Gbk("; 第一次也没有完整回复, 网站的列表中仍有这条回答, 已再发送一次; 可用 核对是否已隐藏 核对");
  }
  // Why the list settled nothing is the run's to say (a stop, a list not read whole).
  if (failure.listUnread) return text + Gbk("; 没有按网站的列表核对; 可用 核对是否已隐藏 核对");
  return text + Gbk("; 隐藏结束时读取网站的列表核对: 列表中已没有这条则为隐藏成功, 仍有则再发送一次");
}

}  // namespace

Text DescribeSessionKept(const Text& host) {
  return Gbk("来自 ") + host + Gbk(" 的回复试图更换登录会话, 已忽略; 本次一直使用登录时的会话");
}

Text UnconfirmedStatus(const TransferFailure& failure) {
  return fixed::StatusUnconfirmed() + ": " + UnconfirmedCause(failure) + fixed::StatusUnconfirmedEnd();
}

bool IsUnconfirmedStatus(const Text& status) {
  // A starts-with test: rfind from position 0 can only match there. UnconfirmedStatus always
  // begins with this prefix, so every cause reads as unconfirmed.
  return status.rfind(fixed::StatusUnconfirmed(), 0) == 0;
}

Text DescribeSettlement(Settlement how) {
  switch (how) {
    case Settlement::Unlisted:
      return Gbk("网站没有完整回复; 隐藏结束时网站的列表中已没有这条回答, 由列表确认隐藏");
    case Settlement::HiddenBefore:
      return fixed::HiddenBefore() + Gbk(": 网站把这次当作重复的隐藏, 列表中已没有这条回答");
    case Settlement::Resent:
      return Gbk("第一次没有完整回复, 网站的列表中仍有这条回答; 再发送一次后网站确认隐藏");
    case Settlement::NotSent:
    case Settlement::Unsettled:
      break;
  }
  return {};
}

Text DescribeHideCheck(const HideCheck& check) {
  // A list read whole gives empty; a stop gets its own line, and any other incomplete read is told
  // with its lost pages.
  if (check.whole) return {};
  if (check.end == FetchEnd::Stopped) return Gbk("已停止, 没有按网站的列表核对");
  return Gbk("网站的列表未能完整读取, 没有核对: ") + DescribeFetchOutcome(check.end, check.pageOffset, check.lost);
}

Text DescribeFailure(const TransferFailure& failure) {
  if (failure.unconfirmed) return DescribeUnconfirmed(failure);
  Text reason = ReasonThisTime(failure);
  // An empty reason (kind None) is returned as is, so no context is built around nothing.
  if (reason.empty()) return reason;
  if (failure.resent) {
    reason = Gbk("第一次没有完整回复, 网站的列表中仍有这条回答, 已再发送一次: ") + reason;
  } else if (failure.stillListed) {
    reason += Gbk("; 网站的列表中仍有这条回答, 没有隐藏, 也没有再发送");
  }
  if (failure.confirmedBefore && !reason.empty()) reason = Gbk("本次之前已确认隐藏; 网站这次的回复: ") + reason;
  return reason;
}

Text DescribeFailureInFull(const TransferFailure& failure) {
  Text full = DescribeFailure(failure);
  // Status 0, an empty address and an empty reply are left out; the reply goes in as kept, several
  // lines and all.
  if (failure.status != 0) full += Gbk("\nHTTP 状态: ") + DecimalText(failure.status);
  if (!failure.address.empty()) full += Gbk("\n地址: ") + failure.address;
  if (!failure.reply.empty()) full += Gbk("\n网站的回复:\n") + failure.reply;
  return full;
}

Text DescribeFetchEnd(FetchEnd end, int pageOffset) {
  // Page numbers are 1-based: offset 0 is page 1, an offset of one kPageStep is page 2.
  const Text page = DecimalText(pageOffset / fixed::kPageStep + 1);
  switch (end) {
    case FetchEnd::EndMarker:
      return Gbk("已获取全部回答");
    case FetchEnd::Unreachable:
      return Gbk("第 ") + page + Gbk(" 页试了 3 次都没有取回任何内容 (网站无法连接或没有回应), 列表可能不完整");
    case FetchEnd::NoAnswers:
      return Gbk("连续多页没有回答 (可能未登录, 或网站页面已改变), 列表可能不完整");
    case FetchEnd::RepeatedPage:
      return Gbk("第 ") + page + Gbk(" 页与上一页相同, 列表可能不完整");
    case FetchEnd::Stopped:
      return Gbk("已停止, 列表可能不完整");
    case FetchEnd::OffsetLimit:
      return Gbk("页数超出上限, 列表可能不完整");
    case FetchEnd::NotLoggedIn:
      return Gbk("未登录或登录已过期, 请重新登录");
    case FetchEnd::TooManyAnswers:
      return Gbk("网站列出的回答超过 1,000,000 条, 已停止; 列表可能不完整");
    case FetchEnd::OtherLogin:
      return Gbk("登录已更换, 列表中的回答是更换之前获取的, 没有按网站的列表核对; 请重新获取所有回答记录");
    case FetchEnd::Certificate:
      return Gbk("证书无效: 网站的证书没有通过校验, 第 ") + page +
             Gbk(" 页未能读取, 列表可能不完整 (检查电脑的日期时间, 或代理/安全软件是否在拦截 https)");
    case FetchEnd::InsecureRedirect:
      return Gbk("网站把请求重定向到不加密的 http 地址, 已拒绝; 第 ") + page + Gbk(" 页未能读取, 列表可能不完整");
  }
  return {};
}

Text DescribeFetchOutcome(FetchEnd end, int pageOffset, const std::vector<LostPage>& lost) {
  if (lost.empty()) return DescribeFetchEnd(end, pageOffset);
  // A few pages by name keep the line short; the count says the rest.
  constexpr size_t kNamed = 3;
  Text text = Gbk("列表不完整: ");
  long long pages = 0;
  long long answers = 0;
  // Each entry is counted before the kNamed check, so the totals take in the named pages too: five
  // lost pages name the first three, then say 5 in all.
  for (size_t i = 0; i < lost.size(); ++i) {
    const LostPage& page = lost[i];
    if (page.unreadableAnswers > 0) {
      answers += page.unreadableAnswers;
    } else {
      ++pages;
    }
    if (i >= kNamed) continue;
    if (i > 0) text += "; ";
    text += Gbk("第 ") + DecimalText(page.pageOffset / fixed::kPageStep + 1);
    text += page.unreadableAnswers > 0
                ? Gbk(" 页有 ") + DecimalText(page.unreadableAnswers) + Gbk(" 条回答无法读取")
                : Gbk(" 页 (pn=") + DecimalText(page.pageOffset) + Gbk(") 未能读取 (") + OneLine(page.reason, 80) + ")";
  }
  if (lost.size() > kNamed) {
    text += Gbk("; 共");
    if (pages > 0) text += " " + DecimalText(pages) + Gbk(" 页未能读取");
    if (pages > 0 && answers > 0) text += ",";
    if (answers > 0) text += " " + DecimalText(answers) + Gbk(" 条回答无法读取");
  }
  // EndMarker adds nothing, since the lost pages already say the list is incomplete; any other end
  // is told after them.
  if (end != FetchEnd::EndMarker) text += "; " + DescribeFetchEnd(end, pageOffset);
  return text;
}

Text DescribeCheckOutcome(FetchEnd end, int pageOffset, const std::vector<LostPage>& lost, int listed, int marked) {
  // Incomplete when the fetch ended other than at the end marker or lost any page or answer,
  // whatever listed and marked say.
  if (!FetchComplete(end, lost)) {
    return Gbk("核对未完成, 没有标记任何行: ") + DescribeFetchOutcome(end, pageOffset, lost);
  }
  return Gbk("核对完成: 网站列出 ") + DecimalText(listed) + Gbk(" 条, ") + DecimalText(marked) + Gbk(" 行") +
         fixed::StatusUnlisted();
}

bool FetchComplete(FetchEnd end, const std::vector<LostPage>& lost) {
  return end == FetchEnd::EndMarker && lost.empty();
}
