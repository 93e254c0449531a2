#pragma once

// The report layer: the words for outcomes and the progress model both front ends read.

#include <vector>

#include "run/run_observer.h"
#include "text/gbk_text.h"

// The words for how a run and its requests ended, shared by both front ends.
// What a reply means is judged in report/reply_judge.h.

// The reason in words (GBK), one short line for a tooltip and the terminal:
// what happened, the page's title or first line of text, and what to do next
// where there is something to do.
Text DescribeFailure(const TransferFailure& failure);
// The reason and everything known about the reply, the whole reply included
// (GBK, several lines): for the clipboard and the export.
Text DescribeFailureInFull(const TransferFailure& failure);
// The status line's words for a fetch's end (GBK).
Text DescribeFetchEnd(FetchEnd end, int pageOffset);
// The same, and whether pages were lost on the way: a list with a lost page
// is incomplete whatever the end ("列表不完整: 第 2 页 (pn=25) 未能读取 (HTTP 500)"),
// and so is one with answers that could not be read ("第 2 页有 1 条回答无法读取").
Text DescribeFetchOutcome(FetchEnd end, int pageOffset, const std::vector<LostPage>& lost);
// How a check ended: "核对完成: 网站列出 12 条, 48 行已不在列表 (已隐藏)", or why it
// is incomplete and that it marked nothing.
Text DescribeCheckOutcome(FetchEnd end, int pageOffset, const std::vector<LostPage>& lost, int listed, int marked);
// True when the fetch brought every answer.
bool FetchComplete(FetchEnd end, const std::vector<LostPage>& lost);
// The line a run's end adds when a reply from `host` tried to change the
// login's session and was ignored (GBK).
Text DescribeSessionKept(const Text& host);

// The status of a row whose hide got no whole reply: "未确认: 连接被重置, 网站可能已隐藏".
Text UnconfirmedStatus(const TransferFailure& failure);
// The status reads as unconfirmed (any cause).
bool IsUnconfirmedStatus(const Text& status);
// Why a row reads 隐藏成功 when the site's list, not its reply, settled it.
Text DescribeSettlement(Settlement how);
// Why the list read at the end of a hide settled nothing (GBK); empty when it was read whole.
Text DescribeHideCheck(const HideCheck& check);
