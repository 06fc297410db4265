// SetupAPI's INF functions over platform::inf.
#include "inf_file.h"

#include "../core/live_objects.h"
#include "../files/nocase.h"

#include <win/setupapi.h>

#include <cstring>

namespace {

using platform::detail::equalsNoCase;

struct OpenInf {
  platform::inf::File file;
};

// The open INFs, so that a stale or made-up handle fails cleanly.
platform::LiveObjects<OpenInf>& openInfs() {
  // Allocated once and never destroyed, so the table stays usable for calls made while other
  // statics are being torn down at exit.
  static auto* live = new platform::LiveObjects<OpenInf>;
  return *live;
}

// Runs `use` on the INF behind `handle`; FALSE with ERROR_INVALID_HANDLE when there is none.
template <class Use>
BOOL withInf(HINF handle, Use use) {
  // The handle is looked up in the table, and `use` runs on the parsed file only when the handle
  // names a live entry.
  return openInfs().call(handle, [&](OpenInf& open) { return use(open.file); });
}

// The line a context names, or null with the last error set.
const platform::inf::Line* lineOf(const platform::inf::File& file, const INFCONTEXT& context) {
  // Section and Line are indices into the parsed file, so a context kept from another INF or built
  // by hand is checked against this file's sizes before any use.
  if (context.Section >= file.sections.size() || context.Line >= file.sections[context.Section].lines.size()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return &file.sections[context.Section].lines[context.Line];
}

// Checks the context pointer, then its handle, then its indices, in that order. `use` only ever
// sees a line that exists, and any failure returns FALSE with the last error already set by the
// step that failed.
template <class Use>
BOOL withLine(const INFCONTEXT* context, Use use) {
  if (!context) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return withInf(context->Inf, [&](const platform::inf::File& file) -> BOOL {
    const auto* line = lineOf(file, *context);
    return line && use(file, *line);
  });
}

// The index of a section, or the error.
std::optional<UINT> sectionIndex(const platform::inf::File& file, LPCWSTR name) {
  // A null name falls through to the not-found error. The first section whose name matches without
  // case wins, although parse has already merged sections that share a name.
  if (name)
    for (UINT i = 0; i < file.sections.size(); ++i)
      if (equalsNoCase(file.sections[i].name, name)) return i;
  SetLastError(ERROR_SECTION_NOT_FOUND);
  return std::nullopt;
}

// Copies a text with its terminator under SetupAPI's size rules.
BOOL copyOut(const std::wstring& text, LPWSTR buffer, DWORD size, LPDWORD required) {
  // The size counts the terminator: "abc" needs 4, and `required` gets 4 whether or not the copy
  // happens.
  const DWORD needed = static_cast<DWORD>(text.size() + 1);
  if (required) *required = needed;
  if (!buffer) {
    // A null buffer with size 0 is a size query: it succeeds with only `required` filled.
    if (size == 0) return TRUE;
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, text.c_str(), needed * sizeof(wchar_t));
  return TRUE;
}

BOOL findFirst(HINF inf, LPCWSTR section, LPCWSTR key, INFCONTEXT& context) {
  return withInf(inf, [&](const platform::inf::File& file) -> BOOL {
    const auto index = sectionIndex(file, section);
    if (!index) return FALSE;
    const auto& lines = file.sections[*index].lines;
    for (UINT i = 0; i < lines.size(); ++i) {
      // A null key matches the section's first line. Otherwise keys are compared without case, and
      // a keyless line with one field carries that field as its key.
      if (key && !equalsNoCase(lines[i].key, key)) continue;
      context = {inf, inf, *index, i};
      return TRUE;
    }
    SetLastError(ERROR_LINE_NOT_FOUND);
    return FALSE;
  });
}

}  // namespace

HINF SetupOpenInfFileW(LPCWSTR fileName, LPCWSTR infClass, DWORD infStyle, UINT* errorLine) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  DWORD error = 0;
  UINT line = 0;
  // A null class becomes empty, which read takes as no class check.
  auto file = platform::inf::read(platform::inf::infPath(fileName), infClass ? infClass : L"", infStyle, error, line);
  // Written on success too, because read resets it to 0 first.
  if (errorLine) *errorLine = line;
  if (!file) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  return openInfs().add(new OpenInf{std::move(*file)});
}

void SetupCloseInfFile(HINF inf) { openInfs().destroy(inf); }

BOOL SetupFindFirstLineW(HINF inf, LPCWSTR section, LPCWSTR key, PINFCONTEXT context) {
  if (!context) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return findFirst(inf, section, key, *context);
}

BOOL SetupFindNextLine(const INFCONTEXT* in, PINFCONTEXT out) {
  if (!out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return withLine(in, [&](const platform::inf::File& file, const platform::inf::Line&) -> BOOL {
    INFCONTEXT next = *in;
    // Moves only within the current section: past its last line the call fails and `out` is left
    // unchanged.
    if (++next.Line >= file.sections[next.Section].lines.size()) {
      SetLastError(ERROR_LINE_NOT_FOUND);
      return FALSE;
    }
    *out = next;
    return TRUE;
  });
}

LONG SetupGetLineCountW(HINF inf, LPCWSTR section) {
  // Stays -1 for a bad handle or a missing section, since neither path assigns it.
  LONG count = -1;
  withInf(inf, [&](const platform::inf::File& file) -> BOOL {
    const auto index = sectionIndex(file, section);
    if (index) count = static_cast<LONG>(file.sections[*index].lines.size());
    return TRUE;
  });
  return count;
}

BOOL SetupGetLineByIndexW(HINF inf, LPCWSTR section, DWORD index, PINFCONTEXT context) {
  if (!context) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return withInf(inf, [&](const platform::inf::File& file) -> BOOL {
    const auto found = sectionIndex(file, section);
    if (!found) return FALSE;
    if (index >= file.sections[*found].lines.size()) {
      SetLastError(ERROR_LINE_NOT_FOUND);
      return FALSE;
    }
    *context = {inf, inf, *found, index};
    return TRUE;
  });
}

DWORD SetupGetFieldCount(const INFCONTEXT* context) {
  DWORD count = 0;
  withLine(context, [&](const platform::inf::File&, const platform::inf::Line& line) -> BOOL {
    // A bad context leaves the count at 0, the same as a line with no fields.
    count = static_cast<DWORD>(line.fields.size());
    return TRUE;
  });
  return count;
}

BOOL SetupGetStringFieldW(const INFCONTEXT* context, DWORD index, LPWSTR buffer, DWORD bufferSize,
                          LPDWORD requiredSize) {
  return withLine(context, [&](const platform::inf::File&, const platform::inf::Line& line) -> BOOL {
    // Index 0 is the key and index n is fields[n-1]. For example, "a=b,c" gives "a", "b" and "c"
    // for 0, 1 and 2, and fails from 3 on.
    if (index > line.fields.size()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    return copyOut(index == 0 ? line.key : line.fields[index - 1], buffer, bufferSize, requiredSize);
  });
}

BOOL SetupGetLineTextW(const INFCONTEXT* context, HINF inf, LPCWSTR section, LPCWSTR key, LPWSTR buffer,
                       DWORD bufferSize, LPDWORD requiredSize) {
  INFCONTEXT found{};
  if (!context) {
    // Without a context, the line is the first in `section` whose key matches. A null key fails
    // with ERROR_INVALID_PARAMETER, while a failed lookup keeps findFirst's own error.
    if (!key || !findFirst(inf, section, key, found)) {
      if (!key) SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    context = &found;
  }
  return withLine(context, [&](const platform::inf::File&, const platform::inf::Line& line) -> BOOL {
    return copyOut(platform::inf::text(line), buffer, bufferSize, requiredSize);
  });
}
