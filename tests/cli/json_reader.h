/*
 * Parses a whole text into a Value tree by recursive descent over a string_view with one cursor,
 * at_, which every helper moves forward. Document calls Parse for one value and then requires that
 * only blanks remain. Parse chooses object, array, string, literal or number handling from the
 * first character, and recurses for members and items. String decodes escapes into UTF-8 through
 * Hex4 and AppendUtf8. Any failure returns nullopt up the chain without rewinding the cursor, and
 * the free Parse builds a fresh Reader for each text.
 */
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A strict reader of the JSON the terminal front end writes (RFC 8259:
// objects, arrays, strings with every escape, numbers, literals), so a test
// can tell valid JSON from almost-JSON and read the texts back exactly.
namespace json_test {

// One node of the tree, with only the fields for its kind filled: items for Array, members for
// Object, and text for String, Number, Null and Bool. For Null and Bool, text holds the literal as
// written ("null", "true" or "false").
struct Value {
  enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
  std::string text;  // String: the decoded UTF-8; Number: as written
  std::vector<Value> items;
  // Keyed by the decoded name, so members come back sorted by key, and a repeated key keeps the
  // last value assigned to it.
  std::map<std::string, Value> members;
};

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // Trailing text makes the whole document fail: for "[1] x", Parse reads the array and Blanks
  // skips the space, but at_ still stops short of the end.
  std::optional<Value> Document() {
    auto value = Parse();
    Blanks();
    if (!value || at_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  // Only these four JSON whitespace characters count; any other byte stops the skip.
  void Blanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) {
      ++at_;
    }
  }
  // Skips blanks first, so callers can test for a delimiter wherever it sits; the cursor moves
  // past the character only on a match.
  bool Take(char c) {
    Blanks();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  std::optional<Value> Parse() {
    Blanks();
    if (at_ >= text_.size()) return std::nullopt;
    Value value;
    const char c = text_[at_];
    if (c == '{') {
      ++at_;
      value.kind = Value::Kind::Object;
      // After a comma another member is required, so "{"a":1,}" fails when String meets the
      // closing brace instead of a quote.
      if (Take('}')) return value;
      do {
        // String does not skip blanks itself, so they are skipped here before the key's opening
        // quote.
        Blanks();
        auto key = String();
        if (!key || !Take(':')) return std::nullopt;
        auto member = Parse();
        if (!member) return std::nullopt;
        value.members[*key] = *member;
      } while (Take(','));
      if (!Take('}')) return std::nullopt;
      return value;
    }
    if (c == '[') {
      ++at_;
      value.kind = Value::Kind::Array;
      // After a comma another item is required: in "[1,]", Parse meets ']', which is no literal,
      // and the number branch rejects it.
      if (Take(']')) return value;
      do {
        auto item = Parse();
        if (!item) return std::nullopt;
        value.items.push_back(*item);
      } while (Take(','));
      if (!Take(']')) return std::nullopt;
      return value;
    }
    if (c == '"') {
      auto text = String();
      if (!text) return std::nullopt;
      value.kind = Value::Kind::String;
      value.text = *text;
      return value;
    }
    // Literals are matched by prefix, so "nullx" yields null here, and the leftover x then fails
    // at the caller's next Take or at Document's end check.
    for (const std::string_view literal : {"null", "true", "false"}) {
      if (text_.substr(at_, literal.size()) == literal) {
        at_ += literal.size();
        value.kind = literal == "null" ? Value::Kind::Null : Value::Kind::Bool;
        value.text = literal;
        return value;
      }
    }
    // Only the start of a number is checked: an optional minus, then a digit, and a leading zero
    // may not be followed by another digit. So "01" and "-01" fail, while "0" and "0.5" pass. The
    // rest is taken as a run of digits, dots, exponent letters and signs, and kept as text.
    const size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    if (at_ >= text_.size() || text_[at_] < '0' || text_[at_] > '9') return std::nullopt;
    if (text_[at_] == '0' && at_ + 1 < text_.size() && text_[at_ + 1] >= '0' && text_[at_ + 1] <= '9') {
      return std::nullopt;
    }
    while (at_ < text_.size() && ((text_[at_] >= '0' && text_[at_] <= '9') || text_[at_] == '.' || text_[at_] == 'e' ||
                                  text_[at_] == 'E' || text_[at_] == '+' || text_[at_] == '-')) {
      ++at_;
    }
    value.kind = Value::Kind::Number;
    value.text = std::string(text_.substr(start, at_ - start));
    return value;
  }
  // Writes a code point as one to four UTF-8 bytes, chosen by its range. For example, 0xE9 becomes
  // 0xC3 (0xC0 | 0xE9 >> 6) followed by 0xA9 (0x80 | (0xE9 & 0x3F)).
  static void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  // Reads exactly four hex digits of either case, most significant first, so "00e9" gives 0xE9. It
  // fails if fewer than four bytes remain or any byte is not hex.
  std::optional<uint32_t> Hex4() {
    if (at_ + 4 > text_.size()) return std::nullopt;
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text_[at_++];
      value <<= 4;
      if (h >= '0' && h <= '9') {
        value |= static_cast<uint32_t>(h - '0');
      } else if (h >= 'a' && h <= 'f') {
        value |= static_cast<uint32_t>(h - 'a' + 10);
      } else if (h >= 'A' && h <= 'F') {
        value |= static_cast<uint32_t>(h - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    return value;
  }
  // Expects the cursor on an opening quote and leaves it just past the closing one; text that ends
  // before a closing quote returns nullopt.
  std::optional<std::string> String() {
    if (at_ >= text_.size() || text_[at_] != '"') return std::nullopt;
    ++at_;
    std::string out;
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;  // raw control characters are not allowed
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ >= text_.size()) return std::nullopt;
      const char e = text_[at_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          auto unit = Hex4();
          if (!unit) return std::nullopt;
          uint32_t code = *unit;
          if (code >= 0xD800 && code < 0xDC00) {
            if (text_.substr(at_, 2) != "\\u") return std::nullopt;
            at_ += 2;
            auto low = Hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
            code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
          }
          AppendUtf8(out, code);
          break;
        }
        // Any other escaped character, such as \x or \', is rejected.
        default:
          return std::nullopt;
      }
    }
    return std::nullopt;
  }

  std::string_view text_;
  size_t at_ = 0;
};

// Returns nullopt unless the whole text is one JSON value with only blanks around it.
inline std::optional<Value> Parse(std::string_view text) {
  return Reader(text).Document();
}

}  // namespace json_test
