# ZEPHIN: `make run` builds, installs the plug-in for hosts and renders the demo;
# `make test` builds and runs every test, in the release build and in the checked builds;
# `make package` makes what users install: the Debian package, the portable archive and the
# Windows installer;
# `make charts` measures every factory preset into docs/presets.md.
# Each first installs the lists of packages.txt it needs that are missing: `make run` only
# [build], `make test` every list.
BUILD_DIR ?= build
ASAN_DIR  ?= build-asan
TSAN_DIR  ?= build-tsan
WIN_DIR   ?= build-windows
ARM64_DIR ?= build-arm64
CONFIG    ?= Release
JOBS      ?= $(shell nproc)
FUZZ_SECONDS ?= 60
# Debian's interpreter, which sees python3-numpy and python3-matplotlib.
PYTHON    ?= /usr/bin/python3
ARTEFACTS  = $(BUILD_DIR)/ZEPHIN_artefacts/$(CONFIG)
XVFB       = xvfb-run -a -s "-screen 0 1280x1024x24"
# The checked builds: clang, optimised lightly with line tables only, which builds quickly and
# still gives readable reports.
CHECKED    = -DZEPHIN_TESTS=ON -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
             "-DCMAKE_C_FLAGS_RELEASE=-O1 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=-O1 -g1 -DNDEBUG"

.PHONY: all deps configure build build-tests pictures run install package test test-release build-sanitizers test-sanitizers test-threads windows test-windows arm64 test-arm64 fuzz screenshot charts bench clean

all: build

# Installs the lists of packages.txt that a purpose needs.
DEPS       = ./scripts/ensure-packages.sh

deps:
	@$(DEPS) build

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(CONFIG) >/dev/null

# What make run needs: the plug-in in its formats, and the tools that render the demo.
PRODUCT = ZEPHIN_VST3 ZEPHIN_LV2 ZEPHIN_Standalone zephin-render zephin-democlip
build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target $(PRODUCT)

# Everything, the tests and the benchmarks included.
build-tests:
	@$(DEPS) build test package
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(CONFIG) -DZEPHIN_TESTS=ON >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The editor's pictures, drawn once by the release build; the checked and Windows builds take them.
PICTURES = -DZEPHIN_PICTURES_FROM=$(abspath $(BUILD_DIR))/resources/pictures
pictures: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target zephin-pictures

install: build
	@./scripts/install-plugins.sh $(ARTEFACTS)

run: install
	@./scripts/render-demo.sh $(BUILD_DIR)

test: test-release test-sanitizers test-threads test-windows test-arm64

# The package tests install the Debian package and the archive that the release build makes. A
# test that passed only after retrying a host's own failure says so (ctest keeps passing tests'
# output in its log only).
test-release: build-tests
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target deb archive
	@cd $(BUILD_DIR) && $(XVFB) ctest --output-on-failure -j $(JOBS); status=$$?; \
	    grep -h "^RETRIED: " Testing/Temporary/LastTest.log; exit $$status

# AddressSanitizer and UndefinedBehaviorSanitizer over every test, the fuzzers included.
build-sanitizers: pictures
	@$(DEPS) test
	@cmake -S . -B $(ASAN_DIR) -G Ninja $(CHECKED) $(PICTURES) \
	    -DZEPHIN_SANITIZERS=address,undefined -DZEPHIN_FUZZERS=ON -DZEPHIN_FUZZ_SECONDS=$(FUZZ_SECONDS) >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS)

test-sanitizers: build-sanitizers
	@cd $(ASAN_DIR) && $(XVFB) ctest --output-on-failure -j $(JOBS)

# ThreadSanitizer over the concurrency test.
test-threads: pictures
	@$(DEPS) test
	@cmake -S . -B $(TSAN_DIR) -G Ninja $(CHECKED) $(PICTURES) -DZEPHIN_SANITIZERS=thread >/dev/null
	@cmake --build $(TSAN_DIR) -j $(JOBS) --target zephin-concurrency-tests
	@cd $(TSAN_DIR) && $(XVFB) ./tests/concurrency/zephin-concurrency-tests

# The 64-bit Windows VST3 bundle, cross-built with mingw-w64, with the release build's pictures.
WIN_BUNDLE = $(WIN_DIR)/ZEPHIN_artefacts/Release/VST3/ZEPHIN.vst3
WIN_CONFIGURE = JOBS=$(JOBS) cmake -S . -B $(WIN_DIR) -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake \
	    -DCMAKE_BUILD_TYPE=Release $(PICTURES) -DZEPHIN_HOST_BUILD_DIR=$(abspath $(BUILD_DIR))
windows: pictures
	@$(DEPS) windows
	@$(WIN_CONFIGURE) >/dev/null
	@cmake --build $(WIN_DIR) -j $(JOBS) --target ZEPHIN_VST3
	@echo "Built $(WIN_BUNDLE)"

# The Debian package and the portable archive from the release build, the Windows installer from
# the Windows build; all carry the version of project() in CMakeLists.txt.
VERSION := $(shell sed -n "s/^project.ZEPHIN VERSION \([0-9.]*\).*/\1/p" CMakeLists.txt)
package: build windows arm64
	@$(DEPS) package
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target deb archive
	@cmake --build $(ARM64_DIR) -j $(JOBS) --target deb archive
	@cmake --build $(WIN_DIR) -j $(JOBS) --target installer
	@echo "Built $(WIN_DIR)/ZEPHIN-$(VERSION)-win64-setup.exe"

# The Windows bundle under Wine, with a Windows host of ours; its render and its editor are compared
# with the Linux build's. Then the installer: installed silently, loaded from there, uninstalled.
test-windows: build pictures
	@$(DEPS) test windows
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target zephin-screenshot
	@$(WIN_CONFIGURE) -DZEPHIN_TESTS=ON >/dev/null
	@cmake --build $(WIN_DIR) -j $(JOBS)
	@cd $(WIN_DIR) && $(XVFB) ctest --output-on-failure -j $(JOBS)

# Every Linux target for 64-bit ARM (the tests and benchmarks included), cross-built with Debian's
# aarch64 compiler against an arm64 Debian 12 root unpacked from Debian's archive into the tests'
# cache (made again once a week), with the release build's pictures; its tests compare with the
# release build. This machine's dpkg never hears of arm64.
ARM64_SYSROOT = $(HOME)/.cache/zephin/debian-roots/bookworm-arm64
ARM64_SYSROOT_PACKAGES = libc6-dev libstdc++-12-dev libasound2-dev libfreetype-dev libx11-dev libxext-dev \
	    libxrandr-dev libxinerama-dev libxcursor-dev libgl-dev libpng-dev libjpeg-dev zlib1g-dev \
	    libjack-jackd2-dev libflac-dev libogg-dev lv2-dev libgtest-dev libgmock-dev libbenchmark-dev \
	    libxtst-dev libsuil-dev liblilv-dev
arm64: build pictures
	@$(DEPS) arm64
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target zephin-icon
	@./tests/arm64/arm64-root.sh make bookworm $(ARM64_SYSROOT) $(ARM64_SYSROOT_PACKAGES)
	@cmake -S . -B $(ARM64_DIR) -G Ninja --toolchain cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release \
	    -DZEPHIN_ARM64_SYSROOT=$(ARM64_SYSROOT) -DZEPHIN_TESTS=ON $(PICTURES) \
	    -DZEPHIN_HOST_BUILD_DIR=$(abspath $(BUILD_DIR)) >/dev/null
	@cmake --build $(ARM64_DIR) -j $(JOBS)
	@echo "Built $(ARM64_DIR)/ZEPHIN_artefacts/Release"

# The ARM build's tests under the emulator (qemu-aarch64-static), with its package and archive
# and the release build's archive.
test-arm64: arm64
	@$(DEPS) test package
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target archive
	@cmake --build $(ARM64_DIR) -j $(JOBS) --target deb archive
	@cd $(ARM64_DIR) && $(XVFB) ctest --output-on-failure -j $(JOBS)

# Longer fuzzing runs: make fuzz FUZZ_SECONDS=3600
fuzz: build-sanitizers
	@cd $(ASAN_DIR) && ctest --output-on-failure -j $(JOBS) -L fuzz

# The editor as users see it, for the README and the manual (docs/manual.md): at its design size,
# at 150 % with a value read-out showing, with every control named, with its right-click menu and
# its preset menu open, and its A/B area. A temporary home keeps the preset folder out of yours.
SCREENSHOT = $(BUILD_DIR)/tools/screenshot/zephin-screenshot
screenshot: build
	@$(DEPS) test
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target zephin-screenshot
	@mkdir -p docs/manual
	@home=$$(mktemp -d) && HOME=$$home $(XVFB) sh -c '$(SCREENSHOT) docs/editor.png && \
	    $(SCREENSHOT) --size 150 --readout docs/editor-150.png && \
	    $(SCREENSHOT) --labels docs/manual/editor-labelled.png && \
	    $(SCREENSHOT) --menu background --submenu Oversampling docs/manual/right-click-menu.png && \
	    $(SCREENSHOT) --menu presets --submenu Factory docs/manual/preset-menu.png && \
	    $(SCREENSHOT) --size 150 --around "A/B|Match loudness" docs/manual/ab.png'; \
	    status=$$?; rm -rf $$home; exit $$status
	@echo "Wrote docs/editor.png, docs/editor-150.png and the manual's pictures in docs/manual"

# What every factory preset does, and the aliasing at each oversampling factor beside Calf's and
# ZamAudio's LV2 saturators: docs/presets.md and its pictures, measured through the build's
# zephin-render (and lv2apply, and bench's LV2 host); docs/quality.png puts that aliasing against
# the CPU figures that bench/lv2-side-by-side.sh wrote into docs/cpu-side-by-side.tsv.
charts: build-tests
	@$(DEPS) charts
	@$(PYTHON) tools/charts/preset_charts.py $(BUILD_DIR)/tools/render/zephin-render $(BUILD_DIR)/bench/zephin-lv2-cpu \
	    resources/presets docs

bench: build-tests
	@$(DEPS) charts
	@$(XVFB) $(BUILD_DIR)/bench/zephin-bench

clean:
	@rm -rf $(BUILD_DIR) $(ASAN_DIR) $(TSAN_DIR) $(WIN_DIR) $(ARM64_DIR)
