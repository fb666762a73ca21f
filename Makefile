# Thin wrapper around CMake. `make run` and `make test` do all the set-up.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all build deps run test test-fonts test-sanitize test-valgrind fuzz bench install uninstall package clean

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

# The GUI tests again with other font families as the defaults (a
# proportional one for monospace, a serif one for sans-serif): they must not
# depend on the fonts a machine has.
# The setting is checked first: one fontconfig could not read would leave the
# defaults, and the run would prove nothing.
FONTS_CONF = $(CURDIR)/tests/support/other-families.conf
test-fonts: build
	@family=$$(FONTCONFIG_FILE=$(FONTS_CONF) fc-match -f '%{family}' monospace); \
	test "$$family" = "DejaVu Serif" || \
	  { echo "make test-fonts: monospace is '$$family' under $(FONTS_CONF), not DejaVu Serif" >&2; exit 1; }
	FONTCONFIG_FILE=$(FONTS_CONF) ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) --label-regex gui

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

# The reader of saved runs under libFuzzer for FUZZ_SECONDS, in a build of
# its own with clang, starting from the shapes that broke it before. A crash,
# a hang, too much memory or a wrong reading stops it with the input saved.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz:
	@scripts/install-deps clang-14 libclang-rt-14-dev
	@cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target results_json_fuzzer
	@mkdir -p $(FUZZ_DIR)/fuzz-corpus
	QUORVEX_WRITE_SHAPES=$(FUZZ_DIR)/fuzz-corpus $(FUZZ_DIR)/tests/lab/report/results_json_fuzzer
	$(FUZZ_DIR)/tests/lab/report/results_json_fuzzer -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	  -dict=tests/lab/report/results_json.dict -artifact_prefix=$(FUZZ_DIR)/ $(FUZZ_DIR)/fuzz-corpus

bench: build
	$(BUILD_DIR)/bench/kernels_bench
	$(BUILD_DIR)/bench/lab_kernels_bench
	taskset -c 1 $(BUILD_DIR)/bench/kernel_host_bench
	taskset -c 1 $(BUILD_DIR)/bench/core_yardsticks
	$(BUILD_DIR)/bench/commands_bench
	$(BUILD_DIR)/bench/loop_alignment_bench
	$(BUILD_DIR)/bench/paint_bench
	$(BUILD_DIR)/bench/redraw_bench
	$(BUILD_DIR)/bench/lab_window_bench
	$(BUILD_DIR)/bench/compare_bench
	$(BUILD_DIR)/bench/startup_bench
	$(BUILD_DIR)/bench/startup_bench --xvfb
	$(BUILD_DIR)/quorvex --bench

# Installing only installs: it brings the build up to date but never runs
# install-deps (often run as root, it must not install packages too). The
# binary goes in stripped; build/install_manifest.txt lists every file.
install:
	@test -f $(BUILD_DIR)/CMakeCache.txt || { echo "make install: build first with make" >&2; exit 1; }
	@cmake --build $(BUILD_DIR) -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix $(PREFIX) --strip

# Removes exactly the files the last `make install` listed, under the same
# DESTDIR as that install (none: the system itself), and nothing outside it.
uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST=$(BUILD_DIR)/install_manifest.txt -P cmake/uninstall.cmake

# A Debian package of the same files: build/quorvex_<version>_<arch>.deb, and
# its debug information in quorvex-dbgsym_<version>_<arch>.ddeb.
package: build
	cd $(BUILD_DIR) && cpack -G DEB

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) build-notest
