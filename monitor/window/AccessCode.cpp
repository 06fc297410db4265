/*
 * Pulls the device's access-code settings out of raw memory blocks 1, 5 and 9, and matches an
 * entered code against the stored codes. Each read fails to nullopt when its block was not read.
 * New codes must pass the length, match and alphanumeric checks.
 */
#include "AccessCode.h"

namespace {

constexpr int kProtectionByte = 57;

// Takes kAccessCodeChars characters starting at offset first, with an inclusive end.
std::optional<CString> codeOf(BlockBytes block, int number, int first) {
  if (!BlockWasRead(block, number)) return std::nullopt;
  return BlockText(block, first, first + kAccessCodeChars - 1);
}

bool isAlphanumeric(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

}  // namespace

// An unread block 1 counts as protected, so a code is required whenever the protection byte is
// unknown.
bool AccessCodeRequired(BlockBytes block1) { return !BlockWasRead(block1, 1) || block1[kProtectionByte] == 1; }

std::optional<CString> FirstAccessCode(BlockBytes block5) { return codeOf(block5, 5, 46); }

std::optional<CString> SecondAccessCode(BlockBytes block9) { return codeOf(block9, 9, 56); }

std::optional<BYTE> AccessModeForEntry(const CString& entry, const std::optional<CString>& firstCode,
                                       const std::optional<CString>& secondCode) {
  // The first code is tested before the second, so an entry that matches both yields
  // kAccessFirstCode. An empty entry gives kAccessEmptyCode only when no stored code is empty.
  if (firstCode && entry == *firstCode) return kAccessFirstCode;
  if (secondCode && entry == *secondCode) return kAccessSecondCode;
  if (entry.IsEmpty()) return kAccessEmptyCode;
  return std::nullopt;
}

// Allows only printable ASCII from 0x20 to 0x7E, and empty text passes.
bool IsPrintableAccessText(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] < 0x20 || text[i] > 0x7E) return false;
  }
  return true;
}

NewCodeCheck CheckNewAccessCode(const CString& newCode, const CString& confirmation) {
  // Length is checked before the match test, so a mismatched pair with an overlong side reports
  // TooLong. A matching empty pair reports Invalid.
  if (newCode.GetLength() > kAccessCodeChars || confirmation.GetLength() > kAccessCodeChars) {
    return NewCodeCheck::TooLong;
  }
  if (newCode != confirmation) return NewCodeCheck::Mismatch;
  if (newCode.IsEmpty()) return NewCodeCheck::Invalid;
  for (int i = 0; i < newCode.GetLength(); ++i) {
    if (!isAlphanumeric(newCode[i])) return NewCodeCheck::Invalid;
  }
  return NewCodeCheck::Accepted;
}
