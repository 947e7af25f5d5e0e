# Build, test and demo commands. Each installs what is missing (Debian 12,
# as root or through sudo) and builds from nothing; run.sh does the same
# on a machine that has no make yet.
BUILD := build
# The demo's width: x86 (build/bin) or x64 (build/bin64).
ARCH := x86
# The last field of the library's file version (and of the packages' version
# and the delivered files' names); empty for the release's, which
# cmake/Version.cmake sets.
BUILD_NUMBER :=

.PHONY: all setup configure build dist test test-stress demo bench fuzz explorer screenshots reproducible clean

all: build

setup:
	@sh cmake/setup.sh

configure: setup
	@sh cmake/configure.sh $(BUILD_NUMBER)

build: configure
	@sh cmake/build.sh
	@test -f $(BUILD)/bin/TQCExplorerSvcs.dll && test -f $(BUILD)/bin64/TQCExplorerSvcs.dll

# The client kit: both widths, include files, stand-ins, samples, reference;
# the symbols archive of its programs and DLLs; and the installer packages
# of both widths; SHA256SUMS beside them. Signed with SIGN_PKCS12=<file.p12> SIGN_PASSWORD_FILE=<file>
# (and SIGN_TIMESTAMP_URL=<url> for a time stamp), unsigned without.
SIGN_PKCS12 :=
SIGN_PASSWORD_FILE :=
SIGN_TIMESTAMP_URL :=
SIGNING = -DSIGN_PKCS12="$(if $(SIGN_PKCS12),$(abspath $(SIGN_PKCS12)))" \
	-DSIGN_PASSWORD_FILE="$(if $(SIGN_PASSWORD_FILE),$(abspath $(SIGN_PASSWORD_FILE)))" \
	-DSIGN_TIMESTAMP_URL="$(SIGN_TIMESTAMP_URL)"
dist: build
	@cmake -DSOURCE=$(CURDIR) -DBUILD=$(CURDIR)/$(BUILD) -DBIN=$(CURDIR)/$(BUILD)/bin \
		-DBIN64=$(CURDIR)/$(BUILD)/bin64 $(SIGNING) -P kit/deliver.cmake
	@cmake -DSOURCE=$(CURDIR) -DBUILD=$(CURDIR)/$(BUILD) -DX64=$(CURDIR)/$(BUILD)/x64 \
		-DBIN=$(CURDIR)/$(BUILD)/bin -DBIN64=$(CURDIR)/$(BUILD)/bin64 -DWIX_FRAGMENTS=$(CURDIR)/$(BUILD)/kit-wix -P kit/installer.cmake
	@cmake -DSOURCE=$(CURDIR) -DBUILD=$(CURDIR)/$(BUILD) -DX64=$(CURDIR)/$(BUILD)/x64 \
		-DBIN=$(CURDIR)/$(BUILD)/bin -DBIN64=$(CURDIR)/$(BUILD)/bin64 $(SIGNING) -P kit/dist.cmake >/dev/null
	@cmake -DSOURCE=$(CURDIR) -DBUILD=$(CURDIR)/$(BUILD) -P kit/symbols.cmake
	@cmake -DSOURCE=$(CURDIR) -DBUILD=$(CURDIR)/$(BUILD) -DX64=$(CURDIR)/$(BUILD)/x64 \
		-DBIN=$(CURDIR)/$(BUILD)/bin -DBIN64=$(CURDIR)/$(BUILD)/bin64 $(SIGNING) -P kit/installer.cmake
	@cmake -DSOURCE=$(CURDIR) -DBUILD=$(CURDIR)/$(BUILD) -P kit/checksums.cmake

test: dist
	@sh cmake/run-in-prefix.sh sh cmake/run-tests.sh

# The suite STRESS_ROUNDS times in a row on two cores loaded by a compile
# loop; every failure listed with its test and message (cmake/run-tests.sh).
STRESS_ROUNDS := 10
test-stress: dist
	@sh cmake/run-in-prefix.sh sh cmake/run-tests.sh --stress $(STRESS_ROUNDS)

demo: build
	@sh cmake/run-in-prefix.sh sh cmake/run-demo.sh $(ARCH)

bench: build
	@sh cmake/build.sh --target tqc_bench tqc_scale_bench
	@sh cmake/run-in-prefix.sh sh cmake/run-bench.sh

fuzz: build
	@sh cmake/run-in-prefix.sh sh cmake/run-fuzz.sh

# The reference explorer on the user's display (ARCH=x64 for the 64-bit one).
explorer: build
	@sh cmake/run-in-prefix.sh sh cmake/run-explorer.sh $(ARCH)

# Pictures of the explorer under Xvfb for the READMEs (kit/pictures).
screenshots: build
	@sh cmake/run-in-prefix.sh sh cmake/run-screenshots.sh

# The same commit built again in a scratch folder delivers the same files.
reproducible: dist
	@sh cmake/reproducible.sh

clean:
	@rm -rf $(BUILD)
