#include "present/sound/music_player.h"

#include "present/screen_services.h"

void MusicPlayer::play(ScreenServices&, std::string_view) {}

void ScreenServices::playTune(std::string_view tune) { music_.play(*this, tune); }
