# make demo   converts the bundled sample picture (installs what is missing)
# make test   builds everything and runs every test (installs what is missing)
# make bench  runs the colour engine's benchmarks
# make long   runs the fixed-point library's long differential run
# make fuzz   fuzzes the input decoders with libFuzzer (needs clang)
# Plain `make` only configures and builds; it installs nothing.
BUILD ?= build
JOBS ?= $(shell nproc)
BENCH ?= $(shell [ -f /usr/include/benchmark/benchmark.h ] && echo ON || echo OFF)

.PHONY: all deps configure build demo test bench long fuzz clean

all: build

deps:
	@scripts/install-deps.sh

configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DHAM4Q_WERROR=ON -DHAM4Q_BENCH=$(BENCH) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

demo: deps
	@$(MAKE) --no-print-directory build
	@scripts/demo.sh $(BUILD)

test: deps
	@$(MAKE) --no-print-directory build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: BENCH = ON
bench: build
	@scripts/bench.sh $(BUILD)

long: build
	@scripts/long-tests.sh $(BUILD)

fuzz:
	@scripts/fuzz.sh

clean:
	rm -rf $(BUILD)
