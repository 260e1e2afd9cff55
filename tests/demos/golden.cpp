/*
 * Turns a finished run into one comparable text and checks that text, line by line, against an
 * expectation kept on disk. The caller first builds the transcript, then passes it to the
 * comparison, which saves it for inspection before it either overwrites the expectation or reports
 * the first difference. The environment is read at each comparison to choose between the two.
 */
#include "golden.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A closing newline adds no line, so a text with or without it gives the same list; an empty text
// gives none.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

bool updatingGolden() {
  const char* value = std::getenv("MOLDRAKE_UPDATE_DEMOS");
  return value != nullptr && *value != '\0';
}

std::vector<std::string> goldenNames(const fs::path& folder, const std::string& extension) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == extension) names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string goldenTranscript(const SimResult& run, const fs::path& folder) {
  std::string transcript =
      run.out + "--- stderr\n" + run.err + "--- exit status " + std::to_string(run.status) + "\n";
  const std::string path = folder.string();
  // Needs a folder with a non-empty path: an empty string is found at every position, so the
  // search would not end.
  for (std::size_t at = transcript.find(path); at != std::string::npos;
       at = transcript.find(path, at)) {
    transcript.replace(at, path.size(), "<run folder>");
  }
  return transcript;
}

fs::path goldenActualDir() {
  const fs::path dir = fs::path(MOLDRAKE_BINARY_DIR) / "demos-actual";
  fs::create_directories(dir);
  return dir;
}

std::string goldenTestName(const testing::TestParamInfo<std::string>& tested) {
  std::string name = tested.param;
  for (char& c : name) {
    // The cast matters because isalnum is undefined for a negative char.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

void expectTranscript(const std::string& label, const fs::path& expectedFile,
                      const fs::path& actualFile, const std::string& transcript,
                      const std::string& hint) {
  std::ofstream(actualFile, std::ios::binary) << transcript;
  if (updatingGolden()) {
    std::ofstream(expectedFile, std::ios::binary) << transcript;
    return;
  }
  const std::vector<std::string> expected = linesOf(readFileBytes(expectedFile));
  const std::vector<std::string> actual = linesOf(transcript);
  const std::size_t common = std::min(expected.size(), actual.size());
  std::size_t at = 0;
  while (at < common && expected[at] == actual[at]) ++at;
  if (at == common && expected.size() == actual.size()) return;
  auto show = [](const std::vector<std::string>& lines, std::size_t i) {
    return i < lines.size() ? "\"" + lines[i] + "\"" : std::string("(the end)");
  };
  ADD_FAILURE() << label << " line " << at + 1 << " differs:\n  got      " << show(actual, at)
                << "\n  expected " << show(expected, at)
                << "\nthis run's transcript: " << actualFile.string() << " (" << hint << ")";
}
