#!/usr/bin/env python3
"""scripts/demo: lines typed at the demo reach its device, as do lines written
to its device-input; without input or a display it runs all the same; Ctrl-C
ends all it started; --watch has Tavrin watch a device started by hand; a
device that cannot start ends the demo with its reason.

Each demo runs in a build folder of the test's own whose bin/ is the build's,
on a loopback network of the test's own, without a display (Tavrin's windows
mirrored: each change of its main window's text dump on the demo's output).

    demo_test.py --build BUILD [unittest options]
"""

import argparse
import fcntl
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
DEMO = ROOT / "scripts" / "demo"
OPTIONS = argparse.Namespace()
CLAIMS = []  # the open files whose locks hold this process's loopback network

# Tavrin's status text, as its main window's dump shows it.
STATUS_ID = re.search(r"IDC_STATUS_TEXT = (\d+);", (ROOT / "monitor/res/resource.h").read_text()).group(1)
STATUS = f'Edit id={STATUS_ID} "'
READY = STATUS + 'Ready"'
JAM = STATUS + "Paper Misfeed"


def test_network():
    """A /24 loopback network of this process alone, claimed as the C++ tests
    claim theirs (devsim::testing::testNetwork()), so that tests run side by
    side on the device's fixed ports."""
    folder = pathlib.Path(tempfile.gettempdir()) / "orvan-test-networks"
    folder.mkdir(exist_ok=True)
    for slot in range(254 * 256):
        fd = os.open(folder / str(slot), os.O_RDWR | os.O_CREAT | os.O_CLOEXEC, 0o666)
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except OSError:
            os.close(fd)
            continue
        CLAIMS.append(fd)
        return f"127.{1 + slot // 256}.{slot % 256}"
    raise RuntimeError(f"no free loopback network in {folder}")


def eventually(condition, seconds=60):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def session_members(session):
    """The processes still in the session (those a demo started in its own)."""
    members = []
    for entry in pathlib.Path("/proc").iterdir():
        try:
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
        except (OSError, IndexError):
            continue
        if int(fields[3]) == session:  # the fields after the name: state, ppid, pgrp, session
            members.append(int(entry.name))
    return members


class DemoCase(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="demo-"))
        self.build = self.folder / "build"
        self.build.mkdir()
        (self.build / "bin").symlink_to(pathlib.Path(OPTIONS.build).resolve() / "bin")
        self.environment = {k: v for k, v in os.environ.items() if not k.startswith(("PLATFORM_", "DISPLAY"))}
        self.environment["DEMO_CYCLE_SECONDS"] = "3600"  # the device keeps the status it is given
        self.processes = []

    def tearDown(self):
        for process in self.processes:
            if process.poll() is None:
                for pid in session_members(process.pid):
                    os.kill(pid, signal.SIGKILL)
                process.wait()
            if process.stdin:
                process.stdin.close()
        shutil.rmtree(self.folder)

    def start(self, command, stdin=subprocess.PIPE, close_input=False, **extra):
        """A program in a session of its own, under a umask that gives new
        folders to the group (many systems' default), as from a terminal:
        Ctrl-C's SIGINT not ignored; its output in a file."""

        def prepare():
            os.umask(0o002)
            signal.signal(signal.SIGINT, signal.SIG_DFL)
            if close_input:
                os.close(0)

        name = pathlib.Path(command[0]).name
        with open(self.folder / f"{name}-{len(self.processes)}.out", "w") as output:
            process = subprocess.Popen(
                [str(c) for c in command],
                stdin=stdin,
                stdout=output,
                stderr=subprocess.STDOUT,
                env={**self.environment, **extra},
                cwd=self.folder,
                start_new_session=True,
                preexec_fn=prepare,
                text=True,
            )
        process.output_file = output.name
        self.processes.append(process)
        return process

    def start_demo(self, *args, **options):
        return self.start(["bash", DEMO, self.build, *args], **options)

    @staticmethod
    def output(process):
        return pathlib.Path(process.output_file).read_text(errors="replace")

    def await_output(self, process, text, after=0):
        self.assertTrue(eventually(lambda: text in self.output(process)[after:]), self.output(process)[-3000:])

    def interrupt(self, process):
        """Ctrl-C: SIGINT to the whole foreground group; everything ends."""
        os.killpg(process.pid, signal.SIGINT)
        self.assertEqual(process.wait(60), 130, self.output(process)[-3000:])
        self.assertTrue(eventually(lambda: not session_members(process.pid)), session_members(process.pid))


class TypedLines(DemoCase):
    def test_reach_the_device_from_the_demos_input_and_its_device_input(self):
        demo = self.start_demo(DEMO_ADDRESS=NETWORK + ".2")
        self.await_output(demo, READY)

        typed = len(self.output(demo))
        demo.stdin.write("jam\n")
        demo.stdin.flush()
        self.await_output(demo, JAM, typed)

        # From anywhere else: the FIFO beside the demo's log.
        written = len(self.output(demo))
        fifo = os.open(self.build / "demo" / "device-input", os.O_WRONLY | os.O_NONBLOCK)
        os.write(fifo, b"ready\n")
        os.close(fifo)
        self.await_output(demo, READY, written)

        self.interrupt(demo)
        self.assertFalse((self.build / "demo" / "device-input").exists())
        self.assertTrue((self.build / "demo" / "devsim.log").read_text().endswith("stopped\n"))

    def test_a_demo_without_input_runs_all_the_same(self):
        inputs = {"closed": {"stdin": None, "close_input": True}, "empty": {"stdin": subprocess.DEVNULL}}
        for name, options in inputs.items():
            with self.subTest(name):
                demo = self.start_demo(DEMO_ADDRESS=NETWORK + ".3", **options)
                self.await_output(demo, READY)
                self.interrupt(demo)
                self.assertNotIn("Bad file descriptor", self.output(demo))


class Watch(DemoCase):
    def test_tavrin_watches_a_device_started_by_hand(self):
        address = NETWORK + ".4"
        device = self.start([self.build / "bin" / "orvan-devsim", "--address", address, "--profile", "model=7"])
        self.await_output(device, "ready")
        watch = self.start_demo("--watch", address)
        self.await_output(watch, READY)
        machine = self.build / "watch" / "machine"
        self.assertEqual(machine.stat().st_mode & 0o777, 0o700, "the machine folder is private whatever the umask")
        self.assertEqual((machine / "ipnet" / "adapters").read_text(), f"ORVAN-ADAPTERS 1\n{NETWORK}.1/24\n")

        typed = len(self.output(watch))
        device.stdin.write("jam\n")
        device.stdin.flush()
        self.await_output(watch, JAM, typed)

        self.interrupt(watch)
        self.assertIsNone(device.poll(), "the device started by hand is its user's")
        device.terminate()
        self.assertEqual(device.wait(60), 0)

    def test_wrong_options_are_refused(self):
        for args in [["--watch"], ["--wait", "127.0.0.2"], ["--watch", "127.0.0.2", "more"]]:
            with self.subTest(args):
                demo = self.start_demo(*args)
                self.assertEqual(demo.wait(60), 2)
                self.assertIn("usage:", self.output(demo))


class DeviceThatCannotStart(DemoCase):
    def test_ends_the_demo_with_its_reason(self):
        address = NETWORK + ".5"
        taken = self.start([self.build / "bin" / "orvan-devsim", "--address", address])
        self.await_output(taken, "ready")
        demo = self.start_demo(DEMO_ADDRESS=address)
        self.assertEqual(demo.wait(60), 1, self.output(demo))
        self.assertIn("demo: the simulated device did not start:\norvan-devsim: ", self.output(demo))
        self.assertNotIn("Tavrin watches", self.output(demo))
        self.assertTrue(eventually(lambda: not session_members(demo.pid)), session_members(demo.pid))
        taken.terminate()
        taken.wait(60)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="the build folder whose programs the demo runs")
    OPTIONS, rest = parser.parse_known_args()
    NETWORK = test_network()
    unittest.main(argv=[sys.argv[0], *rest])
