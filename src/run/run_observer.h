#pragma once

#include <chrono>
#include <functional>

#include "run/run_outcomes.h"
#include "text/gbk_text.h"

// What a run reports as it goes, to whoever listens: the window's status
// line, the terminal's lines. The routines call it; the default hears nothing.

// Hears a run as it goes. Called on the run's own thread; an implementation
// that shows something hands it to its own thread.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void FetchStarted() {}
  // Before the first request for the page at `pageOffset`; `rows` appended so far.
  virtual void FetchPage(int /*pageOffset*/, int /*rows*/) {}
  // Each request for a page, tries included, as it is sent.
  virtual void FetchRequest(int /*pageOffset*/) {}
  // The page held neither the end marker nor its answers; asked again after `wait` (attempt 2 or 3).
  virtual void FetchRetry(int /*pageOffset*/, int /*attempt*/, std::chrono::milliseconds /*wait*/) {}
  // The page was given up; the run goes on with the next one, and the list is incomplete.
  virtual void FetchPageLost(const LostPage& /*lost*/) {}
  // After the run's end steps.
  virtual void FetchEnded(FetchEnd /*end*/, int /*pageOffset*/, int /*rows*/) {}

  // A check pages through the list as a fetch does (FetchPage, FetchRequest,
  // FetchRetry, FetchPageLost report its pages) and touches no row until its end.
  virtual void CheckStarted() {}
  // After its end steps: `listed` answers seen on the site, `marked` rows
  // marked as no longer listed (none unless the check went through every page).
  virtual void CheckEnded(FetchEnd /*end*/, int /*pageOffset*/, int /*listed*/, int /*marked*/) {}

  // `ticked` rows are ticked at the start.
  virtual void HideStarted(int /*ticked*/) {}
  // A ticked row is reached.
  virtual void HideRowStarted(int /*row*/) {}
  // Its outcome has been written into the row.
  virtual void HideRowFinished(int /*row*/, bool /*hidden*/, const TransferFailure& /*failure*/) {}
  // The run waits this long before its next request (paced mode).
  virtual void HidePause(std::chrono::milliseconds /*pause*/) {}
  // Rows left unconfirmed, and rows the site refused as a repeated hide,
  // are settled against the site's list before the run ends: `rows` of them.
  // The list's pages report as a check's do (FetchPage ... FetchPageLost).
  virtual void HideCheckStarted(int /*rows*/) {}
  // A row the list still holds is sent once more (HideRowSettled follows).
  virtual void HideRowResent(int /*row*/) {}
  // A row's earlier outcome is replaced: `hidden`, or `failure` (which may
  // still be unconfirmed).
  virtual void HideRowSettled(int /*row*/, Settlement /*how*/, bool /*hidden*/, const TransferFailure& /*failure*/) {}
  virtual void HideCheckEnded(const HideCheck& /*check*/) {}
  // After the run's end steps. `hidden` and `failed` count the rows as they
  // end; unconfirmed rows are in neither.
  virtual void HideEnded(int /*hidden*/, int /*failed*/, bool /*stopped*/) {}

  // A reply (from `host`) tried to set or shadow the login's session cookies
  // and was ignored: the run goes on with the session it started with. Heard
  // at most once a run, at the first report of the run after the attempt and
  // before its end.
  virtual void SessionKept(const Text& /*host*/) {}
};

// Hands each report on as it is: a call to make on another observer, later or
// elsewhere (the window's relay queues it for the window's thread). Every
// event of RunObserver has its line here, so that whatever forwards carries
// it without knowing it.
class ForwardingObserver : public RunObserver {
 public:
  using Event = std::function<void(RunObserver&)>;

  void FetchStarted() override {
    Forward([](RunObserver& o) { o.FetchStarted(); });
  }
  void FetchPage(int pageOffset, int rows) override {
    Forward([=](RunObserver& o) { o.FetchPage(pageOffset, rows); });
  }
  void FetchRequest(int pageOffset) override {
    Forward([=](RunObserver& o) { o.FetchRequest(pageOffset); });
  }
  void FetchRetry(int pageOffset, int attempt, std::chrono::milliseconds wait) override {
    Forward([=](RunObserver& o) { o.FetchRetry(pageOffset, attempt, wait); });
  }
  void FetchPageLost(const LostPage& lost) override {
    Forward([=](RunObserver& o) { o.FetchPageLost(lost); });
  }
  void FetchEnded(FetchEnd end, int pageOffset, int rows) override {
    Forward([=](RunObserver& o) { o.FetchEnded(end, pageOffset, rows); });
  }
  void CheckStarted() override {
    Forward([](RunObserver& o) { o.CheckStarted(); });
  }
  void CheckEnded(FetchEnd end, int pageOffset, int listed, int marked) override {
    Forward([=](RunObserver& o) { o.CheckEnded(end, pageOffset, listed, marked); });
  }
  void HideStarted(int ticked) override {
    Forward([=](RunObserver& o) { o.HideStarted(ticked); });
  }
  void HideRowStarted(int row) override {
    Forward([=](RunObserver& o) { o.HideRowStarted(row); });
  }
  void HideRowFinished(int row, bool hidden, const TransferFailure& failure) override {
    Forward([=](RunObserver& o) { o.HideRowFinished(row, hidden, failure); });
  }
  void HidePause(std::chrono::milliseconds pause) override {
    Forward([=](RunObserver& o) { o.HidePause(pause); });
  }
  void HideCheckStarted(int rows) override {
    Forward([=](RunObserver& o) { o.HideCheckStarted(rows); });
  }
  void HideRowResent(int row) override {
    Forward([=](RunObserver& o) { o.HideRowResent(row); });
  }
  void HideRowSettled(int row, Settlement how, bool hidden, const TransferFailure& failure) override {
    Forward([=](RunObserver& o) { o.HideRowSettled(row, how, hidden, failure); });
  }
  void HideCheckEnded(const HideCheck& check) override {
    Forward([=](RunObserver& o) { o.HideCheckEnded(check); });
  }
  void HideEnded(int hidden, int failed, bool stopped) override {
    Forward([=](RunObserver& o) { o.HideEnded(hidden, failed, stopped); });
  }
  void SessionKept(const Text& host) override {
    Forward([=](RunObserver& o) { o.SessionKept(host); });
  }

 protected:
  virtual void Forward(Event event) = 0;
};

// nullptr restores the silent default.
// Returns the observer installed before (nullptr: the silent one).
RunObserver* InstallRunObserver(RunObserver* observer);
// The observer installed now (nullptr: the silent one).
RunObserver* InstalledRunObserver();
// What the routines report to: the installed observer, told also of a reply
// that tried to change the session since the run began.
RunObserver& Observer();
