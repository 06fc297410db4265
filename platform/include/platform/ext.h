// Extensions: the few things the programs need that Win32 does not give them
// on this system. Program code includes win/ headers and, besides them, this
// header only; everything here is named platform::ext.
//
// - Host paths. A library that opens files by itself (libjpeg, libtiff,
//   OpenCV, libharu, the C++ streams) needs the real path behind a Windows
//   path that the program built.
// - Files opened without following a link, as every temporary file in a
//   shared folder must be opened (Win32 would follow it), a descriptor that
//   closes itself, and a file written whole in one step.
// - Wide arguments of a console program, and an error's text as one line.
// - UTF-16 text. A record exchanged with a host or a file the programs write
//   keeps its text in UTF-16LE (WCHAR on Windows); here wide text is 32-bit
//   wchar_t, so such a field is char16_t and such a file's text is bytes,
//   converted by the functions below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CWinApp;

namespace platform::ext {

// A console program's arguments as wide text, all of them from argv[0] (what
// a wide-character console entry receives): the system hands them over as
// UTF-8 bytes.
std::vector<std::wstring> programArguments(int argc, char** argv);

// How a program tells its user why it cannot start: a message box (a
// program with windows) or one line on stderr (a console program).
enum class Tell { MessageBox, Console };

// Checks, first thing in a program, that the machine state the layer keeps
// (its registry, printers, devices) can be used. When it cannot (a machine
// folder the layer refuses, an error on the way to it), says why, naming the
// folder, where the user looks (a box captioned `program`, or a line that
// starts with `program`), and answers false: the program then ends with a
// failure status. A library never calls it: its calls fail instead.
bool machineStateUsable(std::wstring_view program, Tell tell);

// An error's text for a message or a trace: FormatMessageW's, without its
// line end, or "Error <code>." for a code without a text.
std::wstring errorText(std::uint32_t error);

// Whether the last error a read of a file left (a private-profile read, a
// CreateFileW to read) says the file could not be read, rather than it was
// read or is missing (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND), which
// reads as defaults that are fine to save. A program never writes back what
// it could not read: its user's settings would be lost to a moment's failure.
bool isReadFailure(std::uint32_t lastError);

// A library's application object: InitInstance once the library is loaded,
// ExitInstance when it is unloaded, as the framework does by itself for a
// library on Windows. Declare one, after the object:
//   static platform::ext::LibraryApp libraryApp(theApp);
class LibraryApp {
 public:
  explicit LibraryApp(CWinApp& app);
  ~LibraryApp();
  LibraryApp(const LibraryApp&) = delete;
  LibraryApp& operator=(const LibraryApp&) = delete;

 private:
  CWinApp& app_;
};

// The real path that a Windows path names; empty for a path that names no
// file (a UNC or device path, a name Windows refuses, a relative path while
// the current folder is gone). Existing components are matched without regard
// to case, as Windows matches them.
std::filesystem::path hostPath(std::wstring_view windowsPath);

// Opens a real file with open(2) `flags` (O_NOFOLLOW and O_CLOEXEC added), so
// that a link in its last component is refused; on a drive (A: to Y:) a link
// on the way is followed only while it stays on the drive (EACCES when it
// leaves it), as every writer of the layer reaches a file. A caller creating a
// file that must be new adds O_CREAT | O_EXCL. Returns the descriptor, or -1
// with errno.
int openNoFollow(const std::filesystem::path& path, int flags, unsigned mode = 0600);

// An open file descriptor, closed with its owner (-1: none).
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor();
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives the descriptor up unclosed: its number is no longer this object's.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

// Writes a file whole, as the layer writes its own stores: the bytes go to a
// new file beside it, which then takes its name in one rename, so that a
// reader, or a write that fails part-way (a full disk), finds the old content
// or the new, never a part. A read-only file is not replaced, as Windows keeps
// it. False, with the last error set, when the old content stays.
bool replaceFileContent(std::wstring_view path, std::string_view bytes);

// A fixed-size UTF-16 text field: reading stops at the first NUL or at the
// field's end; writing truncates to what fits with a NUL (never splitting a
// surrogate pair) and zero-fills the rest. An empty field is left alone.
std::wstring fromUtf16Field(std::span<const char16_t> field);
void toUtf16Field(std::span<char16_t> field, std::wstring_view text);

// Text as UTF-16LE bytes, for a file or a record read as bytes: characters
// beyond the BMP become surrogate pairs, values outside Unicode U+FFFD.
std::string toUtf16leBytes(std::wstring_view text);

}  // namespace platform::ext
