#pragma once
// The program's own resource and command ids. The framework's standard
// ones are in platform/FrameworkIds.h.
#include "FrameworkIds.h"

// Strings
constexpr unsigned IDP_OLE_INIT_FAILED = 100;
constexpr unsigned IDS_NEED_XML_DOM = 101;
// An open or a save that ran out of memory.
constexpr unsigned IDS_OUT_OF_MEMORY = 23200;
// What find and replace tell the user in the message pane.
constexpr unsigned IDS_FIND_NOT_FOUND = 32850;
constexpr unsigned IDS_REPLACED_COUNT = 32851;
constexpr unsigned IDS_SEARCHING = 32853;
constexpr unsigned IDS_REPLACING = 32854;
constexpr unsigned IDS_SEARCH_CANCELLED = 32855;
constexpr unsigned IDS_REPLACE_CANCELLED = 32856;

// Resources shared by the document template: menu, accelerators,
// toolbar, icon and document string.
constexpr unsigned IDR_MAINFRAME = 128;
constexpr unsigned IDB_TOOLBAR_COLOR = 130;
constexpr unsigned IDB_TAB_ICONS = 132;
constexpr unsigned IDB_LINK = 140;

// Dialogs
constexpr unsigned IDD_ABOUTBOX = 130;
constexpr unsigned IDD_FIND = 134;
constexpr unsigned IDD_REPLACE = 135;

// Controls
constexpr unsigned IDC_TAB_CONTROL = 100;
constexpr unsigned IDC_EDITOR = 10000;

// Commands
constexpr unsigned ID_BOOKMARK_TOGGLE = 32772;
constexpr unsigned ID_BOOKMARK_NEXT = 32774;
constexpr unsigned ID_BOOKMARK_PREV = 32775;
constexpr unsigned ID_VIEW_LINENUMBERS = 32776;
constexpr unsigned ID_STYLE_COLOR = 32778;
constexpr unsigned ID_CANCEL_MODE = 32768;
constexpr unsigned ID_SKIN_FIRST = 32785;
constexpr unsigned ID_SKIN_CUSTOM = 32793;
constexpr unsigned ID_SKIN_LAST = 32820;
constexpr unsigned ID_TOOLS_CUSTOMIZE = 35001;

// Status-bar panes
constexpr unsigned ID_INDICATOR_POSITION = 32760;
constexpr unsigned IDS_CARET_POSITION = 32761;
constexpr unsigned IDS_SAVING = 23000;
