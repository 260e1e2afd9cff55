#include "sdl/library_messages.h"

#if defined(_WIN32)
// Windows' sound and display libraries write nothing to the terminal: nothing to silence.
void silenceSoundLibrary() {}
void silenceDisplayLibrary() {}
#else

#include <dlfcn.h>

#include <cstdarg>
#include <cstdlib>
#include <mutex>

namespace {

// ALSA's snd_lib_error_handler_t.
void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
using AlsaHandler = void (*)(const char*, int, const char*, int, const char*, ...);

// Wayland's wl_log_func_t.
void dropWaylandMessage(const char*, va_list) {}
using WaylandHandler = void (*)(const char*, va_list);

// Loads `library` and hands `handler` to its function `setter`; the library is never unloaded.
template <typename Setter, typename Handler>
void installHandler(const char* library, const char* setter, Handler handler) {
  void* loaded = dlopen(library, RTLD_LAZY | RTLD_LOCAL);
  if (loaded == nullptr) return;
  // dlsym gives an untyped pointer, so Setter must match the function's real signature. If the
  // function is not found, the library goes on printing as before.
  if (void* set = dlsym(loaded, setter)) reinterpret_cast<Setter>(set)(handler);
}

// PipeWire takes no handler: its level is set once it is initialised, and SDL's own pw_init then
// finds it initialised and keeps that level. The reference taken here is never given back, so a
// pw_deinit of SDL's never resets it. PIPEWIRE_DEBUG, set by someone chasing a fault, wins.
void quietenPipeWire() {
  if (std::getenv("PIPEWIRE_DEBUG") != nullptr) return;
  void* loaded = dlopen("libpipewire-0.3.so.0", RTLD_LAZY | RTLD_LOCAL);
  if (loaded == nullptr) return;
  void* init = dlsym(loaded, "pw_init");
  void* setLevel = dlsym(loaded, "pw_log_set_level");
  if (init == nullptr || setLevel == nullptr) return;
  reinterpret_cast<void (*)(int*, char***)>(init)(nullptr, nullptr);
  reinterpret_cast<void (*)(int)>(setLevel)(0);  // SPA_LOG_LEVEL_NONE
}

}  // namespace

void silenceSoundLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    installHandler<int (*)(AlsaHandler)>("libasound.so.2", "snd_lib_error_set_handler",
                                         &dropAlsaMessage);
    quietenPipeWire();
  });
}

void silenceDisplayLibrary() {
  static std::once_flag once;
  std::call_once(once, [] {
    installHandler<void (*)(WaylandHandler)>("libwayland-client.so.0", "wl_log_set_handler_client",
                                             &dropWaylandMessage);
  });
}

#endif
