#pragma once

#include <QString>
#include <chrono>

#include "platform/qt/gbk_qstring.h"
#include "report/run_progress.h"
#include "text/gbk_text.h"

// The status line's words: a run as it goes, and how it ended.

// "8 秒", "3 分 05 秒", "2 小时 04 分"; rounded up, so a countdown never shows 0 while it waits.
QString Duration(std::chrono::milliseconds span, bool roundUp = false);
// A page request unanswered this long says so; a reply within it shows nothing.
inline constexpr std::chrono::seconds kQuietWait{3};
// "; 等待网站回应 12 秒 (30 秒后放弃)" while a page request waits past kQuietWait; empty otherwise.
QString FetchWaitText(const RunProgress& progress, RunProgress::TimePoint now);
// The line while a fetch or a hide goes.
QString RunProgressText(const RunProgress& progress, RunProgress::TimePoint now);
// The line after a fetch, and after a hide.
QString FetchOutcomeText(FetchEnd end, int pageOffset, const RunProgress& progress);
// `listIncomplete`: the fetch before did not list every answer, which the line ends by saying.
QString HideOutcomeText(const RunProgress& progress, bool stopped, bool listIncomplete = false);
