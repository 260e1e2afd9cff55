#pragma once

#include <optional>
#include <string>

#include "cli/command_line.h"

namespace cli {

// The command line's --data DIR, the same in both programs.
CommandOption dataFolderOption(std::optional<std::string>& folder);

}  // namespace cli
