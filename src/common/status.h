// The one error idiom of the launcher: an operation that can fail returns bool and fills an
// English error text. Setting the text and returning happen in one statement so they never drift.
#pragma once

#include <string>
#include <utility>

namespace tovrik::launcher {

inline bool fail(std::string& error, std::string text) {
  error = std::move(text);
  return false;
}

}  // namespace tovrik::launcher
