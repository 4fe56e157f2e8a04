# Thin driver over CMake. `make run` builds and runs the boot image on the
# reference core; `make test` builds everything and runs every test.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all configure run test test-sanitize bench clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

run: all
	./$(BUILD)/sbst build -o $(BUILD)/boot.elf
	./$(BUILD)/sbst run $(BUILD)/boot.elf

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Address and undefined-behaviour sanitizers over the same tests.
test-sanitize:
	@test -f $(ASAN_BUILD)/CMakeCache.txt || cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSBST_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

bench: all
	./$(BUILD)/bench/sbst_bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
