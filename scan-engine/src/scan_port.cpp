/*
 * Runs the scanner's single data channel, a USB device or a TCP connection chosen by whether the
 * name is an IP literal. SetName closes whatever is open and classifies the name before Open
 * connects. Close and every send share one mutex, so a cancel sent from another thread never
 * interleaves with a send or meets a channel being closed.
 */
#include "scan_port.h"

#include <algorithm>
#include <cwchar>

namespace pellam {

int PScanPort::SetName(const wchar_t* name) {
  Close();
  // The kind is set before the null check, so a null name still leaves a USB port.
  kind_ = (net::IsIPv4Literal(name) || net::IsIPv6Literal(name)) ? kNetwork : kUsb;
  if (!name) return 0;
  // A name cut to fit would name another device.
  if (std::wcslen(name) > kMaxName) {
    name_.clear();
    return 0;
  }
  name_ = name;
  return 1;
}

int PScanPort::Open(const std::wstring& preferredLocal, const std::function<bool()>& givenUp) {
  if (name_.empty() || kind_ == kUnnamed) return 0;
  if (kind_ == kUsb) return usb_.Open(name_) ? 1 : 0;
  // Only the network path refuses a second open; a USB port is opened again regardless.
  if (IsOpen()) return 0;
  return (net::IsIPv4Literal(name_.c_str()) ? OpenIPv4(preferredLocal, givenUp) : OpenIPv6(givenUp)) ? 1 : 0;
}

bool PScanPort::OpenIPv4(const std::wstring& preferredLocal, const std::function<bool()>& givenUp) {
  // A connect the caller gave up on ends the open: no other address is tried.
  auto connect = [&](const std::wstring& local) {
    return !(givenUp && givenUp()) && net::OpenTcpConnection(name_, AF_INET, socket_, local, givenUp);
  };
  const auto locals = net::ListLocalIPv4Addresses();
  // The first local address sharing the scanner's subnet decides alone: if its connect fails,
  // neither the preferred address nor any other is tried.
  for (const auto& local : locals)
    if (net::SharesSubnet(local, name_)) return connect(local);
  if (!preferredLocal.empty() && connect(preferredLocal)) return true;
  for (const auto& local : locals)
    if (connect(local)) return true;
  return false;
}

bool PScanPort::OpenIPv6(const std::function<bool()>& givenUp) {
  for (const auto& local : net::ListLocalIPv6Addresses()) {
    if (givenUp && givenUp()) return false;
    std::wstring remote = name_;
    if (net::MatchIPv6Scope(local, remote) && net::OpenTcpConnection(remote, AF_INET6, socket_, local, givenUp))
      return true;
  }
  return false;
}

void PScanPort::Close() {
  // The worker may close the channel (a drain that gave up) while the
  // caller's thread sends a cancel on it.
  std::lock_guard lock(sendMutex_);
  net::CloseSocket(socket_);
  usb_.Close();
}

int PScanPort::Send(const void* data, int length) {
  // A negative length becomes an empty part rather than a failure.
  return SendParts({{static_cast<const uint8_t*>(data), static_cast<size_t>(std::max(length, 0))}});
}

int PScanPort::SendParts(std::initializer_list<std::span<const uint8_t>> parts) {
  if (kind_ == kUnnamed) return 0;
  std::lock_guard lock(sendMutex_);
  int total = 0;
  for (const auto part : parts) {
    const int length = static_cast<int>(part.size());
    const int sent = kind_ == kUsb ? usb_.Write(part.data(), length) : net::SendBytes(socket_, part.data(), length);
    if (sent < 0) return sent;
    total += sent;
    // A short send ends the parts: with parts of 8 and 100 bytes where the second sends 60, the
    // result is 68.
    if (sent != length) break;
  }
  return total;
}

int PScanPort::Receive(void* buffer, int size, DWORD waitMs) {
  if (kind_ == kUnnamed) return 0;
  return kind_ == kUsb ? usb_.Read(buffer, size, waitMs) : net::ReceiveTimed(socket_, waitMs, buffer, size);
}

}  // namespace pellam
