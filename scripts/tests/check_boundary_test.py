#!/usr/bin/env python3
"""scripts/check-boundary: each kind of write by path planted in program code
of a scratch tree is caught, however it is spelt; test code and reads are
let through; and the tree as it stands passes against its build.

    check_boundary_test.py --build BUILD --compiler CXX [unittest options]
"""

import argparse
import pathlib
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
CHECK = ROOT / "scripts" / "check-boundary"
OPTIONS = argparse.Namespace()

FS = "#include <filesystem>\n"
UNISTD = "#include <fcntl.h>\n#include <unistd.h>\n"
SOCKETS = "#include <netinet/in.h>\n#include <sys/socket.h>\n#include <sys/un.h>\n#include <cstring>\n"
# Winsock's bind as the layer declares it (win/winsock.h): a C++ function of
# the layer's, which hands any address on.
WINSOCK_BIND = "int bind(unsigned long s, const sockaddr* name, int nameLength);\n"

# Each kind of change to a file by its path, or of running what no check
# sees, as a program's source might spell it: file (in the scratch tree) ->
# code.
PLANTED = {
    "monitor/src/alias_remove.cpp": FS + "namespace files = std::filesystem;\n"
    "void drop(const files::path& p) { files::remove(p); }\n",
    "monitor/src/using_rename.cpp": FS + "using std::filesystem::path;\nusing std::filesystem::rename;\n"
    "void move(const path& a, const path& b) { rename(a, b); }\n",
    "monitor/src/alias_remove_all.cpp": FS + "namespace stdfs = std::filesystem;\n"
    "void wipe(const stdfs::path& p) { std::error_code e; stdfs::remove_all(p, e); }\n",
    "monitor/src/make_folders.cpp": FS + "namespace x = std::filesystem;\n"
    "void make(const x::path& p) { x::create_directories(p); }\n",
    "monitor/src/copy_file.cpp": FS + "namespace y = std::filesystem;\n"
    "void copy(const y::path& a, const y::path& b) { y::copy_file(a, b); }\n",
    "monitor/src/permissions.cpp": FS + "namespace z = std::filesystem;\n"
    "void open_up(const z::path& p) { z::permissions(p, z::perms::all); }\n",
    "monitor/src/symlink_fs.cpp": FS + "namespace w = std::filesystem;\n"
    "void point(const w::path& a, const w::path& b) { w::create_symlink(a, b); }\n",
    "monitor/src/syscall_unlink.cpp": "#include <sys/syscall.h>\n#include <unistd.h>\n"
    "void drop(const char* p) { syscall(SYS_unlink, p); }\n",
    "monitor/src/unlinkat_folder.cpp": UNISTD
    + "void drop(const char* folder) {\n  int fd = ::open(folder, O_RDONLY | O_DIRECTORY);\n"
    '  unlinkat(fd, "settings.ini", 0);\n}\n',
    "monitor/src/renameat_folder.cpp": "#include <cstdio>\n" + UNISTD
    + "void move(const char* folder) {\n  int fd = ::open(folder, O_RDONLY | O_DIRECTORY);\n"
    '  renameat(fd, "a", fd, "b");\n}\n',
    "monitor/src/mkdirat_folder.cpp": "#include <sys/stat.h>\n" + UNISTD
    + "void make(const char* folder) {\n  int fd = ::open(folder, O_RDONLY | O_DIRECTORY);\n"
    '  mkdirat(fd, "x", 0700);\n}\n',
    "monitor/src/shell.cpp": "#include <cstdlib>\n#include <string>\n"
    'void drop(const std::string& p) { std::system(("rm -f " + p).c_str()); }\n',
    "monitor/src/popen.cpp": "#include <cstdio>\n"
    'void drop(const char* command) { if (FILE* f = popen(command, "r")) pclose(f); }\n',
    "monitor/src/pointer_unlink.cpp": UNISTD + "int (*drop)(const char*) = &unlink;\n",
    "monitor/src/macro_chmod.cpp": "#include <sys/stat.h>\n#define OPEN_UP(p) chmod((p), 0777)\n"
    "void open_up(const char* p) { OPEN_UP(p); }\n",
    "monitor/src/truncate.cpp": UNISTD + "void empty(const char* p) { truncate(p, 0); }\n",
    "monitor/src/link.cpp": UNISTD + "void twin(const char* a, const char* b) { link(a, b); }\n",
    "monitor/src/fopen_write.cpp": "#include <cstdio>\n"
    'void save(const char* p) { if (FILE* f = std::fopen(p, "w")) std::fclose(f); }\n',
    "monitor/src/stream_alias.cpp": "#include <fstream>\nusing Output = std::ofstream;\n"
    "void save(const char* p) { Output(p) << 1; }\n",
    "monitor/src/openat_folder.cpp": UNISTD
    + "void save(const char* folder) {\n  int fd = ::open(folder, O_RDONLY | O_DIRECTORY);\n"
    '  ::close(::openat(fd, "settings.ini", O_WRONLY | O_CREAT | O_TRUNC, 0600));\n}\n',
    "monitor/src/dlsym_unlink.cpp": "#include <dlfcn.h>\n"
    'void drop(const char* p) { reinterpret_cast<int (*)(const char*)>(dlsym(RTLD_DEFAULT, "unlink"))(p); }\n',
    "monitor/src/experimental_remove.cpp": "#include <experimental/filesystem>\n"
    "void drop(const char* p) { std::experimental::filesystem::remove(p); }\n",
    "monitor/src/xattr.cpp": "#include <sys/xattr.h>\n"
    'void mark(const char* p) { setxattr(p, "user.mark", "1", 1, 0); }\n',
    # A file opened by its path to read only, then changed through its descriptor.
    "monitor/src/fchmod_descriptor.cpp": "#include <sys/stat.h>\n" + UNISTD
    + "void open_up(const char* p) {\n  int fd = ::open(p, O_RDONLY | O_CLOEXEC);\n  fchmod(fd, 0777);\n}\n",
    "monitor/src/fchown_descriptor.cpp": UNISTD
    + "void give(const char* p) {\n  int fd = ::open(p, O_RDONLY | O_CLOEXEC);\n  fchown(fd, 65534, 65534);\n}\n",
    "monitor/src/futimens_descriptor.cpp": "#include <sys/stat.h>\n" + UNISTD
    + "void touch(const char* p) {\n  int fd = ::open(p, O_RDONLY | O_CLOEXEC);\n  futimens(fd, nullptr);\n}\n",
    "monitor/src/fsetxattr_descriptor.cpp": "#include <sys/xattr.h>\n" + UNISTD
    + "void mark(const char* p) {\n  int fd = ::open(p, O_RDONLY | O_CLOEXEC);\n"
    '  fsetxattr(fd, "user.mark", "1", 1, 0);\n}\n',
    "monitor/src/fremovexattr_descriptor.cpp": "#include <sys/xattr.h>\n" + UNISTD
    + "void unmark(const char* p) {\n  int fd = ::open(p, O_RDONLY | O_CLOEXEC);\n"
    '  fremovexattr(fd, "user.mark");\n}\n',
    # The file's flags (chattr) changed through a descriptor that only reads.
    "monitor/src/ioctl_flags.cpp": "#include <linux/fs.h>\n#include <sys/ioctl.h>\n" + UNISTD
    + "void keep(const char* p) {\n  int fd = ::open(p, O_RDONLY | O_CLOEXEC);\n  int flags = FS_NODUMP_FL;\n"
    "  ioctl(fd, FS_IOC_SETFLAGS, &flags);\n}\n",
    # A file opened for writing by a handle that names it by its path.
    "monitor/src/handle_open.cpp": UNISTD
    + "void save(int mount, struct file_handle* handle) { ::close(open_by_handle_at(mount, handle, O_WRONLY)); }\n",
    # The C library's other names of its writers: popen's, mknod's.
    "monitor/src/io_popen.cpp": "#include <cstdio>\n"
    'extern "C" FILE* _IO_popen(const char* command, const char* mode);\n'
    'void run(const char* command) { if (FILE* f = _IO_popen(command, "r")) pclose(f); }\n',
    "monitor/src/xmknod.cpp": "#include <sys/types.h>\n"
    'extern "C" int __xmknod(int version, const char* path, mode_t mode, dev_t* device);\n'
    "void make(const char* p) { dev_t device = 0; __xmknod(0, p, 0600, &device); }\n",
    # A login record appended to a file named by its path.
    "monitor/src/updwtmp.cpp": "#include <utmp.h>\n"
    "void record(const char* p) { struct utmp entry {}; updwtmp(p, &entry); }\n",
    # A Unix socket bound at a host path: the system's bind, and a bind of the
    # program's own (as Winsock's) handed a Unix address.
    "monitor/src/bind_unix.cpp": SOCKETS
    + "void listen_at(const char* p) {\n  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);\n"
    "  struct sockaddr_un address = {};\n  address.sun_family = AF_UNIX;\n"
    "  std::strncpy(address.sun_path, p, sizeof address.sun_path - 1);\n"
    "  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);\n}\n",
    "monitor/src/bind_unix_through_winsock.cpp": SOCKETS
    + WINSOCK_BIND
    + "void listen_at(unsigned long s, const char* p) {\n"
    "  struct sockaddr_un address = {};\n  address.sun_family = AF_UNIX;\n"
    "  std::strncpy(address.sun_path, p, sizeof address.sun_path - 1);\n"
    "  bind(s, reinterpret_cast<sockaddr*>(&address), static_cast<int>(sizeof address));\n}\n",
    # Wrappers whose own symbols the object defines (weak): what they call is
    # still linked from outside.
    "monitor/src/inline_wrapper.cpp": FS
    + "inline void drop(const std::filesystem::path& p) { std::filesystem::remove(p); }\n"
    "void use(const std::filesystem::path& p) { drop(p); }\n",
    "monitor/src/template_wrapper.cpp": FS
    + "template <class P> void wipe(const P& p) { std::filesystem::remove_all(p); }\n"
    "void use(const std::filesystem::path& p) { wipe(p); }\n",
    # Program code in a tools/ folder: a program's main.
    "monitor/tools/main_writes.cpp": "#include <cstdio>\nint main(int, char** argv) { return std::remove(argv[1]); }\n",
}
# Code that changes no file by path, or is no program code.
LET_THROUGH = {
    "monitor/src/reads.cpp": FS + "#include <fstream>\n#include <algorithm>\n#include <vector>\n"
    "namespace fs = std::filesystem;\n"
    "int read(const fs::path& p, std::vector<int>& v) {\n"
    "  v.erase(std::remove(v.begin(), v.end(), 0), v.end());\n"
    "  std::ifstream in(p);\n  return fs::exists(p) && in.good();\n}\n",
    "monitor/tests/cleans_up.cpp": FS
    + "void clean(const std::filesystem::path& p) { std::filesystem::remove_all(p); }\n",
    "devsim/src/cleans_up.cpp": UNISTD + "void clean(const char* p) { unlink(p); }\n",
    # A descriptor read, a socket pair (no path), and an Internet socket
    # bound through Winsock's bind (the layer's).
    "monitor/src/descriptor_reads.cpp": "#include <sys/stat.h>\n" + SOCKETS + UNISTD
    + WINSOCK_BIND
    + "long size(const char* p) {\n  int fd = ::open(p, O_RDONLY | O_CLOEXEC);\n  struct stat st {};\n"
    "  return ::fstat(fd, &st) == 0 ? st.st_size : -1;\n}\n"
    "bool pair(int (&fds)[2]) { return ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0; }\n"
    "int listen_on(unsigned long s) {\n  sockaddr_in address{};\n  address.sin_family = AF_INET;\n"
    "  return bind(s, reinterpret_cast<sockaddr*>(&address), static_cast<int>(sizeof address));\n}\n",
}


def run(command, cwd=None):
    return subprocess.run(command, cwd=cwd, capture_output=True, text=True)


class PlantedWriters(unittest.TestCase):
    def test_each_kind_is_caught_and_the_rest_let_through(self):
        with tempfile.TemporaryDirectory() as scratch:
            root = pathlib.Path(scratch)
            build = root / "build"
            build.mkdir()
            rules = ["rule cxx", f"  command = {OPTIONS.compiler} -std=c++20 -O2 -c $in -o $out"]
            for path, code in {**PLANTED, **LET_THROUGH}.items():
                (root / path).parent.mkdir(parents=True, exist_ok=True)
                (root / path).write_text(code)
                rules.append(f"build objects/{path}.o: cxx ../{path}")
            (build / "build.ninja").write_text("\n".join(rules) + "\n")
            self.assertEqual(run(["git", "init", "-q"], root).returncode, 0)
            self.assertEqual(run(["git", "add", "-A"], root).returncode, 0)
            built = run(["ninja", "-C", str(build), "-j", "2"])
            self.assertEqual(built.returncode, 0, built.stdout + built.stderr)

            checked = run([sys.executable, str(CHECK), "--root", str(root), "--build", "build"])
            self.assertEqual(checked.returncode, 1, checked.stderr)
            breaches = checked.stdout.splitlines()
            for path in PLANTED:
                caught = any(line.startswith(path + ":") for line in breaches)
                self.assertTrue(caught, f"{path} missed:\n{checked.stdout}")
            for path in LET_THROUGH:
                caught = any(line.startswith(path + ":") for line in breaches)
                self.assertFalse(caught, f"{path} taken:\n{checked.stdout}")

    def test_an_unbuilt_tree_is_told_not_passed(self):
        with tempfile.TemporaryDirectory() as scratch:
            root = pathlib.Path(scratch)
            (root / "monitor").mkdir()
            (root / "monitor" / "main.cpp").write_text("int main() { return 0; }\n")
            (root / "build").mkdir()
            (root / "build" / "build.ninja").write_text(
                "rule cxx\n  command = false\nbuild objects/main.cpp.o: cxx ../monitor/main.cpp\n"
            )
            self.assertEqual(run(["git", "init", "-q"], root).returncode, 0)
            self.assertEqual(run(["git", "add", "-A"], root).returncode, 0)
            checked = run([sys.executable, str(CHECK), "--root", str(root), "--build", "build"])
            self.assertNotEqual(checked.returncode, 0)
            self.assertIn("build first", checked.stderr)

    def test_a_source_changed_since_its_build_is_told_not_passed(self):
        with tempfile.TemporaryDirectory() as scratch:
            root = pathlib.Path(scratch)
            source = root / "monitor" / "save.cpp"
            source.parent.mkdir()
            source.write_text("void save() {}\n")
            (root / "build").mkdir()
            (root / "build" / "build.ninja").write_text(
                f"rule cxx\n  command = {OPTIONS.compiler} -c $in -o $out\n"
                "build objects/save.cpp.o: cxx ../monitor/save.cpp\n"
            )
            self.assertEqual(run(["git", "init", "-q"], root).returncode, 0)
            self.assertEqual(run(["git", "add", "-A"], root).returncode, 0)
            self.assertEqual(run(["ninja", "-C", str(root / "build")]).returncode, 0)
            self.assertEqual(run([sys.executable, str(CHECK), "--root", str(root), "--build", "build"]).returncode, 0)
            # A writer added after the build, whose object does not show it yet.
            source.write_text('#include <unistd.h>\nvoid save() { unlink("settings.ini"); }\n')
            checked = run([sys.executable, str(CHECK), "--root", str(root), "--build", "build"])
            self.assertNotEqual(checked.returncode, 0)
            self.assertIn("build first", checked.stderr)


class TheTree(unittest.TestCase):
    def test_passes_against_its_build(self):
        checked = run([sys.executable, str(CHECK), "--build", OPTIONS.build])
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the tree's Ninja build folder")
    parser.add_argument("--compiler", default="c++", help="the C++ compiler the planted sources are built with")
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], *rest])
