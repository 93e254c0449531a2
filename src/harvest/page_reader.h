#pragma once

// One page of the site's answer list, read with the tries a page deserves:
// shared by the fetch, which fills the list, and the check, which only looks.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "run/run_observer.h"
#include "text/gbk_text.h"

// The answers of one page, paired by their order in the page.
struct PageAnswers {
  std::vector<Text> ids;
  std::vector<Text> checkCodes;
  std::vector<Text> titles;
  // A page read answer by answer: how many answers lacked a check code or a
  // title of their own, and the ids of those whose id could be read.
  int unreadable = 0;
  std::vector<Text> unreadableIds;
};

struct PageRead {
  enum class Kind {
    EndMarker,    // the site says there are no more answers
    Answers,      // `answers` holds the page's answers, their counts agreeing
    Lost,         // tries ran out on a reply that held neither; `reason` says why
    Unreachable,  // nothing came back at all, try after try
    LoginPage,    // the request ended on the login page: no valid session
    Stopped,      // a stop cut it; what arrived is not taken
    // The transport refused the site at once, and asking again cannot help:
    // a certificate that failed the checks, a redirect to a plain http address.
    Certificate,
    InsecureRedirect,
  };
  Kind kind = Kind::Stopped;
  PageAnswers answers;
  Text reason;  // Lost: the last try's failure in words (GBK), e.g. "HTTP 500"
};

// One request for the page at `pageOffset`, asked again after kPageRetryWaits
// while the reply holds neither the end marker nor answers whose counts agree
// (nothing at all, an error status, a redirect, a body cut off, counts that
// disagree). The retries are reported as FetchRetry, each request as
// FetchRequest. A login page, a certificate that failed or a redirect to
// plain http ends it at once: asking again cannot help.
// Only a whole 2xx reply from the site's own host counts: the end marker
// only on the answer page there, answers on any page there. Where the three
// lists disagree in count, the page is read answer by answer, and the
// answers missing a part are counted in `unreadable`; a page that keeps
// some answers unreadable try after try is taken with the rest.
// EndMarkerOnly: the read only decides whether the page goes on (the end
// marker, or answer ids present); its answers are not extracted or checked.
enum class PageUse { Rows, EndMarkerOnly };
PageRead ReadAnswerPage(int pageOffset, PageUse use = PageUse::Rows);

// How a read ends a walk through the pages, whatever the walk does with the
// answers: a stop, a site that brought nothing back try after try, the login
// page (every further page would be it too). None: the walk goes on.
std::optional<FetchEnd> WalkEndOf(const PageRead& read);

// No real account lists more answers than this: a list that goes on past it
// ends the walk (FetchEnd::TooManyAnswers) before its memory runs out.
// 1,000,000 (40,000 pages); tests lower it. Returns the limit before.
int SetMaxListedAnswers(int answers);
int MaxListedAnswers();

// The walk through the list's pages, with the end rules a walk keeps whatever
// it does with the answers: a page that repeats the one before, a run of pages
// without answers, a list longer than MaxListedAnswers and an offset that
// would overflow end it.
class PageWalk {
 public:
  int32_t pageOffset() const { return pageOffset_; }
  // The page holds the same answers as the one before: the site will never reach the end.
  bool Repeats(const PageAnswers& answers) const;
  // After a page's answers were taken: the end the walk comes to, or none and
  // the offset moved on to the next page.
  std::optional<FetchEnd> Advance(const PageAnswers& answers);
  // Goes through the pages from this one until an end: before each page a stop
  // ends the walk (Stopped), and the page is reported (FetchPage, with
  // `rowsSoFar()`); `readPage` reads the page at the offset and returns the
  // end it came to (Advance's included), or none to go on.
  FetchEnd Walk(const std::function<int()>& rowsSoFar,
                const std::function<std::optional<FetchEnd>(int32_t pageOffset)>& readPage);

 private:
  int32_t pageOffset_ = 0;
  int fruitlessPages_ = 0;
  std::vector<Text> previousIds_;
};
