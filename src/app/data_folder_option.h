#pragma once

#include <optional>
#include <string>

#include "app/command_line.h"

// The command line's --data DIR, the same in both programs.
CommandOption dataFolderOption(std::optional<std::string>& folder);
