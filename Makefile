# make demo   converts the bundled sample picture (installs what is missing)
# make check  builds and runs ctest only: the inner loop while working
# make test   builds everything and runs every test, then the suite under
#             ASan/UBSan/LSan, valgrind on damaged pictures, and a short
#             run of every fuzz target (FUZZ_SECONDS each, default 20)
# make bench  runs the colour engine's benchmarks, then the quality section
#             (HAM4Q_BENCH_QUALITY=0 leaves it out)
# make bench-quality  the quality module against the others on photographs
# make long   runs the fixed-point library's long differential run
# make fuzz   runs every fuzz target longer (FUZZ_SECONDS, default 300)
# make coverage  the picture readers' line coverage after a run of their
#             fuzz target (COVERAGE_SECONDS, default 60)
# Plain `make` only configures and builds; it installs nothing.
BUILD ?= build
JOBS ?= $(shell nproc)
BENCH ?= $(shell [ -f /usr/include/benchmark/benchmark.h ] && echo ON || echo OFF)

.PHONY: all deps configure build check demo test bench bench-quality long fuzz clean

all: build

deps:
	@scripts/install-deps.sh

# The release preset of CMakePresets.json, in $(BUILD).
configure:
	@cmake --preset release -B $(BUILD) -DHAM4Q_BENCH=$(BENCH) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

check: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: deps
	@$(MAKE) --no-print-directory build
	@scripts/demo.sh $(BUILD)

test: deps
	@$(MAKE) --no-print-directory build
	@scripts/ci.sh $(BUILD) $(JOBS)

bench: BENCH = ON
bench: build
	@scripts/bench.sh $(BUILD)
	@[ "$(HAM4Q_BENCH_QUALITY)" = 0 ] || scripts/bench-quality.sh $(BUILD)

bench-quality: BENCH = ON
bench-quality: build
	@scripts/bench-quality.sh $(BUILD)

long: build
	@scripts/long-tests.sh $(BUILD)

fuzz: deps
	@scripts/fuzz.sh $(or $(FUZZ_SECONDS),300) $(JOBS)

coverage: deps
	@scripts/coverage.sh $(or $(COVERAGE_SECONDS),60) $(JOBS)
.PHONY: coverage

clean:
	rm -rf $(BUILD)
