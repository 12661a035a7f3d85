/*
 * Reads the PPM pictures that window snapshot runs leave, and checks pixel reads. readPpm parses
 * and validates a file, snapshotOfRun checks how the run ended before reading its picture, and
 * Picture::at bounds-checks each read; every failure surfaces as SnapshotFailure.
 */
#include "support/snapshot.h"

#include <cstdio>

#include "support/temp_folder.h"

namespace tovrik::testing {

int Picture::at(int x, int y, int channel) const {
  // The buffer's size is checked too, so a picture filled with too few bytes throws instead of
  // reading past its end.
  if (x < 0 || y < 0 || x >= width || y >= height || channel < 0 || channel > 2 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
    throw SnapshotFailure("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") channel " +
                          std::to_string(channel) + " is outside the " + std::to_string(width) + "x" +
                          std::to_string(height) + " picture");
  }
  // Row-major, three bytes per pixel: in a 10-wide picture, channel 1 of pixel (2, 1) is at
  // (1*10+2)*3+1 = 37.
  const std::size_t index = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3 +
                            static_cast<std::size_t>(channel);
  // The cast to unsigned char makes bytes above 127 read as 128 to 255, not as negative numbers.
  return static_cast<unsigned char>(pixels[index]);
}

bool readPpm(const std::filesystem::path& path, Picture& picture, std::string& why) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) return why = "there is no file " + path.string(), false;
  const std::string bytes = readFile(path);
  // %n records how far sscanf got; it stays 0 when matching stopped before the end of the header.
  int width = 0, height = 0, consumed = 0;
  if (std::sscanf(bytes.c_str(), "P6\n%d %d\n255\n%n", &width, &height, &consumed) != 2 || consumed == 0 ||
      width <= 0 || height <= 0) {
    return why = path.string() + " has no PPM header", false;
  }
  // The header's last line feed is followed by pixels that may look like white space to sscanf.
  const std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  if (bytes.compare(0, header.size(), header) != 0) return why = path.string() + " has a malformed header", false;
  const std::size_t expected = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
  // This cannot go below zero: the comparison above proved that the bytes begin with the header.
  if (bytes.size() - header.size() != expected) {
    return why = path.string() + " holds " + std::to_string(bytes.size() - header.size()) + " pixel bytes, not the " +
                 std::to_string(expected) + " of " + std::to_string(width) + "x" + std::to_string(height),
           false;
  }
  picture.width = width;
  picture.height = height;
  picture.pixels = bytes.substr(header.size());
  return true;
}

Picture snapshotOfRun(const RunResult& run, const std::filesystem::path& path) {
  const std::string output = "\n--- standard output:\n" + run.out + "\n--- standard error:\n" + run.err;
  // The run's own failures are reported before the file is read, each with the run's output
  // appended.
  if (run.timedOut) throw SnapshotFailure("the snapshot run did not end in time" + output);
  if (run.exitCode != 0) {
    throw SnapshotFailure("the snapshot run ended with " + std::to_string(run.exitCode) + ", not 0" + output);
  }
  if (run.out.find("launcher snapshot: " + path.string()) == std::string::npos) {
    throw SnapshotFailure("the snapshot run did not print \"launcher snapshot: " + path.string() + "\"" + output);
  }
  Picture picture;
  std::string why;
  if (!readPpm(path, picture, why)) throw SnapshotFailure("the snapshot is not a picture: " + why + output);
  return picture;
}

}  // namespace tovrik::testing
