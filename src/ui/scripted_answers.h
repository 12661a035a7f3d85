// The question box's test hooks, read once per run from the environment:
//   CORVEL_LAUNCHER_TEST_ANSWER  "0,1,...": the n-th question is answered with the n-th index
//                                without a box being shown (1 once the list runs out)
//   CORVEL_LAUNCHER_TEST_BOXES   "1,0;0": one group per question with tick boxes, in order; the
//                                k-th item ticks ("1...") or unticks the k-th box
// No SDL or ImGui here.
#pragma once

#include <string>
#include <vector>

#include "ui/question_box.h"

namespace tovrik::launcher {

class ScriptedAnswers {
 public:
  // Reads both settings from the environment.
  static ScriptedAnswers fromEnvironment();
  // From the settings' texts (empty: not set).
  ScriptedAnswers(const std::string& answers, const std::string& boxes);

  // Applies the next group of CORVEL_LAUNCHER_TEST_BOXES to a question's tick boxes (every call
  // with tick boxes uses up one group); missing groups or items change nothing.
  void tickBoxes(std::vector<ChoiceItem>& choices);

  // Whether answers are scripted: no box is shown then.
  bool answering() const { return answering_; }

  // The answer of the next question.
  int nextAnswer();

 private:
  bool answering_ = false;
  std::vector<int> answers_;
  std::vector<std::vector<bool>> boxes_;
  size_t asked_ = 0;
  size_t boxQuestions_ = 0;
};

// The line a scripted answer prints: "ask: TITLE | TEXT [x] LABEL... -> BUTTON".
std::string scriptedAskLine(const std::string& title, const std::string& text, const std::vector<ChoiceItem>* choices,
                            const std::string& chosenButton);

}  // namespace tovrik::launcher
