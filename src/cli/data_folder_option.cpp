/*
 * Builds the --data row; its `take` keeps a reference to `folder`, which must outlive the option,
 * and a repeated --data replaces the earlier value.
 */
#include "cli/data_folder_option.h"

namespace cli {

CommandOption dataFolderOption(std::optional<std::string>& folder) {
  return {"--data", "DIR", "take the data files from DIR (scores.dat: $XDG_DATA_HOME/moldrake)",
          [&folder](const std::string& value) -> std::string {
            if (value.empty()) return "--data takes a folder";
            folder = value;
            return "";
          }};
}

}  // namespace cli
