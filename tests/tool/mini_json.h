// mini_json.h -- just enough of a JSON parser to check the tool's --json lines
//
// Strict: one value, nothing after it but white space. Numbers are held as doubles.
#ifndef BIZCARD_TEST_MINI_JSON_H
#define BIZCARD_TEST_MINI_JSON_H

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace mini_json {

enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };

struct Value {
  Kind kind = Kind::kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<Value> items;
  std::map<std::string, Value> members;

  bool Has(const std::string& key) const { return members.count(key) != 0; }
  const Value& operator[](const std::string& key) const { return members.at(key); }
};

// Parses `input`; false (with `error` set) when it is not exactly one JSON value.
bool Parse(const std::string& input, Value* value, std::string* error);

}  // namespace mini_json

#endif  // BIZCARD_TEST_MINI_JSON_H
