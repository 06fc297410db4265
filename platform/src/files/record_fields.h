// Records of the machine state's stores as text lines (record_text.h): the
// record's kind, then one key=value field per member that a table names.
// A reader ignores fields it does not know, so that a newer store still reads.
#pragma once

#include "record_text.h"

#include <platform/utf8.h>
#include <win/base.h>

#include <charconv>
#include <string>
#include <variant>
#include <vector>

namespace platform::detail {

template <class T>
struct Field {
  const char* key;
  std::variant<std::wstring T::*, DWORD T::*> member;
};

template <class T, std::size_t N>
void writeRecord(std::string& out, std::string_view kind, const T& record, const Field<T> (&fields)[N]) {
  out += kind;
  for (const auto& field : fields) {
    out += '\t';
    out += field.key;
    out += '=';
    if (const auto* text = std::get_if<std::wstring T::*>(&field.member))
      out += escapeField(toUtf8(record.*(*text)));
    else
      out += std::to_string(record.*std::get<DWORD T::*>(field.member));
  }
  out += '\n';
}

// `parts` is one line split at TAB, its kind first.
template <class T, std::size_t N>
T readRecord(const std::vector<std::string_view>& parts, const Field<T> (&fields)[N]) {
  T record;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const auto equals = parts[i].find('=');
    if (equals == std::string_view::npos) continue;
    const auto key = parts[i].substr(0, equals);
    const auto value = parts[i].substr(equals + 1);
    for (const auto& field : fields) {
      if (key != field.key) continue;
      if (const auto* text = std::get_if<std::wstring T::*>(&field.member)) {
        record.*(*text) = fromUtf8(unescapeField(value));
      } else {
        DWORD number = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        if (error == std::errc{} && end == value.data() + value.size())
          record.*std::get<DWORD T::*>(field.member) = number;
      }
    }
  }
  return record;
}

}  // namespace platform::detail
