/*
 * Undo and redo over whole session texts, held as one list with a cursor at the current state.
 * Each step's name belongs to the change that led to it, so undo reads the name at the cursor and
 * redo the next one.
 */
#include "app/session_history.h"

#include <utility>

namespace {
// Returned by reference, so it must outlive the call.
const std::string kNone;
}

void SessionHistory::Reset(std::string text) {
    steps_.clear();
    steps_.push_back(Step{std::move(text), {}});
    at_ = 0;
}

void SessionHistory::Clear() {
    steps_.clear();
    at_ = 0;
}

bool SessionHistory::Record(std::string text, std::string name) {
    if (steps_.empty()) {
        Reset(std::move(text));
        return false;
    }
    if (text == steps_[at_].text) return false;
    // Drops the undone steps: with 4 steps and at_ 1, two stay and the new one becomes index 2.
    steps_.resize(at_ + 1);
    steps_.push_back(Step{std::move(text), std::move(name)});
    if (steps_.size() > kMaxSteps) {
        steps_.erase(steps_.begin());
        // The oldest state kept is the new start: no change leads to it.
        steps_.front().name.clear();
    }
    at_ = steps_.size() - 1;
    return true;
}

const std::string& SessionHistory::UndoName() const { return CanUndo() ? steps_[at_].name : kNone; }

const std::string& SessionHistory::RedoName() const { return CanRedo() ? steps_[at_ + 1].name : kNone; }

// The pointer is into steps_; a later Record, Reset or Clear can invalidate it.
const std::string* SessionHistory::Undo() {
    if (!CanUndo()) return nullptr;
    --at_;
    return &steps_[at_].text;
}

const std::string* SessionHistory::Redo() {
    if (!CanRedo()) return nullptr;
    ++at_;
    return &steps_[at_].text;
}

const std::string& SessionHistory::Current() const { return steps_.empty() ? kNone : steps_[at_].text; }

// Keeps the step's name and any redo steps, unlike Record.
void SessionHistory::ReplaceCurrent(std::string text) {
    if (!steps_.empty()) steps_[at_].text = std::move(text);
}
