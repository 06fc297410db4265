// The key filters of the input edit controls: whether a typed character may
// go into the field. Only typed characters are filtered; backspace always
// passes, and every code a rule does not name is refused.
#pragma once

#include <string>
#include <string_view>

// A typed character and the field as it stands: its text and the selection
// [selStart, selEnd) that the character replaces.
struct EditKey {
  std::wstring_view text;
  int selStart = 0;
  int selEnd = 0;
  wchar_t ch = 0;

  // The text without the selection.
  std::wstring remaining() const;
  // The text as it would be after the key.
  std::wstring candidate() const;
};

constexpr wchar_t kBackspace = 8;

// CLimitEdit's character sets by mode (0 digits and '.', 2 digits, both with
// at most 7 characters; 4 printable ASCII; 6 digits; 7 digits and letters;
// 8 hexadecimal digits, ':' and '%'; 9 digits, letters, '-', '_', '.' and ':';
// 10 the same without ':'; 11 hexadecimal digits, ':', '.' and '%'). A mode
// outside these admits only backspace.
bool LimitEditAccepts(int mode, const EditKey& key);

// CAdjustEdit: a signed adjustment, an optional leading '-' and at most two
// digits.
bool AdjustEditAccepts(const EditKey& key);

// CPitchEdit: a decimal of at most five characters, at most two digits before
// a point that has none, at most two after the first point.
bool PitchEditAccepts(const EditKey& key);
