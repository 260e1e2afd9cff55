#pragma once

// The sound and display libraries SDL loads print their own complaints on standard error (ALSA
// eight lines when there is no sound card, PipeWire two when it has no configuration, Wayland one
// when there is no session), although SDL already reports the failure in its error text, which the
// game passes on in its own words. These give each library a handler that drops its messages, or
// set its level to none. Each library is loaded here only when it is installed, as SDL would load
// it, and stays loaded so that SDL finds the same copy; calling again does nothing.
void silenceSoundLibrary();
void silenceDisplayLibrary();
