#include "web/web_device.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <string>

// The page's side of the device lives in page/ (main.js), as the object `Module.page`; these are
// the calls into it. A wait gives the page back to the browser until its promise settles. (EM_JS,
// not EM_ASM: in this emscripten a comma inside an object literal in EM_ASM breaks the macro.)

// clang-format off
EM_JS(double, web_now_micros, (), { return performance.now() * 1000; });
EM_JS(double, web_time_of_day_micros, (), {
  const d = new Date();
  return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1e6 +
         d.getMilliseconds() * 1e3;
});
EM_ASYNC_JS(void, web_wait, (double millis), { await Module.page.wait(millis); });
EM_ASYNC_JS(void, web_wait_for_start, (), { await Module.page.waitForStart(); });
EM_ASYNC_JS(int, web_scores_begin, (), { return await Module.page.scores.begin(); });
EM_JS(void, web_scores_copy, (char* to), { Module.page.scores.copyRead(HEAPU8, to); });
EM_ASYNC_JS(void, web_scores_finish, (const char* bytes, int size), {
  await Module.page.scores.finish(HEAPU8.slice(bytes, bytes + size));
});
EM_JS(void, web_scores_abandon, (), { Module.page.scores.abandon(); });
EM_JS(void, web_show_graphics, (int on), { Module.page.showGraphics(on !== 0); });
EM_JS(void, web_draw, (const void* pixels), { Module.page.draw(HEAPU8, pixels); });
EM_JS(void, web_show_text, (const char* text), { Module.page.showText(UTF8ToString(text)); });
EM_JS(void, web_error_line, (const char* line), { Module.page.errorLine(UTF8ToString(line)); });
EM_JS(int, web_audio_rate, (), { return Module.page.audioRate(); });
EM_JS(void, web_audio_wake, (), { Module.page.audioWake(); });
EM_JS(void, web_waiting_for_key, (int waiting), { Module.page.waitingForKey(waiting !== 0); });
EM_JS(void, web_playing, (int playing), { Module.page.playing(playing !== 0); });
// clang-format on

namespace {

static_assert(webcontract::kFrameWidth == kScreenWidth &&
              webcontract::kFrameHeight == kScreenHeight);

// A wait this long or longer is one for a key: the page says so to anyone watching it.
constexpr std::int64_t kKeyWaitMicros = 3600LL * 1000000;
// The longest the program runs without letting the browser draw and take events.
constexpr std::int64_t kYieldMicros = 8000;
// The unheard voice's rate, until the page has sound.
constexpr int kSilentRate = 44100;

}  // namespace

WebDevice* WebDevice::current_ = nullptr;

WebDevice::WebDevice()
    : PosixFileDevice(PosixFiles(webcontract::kDataFolder, webcontract::kScoresFolder)),
      pixels_(kScreenPixels) {
  current_ = this;
  startOfDayMicros_ = static_cast<std::int64_t>(web_time_of_day_micros());
  stoppedMicros_ = static_cast<std::int64_t>(web_now_micros());
}

WebDevice::~WebDevice() {
  if (current_ == this) current_ = nullptr;
}

std::int64_t WebDevice::clockReading() const {
  // Monotonic from the device's start; it stands still until the player starts, and while away.
  const auto page = away_ ? awayFrom_ : static_cast<std::int64_t>(web_now_micros());
  return page - stoppedMicros_;
}

std::int64_t WebDevice::fineMicros() {
  return clockReading();
}

void WebDevice::onAway(int reasons) {
  const bool away = reasons != 0;
  if (away == away_) return;
  const auto page = static_cast<std::int64_t>(web_now_micros());
  if (away) {
    awayFrom_ = page;
  } else if (page > awayFrom_) {
    stoppedMicros_ += page - awayFrom_;
  }
  away_ = away;
}

void WebDevice::holdWhileAway() {
  // The page ends the wait when it is back.
  while (away_) waitMillis(static_cast<double>(kKeyWaitMicros / 1000));
}

void WebDevice::notePlaying(bool playing) {
  if (playing == playing_) return;
  playing_ = playing;
  web_playing(playing ? 1 : 0);
}

void WebDevice::holdUntilStarted() {
  if (started_) return;
  const std::int64_t before = fineMicros();
  web_wait_for_start();
  started_ = true;
  stoppedMicros_ += fineMicros() - before;
  lastYield_ = fineMicros();
  // The page has its sound now; else the voice plays unheard until the page says it has.
  if (const int rate = web_audio_rate(); rate > 0) {
    audioLive_ = true;
    voice_.emplace(tones_, rate);
  } else {
    voice_.emplace(tones_, kSilentRate);
  }
  silentFrom_ = fineMicros();
  if (!tones_.empty()) tonesQueued();
}

void WebDevice::waitMillis(double millis) {
  web_wait(millis);
  lastYield_ = fineMicros();
}

void WebDevice::yieldIfDue() {
  if (fineMicros() - lastYield_ >= kYieldMicros) waitMillis(0);
}

void WebDevice::keepSilentPace() {
  if (audioLive_ || !voice_) return;
  const std::int64_t due = (fineMicros() - silentFrom_) * voice_->sampleRate() / 1000000;
  if (due > voice_->position()) voice_->skip(static_cast<std::size_t>(due - voice_->position()));
  // Sound that comes late is taken between tunes, so no tune is cut or played twice.
  if (!voice_->idle()) return;
  if (const int rate = web_audio_rate(); rate > 0) {
    voice_.emplace(tones_, rate);
    audioLive_ = true;
  }
}

bool WebDevice::queueTone(const Tone& tone) {
  keepSilentPace();
  return tones_.tryPush(tone);
}

bool WebDevice::openGraphics() {
  graphics_ = true;
  web_show_graphics(1);
  return true;
}

void WebDevice::closeGraphics() {
  if (!graphics_) return;
  graphics_ = false;
  web_show_graphics(0);
  // The keyboard belonged to the screen.
  modifiers_.releaseAll();
}

bool WebDevice::present(const Frame& frame, const Palette& palette) {
  if (!graphics_) return true;
  const std::int64_t now = fineMicros();
  if (now < nextPresent_) return false;
  if (!paletteKnown_ || !(palette == palette_)) {
    palette_ = palette;
    paletteKnown_ = true;
    for (std::size_t i = 0; i < colours_.size(); ++i) {
      const Rgb6 c = palette[i];
      // The canvas's bytes are R, G, B, A in memory order.
      colours_[i] = 0xFF000000u | static_cast<std::uint32_t>(widenLevel(c.b & 63)) << 16 |
                    static_cast<std::uint32_t>(widenLevel(c.g & 63)) << 8 | widenLevel(c.r & 63);
    }
  }
  for (std::size_t i = 0; i < frame.size(); ++i) pixels_[i] = colours_[frame[i]];
  web_draw(pixels_.data());
  nextPresent_ = now + kFrameMicros;
  return true;
}

int WebDevice::onKey(bool down, std::string_view code, std::string_view key, int flags) {
  int answer = 0;
  if (modifiers_.onKey(code, down)) input_ = true;
  if (!down) return answer;
  const WebKeyTranslation t = translateWebKeyDown(code, key, flags);
  if (t.preventDefault) answer |= webcontract::kAnswerPrevent;
  if (t.toggleFullScreen) answer |= webcontract::kAnswerToggleFullScreen;
  for (const std::string& k : t.keys) input_ |= keys_.push(k);
  return answer;
}

void WebDevice::onBlur() {
  // Key releases while another window has the keyboard never reach the page.
  if (modifiers_.releaseAll()) input_ = true;
}

std::string WebDevice::takeKey() {
  holdUntilStarted();
  holdWhileAway();
  yieldIfDue();
  keepSilentPace();
  input_ = false;
  return keys_.take();
}

int WebDevice::shiftState() {
  holdUntilStarted();
  holdWhileAway();
  notePlaying(true);
  yieldIfDue();
  input_ = false;
  return modifiers_.shiftState();
}

void WebDevice::clearShiftState() {
  modifiers_.clear();
}

void WebDevice::sleepUntil(std::int64_t fineDeadline) {
  // The text screen is put on the page when the program waits with it.
  if (!graphics_) showText();
  holdUntilStarted();
  const bool forKey = fineDeadline - fineMicros() >= kKeyWaitMicros;
  if (forKey) {
    notePlaying(false);
    web_waiting_for_key(1);
  }
  while (!input_) {
    holdWhileAway();
    keepSilentPace();
    const std::int64_t remaining = fineDeadline - fineMicros();
    if (remaining <= 0) break;
    // Whole milliseconds on the browser's timer; what is left below one is waited off by handing
    // the page back to the browser without a timer, which returns at once.
    std::int64_t wait = remaining / 1000;
    if (!audioLive_ && voice_ && !voice_->idle()) wait = std::min<std::int64_t>(wait, 10);
    waitMillis(static_cast<double>(std::min<std::int64_t>(wait, kKeyWaitMicros / 1000)));
  }
  if (forKey) web_waiting_for_key(0);
  input_ = false;
  yieldIfDue();
}

void WebDevice::tonesQueued() {
  if (audioLive_) web_audio_wake();
}

const float* WebDevice::renderAudio(int n) {
  n = std::clamp(n, 0, webcontract::kAudioChunkMax);
  samples_.resize(static_cast<std::size_t>(n));
  floats_.resize(static_cast<std::size_t>(n));
  if (voice_) {
    voice_->render(samples_.data(), samples_.size());
  } else {
    std::fill(samples_.begin(), samples_.end(), 0);
  }
  for (std::size_t i = 0; i < samples_.size(); ++i) floats_[i] = samples_[i] / 32768.0f;
  return floats_.data();
}

bool WebDevice::audioQuiet() const {
  return !voice_ || voice_->quiet();
}

void WebDevice::textClear() {
  // A fatal screen clears its message before the program ends; the message is what stays.
  const bool blank = std::all_of(text_.begin(), text_.end(), [](const std::string& row) {
    return row.find_first_not_of(' ') == std::string::npos;
  });
  if (!blank) lastText_ = text_;
  for (auto& row : text_) row.clear();
  textChanged_ = true;
}

void WebDevice::textPrint(int row, std::string_view text) {
  if (row < 1 || row > 25) return;
  std::string line(text.substr(0, 80));
  for (char& c : line) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u >= 127) c = '?';
  }
  text_[static_cast<std::size_t>(row - 1)] = line;
  textChanged_ = true;
}

void WebDevice::showText() {
  if (!textChanged_) return;
  textChanged_ = false;
  std::string screen;
  for (const std::string& row : text_) screen += row + '\n';
  web_show_text(screen.c_str());
}

void WebDevice::errorLine(std::string_view line) {
  // The program ends after this line: the text it last showed stays on the page above it.
  const bool blank = std::all_of(text_.begin(), text_.end(), [](const std::string& row) {
    return row.find_first_not_of(' ') == std::string::npos;
  });
  if (blank) {
    text_ = lastText_;
    textChanged_ = true;
  }
  if (!graphics_) showText();
  web_error_line(std::string(line).c_str());
}

FileAnswer WebDevice::updateScoreFile(std::string_view name, const ScoreFileUpdate& update) {
  // One step with the program suspended: the record read from the browser's storage as it is now
  // (another tab may have saved since), the update, and the write awaited until it is stored,
  // under a lock that every tab takes. Where the storage fails, the page answers from the visit's
  // own copy and says so beside the picture: the table lasts the visit and the game goes on.
  struct Step {
    bool finished = false;
    ~Step() {
      if (!finished) web_scores_abandon();
    }
  } step;
  std::string now(static_cast<std::size_t>(web_scores_begin()), '\0');
  if (!now.empty()) web_scores_copy(now.data());
  const std::string head = update(now);
  const std::string whole = head + now.substr(std::min(head.size(), now.size()));
  step.finished = true;
  web_scores_finish(whole.data(), static_cast<int>(whole.size()));
  FileAnswer answer;
  answer.name = std::string(name);
  return answer;
}

// The page's calls into the device.
extern "C" {

// The page writes a key event's code and key here, each NUL-terminated, then calls moldrake_key.
// (ccall cannot be used: while the program waits, it takes every call for an asynchronous one.)
char moldrakeKeyText[2][webcontract::kKeyFieldBytes];

EMSCRIPTEN_KEEPALIVE char* moldrake_key_text() {
  return &moldrakeKeyText[0][0];
}

EMSCRIPTEN_KEEPALIVE int moldrake_key(int down, int flags) {
  WebDevice* device = WebDevice::current();
  constexpr int last = webcontract::kKeyFieldBytes - 1;
  moldrakeKeyText[0][last] = moldrakeKeyText[1][last] = '\0';
  return device != nullptr ? device->onKey(down != 0, moldrakeKeyText[0], moldrakeKeyText[1], flags)
                           : 0;
}

EMSCRIPTEN_KEEPALIVE void moldrake_blur() {
  if (WebDevice* device = WebDevice::current()) device->onBlur();
}

EMSCRIPTEN_KEEPALIVE void moldrake_away(int reasons) {
  if (WebDevice* device = WebDevice::current()) device->onAway(reasons);
}

EMSCRIPTEN_KEEPALIVE const float* moldrake_audio_render(int n) {
  WebDevice* device = WebDevice::current();
  return device != nullptr ? device->renderAudio(n) : nullptr;
}

EMSCRIPTEN_KEEPALIVE int moldrake_audio_quiet() {
  WebDevice* device = WebDevice::current();
  return device == nullptr || device->audioQuiet() ? 1 : 0;
}
}
