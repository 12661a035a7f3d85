/*
 * Holds the question settings of tests, parsed once by the constructor, and hands them out in
 * question order through two separate counters: nextAnswer uses up one entry per question,
 * tickBoxes one group per question that has tick boxes. scriptedAskLine formats the line printed
 * for a scripted question.
 */
#include "ui/scripted_answers.h"

#include <cstdlib>

#include "common/text.h"
#include "platform/environment.h"

namespace tovrik::launcher {
namespace {

std::vector<std::string> splitAt(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t end = text.find(separator, start);
    // Always at least one part: "" gives one empty part, and "1,,0" gives "1", "" and "0".
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// An item read as an integer the way atoi does: leading digits after an optional sign, else 0.
int leadingInteger(const std::string& item) {
  // strtol in base 10: "2x" gives 2, while "x" or "" gives 0.
  return static_cast<int>(std::strtol(item.c_str(), nullptr, 10));
}

}  // namespace

ScriptedAnswers ScriptedAnswers::fromEnvironment() {
  return ScriptedAnswers(environmentValue("CORVEL_LAUNCHER_TEST_ANSWER"), environmentValue("CORVEL_LAUNCHER_TEST_BOXES"));
}

ScriptedAnswers::ScriptedAnswers(const std::string& answers, const std::string& boxes) {
  if (!answers.empty()) {
    answering_ = true;
    for (const std::string& item : splitAt(answers, ',')) answers_.push_back(leadingInteger(item));
  }
  if (!boxes.empty()) {
    for (const std::string& group : splitAt(boxes, ';')) {
      std::vector<bool> ticks;
      // Only an item starting with "1" ticks: "10" ticks, while "", "0" or "yes" untick.
      for (const std::string& item : splitAt(group, ',')) ticks.push_back(!item.empty() && item[0] == '1');
      boxes_.push_back(std::move(ticks));
    }
  }
}

void ScriptedAnswers::tickBoxes(std::vector<ChoiceItem>& choices) {
  if (boxes_.empty()) return;
  const size_t group = boxQuestions_++;
  // The counter advances even once the groups have run out, so every later question is left as it
  // is.
  if (group >= boxes_.size()) return;
  const std::vector<bool>& ticks = boxes_[group];
  for (size_t k = 0; k < ticks.size() && k < choices.size(); ++k) choices[k].checked = ticks[k];
}

int ScriptedAnswers::nextAnswer() {
  const size_t index = asked_++;
  // Past the end of the list every answer is 1: with "0" the answers run 0, 1, 1, ...
  return index < answers_.size() ? answers_[index] : 1;
}

std::string scriptedAskLine(const std::string& title, const std::string& text, const std::vector<ChoiceItem>* choices,
                            const std::string& chosenButton) {
  std::string line = "ask: " + title + " | " + text;
  if (choices != nullptr) {
    for (const ChoiceItem& choice : *choices) line += (choice.checked ? " [x] " : " [ ] ") + choice.label;
  }
  return line + " -> " + chosenButton;
}

}  // namespace tovrik::launcher
