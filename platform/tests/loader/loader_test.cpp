#include <platform/adapters.h>
#include <platform/files.h>
#include <platform/loader.h>
#include <platform/test_folder.h>
#include <platform/utf8.h>
#include <win/files.h>
#include <win/iphlpapi.h>
#include <win/kernel.h>
#include <win/loader.h>
#include <win/process.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using GetAdaptersAddressesFn = ULONG (*)(ULONG, ULONG, PVOID, PIP_ADAPTER_ADDRESSES, PULONG);

class Loader : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("loader-" + std::string(test->name()) + "-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    platform::setSystemDir({});
    fs::remove_all(dir_);
  }

  // A copy of the IP Helper stand-in under `fileName` in `folder`.
  static void copyStandIn(const fs::path& folder, const fs::path& fileName) {
    fs::create_directories(folder);
    fs::copy_file(standIn(), folder / fileName, fs::copy_options::overwrite_existing);
  }
  static fs::path standIn() { return platform::systemDir() / "libwin-iphlpapi.so"; }

  // Runs the program `file` with the command line `name` and `arguments` (each
  // in quotes) to its end and answers its exit code; a failed start fails the
  // test.
  static DWORD runToEnd(const fs::path& file, std::wstring line, const std::vector<fs::path>& arguments) {
    for (const fs::path& argument : arguments) line += L" \"" + argument.wstring() + L"\"";
    const std::wstring program = platform::windowsPath(file);
    STARTUPINFOW startup{};
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
      ADD_FAILURE() << "not started: " << GetLastError();
      return ~DWORD{0};
    }
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = ~DWORD{0};
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return code;
  }

  fs::path dir_;
};

TEST_F(Loader, LoadsTheIpHelperStandInByItsWindowsNameInAnyCase) {
  ASSERT_TRUE(fs::exists(standIn())) << standIn();
  platform::Adapter adapter;
  adapter.name = "eth0";
  adapter.index = 2;
  adapter.addresses = {{"192.168.7.2", 24}};
  platform::setAdapterListForTest({adapter});
  for (const wchar_t* name : {L"IPHLPAPI.DLL", L"iphlpapi.dll", L"IpHlpApi.Dll", L"iphlpapi"}) {
    HMODULE module = LoadLibraryW(name);
    ASSERT_NE(module, nullptr) << name;
    EXPECT_EQ(platform::modulePath(module), fs::canonical(standIn()));
    auto bound = reinterpret_cast<GetAdaptersAddressesFn>(GetProcAddress(module, "GetAdaptersAddresses"));
    ASSERT_NE(bound, nullptr) << name;
    ULONG size = 0;
    EXPECT_EQ(bound(AF_INET, 0, nullptr, nullptr, &size), ERROR_BUFFER_OVERFLOW);
    EXPECT_GT(size, sizeof(IP_ADAPTER_ADDRESSES));
    EXPECT_TRUE(FreeLibrary(module));
  }
  platform::clearAdapterListForTest();
}

TEST_F(Loader, MissingSymbolsGiveProcNotFound) {
  HMODULE module = LoadLibraryW(L"IPHLPAPI.DLL");
  ASSERT_NE(module, nullptr);
  // The second one exists only in a library the stand-in depends on, which is
  // not an export of the stand-in.
  for (const char* name : {"NoSuchFunction", "malloc"}) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module, name), nullptr) << name;
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND) << name;
  }
  FreeLibrary(module);
}

TEST_F(Loader, MissingLibrariesGiveModNotFound) {
  for (const fs::path& name : {fs::path("NoSuchLibrary.dll"), dir_ / "IPHLPAPI.DLL", dir_ / "Mirvo.dll"}) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(name.wstring().c_str()), nullptr) << name;
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND) << name;
  }
}

TEST_F(Loader, ALibraryLoadedByPathIsGoneOnceItsFileIs) {
  copyStandIn(dir_, "libwin-iphlpapi.so");
  // A path as a Windows program builds it, with backslashes.
  std::wstring path = dir_.wstring() + L"\\IPHLPAPI.DLL";
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(platform::modulePath(module), dir_ / "libwin-iphlpapi.so");
  EXPECT_NE(GetProcAddress(module, "GetAdaptersAddresses"), nullptr);
  EXPECT_TRUE(FreeLibrary(module));

  // The same folder as the layer's own Windows paths give it ("Z:\..."),
  // as a program that builds the path from GetModuleFileNameW has it.
  std::wstring asWindows = platform::windowsPath(dir_) + L"\\Iphlpapi.dll";
  module = LoadLibraryW(asWindows.c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(FreeLibrary(module));

  fs::remove(dir_ / "libwin-iphlpapi.so");
  SetLastError(0);
  EXPECT_EQ(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(Loader, TheProjectsLibrariesMapToTheirTargetsSharedObjects) {
  struct Case {
    const char* windowsName;
    const char* sharedObject;
  } cases[] = {
      {"Mirvo.dll", "libscan-dialog.so"},     {"MIRVO.DLL", "libscan-dialog.so"}, {"Pellam.dll", "libscan-engine.so"},
      {"IPHLPAPI.DLL", "libwin-iphlpapi.so"}, {"Unknown.dll", "Unknown.dll"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::sharedObjectName(c.windowsName), c.sharedObject) << c.windowsName;

  // Any shared object stands in for the scan dialog here; what counts is that
  // the Windows name finds the target's file beside the given folder.
  copyStandIn(dir_, "libscan-dialog.so");
  HMODULE module = LoadLibraryW((dir_ / "mirvo.dll").wstring().c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(platform::modulePath(module), dir_ / "libscan-dialog.so");
  FreeLibrary(module);
}

TEST_F(Loader, BareNamesAreLookedForInTheSystemFolder) {
  copyStandIn(dir_ / "system", "libwin-iphlpapi.so");
  platform::setSystemDir(dir_ / "empty");
  SetLastError(0);
  EXPECT_EQ(LoadLibraryW(L"IPHLPAPI.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

  platform::setSystemDir(dir_ / "system");
  HMODULE module = LoadLibraryW(L"IPHLPAPI.DLL");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(platform::modulePath(module), dir_ / "system" / "libwin-iphlpapi.so");
  FreeLibrary(module);
}

TEST_F(Loader, ModuleHandlesAndPaths) {
  EXPECT_NE(GetModuleHandleW(nullptr), nullptr);
  EXPECT_EQ(platform::modulePath(nullptr), fs::read_symlink("/proc/self/exe"));
  EXPECT_EQ(platform::modulePath(GetModuleHandleW(nullptr)), fs::read_symlink("/proc/self/exe"));

  HMODULE layer = platform::moduleContaining(reinterpret_cast<const void*>(&GetLastError));
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(platform::modulePath(layer).filename(), "libplatform.so");

  SetLastError(0);
  EXPECT_EQ(GetModuleHandleW(L"IPHLPAPI.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  HMODULE module = LoadLibraryW(L"IPHLPAPI.DLL");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(GetModuleHandleW(L"iphlpapi.dll"), module);
  EXPECT_EQ(platform::moduleContaining(reinterpret_cast<const void*>(GetProcAddress(module, "GetAdaptersAddresses"))),
            module);
  FreeLibrary(module);
}

using platform::testing::InFolder;

std::wstring moduleFileName(HMODULE module) {
  wchar_t path[1024] = {};
  const DWORD length = GetModuleFileNameW(module, path, 1024);
  return std::wstring(path, length);
}

TEST_F(Loader, AModulesFileIsTheOneLoadedWhateverTheCurrentFolderIsLater) {
  // The same relative name leads to another copy from the second folder.
  copyStandIn(dir_ / "first" / "lib", "libwin-iphlpapi.so");
  copyStandIn(dir_ / "second" / "lib", "libwin-iphlpapi.so");
  const fs::path loaded = dir_ / "first" / "lib" / "libwin-iphlpapi.so";
  struct Host {
    const char* how;
    std::function<HMODULE()> load;
  } hosts[] = {
      {"dlopen by a relative name",
       [] {
         void* handle = ::dlopen("lib/libwin-iphlpapi.so", RTLD_NOW | RTLD_LOCAL);
         return handle ? platform::moduleContaining(::dlsym(handle, "GetAdaptersAddresses")) : nullptr;
       }},
      {"LoadLibraryW by a relative name", [] { return LoadLibraryW(L"lib\\IPHLPAPI.DLL"); }},
  };
  const std::wstring program = platform::windowsPath(fs::read_symlink("/proc/self/exe"));
  for (const Host& host : hosts) {
    HMODULE module = nullptr;
    {
      InFolder first(dir_ / "first");
      module = host.load();
    }
    ASSERT_NE(module, nullptr) << host.how;
    InFolder second(dir_ / "second");
    EXPECT_EQ(moduleFileName(module), platform::windowsPath(loaded)) << host.how;
    EXPECT_EQ(platform::modulePath(module), loaded) << host.how;
    EXPECT_EQ(moduleFileName(nullptr), program) << host.how;
    EXPECT_TRUE(FreeLibrary(module)) << host.how;
  }
}

// A module's name is the file's own, taken whole: a line feed in a folder is
// no escape sequence, and a name that ends as the kernel marks a deleted
// file is a name like any other. (A Windows path refuses a line feed, so the
// host opens those libraries itself, and the name with one is not given out
// as a Windows path: given back it would name no file.)
TEST_F(Loader, AModulesFileNameIsTakenAsItIs) {
  copyStandIn(dir_ / "new\nline", "libwin-iphlpapi.so");
  copyStandIn(dir_, "libx (deleted)");
  const struct {
    fs::path file;
    bool givenOut;
  } cases[] = {{dir_ / "new\nline" / "libwin-iphlpapi.so", false}, {dir_ / "libx (deleted)", true}};
  for (const auto& c : cases) {
    void* handle = ::dlopen(c.file.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << c.file;
    const HMODULE module = platform::moduleContaining(::dlsym(handle, "GetAdaptersAddresses"));
    EXPECT_EQ(platform::modulePath(module), c.file);
    SetLastError(0);
    EXPECT_EQ(moduleFileName(module), c.givenOut ? platform::windowsPath(c.file) : L"") << c.file;
    EXPECT_EQ(GetLastError(), c.givenOut ? ERROR_SUCCESS : ERROR_INVALID_NAME);
    ::dlclose(handle);
  }
}

// A module keeps its name once its file is removed or replaced (an upgrade
// renames a new file over it, or a link to one), as Windows keeps a loaded
// module's name, also when the layer first meets it after the change (a
// library the host opened by itself, asked for first then, by a full or a
// relative name): the kernel marks the file removed from the path the dynamic
// loader opened, and a file put at the marked name is another one. While its
// file is still there the name is the file's own: once its folder is renamed,
// the old name would name what now lies there.
TEST_F(Loader, AModuleKeepsItsNameOnceItsFileIsRemovedOrReplaced) {
  const struct {
    const char* what;
    std::function<fs::path(const fs::path&)> change;  // gives the module's name after it
  } changes[] = {
      {"removed",
       [](const fs::path& file) {
         fs::remove(file);
         return file;
       }},
      {"replaced",
       [](const fs::path& file) {
         copyStandIn(file.parent_path(), "new.so");
         fs::rename(file.parent_path() / "new.so", file);
         return file;
       }},
      {"replaced by a link",
       [](const fs::path& file) {
         copyStandIn(file.parent_path(), "new.so");
         fs::create_symlink("new.so", file.parent_path() / "link");
         fs::rename(file.parent_path() / "link", file);
         return file;
       }},
      {"removed, a file of its marked name put there",
       [](const fs::path& file) {
         fs::remove(file);
         copyStandIn(file.parent_path(), file.filename().string() + " (deleted)");
         return file;
       }},
      {"its folder renamed, another library at its old name",
       [](const fs::path& file) {
         const fs::path folder = file.parent_path();
         fs::rename(folder, folder.string() + "-old");
         copyStandIn(folder, file.filename());
         return fs::path(folder.string() + "-old") / file.filename();
       }},
  };
  const struct {
    const char* how;
    bool askedBefore;
  } hosts[] = {{"LoadLibraryW", false},
               {"dlopen, asked first after the change", false},
               {"dlopen by a relative name, asked first after the change", false},
               {"dlopen", true}};
  int run = 0;
  for (const auto& change : changes) {
    for (const auto& host : hosts) {
      SCOPED_TRACE(std::string(change.what) + ", " + host.how);
      const fs::path folder = dir_ / std::to_string(++run);
      copyStandIn(folder, "libwin-iphlpapi.so");
      const fs::path file = folder / "libwin-iphlpapi.so";
      void* handle = nullptr;
      HMODULE module = nullptr;
      if (host.how == std::string_view("LoadLibraryW")) {
        module = LoadLibraryW((folder / "IPHLPAPI.DLL").wstring().c_str());
      } else {
        const InFolder current(folder);
        handle = ::dlopen(std::string_view(host.how).find("relative") != std::string_view::npos ? "./libwin-iphlpapi.so"
                                                                                                : file.c_str(),
                          RTLD_NOW | RTLD_LOCAL);
        module = handle ? platform::moduleContaining(::dlsym(handle, "GetAdaptersAddresses")) : nullptr;
        if (host.askedBefore) {
          EXPECT_EQ(platform::modulePath(module), file);
        }
      }
      ASSERT_NE(module, nullptr);
      const fs::path name = change.change(file);
      SetLastError(0);
      EXPECT_EQ(moduleFileName(module), platform::windowsPath(name));
      EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
      if (handle) {
        ::dlclose(handle);
      } else {
        EXPECT_TRUE(FreeLibrary(module));
      }
    }
  }
}

// A module in a folder whose name has no Windows form of its own: its name is
// not given out, since given back it would name another file ("x." names
// "x", which is here too) or none; in a plain folder it is, and names it.
TEST_F(Loader, AModulesNameIsGivenOutOnlyWhenItNamesTheModule) {
  const struct {
    const char* folder;
    bool givenOut;
  } cases[] = {{"plain", true}, {"x.", false}, {"x ", false}, {"a:b", false}, {"a?b", false}};
  copyStandIn(dir_ / "x", "libwin-iphlpapi.so");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const fs::path file = dir_ / c.folder / "libwin-iphlpapi.so";
    copyStandIn(file.parent_path(), file.filename());
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    const HMODULE module = platform::moduleContaining(::dlsym(handle, "GetAdaptersAddresses"));
    SetLastError(0);
    const std::wstring name = moduleFileName(module);
    if (c.givenOut) {
      EXPECT_EQ(platform::hostPath(name), file);
    } else {
      EXPECT_EQ(name, L"");
      EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    }
    ::dlclose(handle);
  }
}

// A small btrfs file system mounted from an image in `folder`, for as long as
// the object lives; `mounted()` false where none can be made (no
// mkfs.btrfs, no loop device, no right to mount).
class BtrfsMount {
 public:
  explicit BtrfsMount(const fs::path& folder) : image_(folder / "btrfs.img"), root_(folder / "btrfs") {
    fs::create_directories(root_);
    mounted_ = shell("truncate -s 16M '" + image_.string() + "' && mkfs.btrfs -q --mixed '" + image_.string() +
                     "' && mount -o loop '" + image_.string() + "' '" + root_.string() + "'");
  }
  ~BtrfsMount() {
    if (mounted_) shell("umount '" + root_.string() + "'");
  }
  BtrfsMount(const BtrfsMount&) = delete;
  BtrfsMount& operator=(const BtrfsMount&) = delete;
  bool mounted() const { return mounted_; }
  const fs::path& root() const { return root_; }

 private:
  static bool shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
  fs::path image_;
  fs::path root_;
  bool mounted_ = false;
};

// A library met only after it loaded (opened by the host itself, or asking
// for its own file from its start-up code while LoadLibrary loads it, as
// Mirvo and Pellam do) is told by its inode. btrfs gives stat a subvolume's
// device and the list of mappings the file system's: such a library still has
// its file there, and keeps its name once the file is removed.
TEST_F(Loader, ALibraryMetAfterItLoadedHasItsFileOnBtrfs) {
  const BtrfsMount btrfs(dir_);
  if (!btrfs.mounted()) GTEST_SKIP() << "no btrfs file system can be mounted here (mkfs.btrfs, a loop device, root)";
  const fs::path file = btrfs.root() / "libwin-iphlpapi.so";
  copyStandIn(btrfs.root(), file.filename());
  void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr);
  const HMODULE module = platform::moduleContaining(::dlsym(handle, "GetAdaptersAddresses"));
  EXPECT_EQ(platform::modulePath(module), file);
  fs::remove(file);
  EXPECT_EQ(platform::modulePath(module), file);
  ::dlclose(handle);
}

// A host not on the layer loads it late, with one of the suite's libraries:
// the modules it finds loaded then (the host's program among them) were
// loaded at any time before, so each is told by its inode too. A program
// whose file was removed, with another put at the name the kernel marks a
// removed file by, has no file; one still there has its own.
TEST_F(Loader, AModuleLoadedBeforeTheLayerIsToldByItsInodeToo) {
  const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
  const struct {
    const char* how;
    bool hasFile;
  } cases[] = {{"keep", true}, {"replace", false}};
  for (const auto& c : cases) {
    const fs::path folder = dir_ / c.how;
    fs::create_directories(folder);
    const fs::path host = folder / "host-late-layer.exe";
    fs::copy_file(bin / "host-late-layer.exe", host);
    const fs::path report = folder / "report";
    ASSERT_EQ(runToEnd(host, L"host-late-layer", {c.how, bin / "program_file_report.so", report}), 0u) << c.how;
    std::ifstream in(report);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::string hostFile = platform::toUtf8(platform::windowsPath(host));
    EXPECT_EQ(text, c.hasFile ? std::to_string(hostFile.size()) + " 0 " + hostFile : "0 126 ") << c.how;
  }
}

// A copy of the build's programs whose layer file is replaced while one of
// them runs (bin/libplatform.so renamed over, as an upgrade does): its system
// folder is still the one it was loaded beside, so it starts the stand-in and
// loads the stand-in library, never what lies in its current folder.
TEST_F(Loader, AReplacedLayerStartsNothingPlantedAndStillLoadsItsSystemLibraries) {
  const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
  const fs::path copy = dir_ / "bin";
  fs::create_directories(copy);
  for (const char* file : {"replaced-layer.exe", "libplatform.so"}) fs::copy_file(bin / file, copy / file);
  fs::copy(bin / "system", copy / "system", fs::copy_options::recursive);
  fs::copy_file(bin / "libplatform.so", dir_ / "libplatform-upgrade.so");
  const fs::path planted = dir_ / "planted";
  const fs::path ran = dir_ / "planted-ran";
  fs::create_directories(planted);
  for (const char* name : {"rundll32", "rundll32.exe"}) {
    std::ofstream(planted / name) << "#!/bin/sh\ntouch '" << ran.string() << "'\nexit 42\n";
    fs::permissions(planted / name, fs::perms::owner_all);
  }
  for (const char* name : {"libwin-iphlpapi.so", "IPHLPAPI.DLL"}) copyStandIn(planted, name);

  const fs::path report = dir_ / "report";
  ASSERT_EQ(runToEnd(copy / "replaced-layer.exe", L"replaced-layer",
                     {dir_ / "libplatform-upgrade.so", copy / "libplatform.so", planted, report}),
            0u);

  std::ifstream in(report);
  std::vector<std::string> lines;
  for (std::string text; std::getline(in, text);) lines.push_back(text);
  const fs::path system = fs::canonical(copy / "system");
  // The stand-in answers 1 to an entry it does not know; the planted program 42.
  EXPECT_EQ(lines, (std::vector<std::string>{"rundll32=1", "iphlpapi=" + (system / "libwin-iphlpapi.so").string(),
                                             "system=" + system.string()}));
  EXPECT_FALSE(fs::exists(ran));
}

// A library's copy of its own, loaded by path, so that this test alone holds
// it and sees it go.
class HeldLibrary : public Loader {
 protected:
  void SetUp() override {
    Loader::SetUp();
    copyStandIn(dir_, "libwin-iphlpapi.so");
    path_ = dir_.wstring() + L"\\IPHLPAPI.DLL";
    library = LoadLibraryW(path_.c_str());
    ASSERT_NE(library, nullptr);
    code = reinterpret_cast<LPCWSTR>(GetProcAddress(library, "GetAdaptersAddresses"));
    ASSERT_NE(code, nullptr);
  }
  bool Loaded() const { return GetModuleHandleW(path_.c_str()) != nullptr; }

  std::wstring path_;
  HMODULE library = nullptr;
  LPCWSTR code = nullptr;  // an address inside the library
};

TEST_F(HeldLibrary, AReferenceFromAnAddressKeepsTheLibraryUntilItIsFreed) {
  HMODULE held = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, code, &held));
  EXPECT_EQ(held, library);
  EXPECT_TRUE(FreeLibrary(library));
  EXPECT_TRUE(Loaded());
  EXPECT_TRUE(FreeLibrary(held));
  EXPECT_FALSE(Loaded());
}

TEST_F(HeldLibrary, AReferenceFromAnAddressInNoModuleOrByNameFails) {
  int onTheStack = 0;
  struct Case {
    DWORD flags;
    const void* address;
    DWORD error;
  } cases[] = {
      {GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, &onTheStack, ERROR_MOD_NOT_FOUND},
      {GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, nullptr, ERROR_MOD_NOT_FOUND},
      {0, L"IPHLPAPI.DLL", ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    HMODULE held = library;
    SetLastError(0);
    EXPECT_FALSE(GetModuleHandleExW(c.flags, static_cast<LPCWSTR>(c.address), &held));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(held, c.error == ERROR_INVALID_PARAMETER ? library : nullptr);
  }
  EXPECT_TRUE(FreeLibrary(library));
  EXPECT_FALSE(Loaded());
}

// A thread that holds the library's last reference and lets go of it as it
// ends; its stack is unwound first.
struct LastReference {
  HMODULE library;
  std::atomic<bool> unwound{false};
};
struct MarksUnwound {
  std::atomic<bool>& unwound;
  ~MarksUnwound() { unwound = true; }
};
DWORD WINAPI freeLibraryAndExit(LPVOID parameter) {
  auto* last = static_cast<LastReference*>(parameter);
  MarksUnwound mark{last->unwound};
  FreeLibraryAndExitThread(last->library, 7);
}

TEST_F(HeldLibrary, AThreadFreesTheLastReferenceBeforeItsHandleIsSignalled) {
  LastReference last{nullptr};
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, code, &last.library));
  EXPECT_TRUE(FreeLibrary(library));
  HANDLE thread = CreateThread(nullptr, 0, freeLibraryAndExit, &last, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(last.unwound);
  EXPECT_FALSE(Loaded());
  CloseHandle(thread);
}

TEST_F(HeldLibrary, AThreadNotMadeByCreateThreadFreesItToo) {
  LastReference last{nullptr};
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, code, &last.library));
  EXPECT_TRUE(FreeLibrary(library));
  std::thread([&] { freeLibraryAndExit(&last); }).join();
  EXPECT_TRUE(last.unwound);
  EXPECT_FALSE(Loaded());
}

TEST_F(Loader, BadHandlesAndNamesFail) {
  EXPECT_EQ(GetProcAddress(nullptr, "GetAdaptersAddresses"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FreeLibrary(nullptr));
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

}  // namespace
