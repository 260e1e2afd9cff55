# The two commands: `make play` builds and starts the game, `make test` builds and runs every test
# (a normal build, then one under AddressSanitizer and UndefinedBehaviorSanitizer, the SDL
# device's tests under ThreadSanitizer, then the fuzz targets from their committed corpora and a
# fixed seed; the browser tests run with the normal build). `make play` needs only the game's
# packages; `make test` adds GoogleTest, Google Benchmark, clang, emscripten and Chromium.
# `make test` builds with warnings as errors (MOLDRAKE_WERROR); `make play` does not, so a newer
# compiler's new warning never stops a player's build.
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
	@sh scripts/ensure-packages.sh webtest || echo "The browser tests will be skipped."
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DMOLDRAKE_TESTS=ON -DMOLDRAKE_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	sh scripts/check-format.sh
	sh scripts/check-layers.sh
	JOBS=$(JOBS) sh scripts/check-browser-compile.sh
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMOLDRAKE_SANITIZE=ON -DMOLDRAKE_TESTS=ON \
	  -DMOLDRAKE_WERROR=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug -DMOLDRAKE_TESTS=ON -DMOLDRAKE_WERROR=ON -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread && cmake --build build-tsan -j $(JOBS) --target sdl_tests && cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest -L sdl --output-on-failure -j $(JOBS)
	JOBS=$(JOBS) MOLDRAKE_WERROR=ON sh scripts/fuzz.sh

# The game for the browser: build-web/ holds the page, the script, the wasm and the data files
# (copied to any static host, that folder is the game); web-serve serves it on 127.0.0.1.
.PHONY: web web-serve
web:
	JOBS=$(JOBS) sh scripts/build-web.sh

web-serve: web
	node scripts/serve-web.mjs build-web

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-tsan build-fuzz build-deb build-web build-emcc
