# Thin wrapper around CMake. `make run` and `make test` do all the set-up.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all build deps run test test-sanitize test-valgrind bench install clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/quorvex

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --label-exclude memcheck

# Every test again on a build with AddressSanitizer and UndefinedBehaviorSanitizer.
# A report of either, or a leak at exit, ends the process with a failing status;
# the options are exported to the build too, since it runs the tools and the
# test programs (to list their tests) it has just built.
SANITIZE_DIR ?= build-asan
test-sanitize: export ASAN_OPTIONS = detect_leaks=1:halt_on_error=1:print_stacktrace=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1
test-sanitize: export UBSAN_OPTIONS = halt_on_error=1:print_stacktrace=1
test-sanitize: export LSAN_OPTIONS = report_objects=1
test-sanitize: deps
	@cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DQUORVEX_SANITIZE=ON >/dev/null
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# A scripted session of the whole program under valgrind's memcheck.
test-valgrind: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure --label-regex memcheck --no-tests=error

bench: build
	$(BUILD_DIR)/bench/kernels_bench
	$(BUILD_DIR)/bench/commands_bench
	$(BUILD_DIR)/bench/loop_alignment_bench
	$(BUILD_DIR)/bench/paint_bench
	$(BUILD_DIR)/bench/redraw_bench
	$(BUILD_DIR)/bench/startup_bench
	$(BUILD_DIR)/bench/startup_bench --xvfb
	$(BUILD_DIR)/quorvex --bench

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
