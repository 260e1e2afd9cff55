// Golden demos: every NAME.sim in this folder is played by moldrake-sim and its whole transcript
// (standard output, standard error, exit status and a hash of every shot) must equal NAME.out;
// every shot must equal its stored picture pixel for pixel. With MOLDRAKE_UPDATE_DEMOS set the
// same run rewrites the expectations instead (scripts/update-demos.sh).
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "golden.h"
#include "support/sim_run.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

fs::path demoDir() {
  return sourceDir() / "tests" / "demos";
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line.substr(0, line.find('#')));
  std::vector<std::string> result;
  for (std::string w; in >> w;) result.push_back(w);
  return result;
}

// NAME.setup, when present: how the demo's folder differs from the four data files, and which of
// its shots are the README's pictures.
//   args OPTION...      options for moldrake-sim
//   omit FILE           leave a data file out
//   file NAME SOURCE    put tests/demos/files/SOURCE in the folder as NAME
//   dir NAME            make a directory NAME
//   picture SHOT        the shot is kept as docs/images/SHOT rather than tests/demos/shots/SHOT
struct DemoSetup {
  std::vector<std::string> args;
  std::set<std::string> omit;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> dirs;
  std::set<std::string> pictures;
};

DemoSetup readSetup(const std::string& demo) {
  DemoSetup setup;
  std::ifstream in(demoDir() / (demo + ".setup"));
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::vector<std::string> w = words(line);
    if (w.empty()) continue;
    const std::string where = demo + ".setup line " + std::to_string(number);
    if (w[0] == "args") {
      setup.args.insert(setup.args.end(), w.begin() + 1, w.end());
    } else if (w[0] == "omit" && w.size() == 2) {
      setup.omit.insert(w[1]);
    } else if (w[0] == "file" && w.size() == 3) {
      setup.files.emplace_back(w[1], w[2]);
    } else if (w[0] == "dir" && w.size() == 2) {
      setup.dirs.push_back(w[1]);
    } else if (w[0] == "picture" && w.size() == 2) {
      setup.pictures.insert(w[1]);
    } else {
      throw std::runtime_error(where + ": cannot be read: " + line);
    }
  }
  return setup;
}

// The files the script's `shot` lines write, in order.
std::vector<std::string> shotsOf(const std::string& script) {
  std::vector<std::string> shots;
  std::istringstream in(script);
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> w = words(line);
    if (w.size() >= 2 && w[0] == "shot") shots.push_back(w[1]);
  }
  return shots;
}

struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

std::optional<Picture> readPng(const fs::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.string().c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  Picture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return picture;
}

std::string hashOf(const Picture& picture) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a over size and pixels
  auto add = [&hash](std::uint8_t byte) { hash = (hash ^ byte) * 1099511628211ull; };
  for (int v : {picture.width, picture.height}) {
    for (int shift = 0; shift < 32; shift += 8) add(static_cast<std::uint8_t>(v >> shift));
  }
  for (std::uint8_t byte : picture.rgb) add(byte);
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

std::string colourAt(const Picture& p, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) +
                         static_cast<std::size_t>(x)) *
                        3;
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]);
  return text;
}

// Empty when the pictures are the same.
std::string firstDifference(const Picture& expected, const Picture& actual) {
  if (expected.width != actual.width || expected.height != actual.height) {
    return "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) +
           ", expected " + std::to_string(expected.width) + "x" + std::to_string(expected.height);
  }
  for (int y = 0; y < actual.height; ++y) {
    for (int x = 0; x < actual.width; ++x) {
      if (colourAt(expected, x, y) != colourAt(actual, x, y)) {
        return "first differing pixel (" + std::to_string(x) + ", " + std::to_string(y) +
               "): " + colourAt(actual, x, y) + ", expected " + colourAt(expected, x, y);
      }
    }
  }
  return {};
}

class Demo : public testing::TestWithParam<std::string> {};

TEST_P(Demo, PlaysAsRecorded) {
  const std::string demo = GetParam();
  const DemoSetup setup = readSetup(demo);
  const std::string script = readFileBytes(demoDir() / (demo + ".sim"));

  TempDir dir;
  copyDataFiles(dir.path());
  for (const std::string& name : setup.omit) fs::remove(dir.path() / name);
  for (const auto& [name, source] : setup.files) {
    fs::copy_file(demoDir() / "files" / source, dir.path() / name,
                  fs::copy_options::overwrite_existing);
  }
  for (const std::string& name : setup.dirs) fs::create_directory(dir.path() / name);

  const SimResult run = runSim(dir.path(), script, setup.args);
  std::string transcript = goldenTranscript(run, dir.path());

  // Where the run left each shot, and where its expectation is kept.
  const fs::path actualDir = goldenActualDir();
  for (const std::string& shot : shotsOf(script)) {
    const fs::path stored = setup.pictures.count(shot) ? sourceDir() / "docs" / "images" / shot
                                                       : demoDir() / "shots" / shot;
    const std::optional<Picture> actual = readPng(dir.path() / shot);
    if (!actual) {
      ADD_FAILURE() << demo << ": the shot " << shot << " was not written";
      transcript += "--- shot " + shot + " missing\n";
      continue;
    }
    transcript += "--- shot " + shot + " " + hashOf(*actual) + "\n";
    fs::copy_file(dir.path() / shot, actualDir / shot, fs::copy_options::overwrite_existing);
    const std::optional<Picture> expected = readPng(stored);
    const std::string difference =
        expected ? firstDifference(*expected, *actual) : "no stored picture";
    if (difference.empty()) continue;
    if (updatingGolden()) {
      fs::create_directories(stored.parent_path());
      fs::copy_file(dir.path() / shot, stored, fs::copy_options::overwrite_existing);
    } else {
      ADD_FAILURE() << demo << ": the shot " << shot << " differs from " << stored.string() << ": "
                    << difference << " (this run's shot: " << (actualDir / shot).string() << ")";
    }
  }

  expectTranscript(demo + ".out", demoDir() / (demo + ".out"), actualDir / (demo + ".out"),
                   transcript, "if the change is meant: sh scripts/update-demos.sh");
}

INSTANTIATE_TEST_SUITE_P(Golden, Demo, testing::ValuesIn(goldenNames(demoDir(), ".sim")),
                         goldenTestName);

}  // namespace
