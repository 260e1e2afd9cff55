#pragma once

// The PC keyboard's typematic: a held key repeats after this delay, then at this period (10.9 a
// second). The game's speed of a held arrow is tuned to it, so every device's repeat (a game
// controller's, the page's touch pad) takes it from here. Kept in the plain form of the page's
// contract (see src/web/web_contract.h, which includes this header).
namespace typematic {

inline constexpr int kRepeatDelayMicros = 500000;
inline constexpr int kRepeatPeriodMicros = 91743;

}  // namespace typematic
