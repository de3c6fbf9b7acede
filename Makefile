# The entry for people. CMake stays usable directly (see docs/ARCHITECTURE.md).
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# More arguments of the test run's ctest, e.g. TEST_ARGS="-R '^base\.'" for
# one package's tests, or -E to leave some out.
TEST_ARGS ?=
# A test's bound (seconds) when it names none of its own: a safety net that
# KUVO_TEST_TIME_SCALE raises (base/testing/patience.h).
TEST_TIMEOUT ?= 600

.PHONY: all setup configure build test run clean

all: build

setup:
	@tools/setup/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@timeout=$$(base/testing/patience.sh $(TEST_TIMEOUT)) && cd $(BUILD) && \
	  ctest -j $(JOBS) --output-on-failure --timeout $$timeout $(TEST_ARGS)

run: build
	@tools/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
