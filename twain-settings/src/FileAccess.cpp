#include "FileAccess.h"

#include <platform/ext.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace quorra {

std::optional<std::vector<uint8_t>> ReadFileBytes(const std::wstring& path) {
  const auto host = platform::ext::hostPath(path);
  if (host.empty()) return std::nullopt;
  std::ifstream in(host, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
  const auto host = platform::ext::hostPath(path);
  if (host.empty()) return false;
  std::ofstream out(host, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool AppendFileBytes(const std::wstring& path, const std::string& header, const std::string& bytes) {
  const auto host = platform::ext::hostPath(path);
  if (host.empty()) return false;
  const int fd = platform::ext::openNoFollow(host, O_WRONLY | O_CREAT | O_APPEND);
  if (fd < 0) return false;
  struct stat info {};
  std::string text;
  if (::fstat(fd, &info) == 0 && info.st_size == 0) text = header;
  text += bytes;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}

}  // namespace quorra
