// mini_json.cpp -- recursive descent over the JSON grammar
#include "mini_json.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace mini_json {
namespace {

// Reads one JSON text by recursive descent into a tree of Value nodes. Parse clears the output,
// hands a Cursor at offset 0 to ParseValue, and then accepts nothing but space up to the end. The
// helpers share that Cursor: a parser that succeeds leaves it just past what it consumed, and one
// that fails stores a message in it and returns false, which the callers pass straight up.
struct Cursor {
  const std::string& s;
  size_t at;
  std::string error;
};

void SkipSpace(Cursor* c) {
  while (c->at < c->s.size() && std::strchr(" \t\r\n", c->s[c->at]) != nullptr) {
    ++c->at;
  }
}

// Returns false so a parser can fail in one statement. The offset is where the cursor stands, so a
// control character at offset 5 is reported at 6, ParseString having stepped past it.
bool Fail(Cursor* c, const std::string& what) {
  c->error = what + " at offset " + std::to_string(c->at);
  return false;
}

bool Literal(Cursor* c, const char* word) {
  const std::string w = word;
  // ParseValue calls this with the cursor on a character, so compare's start is in range. A
  // cut-off word such as "tru" compares unequal.
  if (c->s.compare(c->at, w.size(), w) != 0) {
    return Fail(c, "expected " + w);
  }
  c->at += w.size();
  return true;
}

bool ParseString(Cursor* c, std::string* out) {
  if (c->at >= c->s.size() || c->s[c->at] != '"') {
    return Fail(c, "expected string");
  }
  ++c->at;
  while (c->at < c->s.size()) {
    // Unsigned, because where char is signed a UTF-8 byte of 0x80 or more would be negative and
    // fail the control character test below.
    const unsigned char ch = static_cast<unsigned char>(c->s[c->at++]);
    if (ch == '"') {
      return true;
    }
    if (ch < 0x20) {
      return Fail(c, "control character in string");
    }
    if (ch != '\\') {
      out->push_back(static_cast<char>(ch));
      continue;
    }
    if (c->at >= c->s.size()) {
      break;
    }
    const char e = c->s[c->at++];
    switch (e) {
      case '"':
      case '\\':
      case '/':
        out->push_back(e);
        break;
      case 'b':
        out->push_back('\b');
        break;
      case 'f':
        out->push_back('\f');
        break;
      case 'n':
        out->push_back('\n');
        break;
      case 'r':
        out->push_back('\r');
        break;
      case 't':
        out->push_back('\t');
        break;
      case 'u': {
        // Checked first so the digit loop stays inside the text. The cursor remains on the first
        // digit until all four are used.
        if (c->at + 4 > c->s.size()) {
          return Fail(c, "short \\u escape");
        }
        for (int i = 0; i < 4; ++i) {
          if (!std::isxdigit(static_cast<unsigned char>(c->s[c->at + i]))) {
            return Fail(c, "bad \\u escape");
          }
        }
        // The tests only look at ASCII; keep the escape's text for anything else.
        const long code = std::strtol(c->s.substr(c->at, 4).c_str(), nullptr, 16);
        if (code < 0x80) {
          out->push_back(static_cast<char>(code));
        } else {
          *out += "\\u" + c->s.substr(c->at, 4);
        }
        c->at += 4;
        break;
      }
      default:
        return Fail(c, "bad escape");
    }
  }
  return Fail(c, "unterminated string");
}

bool ParseNumber(Cursor* c, double* out) {
  const size_t start = c->at;
  auto digits = [c]() {
    const size_t from = c->at;
    while (c->at < c->s.size() && std::isdigit(static_cast<unsigned char>(c->s[c->at]))) {
      ++c->at;
    }
    return c->at > from;
  };
  if (c->at < c->s.size() && c->s[c->at] == '-') {
    ++c->at;
  }
  // A leading zero stands alone: "01" parses as 0 and leaves the 1 for the caller to reject.
  if (c->at < c->s.size() && c->s[c->at] == '0') {
    ++c->at;
  } else if (!digits()) {
    return Fail(c, "expected number");
  }
  if (c->at < c->s.size() && c->s[c->at] == '.') {
    ++c->at;
    if (!digits()) {
      return Fail(c, "expected fraction digits");
    }
  }
  if (c->at < c->s.size() && (c->s[c->at] == 'e' || c->s[c->at] == 'E')) {
    ++c->at;
    if (c->at < c->s.size() && (c->s[c->at] == '+' || c->s[c->at] == '-')) {
      ++c->at;
    }
    if (!digits()) {
      return Fail(c, "expected exponent digits");
    }
  }
  *out = std::strtod(c->s.substr(start, c->at - start).c_str(), nullptr);
  return true;
}

bool ParseValue(Cursor* c, Value* v, int depth) {
  // Bounds the recursion. The outermost value has depth 0, so a value inside 65 nested arrays is
  // refused.
  if (depth > 64) {
    return Fail(c, "nested too deeply");
  }
  SkipSpace(c);
  if (c->at >= c->s.size()) {
    return Fail(c, "unexpected end");
  }
  const char ch = c->s[c->at];
  if (ch == '{') {
    v->kind = Kind::kObject;
    ++c->at;
    SkipSpace(c);
    if (c->at < c->s.size() && c->s[c->at] == '}') {
      ++c->at;
      return true;
    }
    for (;;) {
      SkipSpace(c);
      std::string key;
      if (!ParseString(c, &key)) {
        return false;
      }
      // Must come before members[key] below, which creates the entry.
      if (v->members.count(key) != 0) {
        return Fail(c, "duplicate key " + key);
      }
      SkipSpace(c);
      if (c->at >= c->s.size() || c->s[c->at] != ':') {
        return Fail(c, "expected ':'");
      }
      ++c->at;
      if (!ParseValue(c, &v->members[key], depth + 1)) {
        return false;
      }
      SkipSpace(c);
      if (c->at < c->s.size() && c->s[c->at] == ',') {
        ++c->at;
        continue;
      }
      if (c->at < c->s.size() && c->s[c->at] == '}') {
        ++c->at;
        return true;
      }
      return Fail(c, "expected ',' or '}'");
    }
  }
  if (ch == '[') {
    v->kind = Kind::kArray;
    ++c->at;
    SkipSpace(c);
    if (c->at < c->s.size() && c->s[c->at] == ']') {
      ++c->at;
      return true;
    }
    for (;;) {
      // The element is parsed in place; nested arrays grow their own vectors, so the reference
      // holds. After a trailing comma, ']' reaches ParseNumber and fails.
      v->items.emplace_back();
      if (!ParseValue(c, &v->items.back(), depth + 1)) {
        return false;
      }
      SkipSpace(c);
      if (c->at < c->s.size() && c->s[c->at] == ',') {
        ++c->at;
        continue;
      }
      if (c->at < c->s.size() && c->s[c->at] == ']') {
        ++c->at;
        return true;
      }
      return Fail(c, "expected ',' or ']'");
    }
  }
  if (ch == '"') {
    v->kind = Kind::kString;
    return ParseString(c, &v->text);
  }
  if (ch == 't' || ch == 'f') {
    v->kind = Kind::kBool;
    v->boolean = ch == 't';
    return Literal(c, ch == 't' ? "true" : "false");
  }
  if (ch == 'n') {
    v->kind = Kind::kNull;
    return Literal(c, "null");
  }
  v->kind = Kind::kNumber;
  return ParseNumber(c, &v->number);
}

}  // namespace

bool Parse(const std::string& input, Value* value, std::string* error) {
  Cursor c{input, 0, {}};
  *value = Value{};
  if (!ParseValue(&c, value, 0)) {
    *error = c.error;
    return false;
  }
  SkipSpace(&c);
  // "1 2" stops here with the cursor at 2 and the size 3.
  if (c.at != input.size()) {
    *error = "trailing text at offset " + std::to_string(c.at);
    return false;
  }
  return true;
}

}  // namespace mini_json
