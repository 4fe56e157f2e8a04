# Thin driver over CMake.
#   make sbst           the tool alone (needs cmake and g++, not GoogleTest)
#   make kit            the tool and the lock-step checker for testbenches:
#                       build/lib/libsbst_cosim.a, build/lib/sbst_cosim.vpi,
#                       build/lib/pkgconfig/sbst-cosim.pc
#   make run            builds the tool, generates the boot image and runs it on
#                       the reference core
#   make test           installs what the tests need when it can
#                       (scripts/install-deps.sh), configures, builds everything
#                       and runs every test, printing a summary
#   make test-sanitize  the same tests under AddressSanitizer and UBSan
#   make hdl-test       the image on the reference RTL core, Icarus and Verilator
#   make fuzz           every fuzz target for FUZZ_SECONDS, all at once
#   make install        sbst, its man page and completions, the checker and the
#                       HDL kit under PREFIX
# The makes that cmake runs below this one would each say which folder they
# enter and leave: fifty lines of noise in front of what a target prints.
MAKEFLAGS += --no-print-directory

BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60

.PHONY: all configure sbst kit run deps test test-sanitize hdl-test fuzz install bench clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@scripts/install-deps.sh build
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

sbst: configure
	cmake --build $(BUILD) -j $(JOBS) --target sbst

kit: configure
	cmake --build $(BUILD) -j $(JOBS) --target sbst_kit

run: sbst
	./$(BUILD)/sbst build -o $(BUILD)/boot.elf
	./$(BUILD)/sbst run $(BUILD)/boot.elf

deps:
	@scripts/install-deps.sh

test: deps
	@scripts/test.sh $(BUILD) $(JOBS) -DCMAKE_BUILD_TYPE=Release

# Each folder in one unit (SBST_UNITY_BATCH=0): any two files of a folder meet
# in it, so a name local to two of them fails here, whichever batches the
# default build forms (CMakeLists.txt).
test-sanitize: deps
	@scripts/test.sh $(ASAN_BUILD) $(JOBS) -DCMAKE_BUILD_TYPE=Debug -DSBST_SANITIZE=ON -DSBST_UNITY_BATCH=0

# The boot image on the reference RTL core under Icarus Verilog and Verilator.
hdl-test: configure
	BUILD=$(BUILD) JOBS=$(JOBS) hdl/run-tests.sh

# The fuzz targets (clang, libFuzzer, ASan+UBSan) in build-fuzz/, all at once.
fuzz:
	fuzz/run.sh $(FUZZ_SECONDS)

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target sbst_bench
	./$(BUILD)/bench/sbst_bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz
