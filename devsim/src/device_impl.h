// The inside of Device, shared by its lifecycle (device.cpp) and its
// services (services.cpp, commands.cpp).
#pragma once

#include "event_loop.h"
#include "model.h"
#include "net.h"
#include "stream_server.h"

#include <devsim/device.h>

#include <condition_variable>
#include <mutex>

namespace devsim {

struct Device::Impl {
  explicit Impl(Profile p) : profile(std::move(p)), blocks(initialBlocks(profile)) {}

  // Model, guarded by `mutex`; `changed` tells waiters about new texts.
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  Profile profile;
  Blocks blocks;
  Faults faults;
  RemoteAnswer remoteAnswer;
  std::vector<std::string> unitsOn;  // switched on by output checks
  std::size_t usbSetRequests = 0;    // SET requests taken, for usbSetFailsFrom
  std::array<std::uint8_t, 4> wiredAddress{0, 0, 0, 0};
  std::vector<Received> commands, applied;
  std::size_t taken = 0, refused = 0;
  std::vector<DatagramHandler> searchHandlers;
  std::string lastError;
  std::vector<std::string> endpoints;

  std::mutex logMutex;
  std::function<void(const std::string&)> logger;
  void log(const std::string& line);
  bool fail(const std::string& error);  // sets lastError, returns false
  void addEndpoint(const std::string& endpoint);

  // Services: opened under `serviceMutex` before the loop watches them, used
  // by the loop thread only, closed after the loop has stopped.
  EventLoop loop;
  std::mutex serviceMutex;
  Fd udpCommand, udpSearch, searchGroup;
  std::unique_ptr<StreamServer> tcp;
  std::vector<std::unique_ptr<StreamServer>> usb;
  std::vector<std::string> usbPaths;

  // services.cpp
  using DatagramAnswer =
      std::function<std::optional<std::vector<std::uint8_t>>(std::span<const std::uint8_t>, std::string& what)>;
  // Reads a datagram from `fd`, answers from `replyFd` (the device's own
  // address); with `loopbackOnly`, only a sender on the loopback network.
  void serveDatagram(int fd, int replyFd, const DatagramAnswer& answer, bool loopbackOnly = false);
  bool openNetwork(const std::string& address, unsigned services);
  bool openUsb(const std::string& path, std::function<usb::Reply(Connection&, const usb::Request&)> handler);
  usb::Reply printerRequest(Connection& c, const usb::Request& request);
  bool servesUsb(const std::string& path);

  // usb_plug.cpp: the interfaces published while plugged in.
  mutable std::mutex plugMutex;
  std::vector<std::wstring> plugged;
  void applyTcpRefusal();
  void closeNetwork();  // under serviceMutex, with the loop stopped

  // commands.cpp: the elements of a setting text arrived (`endsText`: and
  // with them the end of the text; a USB text may come in several parts).
  void takeElements(const std::vector<TyvElement>& elements, Transport via, const std::string& peer, bool endsText);
  void refuseText(std::size_t bytes, const std::string& peer, const std::string& why);
  void runCommand(const TyvElement& element);  // under `mutex`
};

// usb_plug.cpp: the answer to the printing class's GET_DEVICE_ID, the IEEE
// 1284 device ID behind its length.
std::vector<std::uint8_t> deviceIdReply(const Profile& profile);

}  // namespace devsim
