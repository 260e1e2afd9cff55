#pragma once

// What the golden demos and the recorded tapes share: their lists, the test names, and the
// comparison of a run's transcript with the one kept beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/sim_run.h"

// MOLDRAKE_UPDATE_DEMOS is set: a run rewrites the expectations instead of checking them.
bool updatingGolden();

// The stems of the files in `folder` that end in `extension` (".sim"), in order.
std::vector<std::string> goldenNames(const std::filesystem::path& folder,
                                     const std::string& extension);

// The folder a run's transcripts and shots are left in, for a look after a failure.
std::filesystem::path goldenActualDir();

// A test's name from a golden file's stem: every character but a letter or digit becomes '_'.
std::string goldenTestName(const testing::TestParamInfo<std::string>& tested);

// What a run printed: standard output, then standard error and the exit status, each after a
// line of its own; the run's folder, a new temporary one each time, as "<run folder>".
std::string goldenTranscript(const SimResult& run, const std::filesystem::path& folder);

// Leaves `transcript` in `actualFile`; when updating, writes it to `expectedFile` too, else fails
// naming the first line that differs from `expectedFile` (`label`: how the failure names that
// file; `hint`: what it says to do next).
void expectTranscript(const std::string& label, const std::filesystem::path& expectedFile,
                      const std::filesystem::path& actualFile, const std::string& transcript,
                      const std::string& hint);
