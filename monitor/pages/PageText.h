// Texts between the pages and the device: fields of the device's blocks,
// the ANSI form the device takes, the text options' buffers, and the checks
// that several pages share.
#pragma once

#include <DeviceBlocks.h>
#include <Src/PJLSetOptions.h>

#include <win/cstring.h>

#include <cstdint>
#include <string>

// A text split over two fields: the second part follows only when the first
// field is full (holds no zero byte).
CString JoinedBlockText(BlockBytes first, int firstFrom, int firstTo, BlockBytes second, int secondFrom, int secondTo);

// The text without its leading white space.
CString WithoutLeadingSpace(const CString& text);

// The ANSI form of a text, as the device keeps it.
std::string AnsiText(const CString& text);

// Writes `text` into bytes from .. from + width - 1 of a block, cut to the
// field and padded with zeros.
void PutBlockText(BYTE* block, int from, int width, std::string_view text);

// Hands a text option its value: the ANSI text into the option's buffer (cut
// to what the buffer holds), then the option marked with its own item id.
using GroupSetter = int (CPJLSetOptions::*)(std::int32_t itemId, std::int32_t value);
void SetTextOption(CPJLSetOptions& options, GroupSetter setter, std::int32_t itemId, const std::string& ansi);

// An e-mail address the device cannot use: no '@', a second '@', '@' first
// or last, a local part or domain whose first '.' is its first or last
// character, or ".." anywhere. An empty address is allowed.
bool IsMailAddressMalformed(const CString& address);
