#pragma once

#include <QString>

#include "text/gbk_text.h"

// The one crossing between the program's GBK texts and Qt's strings, at the
// widget boundary.
inline QString FromGbk(const Text& text) {
  return QString::fromStdU16String(Utf16FromGbk(text));
}
inline Text ToGbk(const QString& text) {
  return GbkFromUtf16(text.toStdU16String());
}
