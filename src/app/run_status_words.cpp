/*
 * Turns a RunProgress snapshot and the current time into the status line's Chinese words: a live
 * line while a fetch, a list check or a hide goes, and a closing line for how a fetch or a hide
 * ended. RunProgressText tries its cases in a fixed order. Durations come from Duration, and GBK
 * descriptions from the report layer pass through FromGbk. Nothing here keeps state.
 */
#include "app/run_status_words.h"

#include <algorithm>

#include "http/web_access.h"
#include "net/simple_get.h"
#include "report/outcome_words.h"
#include "text/fixed_texts.h"

using std::chrono::duration_cast;
using std::chrono::milliseconds;

// Whole seconds, truncated unless roundUp first adds 999 ms: 1001 ms gives 1 秒, or 2 秒 rounded up.
// A negative span clamps to 0. Past an hour the seconds are dropped: 3725000 ms gives 1 小时 02 分.
QString Duration(milliseconds span, bool roundUp) {
  long long seconds = std::max<long long>(0, (span.count() + (roundUp ? 999 : 0)) / 1000);
  if (seconds < 60) return QStringLiteral("%1 秒").arg(seconds);
  if (seconds < 3600) return QStringLiteral("%1 分 %2 秒").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar('0'));
  return QStringLiteral("%1 小时 %2 分").arg(seconds / 3600).arg(seconds / 60 % 60, 2, 10, QChar('0'));
}

QString FetchWaitText(const RunProgress& p, RunProgress::TimePoint now) {
  const auto waited = now - p.requestSent();
  // An unset send time or a wait under kQuietWait adds nothing. The seconds waited are truncated,
  // and the give-up figure comes from SimpleGetStallSeconds.
  if (p.requestSent() == RunProgress::TimePoint{} || waited < kQuietWait) return {};
  return QStringLiteral("; 等待网站回应 %1 秒 (%2 秒后放弃)")
      .arg(std::chrono::duration_cast<std::chrono::seconds>(waited).count())
      .arg(SimpleGetStallSeconds());
}

QString RunProgressText(const RunProgress& p, RunProgress::TimePoint now) {
  // The order is: a fetch's page, the list read that settles unconfirmed rows, a hide's pause, a
  // hide waiting on the site, and then the plain hide line.
  if (p.phase() == RunProgress::Phase::Fetch) {
    const QString elapsed = Duration(duration_cast<milliseconds>(now - p.started()));
    // The countdown is rounded up, so it shows at least 1 秒 until retryAt passes. After that it
    // reads 正在再试 until the next report.
    if (p.retryAttempt() > 0) {
      const QString when =
          now < p.retryAt() ? Duration(duration_cast<milliseconds>(p.retryAt() - now), true) + QStringLiteral("后再试")
                            : QStringLiteral("正在再试");
      return QStringLiteral("%1第 %2 页未能读取, %3 (第 %4 次), 已有 %5 条, 用时 %6")
          .arg(p.checking() ? QStringLiteral("核对: ") : QString())
          .arg(p.page())
          .arg(when)
          .arg(p.retryAttempt())
          .arg(p.fetchedRows())
          .arg(elapsed);
    }
    const QString text = QStringLiteral("正在%1第 %2 页, 已有 %3 条, 用时 %4")
                             .arg(p.checking() ? QStringLiteral("核对") : QStringLiteral("获取"))
                             .arg(p.page())
                             .arg(p.fetchedRows())
                             .arg(elapsed);
    return text + FetchWaitText(p, now);
  }
  // Once rows were resent, the resent count replaces the page and the wait note.
  if (p.checkingList()) {
    const QString elapsed = Duration(duration_cast<milliseconds>(now - p.started()));
    if (p.resent() > 0) {
      return QStringLiteral("核对未确认的 %1 条: 网站的列表中仍有的已再发送 %2 条, 用时 %3")
          .arg(p.settling())
          .arg(p.resent())
          .arg(elapsed);
    }
    return QStringLiteral("核对未确认的 %1 条: 正在读取网站的列表第 %2 页, 用时 %3")
               .arg(p.settling())
               .arg(p.page())
               .arg(elapsed) +
           FetchWaitText(p, now);
  }
  if (p.pausing(now)) {
    const QString why = p.slowingDown() ? QStringLiteral("网站连续拒绝, 自动放慢: ") : QStringLiteral("暂停, ");
    QString text = QStringLiteral("%1%2后发送下一条; 已处理 %3 / %4 条: 成功 %5, 失败 %6")
                       .arg(why)
                       .arg(Duration(duration_cast<milliseconds>(p.pauseEnds() - now), true))
                       .arg(p.done())
                       .arg(p.ticked())
                       .arg(p.hidden())
                       .arg(p.failed());
    if (p.HasTimeLeft()) text += QStringLiteral(", 约剩 ") + Duration(p.TimeLeft(now), true);
    return text;
  }
  RunProgress::TimePoint sent;
  // Waiting gives the send time of the current request. The wait shows only after
  // kWaitingShownAfter. reached is floored at 1, so the line reads 第 1 before any row is reported.
  if (p.Waiting(now, &sent) && now - sent >= RunProgress::kWaitingShownAfter) {
    return QStringLiteral("正在隐藏第 %1 / %2 条: 成功 %3, 失败 %4, 等待网站回应 %5 秒 (%6 秒后放弃)")
        .arg(std::max(p.reached(), 1))
        .arg(p.ticked())
        .arg(p.hidden())
        .arg(p.failed())
        .arg(duration_cast<std::chrono::seconds>(now - sent).count())
        .arg(duration_cast<std::chrono::seconds>(WebAccessDefaultTimeout()).count());
  }
  const QString left =
      p.HasTimeLeft() ? QStringLiteral("约剩 ") + Duration(p.TimeLeft(now), true) : QStringLiteral("剩余时间估算中");
  return QStringLiteral("正在隐藏第 %1 / %2 条: 成功 %3, 失败 %4, %5")
      .arg(std::max(p.reached(), 1))
      .arg(p.ticked())
      .arg(p.hidden())
      .arg(p.failed())
      .arg(left);
}

QString FetchOutcomeText(FetchEnd end, int pageOffset, const RunProgress& p) {
  // Every fetch end adds the span from started to ended. A not-logged-in end also adds where to
  // log in.
  QString text = FromGbk(DescribeFetchOutcome(end, pageOffset, p.lostPages()));
  if (end == FetchEnd::NotLoggedIn) text += QStringLiteral(" (Ctrl+L 或列表右键菜单)");
  return text + QStringLiteral(", 用时 %1").arg(Duration(duration_cast<milliseconds>(p.ended() - p.started())));
}

QString HideOutcomeText(const RunProgress& p, bool stopped, bool listIncomplete) {
  // An unstopped hide with nothing ticked and nothing done says so, instead of showing zero
  // counts.
  if (!stopped && p.ticked() == 0 && p.done() == 0) return QStringLiteral("没有勾选任何回答");
  QString failed = QStringLiteral("失败 %1 条").arg(p.failed());
  // A repeated hide of rows the site already confirmed fails; those rows are hidden all the same.
  if (p.failedConfirmedBefore() > 0)
    failed += QStringLiteral(", 其中 %1 条此前已确认隐藏").arg(p.failedConfirmedBefore());
  // Neither hidden nor failed: the site may have hidden them.
  if (p.unconfirmed() > 0) failed += QStringLiteral(", 未确认 %1 条").arg(p.unconfirmed());
  QString outcome;
  // An expired login takes precedence over a plain stop. Both report the unsent rows; a finished
  // hide leaves that count out.
  if (stopped && p.loginExpired()) {
    outcome = QStringLiteral("登录已过期: 已停止, 重新登录后按 Ctrl+R 继续 (成功 %1 条, %2, 未发送 %3 条)")
                  .arg(p.hidden())
                  .arg(failed)
                  .arg(p.unsent());
  } else if (stopped) {
    outcome = QStringLiteral("已停止隐藏: 成功 %1 条, %2, 未发送 %3 条").arg(p.hidden()).arg(failed).arg(p.unsent());
  } else {
    outcome = QStringLiteral("隐藏完成: 成功 %1 条, %2").arg(p.hidden()).arg(failed);
  }
  if (p.confirmedByList() > 0) {
    outcome += QStringLiteral("; %1 条由网站的列表确认已隐藏").arg(p.confirmedByList());
    if (p.hiddenBefore() > 0) outcome += QStringLiteral(" (其中 %1 条此前已隐藏)").arg(p.hiddenBefore());
  }
  // The check's explanation is added only while rows are still unconfirmed and the check covered
  // any. An empty description adds nothing.
  if (p.unconfirmed() > 0 && p.hideCheck().rows > 0) {
    const Text why = DescribeHideCheck(p.hideCheck());
    if (!why.empty()) outcome += QStringLiteral("; ") + FromGbk(why);
  }
  if (p.failed() > 0 && p.unconfirmed() > 0) {
    outcome += QStringLiteral(" (失败和未确认的原因见处理状态的提示)");
  } else if (p.failed() > 0) {
    outcome += QStringLiteral(" (失败原因见处理状态的提示)");
  } else if (p.unconfirmed() > 0) {
    outcome += QStringLiteral(" (未确认的原因见处理状态的提示)");
  }
  if (listIncomplete) outcome += QStringLiteral("; ") + FromGbk(fixed::IncompleteListNote());
  return outcome;
}
