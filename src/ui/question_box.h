// The question box through which flows outside the window ask the user something or tell them
// something, without knowing which window draws it. Tests answer it with a scripted box.
#pragma once

#include <string>
#include <vector>

namespace tovrik::launcher {

// A tick box of a question box: shown with its label and bound to `checked`, which the caller
// reads afterwards.
struct ChoiceItem {
  std::string label;
  bool checked = false;
  int id = 0;
};

class QuestionBox {
 public:
  virtual ~QuestionBox() = default;

  // Shows the title and text with one button, or two when `secondButton` is not empty, in the
  // error style when asked, with the tick boxes when `choices` is not null. Returns the index of
  // the button pressed (0 the first, 1 the second), or -1 when the window was closed.
  virtual int ask(const std::string& title, const std::string& text, const std::string& firstButton,
                  const std::string& secondButton, bool errorStyle, std::vector<ChoiceItem>* choices) = 0;

  // The form for messages: no tick boxes. (A class that overrides the form above names this one
  // with `using QuestionBox::ask;` to keep it callable through itself.)
  int ask(const std::string& title, const std::string& text, const std::string& firstButton,
          const std::string& secondButton, bool errorStyle) {
    return ask(title, text, firstButton, secondButton, errorStyle, nullptr);
  }
};

}  // namespace tovrik::launcher
