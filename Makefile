# make demo   converts the bundled sample picture (installs what is missing)
# make test   builds everything and runs every test
# make bench  runs the colour engine's benchmarks
# make bench-quality  the quality encoder against the others on photographs
# make long   runs the fixed-point library's long differential run
# make fuzz   fuzzes the input decoders with libFuzzer (needs clang)
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build demo test bench bench-quality long fuzz clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DHAM4Q_WERROR=ON >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS) -- --no-print-directory

demo: build
	@scripts/demo.sh $(BUILD)

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	@scripts/bench.sh $(BUILD)

bench-quality: build
	@scripts/bench-quality.sh $(BUILD)

long: build
	@scripts/long-tests.sh $(BUILD)

fuzz:
	@scripts/fuzz.sh

clean:
	rm -rf $(BUILD)
