/*
 * Implements the USB block read, the USB vendor SET request and the building of "@TYV_SET" command
 * text. A block read sends two vendor GET requests 200 ms apart and accepts the second answer only
 * when both answers echo the block number. SetCommandText writes a whole element into its fixed
 * buffer or none of it, checking the length before it copies.
 */
#include "Formats/DeviceFormats.h"

#include <win/fileio.h>
#include <win/kernel.h>
#include <win/usbprint.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr BYTE kVendorGetFirst = 0x60;
constexpr BYTE kVendorGetSecond = 0x61;
constexpr BYTE kVendorSet = 0x62;
constexpr DWORD kBetweenRequestsMs = 200;
constexpr std::string_view kElementHead = "@TYV_SET";

// Sends {request, 0, block}, with block cut to its low byte, and reads up to one block; error is
// written only on failure.
bool VendorGet(HANDLE printer, BYTE request, int block, BYTE* answer, DWORD* error) {
  BYTE input[3] = {request, 0x00, static_cast<BYTE>(block)};
  DWORD returned = 0;
  if (DeviceIoControl(printer, IOCTL_USBPRINT_VENDOR_GET_COMMAND, input, sizeof input, answer,
                      static_cast<DWORD>(kDeviceBlockSize), &returned, nullptr))
    return true;
  if (error != nullptr) *error = GetLastError();
  return false;
}

}  // namespace

UsbBlockOutcome ReadDeviceBlockUsb(HANDLE printer, int block, BYTE* out64, DWORD* error, BYTE* answerByte) {
  BYTE answer[kDeviceBlockSize] = {};
  if (!VendorGet(printer, kVendorGetFirst, block, answer, error)) return UsbBlockOutcome::FirstRequestFailed;
  // The first answer only confirms the block number; its data is not kept.
  if (answer[0] != static_cast<BYTE>(block)) {
    if (answerByte != nullptr) *answerByte = answer[0];
    return UsbBlockOutcome::FirstAnswerWrong;
  }
  Sleep(kBetweenRequestsMs);
  // Clearing the buffer keeps byte 4 of the first answer from passing the second check.
  std::memset(answer, 0, sizeof answer);
  if (!VendorGet(printer, kVendorGetSecond, block, answer, error)) return UsbBlockOutcome::SecondRequestFailed;
  if (answer[4] != static_cast<BYTE>(block)) {
    if (answerByte != nullptr) *answerByte = answer[4];
    return UsbBlockOutcome::SecondAnswerWrong;
  }
  // out64 is written only on full success; on every failure it keeps what it held.
  std::memcpy(out64, answer, kDeviceBlockSize);
  return UsbBlockOutcome::Read;
}

BOOL SendVendorSetPiece(HANDLE printer, const char* text, int length) {
  // For example, 10 text bytes go out as a 13-byte request; a null text is accepted only with
  // length 0.
  if (length < 0 || length > kVendorSetPiece || (text == nullptr && length > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BYTE packet[3 + kVendorSetPiece] = {kVendorSet, 0xFF, 0x00};
  std::copy(text, text + length, packet + 3);
  DWORD returned = 0;
  return DeviceIoControl(printer, IOCTL_USBPRINT_VENDOR_SET_COMMAND, packet, static_cast<DWORD>(length + 3), nullptr, 0,
                         &returned, nullptr);
}

bool SetCommandText::Append(std::string_view keyword, std::string_view value) {
  if (value.size() > kMaxCount) return false;
  char count[4];
  // For example, Append("WPAPASS", "abc") gives "@TYV_SET007WPAPASS003abc", 24 bytes.
  std::snprintf(count, sizeof count, "%03zu", value.size());
  return AppendElement(keyword, count, value);
}

bool SetCommandText::AppendNumber(std::string_view keyword, std::int32_t number) {
  char digits[16];
  // "%03d" pads to three digits: 5 gives "005", -5 gives "-05" and 1234 gives "1234"; length is
  // what snprintf wrote.
  int length = std::snprintf(digits, sizeof digits, "%03d", number);
  return AppendElement(keyword, std::string_view(digits, static_cast<std::size_t>(length)), {});
}

bool SetCommandText::AppendElement(std::string_view keyword, std::string_view afterKeyword, std::string_view value) {
  if (keyword.size() > kMaxCount) return false;
  std::size_t elementLength = kElementHead.size() + 3 + keyword.size() + afterKeyword.size() + value.size();
  // The check runs before any write, so a refused element leaves the text as it was. The
  // terminator always fits because m_text holds one byte beyond the largest capacity.
  if (elementLength > m_capacity - m_length) return false;
  char count[4];
  std::snprintf(count, sizeof count, "%03zu", keyword.size());
  char* out = m_text + m_length;
  for (std::string_view piece : {kElementHead, std::string_view(count, 3), keyword, afterKeyword, value})
    out = std::copy(piece.begin(), piece.end(), out);
  *out = '\0';
  m_length += elementLength;
  return true;
}
