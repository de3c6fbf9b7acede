# The entry for people. CMake stays usable directly (see docs/ARCHITECTURE.md).
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all setup configure build test run clean

all: build

setup:
	@tools/setup/setup.sh

configure: setup
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --timeout 600

run: build
	@tools/run.sh $(BUILD)

clean:
	rm -rf $(BUILD)
