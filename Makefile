# The two commands of the project: `make demo` and `make check`.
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

.PHONY: deps configure build demo check check-static check-plain check-sanitize clean

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(LAUNCHER) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

demo: build
	@bash scripts/demo $(BUILD)

# Each test runs once: a test that fails on a busy machine is a defect to
# mend, not to try again (scripts/stress-tests runs the suite under load).
CTEST = ctest -j $(JOBS) --output-on-failure --timeout 300

# The fast checks of the sources first, then every test, in the plain build
# and under the sanitizers.
check: check-static check-plain check-sanitize

# The layer's boundary (scripts/check-boundary), the ledger of its surface
# (scripts/layer-ledger) and the one style (scripts/check-format).
check-static: deps
	@python3 scripts/check-boundary
	@python3 scripts/layer-ledger --check
	@bash scripts/check-format

check-plain: build
	@$(CTEST) --test-dir $(BUILD)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
check-sanitize: deps
	@cmake -S . -B $(BUILD)-sanitize -G Ninja -DCMAKE_BUILD_TYPE=None -DORVAN_SANITIZE=ON -DORVAN_BENCHMARKS=OFF $(LAUNCHER) >/dev/null
	@cmake --build $(BUILD)-sanitize -j $(JOBS)
	@$(CTEST) --test-dir $(BUILD)-sanitize

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize
