/*
 * Exercises an undo history that holds whole session texts, each with the name of the change that
 * led to it. Reset sets the start state and Record adds to it; Undo and Redo move through the
 * states and return a pointer to the one now current, or null when there is none that way. The
 * tests walk ten changes back and forth, then check which states a new change or a full history
 * drops.
 */
#include "app/session_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Ten changes of different kinds, each a state of its own.
const std::vector<std::pair<std::string, std::string>> kChanges = {
    {"{title:1}", "Move Main Title"},
    {"{title:1,text:a}", "Text Field 1"},
    {"{title:1,text:ab}", "Text Field 1"},
    {"{title:2,text:ab}", "Move Main Title"},
    {"{title:2,text:ab,r:1}", "Horizontal Region 1"},
    {"{title:2,text:ab,r:1,l:3}", "Vertical Line 3"},
    {"{title:2,text:ab,r:1,l:3,c:9}", "Radiograph Contrast"},
    {"{title:2,text:ab,r:0,l:3,c:9}", "Horizontal Region 1"},
    {"{title:2,text:ab,r:0,l:3,c:9,y:5}", "Y Scale"},
    {"{}", "Revert to Saved Session"},
};

TEST(SessionHistoryTest, TenChangesUndoneAndRedoneGiveEachStateBack) {
    SessionHistory h;
    h.Reset("{start}");
    for (const auto& [text, name] : kChanges) ASSERT_TRUE(h.Record(text, name));

    // The index is unsigned, so the comparison comes before the decrement: the body sees 9 down to
    // 0 and never a wrapped value. Undoing change 9 must give the text of change 8.
    for (std::size_t i = kChanges.size(); i-- > 0;) {
        EXPECT_EQ(h.UndoName(), kChanges[i].second);
        const std::string* back = h.Undo();
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(*back, i == 0 ? std::string("{start}") : kChanges[i - 1].first) << i;
        EXPECT_EQ(h.Current(), *back);
    }
    EXPECT_FALSE(h.CanUndo());
    EXPECT_EQ(h.Undo(), nullptr);
    EXPECT_EQ(h.Current(), "{start}");

    for (std::size_t i = 0; i < kChanges.size(); ++i) {
        EXPECT_EQ(h.RedoName(), kChanges[i].second);
        const std::string* again = h.Redo();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(*again, kChanges[i].first) << i;
    }
    EXPECT_FALSE(h.CanRedo());
    EXPECT_EQ(h.Redo(), nullptr);
    EXPECT_EQ(h.RedoName(), "");
}

TEST(SessionHistoryTest, AChangeAfterUndoDropsTheRedoneStepsAndAnUnchangedTextIsNoStep) {
    SessionHistory h;
    h.Reset("a");
    EXPECT_FALSE(h.Record("a", "Nothing"));
    EXPECT_FALSE(h.CanUndo());
    h.Record("b", "B");
    h.Record("c", "C");
    h.Undo();
    EXPECT_TRUE(h.CanRedo());
    EXPECT_TRUE(h.Record("d", "D"));
    EXPECT_FALSE(h.CanRedo());
    EXPECT_EQ(h.UndoName(), "D");
    EXPECT_EQ(*h.Undo(), "b");
    EXPECT_EQ(*h.Undo(), "a");
    EXPECT_EQ(h.Undo(), nullptr);

    h.Clear();
    EXPECT_TRUE(h.Empty());
    EXPECT_EQ(h.Current(), "");
    // The first text after a clear is the start, not a change.
    EXPECT_FALSE(h.Record("x", "X"));
    EXPECT_EQ(h.Current(), "x");
    EXPECT_FALSE(h.CanUndo());
}

TEST(SessionHistoryTest, TheOldestStatesGoWhenTheHistoryIsFull) {
    SessionHistory h;
    h.Reset("0");
    // The start counts as a state: with N for kMaxSteps, N + 26 states are offered and the newest
    // N stay. That leaves N - 1 undos, the last one reaching (N + 25) - (N - 1) = 26.
    const std::size_t changes = SessionHistory::kMaxSteps + 25;
    for (std::size_t i = 1; i <= changes; ++i) h.Record(std::to_string(i), "Step " + std::to_string(i));
    std::size_t undone = 0;
    std::string last;
    while (const std::string* t = h.Undo()) {
        last = *t;
        ++undone;
    }
    EXPECT_EQ(undone, SessionHistory::kMaxSteps - 1);
    EXPECT_EQ(last, std::to_string(changes - (SessionHistory::kMaxSteps - 1)));
    EXPECT_EQ(h.UndoName(), "");
}

}  // namespace
