# Thin wrapper around CMake. `make run` and `make test` do all the set-up.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all build deps run test bench install clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/quorvex

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

bench: build
	$(BUILD_DIR)/bench/kernels_bench
	$(BUILD_DIR)/bench/commands_bench
	$(BUILD_DIR)/bench/paint_bench
	$(BUILD_DIR)/bench/redraw_bench
	$(BUILD_DIR)/bench/startup_bench
	$(BUILD_DIR)/quorvex --bench

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD_DIR)
