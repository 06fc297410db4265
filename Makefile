# The two commands of the project: `make demo` and `make check`; and the
# longer runs kept out of `make check`: `make fuzz`, `make tsan`, `make soak`.
BUILD ?= build
JOBS  ?= $(shell nproc)
# No debug information: nothing here reads it, and it doubles compile times.
BUILD_TYPE ?= Release

# ccache, when installed, serves both builds from one cache outside the clone
# (its own default, ~/.cache/ccache, or the machine's ccache.conf), so that a
# clean clone hits what an earlier build of the same sources compiled.
ifneq ($(shell command -v ccache),)
LAUNCHER = -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache
ifneq ($(filter $(CURDIR)/%,$(shell ccache -k cache_dir 2>/dev/null)),)
export CCACHE_DIR := $(HOME)/.cache/ccache
endif
endif

.PHONY: deps configure build demo check check-static check-plain check-sanitize fuzz tsan soak clean

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(LAUNCHER) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only what the demo runs (no test): its first window comes several times
# sooner than after the whole build.
demo: configure
	@cmake --build $(BUILD) -j $(JOBS) --target demo_programs
	@bash scripts/demo $(BUILD)

# Each test runs once: a test that fails on a busy machine is a defect to
# mend, not to try again (scripts/stress-tests runs the suite under load).
CTEST = ctest -j $(JOBS) --output-on-failure --timeout 300
# Every run of tests goes through scripts/isolated: a network namespace of its
# own with only loopback up (no datagram reaches a real interface), and a
# temporary folder of its own, which a test must leave empty.
ISOLATED = bash scripts/isolated

# The plain build (GCC) and the fast checks of its sources and objects first,
# then every test in that build and again under the sanitizers (clang).
check: check-static check-plain check-sanitize

# The layer's boundary (scripts/check-boundary, which also reads what the
# programs' objects link: after the build), the ledger of its surface
# (scripts/layer-ledger) and the one style (scripts/check-format).
check-static: build
	@python3 scripts/check-boundary --build $(BUILD)
	@python3 scripts/layer-ledger --check
	@bash scripts/check-format

check-plain: build
	@$(ISOLATED) $(CTEST) --test-dir $(BUILD)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer, built
# with clang: one build that is also the whole tree compiled warning-free with
# clang (warnings are errors there too), and that has the fuzz targets, each
# replaying its seed corpus once among the tests. Two builds of the sources
# instead of three.
CLANG = -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
check-sanitize: deps
	@cmake -S . -B $(BUILD)-sanitize -G Ninja -DCMAKE_BUILD_TYPE=None -DORVAN_SANITIZE=ON -DORVAN_BENCHMARKS=OFF $(CLANG) $(LAUNCHER) >/dev/null
	@cmake --build $(BUILD)-sanitize -j $(JOBS)
	@$(ISOLATED) $(CTEST) --test-dir $(BUILD)-sanitize

# Each fuzz target for FUZZ_SECONDS (scripts/run-fuzz), instrumented for
# coverage, under AddressSanitizer and UndefinedBehaviorSanitizer.
FUZZ_SECONDS ?= 60
fuzz: deps
	@cmake -S . -B $(BUILD)-fuzz -G Ninja -DCMAKE_BUILD_TYPE=None -DORVAN_FUZZ=ON -DORVAN_SANITIZE=ON -DORVAN_BENCHMARKS=OFF $(CLANG) $(LAUNCHER) >/dev/null
	@cmake --build $(BUILD)-fuzz -j $(JOBS) --target fuzz_targets
	@$(ISOLATED) bash scripts/run-fuzz $(BUILD)-fuzz $(FUZZ_SECONDS)

# The tests of the threaded parts under ThreadSanitizer (clang's), kept out of
# `make check` for its time (docs/reliability.md): the layer's message
# queues, timers and cross-thread windows, its kernel objects and sockets,
# devsim's event loop and scanner, Tavrin's readers and senders, Pellam's
# scan worker and its helper threads, Mirvo's job worker and its cancel, the
# layer's child starts (a child shares its caller's memory until its exec)
# (not the boundary check's test: it reads the objects of a whole build).
TSAN_TESTS = platform_user_tests platform_ui_tests platform_kernel_tests platform_winsock_tests sockets_tests \
	platform_process_tests devsim_tests devsim_scanner_tests monitor_link_tests scan_engine_tests scan_dialog_tests
tsan: deps
	@cmake -S . -B $(BUILD)-tsan -G Ninja -DCMAKE_BUILD_TYPE=None -DORVAN_TSAN=ON -DORVAN_BENCHMARKS=OFF $(CLANG) $(LAUNCHER) >/dev/null
	@cmake --build $(BUILD)-tsan -j $(JOBS) --target $(TSAN_TESTS)
	@TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/scripts/tsan-suppressions" \
		$(ISOLATED) $(CTEST) --test-dir $(BUILD)-tsan -E '_NOT_BUILT|^fuzz\.|^scripts\.'

# Tavrin against the simulated device under random statuses, faults and jobs
# (scripts/soak), then Pellam scanning from the simulated scanner under faults
# (pellam-soak): SOAK_MINUTES=1 is the quick run.
SOAK_MINUTES ?= 30
soak: build
	@$(ISOLATED) python3 scripts/soak --build $(BUILD) --minutes $(SOAK_MINUTES)
	@PLATFORM_HEADLESS=1 $(ISOLATED) $(BUILD)/bin/pellam-soak --minutes $(SOAK_MINUTES)

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize $(BUILD)-fuzz $(BUILD)-tsan
