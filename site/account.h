#pragma once

#include <string>
#include <vector>

#include "text/gbk_text.h"

namespace site {

struct Answer {
  std::string id;         // decimal digits
  std::string checkCode;  // no line break and no "\" >   <span class=\""
  Text title;             // GBK; no line break and no " </a>  </p> ..." right delimiter
  bool hidden = false;
};

struct Account {
  std::string name;
  std::string password;
  std::string session;  // value of the session cookie; AddAccount makes one when empty
  std::vector<Answer> answers;
};

}  // namespace site
