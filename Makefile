# The two commands: `make play` builds and starts the game, `make test` builds and runs every test
# in stages, the fast first: the format and the layers, the normal build (the release preset)
# and the browser build of every layer (its tree under build/, which the browser tests then use),
# its tests, then the build under AddressSanitizer and UndefinedBehaviorSanitizer (asan), the SDL
# device's tests under ThreadSanitizer (tsan), the fuzz targets from their committed corpora
# and a fixed seed (fuzz), and the Windows build with its tests under Wine (windows). The builds
# are the presets of CMakePresets.json. `make play` needs only the game's packages; `make test`
# adds GoogleTest, Google Benchmark, clang, emscripten, Chromium, Firefox ESR, WebKitGTK's
# driver, mingw-w64 and Wine. `make test` builds with warnings as errors (MOLDRAKE_WERROR);
# `make play` does not, so a newer compiler's new warning never stops a player's build.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD := build
ASAN_BUILD := build-asan
PREFIX ?= /usr/local

.PHONY: play test format-check clean

play:
	@sh scripts/ensure-packages.sh game
	cmake --preset play
	cmake --build --preset play -j $(JOBS)
	cd $(BUILD)/run && ../bin/moldrake

# The score board server (README: The score board), in build/bin/.
.PHONY: board
board:
	@sh scripts/ensure-packages.sh board
	cmake --preset board
	cmake --build --preset board -j $(JOBS)

# The game and the runner, their data, desktop entry, icons and man pages under $(DESTDIR)$(PREFIX).
.PHONY: install deb
install:
	@sh scripts/ensure-packages.sh install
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
	@sh scripts/check-tree-unchanged.sh before $(BUILD)/tree-before-tests.txt
	@echo "== the fast checks"
	sh scripts/check-format.sh
	sh scripts/check-layers.sh
	@echo "== release"
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	BUILD=$(BUILD) JOBS=$(JOBS) sh scripts/check-browser-compile.sh
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE web
	@# The browser cases, side by side (the few that time the page run alone).
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -L web
	@echo "== asan"
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)
	@echo "== tsan"
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS)
	cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest -L sdl --output-on-failure -j $(JOBS)
	@echo "== fuzz"
	JOBS=$(JOBS) MOLDRAKE_WERROR=ON sh scripts/fuzz.sh
	@echo "== windows"
	JOBS=$(JOBS) sh scripts/windows-stage.sh
	@echo "== nothing left in the checkout"
	sh scripts/check-tree-unchanged.sh after $(BUILD)/tree-before-tests.txt

# The game for Windows, cross-built with mingw-w64 (SDL2 and libpng from Debian's sources,
# cached in build-windows/deps): build-windows/moldrake-VERSION-windows-x86_64.zip.
.PHONY: windows
windows:
	@sh scripts/ensure-packages.sh windows
	sh scripts/build-windows-deps.sh build-windows/deps $(JOBS)
	cmake --preset windows
	cmake --build --preset windows -j $(JOBS)

# The game for the browser: build-web/ holds the page, the script, the wasm and the data files
# (copied to any static host, that folder is the game); web-serve serves it on 127.0.0.1.
.PHONY: web web-serve
web:
	JOBS=$(JOBS) sh scripts/build-web.sh

web-serve: web
	node scripts/serve-web.mjs build-web

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-tsan build-fuzz build-deb build-web build-emcc build-windows
