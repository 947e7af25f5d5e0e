# Build, test and demo commands. Each installs what is missing (Debian 12,
# as root or through sudo) and builds from nothing; run.sh does the same
# on a machine that has no make yet.
BUILD := build
CMAKE_FLAGS := -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake

.PHONY: all setup configure build test demo bench fuzz clean

all: build

setup:
	@sh cmake/setup.sh

configure: setup
	@[ -f $(BUILD)/build.ninja ] || { echo "configure: configuring the build in $(BUILD)/"; \
		cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null; }

build: configure
	@sh cmake/build.sh
	@test -f $(BUILD)/bin/TQCExplorerSvcs.dll

test: build
	@sh cmake/run-in-prefix.sh sh cmake/run-tests.sh

demo: build
	@sh cmake/run-in-prefix.sh sh cmake/run-demo.sh

bench: build
	@sh cmake/build.sh --target tqc_bench
	@sh cmake/run-in-prefix.sh sh cmake/run-bench.sh

fuzz: build
	@sh cmake/run-in-prefix.sh sh cmake/run-fuzz.sh

clean:
	@rm -rf $(BUILD)
