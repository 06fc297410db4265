# The two commands of the project: `make demo` and `make check`.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: deps configure build demo check clean

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

demo: build
	@bash scripts/demo $(BUILD)

check: build
	@ctest --test-dir $(BUILD) -j $(JOBS) --output-on-failure --timeout 300

clean:
	rm -rf $(BUILD)
