# Two commands do all set-up on a fresh machine: `make run` and `make test`.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
# The suites mostly wait (on the back-end, on timers): twice as many as the cores keep the cores busy.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))
PRESET ?= default
BUILD_DIR := build

.PHONY: all deps configure build run run-fresh test asan bench fuzz clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

# The demo continues where the last one stopped; run-fresh starts again from the demo seed.
run: build
	@scripts/run-demo

run-fresh: build
	@scripts/run-demo --fresh

test: build
	@ctest --preset default -j $(TEST_JOBS) --output-on-failure

asan: deps
	@cmake --preset asan $(CMAKE_ARGS) >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(TEST_JOBS) --output-on-failure

# Every libFuzzer target for FUZZ_SECONDS each, all at once: the sanitizer build's (build-asan/) targets.
FUZZ_SECONDS ?= 60
fuzz: deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)
	@tests/fuzz/run-fuzzers $(FUZZ_SECONDS)

bench: build
	@cmake --build --preset default --target bench

clean:
	rm -rf build build-asan
