# The two everyday commands: `make run` starts DRX on the bundled sample
# directory, `make test` builds and runs every test.
BUILD ?= build
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build configure run test clean storm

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

# The long key storm: a million random keys through the whole program with
# its invariants checked between keys (the short one runs in `make test`).
STORM_KEYS ?= 1000000
storm: build
	DRX_STORM_KEYS=$(STORM_KEYS) $(BUILD)/tests/test_startup --gtest_filter='KeyStorm.*'

clean:
	rm -rf $(BUILD)
