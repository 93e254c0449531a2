#pragma once

#include "text/gbk_text.h"

// Pieces of a text cut out between markers, positions counted from 1 as
// FindText counts them.

// The text between the first `left` (searched from `start`) and the next
// `right` after it; empty when either is missing.
Text TextBetween(const Text& text, const Text& left, const Text& right, int start = 1, bool ignoreCase = true);
// The text from `start` up to the first `delimiter`; empty when it is missing.
Text TextBefore(const Text& text, const Text& delimiter, int start = 1, bool ignoreCase = false);
