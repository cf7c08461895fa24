// The edit history of one section: the session text after each change the
// user made, with the name of the change, so that Undo and Redo can set the
// model back to any earlier state. Plain C++ over texts; it lasts until the
// section is closed (New, another section).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class SessionHistory {
public:
    // The most states kept: the oldest go first.
    static constexpr std::size_t kMaxSteps = 200;

    // Starts over from the state of a section just opened.
    void Reset(std::string text);
    // No section: nothing to undo or redo.
    void Clear();

    // Records the state after a change named `name` ("Move Main Title"). A
    // text equal to the current one is no change and records nothing; a
    // change drops whatever could have been redone. True when recorded.
    bool Record(std::string text, std::string name);

    bool CanUndo() const { return at_ > 0; }
    bool CanRedo() const { return at_ + 1 < steps_.size(); }
    // The names of the change Undo and Redo would take back or make again.
    const std::string& UndoName() const;
    const std::string& RedoName() const;

    // Steps back or forward and returns the text of the state reached;
    // nullptr (and no step) when there is nothing to undo or redo.
    const std::string* Undo();
    const std::string* Redo();

    // Takes `text` as the state reached (an undone state the model writes
    // back a little differently), without a step.
    void ReplaceCurrent(std::string text);

    // The text of the state the model is in; empty without a section.
    const std::string& Current() const;
    bool Empty() const { return steps_.empty(); }
    // How many changes lead to the current state.
    std::size_t Position() const { return at_; }

private:
    struct Step {
        std::string text;
        std::string name;  // of the change that led here; empty for the first state
    };
    std::vector<Step> steps_;
    std::size_t at_ = 0;
};
