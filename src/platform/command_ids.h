// Menu command, dialog template and control numbers of the program's
// resources, and the main menu described as data so the window can build its
// menu bar from one table.
#pragma once

#include <cstddef>
#include <span>

// File
inline constexpr int IDM_READ_OPTICAL = 4011;
inline constexpr int IDM_READ_RADIOGRAPH = 4045;
inline constexpr int IDM_READ_RAW_HIGHRES = 4102;
inline constexpr int IDM_READ_RAW_MAXRES = 4104;
inline constexpr int IDM_NEW = 4076;
inline constexpr int IDM_READ_SECTION = 4062;
inline constexpr int IDM_ADD_SECTION = 4073;
inline constexpr int IDM_INSERT_SECTION = 4086;
inline constexpr int IDM_READ_COMPLETE_CORE = 4090;
inline constexpr int IDM_READ_ELEMENT_DATA = 4052;
inline constexpr int IDM_READ_PREVIOUS_DATA = 4079;
inline constexpr int IDM_READ_BARTINGTON = 4095;
inline constexpr int IDM_READ_SURFACE_DATA = 4097;
inline constexpr int IDM_COPY_CLIPBOARD = 4056;
inline constexpr int IDM_SAVE_IMAGE = 4063;
inline constexpr int IDM_SAVE_DATA = 4078;
inline constexpr int IDM_SAVE_CSV = 4082;
inline constexpr int IDM_SAVE_COREWALL = 4091;
inline constexpr int IDM_PRINT = 4006;
inline constexpr int IDM_PRINT_PDF = 4099;
inline constexpr int IDM_EXIT = 4005;
// Additions of this program: the section folder, its recent list and the profile table.
inline constexpr int IDM_OPEN_SECTION_FOLDER = 4901;
inline constexpr int IDM_EXPORT_PROFILE = 4902;
inline constexpr int IDM_RECENT_FOLDER_FIRST = 4911;  // "&1 folder" ... "&8 folder"
inline constexpr int kRecentFolderItems = 8;
// The session of the open section.
inline constexpr int IDM_REVERT_SESSION = 4903;
inline constexpr int IDM_DISCARD_SESSION = 4904;

// Zoom and expanded region
inline constexpr int IDM_ZOOM_100 = 4031;
inline constexpr int IDM_ZOOM_200 = 4032;
inline constexpr int IDM_ZOOM_400 = 4033;
inline constexpr int IDM_ZOOM_800 = 4034;
inline constexpr int IDM_ZOOM_1600 = 4103;
inline constexpr int IDM_ZOOM_3200 = 4106;
inline constexpr int IDM_EXPAND_REGION = 4089;

// Optical image
inline constexpr int IDM_OPTICAL_CONTRAST = 4046;
inline constexpr int IDM_OPTICAL_SIZE = 4053;

// Radiograph
inline constexpr int IDM_RADIOGRAPH_CONTRAST = 4060;
inline constexpr int IDM_RADIOGRAPH_SIZE = 4080;
inline constexpr int IDM_DATA_REGION = 4093;
inline constexpr int IDM_OVERLAY_OR = 4067;
inline constexpr int IDM_OVERLAY_AND = 4068;

// Element data
inline constexpr int IDM_SELECT = 4051;
inline constexpr int IDM_DELETE_POINTS = 4071;
inline constexpr int IDM_SECTION_CORRECTION = 4096;
inline constexpr int IDM_ADD_EXTERNAL_DATA = 4101;

// Define region etc
inline constexpr int IDM_HREGION = 4055;
inline constexpr int IDM_VREGION = 4087;
inline constexpr int IDM_HLINE = 4069;
inline constexpr int IDM_VLINE = 4070;

// Section (top-level command)
inline constexpr int IDM_SECTION = 4074;

// Edit
inline constexpr int IDM_MAIN_TITLE = 4058;
inline constexpr int IDM_SECTION_TITLE = 4081;
inline constexpr int IDM_TEXT = 4072;
inline constexpr int IDM_EDIT_INFO = 4061;
inline constexpr int IDM_UNDO = 4905;
inline constexpr int IDM_REDO = 4906;
inline constexpr int IDM_DATA_PLOTS = 4907;

// Top-level commands
inline constexpr int IDM_COLOUR_SETUP = 4057;
inline constexpr int IDM_ABOUT = 4025;

// Top-level positions of the menu bar; the enabling rules work on these.
inline constexpr int MENU_POS_FILE = 0;
inline constexpr int MENU_POS_ZOOM = 1;
inline constexpr int MENU_POS_EXPAND = 2;
inline constexpr int MENU_POS_OPTICAL = 3;
inline constexpr int MENU_POS_RADIOGRAPH = 4;
inline constexpr int MENU_POS_ELEMENT_DATA = 5;
inline constexpr int MENU_POS_DEFINE_REGION = 6;
inline constexpr int MENU_POS_SECTION = 7;
inline constexpr int MENU_POS_EDIT = 8;
inline constexpr int MENU_POS_COLOUR_SETUP = 9;
inline constexpr int MENU_POS_ABOUT = 10;
inline constexpr int kMenuTopLevelCount = 11;

// Dialog templates.
inline constexpr int IDD_ABOUT = 220;
inline constexpr int IDD_EXPAND = 223;
// The section commands' two dialogs: choose the current section, and its
// start depth correction.
inline constexpr int IDD_SELECT_SECTION = 226;
inline constexpr int IDD_SECTION_CORRECTION = 227;
inline constexpr int IDC_SECTION_LIST = 1600;
inline constexpr int IDC_SECTION_CORRECTION = 1601;

// Controls. The depth edits are shared by every depth tool dialog.
inline constexpr int IDC_TOP_DEPTH = 1476;
inline constexpr int IDC_BOTTOM_DEPTH = 1478;
inline constexpr int IDC_EXPAND_NORMAL = 1471;

// The annotation dialogs, the Y scale dialog and the position readout.
inline constexpr int IDD_HREGION = 209;
inline constexpr int IDD_VREGION = 211;
inline constexpr int IDD_HLINE = 212;
inline constexpr int IDD_VLINE = 213;
inline constexpr int IDD_TITLE = 216;
inline constexpr int IDD_TEXT_FIELD = 217;
inline constexpr int IDD_Y_SCALE = 224;
inline constexpr int IDD_READOUT = 225;
inline constexpr int IDC_ITEM_FIRST = 1385;  // radio buttons "1" to "8" (to "10" for vertical lines)
inline constexpr int IDC_ITEM_TEXT = 1444;
inline constexpr int IDC_CLEAR_CURRENT = 1455;
inline constexpr int IDC_LINE_FORMAT = 1474;
inline constexpr int IDC_LINE_WIDTH = 1476;  // the line dialogs' use of the top edit
inline constexpr int IDC_PATTERN = 1491;
inline constexpr int IDC_FONT_SIZE = 1493;
inline constexpr int IDC_Y_MAX = 1498;
inline constexpr int IDC_Y_OFFSET = 1028;
inline constexpr int IDC_Y_AUTO = 1499;
inline constexpr int IDC_Y_FINISHED = 1026;
inline constexpr int IDC_Y_APPLY = 1203;
inline constexpr int IDC_READOUT_POSITION = 1476;
inline constexpr int IDC_READOUT_FILE = 1477;
inline constexpr int IDC_READOUT_VALUE = 1478;

// The Data Plots dialog: per plot slot its column, divisor, mode, smoothing
// and colour.
inline constexpr int IDD_DATA_PLOTS = 230;
inline constexpr int IDC_PLOT_SLOT = 1601;
inline constexpr int IDC_PLOT_COLUMN = 1602;
inline constexpr int IDC_PLOT_DIVISOR = 1603;
inline constexpr int IDC_PLOT_MODE = 1604;
inline constexpr int IDC_PLOT_SMOOTH = 1605;
inline constexpr int IDC_PLOT_RED = 1606;
inline constexpr int IDC_PLOT_GREEN = 1607;
inline constexpr int IDC_PLOT_BLUE = 1608;
inline constexpr int IDC_PLOT_FINISHED = 1609;

// One entry of a popup: a command, or a separator when id is 0. An item with
// an empty text is a slot that stays hidden until the program names it.
struct MenuItemDef {
    int id = 0;
    const char* text = "";
    bool grayed = false;
    bool checked = false;
    const char* shortcut = nullptr;  // e.g. "Ctrl+O"
    bool IsSeparator() const { return id == 0; }
};

// One top-level entry: a popup with items, or a command (commandId != 0).
struct TopMenuDef {
    const char* text = "";
    int commandId = 0;
    bool grayed = false;
    std::span<const MenuItemDef> items;
    bool IsPopup() const { return commandId == 0; }
};

// The menu bar as the resource defines it at start, in position order.
std::span<const TopMenuDef> MainMenu();
// The entry of a command anywhere in the menu, or nullptr.
const MenuItemDef* FindMenuItem(int commandId);
