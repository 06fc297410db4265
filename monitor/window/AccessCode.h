// The access-code rules: which access level a typed code gives, and which new
// codes the device may be given.
#pragma once

#include "DeviceBlocks.h"

#include <optional>

// AccessMode, the access level of one opening of the configuration sheet.
constexpr BYTE kAccessEmptyCode = 0;    // confirmed with an empty code
constexpr BYTE kAccessFirstCode = 1;    // the device's first access code
constexpr BYTE kAccessSecondCode = 2;   // the device's second access code (service mode)
constexpr BYTE kAccessUnprotected = 3;  // the device has no access-code protection
constexpr BYTE kAccessCancelled = 4;

constexpr int kAccessCodeChars = 8;

// Whether the configuration sheet needs the access code first: the device
// says its protection is on (block 1 byte 57), or block 1 was not read, in
// which case nothing says the protection is off.
bool AccessCodeRequired(BlockBytes block1);

// The device's first (block 5 bytes 46 to 53) and second (block 9 bytes 56 to
// 63) access codes; nullopt when that block was not read, so that a cleared
// slot never matches a typed code.
std::optional<CString> FirstAccessCode(BlockBytes block5);
std::optional<CString> SecondAccessCode(BlockBytes block9);

// The access level that a typed code gives: the first code, then the second,
// then an empty entry; nullopt for a wrong code. Comparisons are exact.
std::optional<BYTE> AccessModeForEntry(const CString& entry, const std::optional<CString>& firstCode,
                                       const std::optional<CString>& secondCode);

// Access-code fields take printable ASCII only (space to '~').
bool IsPrintableAccessText(const CString& text);

enum class NewCodeCheck { Accepted, TooLong, Mismatch, Invalid };
// A new access code and its confirmation: each at most 8 characters, equal,
// not empty, digits and letters only.
NewCodeCheck CheckNewAccessCode(const CString& newCode, const CString& confirmation);
