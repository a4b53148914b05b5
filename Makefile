# ZEPHIN: `make run` builds, installs the plug-in for hosts and renders the demo;
# `make test` builds and runs every test. Both install missing apt packages first.
BUILD_DIR ?= build
CONFIG    ?= Release
JOBS      ?= $(shell nproc)
ARTEFACTS  = $(BUILD_DIR)/ZEPHIN_artefacts/$(CONFIG)

.PHONY: all deps configure build run install test bench clean

all: build

deps:
	@./scripts/ensure-packages.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(CONFIG) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

install: build
	@./scripts/install-plugins.sh $(ARTEFACTS)

run: install

test: build
	@cd $(BUILD_DIR) && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j $(JOBS)

bench: build
	@$(BUILD_DIR)/bench/zephin-bench --benchmark_counters_tabular=true

clean:
	@rm -rf $(BUILD_DIR)
