#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The terminal program's own words, in English or Chinese. Statuses and
// failure reasons come from the window's words and are not in here.
enum class Language { English, Chinese };

// The language of the locale the variables name, read with the usual
// precedence: LC_ALL, then LC_MESSAGES, then LANG, the first one set and not
// empty decides. zh, zh_CN.UTF-8, zh_TW@... are Chinese; anything else
// (C, POSIX, en_US, nothing) is English. Null stands for an unset variable.
Language LanguageFromLocale(const char* lcAll, const char* lcMessages, const char* lang);

enum class Msg {
  HelpDescription,
  HelpFooter,
  HelpCookieStdin,
  HelpSiteHost,
  HelpVersion,
  HelpList,
  HelpFormat,
  HelpListOutput,
  HelpHide,
  HelpWhich,
  HelpKeywords,
  HelpKeywordsFile,
  HelpAll,
  HelpIds,
  HelpExcept,
  HelpExceptFile,
  HelpDryRun,
  HelpYes,
  HelpPace,
  HelpAutoSlow,
  HelpHideOutput,
  HelpHelp,
  Note,
  SiteHostNotLocal,
  SiteHostNoPort,
  SiteHostBadPort,
  KeywordGbkLacks,
  KeywordEmpty,
  KeywordBlank,
  KeywordHasComma,
  KeywordsFileEmpty,
  CookiePrompt,
  NoSession,
  CookieNoPairs,
  StandardInput,
  CannotRead,
  TooLarge,
  NoIdInFile,
  CsvUnclosedQuote,
  CsvNoIdColumn,
  CsvBadId,
  ListBadId,
  OnlyMarkedRows,
  CannotWrite,
  NotADirectory,
  IsADirectory,
  NotLoggedIn,
  NoLoginCookie,
  CopyCookieAgain,
  ListStopped,
  AnswersListed,
  AnswersWritten,
  HideStoppedWhileListing,
  GoingOnWith,
  IdsMissing,
  NothingTicked,
  ExceptUnticked,
  DryRun,
  NotATerminal,
  Confirm,
  NothingHidden,
  SummaryCounts,
  SummaryNotSent,
  SummaryTicked,
  SummaryStopped,
  FetchingPage,
  Stopping,
  FetchRetry,
  KeepsRefusing,
  NextRequestIn,
  StoppingRun,
  SummaryLoginExpired,
  WaitingForSite,
  LoginExpiredHint,
  LoginExpired,
  SummaryUnconfirmed,
  SummaryCheckIncomplete,
  CheckingUnconfirmed,
  CheckingListPage,
  ListIncompleteNote,
};

// The text of `id` with {1}, {2}, ... replaced by `args` in order (UTF-8).
std::string Say(Language language, Msg id, std::initializer_list<std::string_view> args = {});

// What the system says of an errno value, in the language where the table
// knows it (the commonest file errors), else the C library's English words.
std::string SystemErrorText(Language language, int error);
