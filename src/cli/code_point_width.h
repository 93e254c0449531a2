#pragma once

#include <cstdint>

// The terminal cells a code point takes: none for a control character or a
// combining mark, two for an East Asian wide or full-width one, else one.
int CodePointWidth(int32_t c);
