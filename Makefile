# The two commands of the project: `make demo` and `make check`.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: deps configure build demo check check-plain check-sanitize clean

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

demo: build
	@bash scripts/demo $(BUILD)

# Tests that wait on real sockets and threads are bounded in time; on a busy
# machine one may miss its moment, so a failure is tried again before it counts.
CTEST = ctest -j $(JOBS) --output-on-failure --timeout 300 --repeat until-pass:3

# Every test, in the plain build and under the sanitizers.
check: check-plain check-sanitize

check-plain: build
	@$(CTEST) --test-dir $(BUILD)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
check-sanitize: deps
	@cmake -S . -B $(BUILD)-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVAN_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD)-sanitize -j $(JOBS)
	@$(CTEST) --test-dir $(BUILD)-sanitize

clean:
	rm -rf $(BUILD) $(BUILD)-sanitize
