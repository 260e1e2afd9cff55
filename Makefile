# The two commands: `make play` builds and starts the game, `make test` builds and runs every test
# (a normal build, then one under AddressSanitizer and UndefinedBehaviorSanitizer, the SDL
# device's tests under ThreadSanitizer, then the fuzz targets from their committed corpora and a
# fixed seed). `make play` needs only the game's
# packages; `make test` adds GoogleTest, Google Benchmark and clang.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD := build
ASAN_BUILD := build-asan
PREFIX ?= /usr/local

.PHONY: play test format-check clean

play:
	@sh scripts/ensure-packages.sh game
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DMOLDRAKE_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target moldrake
	cd $(BUILD)/run && ../bin/moldrake

# The game and the runner, their data, desktop entry, icons and man pages under $(DESTDIR)$(PREFIX).
.PHONY: install deb
install:
	@sh scripts/ensure-packages.sh game
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DMOLDRAKE_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS) --target moldrake moldrake-sim
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package, built in build-deb/ and checked with lintian.
deb:
	@sh scripts/ensure-packages.sh test
	JOBS=$(JOBS) sh scripts/build-deb.sh build-deb
	lintian --fail-on error,warning build-deb/moldrake_*.changes

format-check:
	@sh scripts/ensure-packages.sh test
	sh scripts/check-format.sh

test:
	@sh scripts/ensure-packages.sh test
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DMOLDRAKE_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	sh scripts/check-format.sh
	sh scripts/check-layers.sh
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMOLDRAKE_SANITIZE=ON -DMOLDRAKE_TESTS=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DMOLDRAKE_TESTS=ON -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread && cmake --build build-tsan -j $(JOBS) --target sdl_tests && cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest -L sdl --output-on-failure -j $(JOBS)
	JOBS=$(JOBS) sh scripts/fuzz.sh

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-tsan build-fuzz build-deb
