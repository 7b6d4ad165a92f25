# Two entry points for a fresh Debian 12 machine:
#   make run   installs what is missing, builds, assembles the program folder, starts the
#              launcher Glossivox (sign in, then start Murmurix); make run-murmurix skips it
#   make test  installs what is missing, builds, runs the whole test suite
BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
SANITIZE ?=
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
# make fuzz: seconds per fuzz target; make soak: replayed scan cycles, kills per saved file
FUZZ_SECONDS ?= 60
SOAK_CYCLES ?= 10000
SOAK_KILLS ?= 200

.PHONY: all deps configure build run run-murmurix test package bench fidelity demo fuzz soak clean

all: build

deps:
	bash scripts/install-deps.sh

$(BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DGLX_SANITIZE=$(SANITIZE) $(CMAKE_FLAGS)

configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DGLX_SANITIZE=$(SANITIZE) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	bash scripts/run-glossivox.sh $(BUILD)/dist

run-murmurix: build
	bash scripts/run-murmurix.sh $(BUILD)/dist

test: build
	OMP_THREAD_LIMIT=1 QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The Debian package of the installed layout: $(BUILD)/glossivox_<version>_<arch>.deb
package: build
	cmake --build $(BUILD) --target package

demo: build
	bash scripts/demo.sh $(BUILD)

bench: build
	bash scripts/run-benchmarks.sh $(BUILD)

# A report, not a test: how often each game profile voices generated subtitles right.
fidelity: build
	bash scripts/fidelity.sh $(BUILD)

# The fuzz targets build in a clang configuration of their own ($(BUILD)-fuzz).
fuzz: deps
	bash scripts/fuzz.sh --build $(BUILD)-fuzz --seconds $(FUZZ_SECONDS)

# Resident memory and descriptors over replayed scan cycles, then the kill -9
# loop over saves; the report is $(BUILD)/soak-report.txt.
soak: build
	bash scripts/soak.sh --build $(BUILD) --cycles $(SOAK_CYCLES) --kills $(SOAK_KILLS)

clean:
	rm -rf $(BUILD)
