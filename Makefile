# The two everyday commands: `make run` starts DRX on the bundled sample
# directory, `make test` builds and runs every test.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build configure run test clean storm bench install install-strip package format format-check

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

configure: $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD) && KOLTER="$(CURDIR)/$(BUILD)" ./drx KOLTER.FON

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The C++ sources in the house style (.clang-format; clang-format 14).
CLANG_FORMAT ?= $(shell command -v clang-format-14 || command -v clang-format)
# The tracked sources; outside a git checkout, those of the source folders.
SOURCES = $(shell git ls-files '*.cpp' '*.h' 2>/dev/null || \
  find src tests tools fuzz bench -name '*.cpp' -o -name '*.h')
format:
	$(CLANG_FORMAT) -i $(SOURCES)
format-check:
	$(CLANG_FORMAT) --dry-run -Werror $(SOURCES)

# The long key storm: a million random keys through the whole program with
# its invariants, its screen and its files checked between keys (half as
# many on the tall screen, a quarter on the 7-bit terminal; the short one
# runs in `make test`).
STORM_KEYS ?= 1000000
storm: build
	DRX_STORM_KEYS=$(STORM_KEYS) $(BUILD)/tests/test_app --gtest_filter='KeyStorm.*'

# Benchmarks, in a Release build of their own (needs libbenchmark-dev and
# libncurses-dev).
BENCH_BUILD ?= build-release
bench:
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DDRX_BENCH=ON -DDRX_TESTS=OFF
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target bench

# Install under PREFIX: `install` as built, with the symbols a debugger
# reads; `install-strip` stripped, as GNU makes do. `package`: a Debian
# package in $(BUILD), its programs stripped and their debug information in
# a drx-dbgsym package beside it.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)
install-strip: build
	cmake --install $(BUILD) --prefix $(PREFIX) --strip
package: build
	cd $(BUILD) && cpack

clean:
	rm -rf $(BUILD)
