#pragma once

// The hide layer: one hide request per ticked row, its pacing, and the settings scope of a run.

// Sends one hide request for every ticked row and writes each outcome into the
// row. Runs to its end on the calling thread (the hide button starts it on a
// thread of its own). A stop (RequestStop) cuts the request in flight (its
// row reads as failed) and no further row is sent; the end steps run as
// always. The installed RunObserver hears each row's outcome and its reason,
// and the pacing set with SetHidePacing spaces the requests.
void HideSelectedAnswers();
