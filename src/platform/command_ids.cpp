/*
 * Holds the whole menu bar as constant tables: one array of rows for each popup, and one top-level
 * table whose spans point into those arrays. MainMenu hands out a view of the top-level table, and
 * FindMenuItem walks the same rows, so both see the same start state and return pointers that stay
 * valid for the life of the program. Nothing here changes at run time; grayed and checked are only
 * the values at start.
 */
#include "platform/command_ids.h"

#include <array>

namespace {

// All defaults, so its id is 0, which is what IsSeparator tests.
constexpr MenuItemDef kSeparator{};

// Shortcut is the fifth field, so a row that has one must spell out grayed and checked too. The
// recent-folder rows take the ids 4911 to 4918 and have empty texts, which keeps them hidden until
// they are named.
constexpr std::array kFileItems{
    MenuItemDef{IDM_OPEN_SECTION_FOLDER, "Open Sectio&n Folder\u2026", false, false, "Ctrl+O"},
    kSeparator,
    MenuItemDef{IDM_READ_OPTICAL, "Read &Optical Image"},
    MenuItemDef{IDM_READ_RADIOGRAPH, "Read &Radiograph Image"},
    MenuItemDef{IDM_READ_RAW_HIGHRES, "Read Ra&w Radiograph HighRes Image"},
    MenuItemDef{IDM_READ_RAW_MAXRES, "Read Raw Radiograph MaxRes Image"},
    MenuItemDef{IDM_NEW, "New", false, false, "Ctrl+N"},
    kSeparator,
    MenuItemDef{IDM_READ_SECTION, "&Read Core Section", true},
    MenuItemDef{IDM_ADD_SECTION, "&Add Core Section", true},
    MenuItemDef{IDM_INSERT_SECTION, "&Insert Core Section", true},
    MenuItemDef{IDM_READ_COMPLETE_CORE, "Read &Complete Core"},
    MenuItemDef{IDM_READ_ELEMENT_DATA, "Read &Element Data", true},
    MenuItemDef{IDM_READ_PREVIOUS_DATA, "Read Previous &Data file", true},
    MenuItemDef{IDM_READ_BARTINGTON, "Read Bartington data", true},
    MenuItemDef{IDM_READ_SURFACE_DATA, "Read Sur&face Data file", true},
    kSeparator,
    MenuItemDef{IDM_COPY_CLIPBOARD, "Copy to C&lipboard", true},
    MenuItemDef{IDM_SAVE_IMAGE, "Save I&mage", true, false, "Ctrl+E"},
    MenuItemDef{IDM_SAVE_DATA, "&Save Data ", true, false, "Ctrl+S"},
    MenuItemDef{IDM_REVERT_SESSION, "Revert to Saved Session", true},
    MenuItemDef{IDM_DISCARD_SESSION, "Discard Session\u2026", true},
    MenuItemDef{IDM_SAVE_CSV, "Save CSV data file", true},
    MenuItemDef{IDM_SAVE_COREWALL, "Sa&ve data for CoreWall", true},
    MenuItemDef{IDM_EXPORT_PROFILE, "Expor&t Profile\u2026", true},
    kSeparator,
    MenuItemDef{IDM_PRINT, "&Print", false, false, "Ctrl+P"},
    MenuItemDef{IDM_PRINT_PDF, "Print as PDF file"},
    kSeparator,
    MenuItemDef{IDM_RECENT_FOLDER_FIRST + 0, ""},
    MenuItemDef{IDM_RECENT_FOLDER_FIRST + 1, ""},
    MenuItemDef{IDM_RECENT_FOLDER_FIRST + 2, ""},
    MenuItemDef{IDM_RECENT_FOLDER_FIRST + 3, ""},
    MenuItemDef{IDM_RECENT_FOLDER_FIRST + 4, ""},
    MenuItemDef{IDM_RECENT_FOLDER_FIRST + 5, ""},
    MenuItemDef{IDM_RECENT_FOLDER_FIRST + 6, ""},
    MenuItemDef{IDM_RECENT_FOLDER_FIRST + 7, ""},
    kSeparator,
    MenuItemDef{IDM_EXIT, "E&xit", false, false, "Ctrl+Q"},
};

// The ids are not evenly spaced (4031 to 4034, then 4103 and 4106), so a zoom factor can't be
// computed from an id. Only 100% starts checked.
constexpr std::array kZoomItems{
    MenuItemDef{IDM_ZOOM_100, "&100%", false, true, "Ctrl+0"},
    MenuItemDef{IDM_ZOOM_200, "&200%"},
    MenuItemDef{IDM_ZOOM_400, "&400%"},
    MenuItemDef{IDM_ZOOM_800, "&800%"},
    MenuItemDef{IDM_ZOOM_1600, "1600%"},
    MenuItemDef{IDM_ZOOM_3200, "3200%"},
};

constexpr std::array kOpticalItems{
    MenuItemDef{IDM_OPTICAL_CONTRAST, "&Contrast"},
    MenuItemDef{IDM_OPTICAL_SIZE, "&Size/Positon"},
};

constexpr std::array kRadiographItems{
    MenuItemDef{IDM_RADIOGRAPH_CONTRAST, "&Contrast"},
    MenuItemDef{IDM_RADIOGRAPH_SIZE, "&Image Size", true},
    MenuItemDef{IDM_DATA_REGION, "&Define Data Region"},
    kSeparator,
    MenuItemDef{IDM_OVERLAY_OR, "Overlay over Optical Image &OR"},
    MenuItemDef{IDM_OVERLAY_AND, "Overlay over Optical Image &AND"},
};

// Every row starts grayed, and so does the popup itself in kMainMenu, so enabling one does not
// enable the other.
constexpr std::array kElementDataItems{
    MenuItemDef{IDM_SELECT, "&Select", true},
    MenuItemDef{IDM_DELETE_POINTS, "&Delete Points", true},
    MenuItemDef{IDM_SECTION_CORRECTION, "Section Correction", true},
    MenuItemDef{IDM_ADD_EXTERNAL_DATA, "Add External Data", true},
};

constexpr std::array kDefineRegionItems{
    MenuItemDef{IDM_HREGION, "Define Horizontal &Region"},
    MenuItemDef{IDM_VREGION, "Define &Vertical Region"},
    MenuItemDef{IDM_HLINE, "Define &Horizontal Line"},
    MenuItemDef{IDM_VLINE, "Define Vertical &Line"},
};

// Undo and Redo start grayed on their own, apart from the state of the popup.
constexpr std::array kEditItems{
    MenuItemDef{IDM_MAIN_TITLE, "Set Main &Title"},
    MenuItemDef{IDM_SECTION_TITLE, "Set &Section Title"},
    MenuItemDef{IDM_TEXT, "Set Te&xt"},
    kSeparator,
    MenuItemDef{IDM_EDIT_INFO, "Edit &Information"},
    MenuItemDef{IDM_DATA_PLOTS, "Data &Plots\u2026"},
    kSeparator,
    MenuItemDef{IDM_UNDO, "&Undo", true, false, "Ctrl+Z"},
    MenuItemDef{IDM_REDO, "&Redo", true, false, "Ctrl+Shift+Z"},
};

// Row order is the contract with the MENU_POS_ constants: Edit is row 8, as MENU_POS_EDIT says. A
// row has either command id 0 and a span of items, or a command id and an empty span.
constexpr std::array kMainMenu{
    TopMenuDef{"&File", 0, false, kFileItems},
    TopMenuDef{"&Zoom", 0, true, kZoomItems},
    TopMenuDef{"E&xpand Core Region", IDM_EXPAND_REGION, true, {}},
    TopMenuDef{"&Optical Image", 0, true, kOpticalItems},
    TopMenuDef{"&Radiograph", 0, true, kRadiographItems},
    TopMenuDef{"&Element Data", 0, true, kElementDataItems},
    TopMenuDef{"Def&ine Region etc", 0, false, kDefineRegionItems},
    TopMenuDef{"&Section", IDM_SECTION, true, {}},
    TopMenuDef{"E&dit", 0, true, kEditItems},
    TopMenuDef{"Colour and Data Set&Up", IDM_COLOUR_SETUP, false, {}},
    TopMenuDef{"About", IDM_ABOUT, false, {}},
};
// Catches a row added or removed without its position constant, but not two rows swapped, which
// still compile.
static_assert(kMainMenu.size() == kMenuTopLevelCount);
// The recent-folder rows are written out by hand, so a new count must stop the build until
// kFileItems has as many rows.
static_assert(kRecentFolderItems == 8);

}  // namespace

std::span<const TopMenuDef> MainMenu() { return kMainMenu; }

// Searches popup rows only, so a top-level command such as IDM_ABOUT gives nullptr. Id 0 matches
// the first separator.
const MenuItemDef* FindMenuItem(int commandId) {
    for (const TopMenuDef& top : kMainMenu)
        for (const MenuItemDef& item : top.items)
            if (item.id == commandId) return &item;
    return nullptr;
}
