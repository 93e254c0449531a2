/*
 * Checks the exact byte form of the program's fixed GBK texts: their sizes, the spacing inside the
 * success reply, and that captions are GBK-encoded rather than UTF-8.
 */
#include "text/fixed_texts.h"

#include <gtest/gtest.h>

namespace {

TEST(FixedTexts, ByteLengthsTheSiteAndWireDependOn) {
  const std::pair<const Text*, size_t> cases[] = {
      {&fixed::EndMarker(), 36},      {&fixed::HideSuccessReply(), 55}, {&fixed::TimeoutMessage(), 94},
      {&fixed::AnswerIdLeft(), 12},   {&fixed::AnswerIdRight(), 18},    {&fixed::CheckCodeLeft(), 18},
      {&fixed::CheckCodeRight(), 19}, {&fixed::TitleLeft(), 24},        {&fixed::TitleRight(), 36},
  };
  // On a mismatch, prints the text converted to UTF-8 so the failure message is readable.
  for (const auto& [text, length] : cases) EXPECT_EQ(text->size(), length) << Utf8FromGbk(*text);
}

TEST(FixedTexts, SuccessReplySpacingIsExact) {
  const Text& reply = fixed::HideSuccessReply();
  EXPECT_EQ(reply.front(), ' ');
  EXPECT_EQ(reply.back(), '}');
  // The six blanks between the quoted code and the closing braces must match byte for byte.
  EXPECT_NE(reply.find("\"100121\"      } }"), Text::npos);
}

TEST(FixedTexts, CaptionsAreGbk) {
  EXPECT_EQ(fixed::GroupCaptionPrefix(), GbkFromUtf8("回答记录列表("));
  // Six double-byte characters plus the one-byte ASCII "(" give 13 bytes.
  EXPECT_EQ(fixed::GroupCaptionPrefix().size(), 13u);
  EXPECT_EQ(fixed::LoginConfirmCaption().find(','), 18u);  // the ASCII comma after nine characters
}

}  // namespace
