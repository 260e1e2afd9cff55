#pragma once

#include <optional>
#include <string>

// The user's home folder as the desktop's other programs take it: $HOME when it is an absolute
// path, else the password database's entry for the user when that is one; empty when neither.
std::string chooseHomeFolder(const std::optional<std::string>& homeVariable,
                             const std::optional<std::string>& passwordHome);

// The home folder the password database names for the running user; nothing when it has none.
std::optional<std::string> passwordHomeFolder();

// chooseHomeFolder on this machine.
std::string homeFolder();
