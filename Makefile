# The two commands: `make play` builds and starts the game, `make test` builds and runs every test
# (a normal build, then one under AddressSanitizer and UndefinedBehaviorSanitizer, then a short
# run of every fuzz target).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD := build
ASAN_BUILD := build-asan
PREFIX ?= /usr/local

.PHONY: play test build configure deps format-check clean

deps:
	@sh scripts/ensure-packages.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD) -j $(JOBS)

play: configure
	cmake --build $(BUILD) -j $(JOBS) --target moldrake
	cd $(BUILD)/run && ../bin/moldrake

# The game and the runner, their data, desktop entry, icons and man pages under $(DESTDIR)$(PREFIX).
.PHONY: install deb
install: configure
	cmake --build $(BUILD) -j $(JOBS) --target moldrake moldrake-sim
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package, built in build-deb/ and checked with lintian.
deb: deps
	JOBS=$(JOBS) sh scripts/build-deb.sh build-deb
	lintian --fail-on error,warning build-deb/moldrake_*.changes

format-check: deps
	sh scripts/check-format.sh

test: build format-check
	sh scripts/check-layers.sh
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMOLDRAKE_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)
	sh scripts/fuzz.sh 2000

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
