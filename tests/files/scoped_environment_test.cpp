/*
 * Checks that variables and the current directory changed through a ScopedEnvironment are back as
 * they were once its block ends, even after a failed enter().
 */
#include "files/scoped_environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "files/process.h"
#include "support/test_support.h"

namespace {

// Keeps an unset variable distinct from one set to empty.
std::string variable(const char* name) {
  return environmentVariable(name).value_or("(unset)");
}

TEST(ScopedEnvironment, UndoesEveryChangeLastFirst) {
  setEnvironmentVariable("MOLDRAKE_TEST_SET", "before");
  setEnvironmentVariable("MOLDRAKE_TEST_UNSET", nullptr);
  const std::filesystem::path start = std::filesystem::current_path();
  TempDir outer, inner;
  {
    ScopedEnvironment env("MOLDRAKE_TEST_SET", "during");
    env.set("MOLDRAKE_TEST_UNSET", "during");
    // Undoing last first takes it from unset to "during" to "before"; the other order would leave
    // "during".
    env.set("MOLDRAKE_TEST_SET", nullptr);  // the same variable twice: the first value returns
    env.enter(outer.path());
    env.enter(inner.path());
    EXPECT_EQ(variable("MOLDRAKE_TEST_SET"), "(unset)");
    EXPECT_EQ(variable("MOLDRAKE_TEST_UNSET"), "during");
    // The system may report the directory with symbolic links resolved, so the expected path is
    // resolved too.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(inner.path()));
  }
  EXPECT_EQ(variable("MOLDRAKE_TEST_SET"), "before");
  EXPECT_EQ(variable("MOLDRAKE_TEST_UNSET"), "(unset)");
  EXPECT_EQ(std::filesystem::current_path(), start);
  setEnvironmentVariable("MOLDRAKE_TEST_SET", nullptr);
}

TEST(ScopedEnvironment, AFolderThatCannotBeEnteredThrowsAndChangesNothing) {
  const std::filesystem::path start = std::filesystem::current_path();
  TempDir dir;
  {
    // env is destroyed before dir, so the process has left the folder by then.
    ScopedEnvironment env;
    EXPECT_THROW(env.enter(dir.path() / "missing"), std::filesystem::filesystem_error);
    env.enter(dir.path());
  }
  EXPECT_EQ(std::filesystem::current_path(), start);
}

}  // namespace
