/*
 * Walks each entry's normalised steps down a tree keyed by (parent node, folded step), refusing
 * one that passes through or lands on an earlier file.
 */
#include "update/archive_names.h"

#include "platform/file_name_key.h"

namespace tovrik::launcher {
namespace {

// The steps of a name as tar writes them.
std::vector<std::string_view> stepsOf(std::string_view name) {
  std::vector<std::string_view> steps;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view step = name.substr(start, end - start);
    // A step of only dots and blanks stays whole, so "." is dropped below while ".." stays; "a.
    // /b" gives "a", "b".
    const std::size_t kept = step.find_last_not_of(". ");
    if (kept != std::string_view::npos) step = step.substr(0, kept + 1);
    if (!step.empty() && step != ".") steps.push_back(step);
    start = end + 1;
  }
  return steps;
}

}  // namespace

bool ArchiveNames::add(std::string_view name, bool isFolder) {
  const std::vector<std::string_view> steps = stepsOf(name);
  std::size_t node = 0;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const bool last = i + 1 == steps.size();
    const bool folderHere = !last || isFolder;
    // A new node's index is the size before the push below, so children_ and isFolder_ stay
    // aligned.
    const auto [at, added] = children_.try_emplace({node, fileNameKey(steps[i])}, isFolder_.size());
    if (added) {
      isFolder_.push_back(folderHere);
    } else if (!isFolder_[at->second] || !folderHere) {
      return false;
    }
    node = at->second;
  }
  return true;
}

}  // namespace tovrik::launcher
