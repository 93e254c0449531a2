#pragma once

// The check: which rows of the list the site no longer lists.

// Pages through the site's answer list, as the fetch does and with the same
// tries, without touching the rows; then, only when every page was read,
// writes StatusUnlisted into the status of each row whose answer id the
// site no longer lists. Rows still listed keep their status. Runs to its end
// on the calling thread; a stop ends it without marking anything. The
// installed RunObserver hears it as CheckStarted, its pages, CheckEnded.
void CheckHiddenAnswers();
