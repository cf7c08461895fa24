/*
 * Checks the menu table that MainMenu() returns: that no command id occurs twice, that chosen
 * MENU_POS_ indices lead to the expected entries, and which entries start greyed or checked. Both
 * tests walk the same two levels, top-level entries and the items under each, and pass over
 * separators. The expected states are written out here, so a changed id, position or start state
 * in the table has to be matched by a change in these tests.
 */
#include "platform/command_ids.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(MainMenuTest, EveryCommandOnceAndTopLevelCommandsAtTheirPositions) {
    std::set<int> ids;
    int separators = 0;
    for (const TopMenuDef& top : MainMenu()) {
        // Top-level commands and popup items go into one set, so an id used at both levels fails
        // as well as one repeated inside a popup; insert() reports false for the second
        // occurrence.
        if (!top.IsPopup()) {
            EXPECT_TRUE(ids.insert(top.commandId).second) << top.commandId;
        }
        for (const MenuItemDef& item : top.items) {
            if (item.IsSeparator()) {
                ++separators;
                continue;
            }
            EXPECT_TRUE(ids.insert(item.id).second) << item.id;
        }
    }
    EXPECT_GT(separators, 0);
    const auto menu = MainMenu();
    EXPECT_EQ(menu[MENU_POS_EXPAND].commandId, IDM_EXPAND_REGION);
    EXPECT_EQ(menu[MENU_POS_SECTION].commandId, IDM_SECTION);
    EXPECT_EQ(menu[MENU_POS_COLOUR_SETUP].commandId, IDM_COLOUR_SETUP);
    EXPECT_EQ(menu[MENU_POS_ABOUT].commandId, IDM_ABOUT);
    EXPECT_STREQ(menu[MENU_POS_DEFINE_REGION].text, "Def&ine Region etc");
}

TEST(MainMenuTest, StartStateAsTheResourceDefinesIt) {
    const auto menu = MainMenu();
    std::set<int> greyedPositions;
    for (int pos = 0; pos < kMenuTopLevelCount; ++pos)
        if (menu[pos].grayed) greyedPositions.insert(pos);
    // Whole sets are compared, so a position greyed unexpectedly fails just as a missing one does.
    EXPECT_EQ(greyedPositions,
              (std::set<int>{MENU_POS_ZOOM, MENU_POS_EXPAND, MENU_POS_OPTICAL, MENU_POS_RADIOGRAPH,
                             MENU_POS_ELEMENT_DATA, MENU_POS_SECTION, MENU_POS_EDIT}));

    const std::set<int> greyedItems = {IDM_READ_SECTION,
                                       IDM_ADD_SECTION,
                                       IDM_INSERT_SECTION,
                                       IDM_READ_ELEMENT_DATA,
                                       IDM_READ_PREVIOUS_DATA,
                                       IDM_READ_BARTINGTON,
                                       IDM_READ_SURFACE_DATA,
                                       IDM_COPY_CLIPBOARD,
                                       IDM_SAVE_IMAGE,
                                       IDM_SAVE_DATA,
                                       IDM_SAVE_CSV,
                                       IDM_SAVE_COREWALL,
                                       IDM_RADIOGRAPH_SIZE,
                                       IDM_EXPORT_PROFILE,
                                       IDM_REVERT_SESSION,
                                       IDM_DISCARD_SESSION,
                                       IDM_UNDO,
                                       IDM_REDO,
                                       IDM_SELECT,
                                       IDM_DELETE_POINTS,
                                       IDM_SECTION_CORRECTION,
                                       IDM_ADD_EXTERNAL_DATA};
    std::set<int> checked;
    for (const TopMenuDef& top : menu)
        for (const MenuItemDef& item : top.items) {
            if (item.IsSeparator()) continue;
            // The equality works both ways: a listed item must be greyed, and an unlisted one must
            // not be.
            EXPECT_EQ(item.grayed, greyedItems.count(item.id) == 1) << item.text;
            if (item.checked) checked.insert(item.id);
        }
    EXPECT_EQ(checked, std::set<int>{IDM_ZOOM_100});
    // ASSERT ends the test here on null, before the next line would dereference the pointer.
    ASSERT_NE(FindMenuItem(IDM_SAVE_DATA), nullptr);
    EXPECT_EQ(std::string(FindMenuItem(IDM_SAVE_DATA)->text), "&Save Data ");  // with its trailing space
    EXPECT_EQ(FindMenuItem(IDM_ABOUT), nullptr);  // a top-level command, no popup item
}

}  // namespace
