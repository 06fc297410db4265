// Records of the machine state's stores as text lines (record_text.h): the
// record's kind, then one key=value field per member that a table names.
// A reader keeps the fields it cannot read, as stored, in the record's
// `unknownFields` (those of keys it does not know, and numbers it cannot
// read, whose member keeps its default), and a writer puts them back after
// the fields it knows, a number's text while its member still holds its
// default (KeptFields): a newer store still reads, and an older program's
// rewrite keeps what a newer one wrote.
#pragma once

#include "record_text.h"

#include <platform/utf8.h>
#include <win/base.h>

#include <algorithm>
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
  static const T defaults{};
  KeptFields kept(record.unknownFields);
  out += kind;
  for (const auto& field : fields) {
    const auto* text = std::get_if<std::wstring T::*>(&field.member);
    const auto* number = std::get_if<DWORD T::*>(&field.member);
    if (number && kept.asStored(field.key, record.*(*number) == defaults.*(*number))) continue;
    out += '\t';
    out += field.key;
    out += '=';
    out += text ? escapeField(toUtf8(record.*(*text))) : std::to_string(record.*(*number));
  }
  out += kept.rest();
  out += '\n';
}

// `parts` is one line split at TAB, its kind first.
template <class T, std::size_t N>
T readRecord(const std::vector<std::string_view>& parts, const Field<T> (&fields)[N]) {
  T record;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const auto equals = parts[i].find('=');
    const auto field = std::ranges::find_if(fields, [&](const Field<T>& f) {
      return equals != std::string_view::npos && parts[i].substr(0, equals) == f.key;
    });
    if (field == std::end(fields)) {
      keepField(record.unknownFields, parts[i]);
      continue;
    }
    const auto value = parts[i].substr(equals + 1);
    if (const auto* text = std::get_if<std::wstring T::*>(&field->member))
      record.*(*text) = fromUtf8(unescapeField(value));
    else if (!readNumber(value, record.*std::get<DWORD T::*>(field->member)))
      keepField(record.unknownFields, parts[i]);
  }
  return record;
}

// Replaces `record` with `replacement`, keeping the fields this version does
// not know that `record` held (unless `replacement` brings its own).
template <class T>
void replaceRecord(T& record, const T& replacement) {
  std::string unknownFields = std::move(record.unknownFields);
  record = replacement;
  if (record.unknownFields.empty()) record.unknownFields = std::move(unknownFields);
}

}  // namespace platform::detail
