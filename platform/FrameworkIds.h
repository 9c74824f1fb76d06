#pragma once
// The framework's standard command, string and window ids. The program's
// own ids are in res/resource.h.

// Commands
constexpr unsigned ID_FILE_NEW = 57600;
constexpr unsigned ID_FILE_OPEN = 57601;
constexpr unsigned ID_FILE_CLOSE = 57602;
constexpr unsigned ID_FILE_SAVE = 57603;
constexpr unsigned ID_FILE_SAVE_AS = 57604;
constexpr unsigned ID_FILE_PAGE_SETUP = 57605;
constexpr unsigned ID_FILE_PRINT_SETUP = 57606;
constexpr unsigned ID_FILE_PRINT = 57607;
constexpr unsigned ID_FILE_PRINT_DIRECT = 57608;
constexpr unsigned ID_FILE_PRINT_PREVIEW = 57609;
// First and last of a range, both included: 57631 - 57616 + 1 leaves room for 16 entries.
constexpr unsigned ID_FILE_MRU_FILE1 = 57616;
constexpr unsigned ID_FILE_MRU_LAST = 57631;
constexpr unsigned ID_EDIT_CLEAR = 57632;
constexpr unsigned ID_EDIT_COPY = 57634;
constexpr unsigned ID_EDIT_CUT = 57635;
constexpr unsigned ID_EDIT_FIND = 57636;
constexpr unsigned ID_EDIT_PASTE = 57637;
constexpr unsigned ID_EDIT_REPEAT = 57640;
constexpr unsigned ID_EDIT_REPLACE = 57641;
constexpr unsigned ID_EDIT_SELECT_ALL = 57642;
constexpr unsigned ID_EDIT_UNDO = 57643;
constexpr unsigned ID_EDIT_REDO = 57644;
constexpr unsigned ID_APP_ABOUT = 57664;
constexpr unsigned ID_APP_EXIT = 57665;
constexpr unsigned ID_NEXT_PANE = 57680;
constexpr unsigned ID_PREV_PANE = 57681;
// CFrameWnd handles this and the next command itself and uses the id to find the bar to show or
// hide.
constexpr unsigned ID_VIEW_TOOLBAR = 59392;
constexpr unsigned ID_VIEW_STATUS_BAR = 59393;

// Status-bar indicators
constexpr unsigned ID_SEPARATOR = 0;
// An indicator's id is the key of its pane, the command that updates it, and the string that sets
// its width and default text.
constexpr unsigned ID_INDICATOR_CAPS = 59137;
constexpr unsigned ID_INDICATOR_NUM = 59138;
constexpr unsigned ID_INDICATOR_SCRL = 59139;
constexpr unsigned ID_INDICATOR_OVR = 59140;

// Strings
constexpr unsigned AFX_IDS_APP_TITLE = 57344;
constexpr unsigned AFX_IDS_IDLEMESSAGE = 57345;
constexpr unsigned AFX_IDS_UNTITLED = 57648;
constexpr unsigned AFX_IDS_OPENFILE = 61440;
constexpr unsigned AFX_IDS_SAVEFILE = 61441;
constexpr unsigned AFX_IDS_ALLFILTER = 61442;
constexpr unsigned AFX_IDP_ASK_TO_SAVE = 61699;
constexpr unsigned AFX_IDP_FAILED_TO_CREATE_DOC = 61700;
// What the stand-in tells the user on this desktop beyond the original
// framework's strings (the program's range 22000-22999).
constexpr unsigned IDS_PRINT_NO_PRINTER = 22000;
constexpr unsigned IDS_PRINT_NO_SUCH_PRINTER = 22001;
constexpr unsigned IDS_PRINT_FAILED = 22002;
constexpr unsigned IDS_PRINT_NO_FILE = 22003;
// The command line: its usage (%1 the program's file name), and what a
// mistake in it is told.
constexpr unsigned IDS_COMMAND_LINE_USAGE = 22020;
constexpr unsigned IDS_UNKNOWN_SWITCH = 22021;
constexpr unsigned IDS_FILE_CHANGED_RELOAD = 22010;
constexpr unsigned IDS_FILE_CHANGED_OVERWRITE = 22011;
constexpr unsigned IDS_FILE_EXISTS_REPLACE = 22012;

// Windows
constexpr unsigned AFX_IDW_PANE_FIRST = 0xE900;

// Message boxes: types and answers
constexpr unsigned MB_OK = 0x0;
// A type is combined with an icon by bitwise or: MB_YESNO | MB_ICONQUESTION is 0x4 | 0x20 = 0x24.
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONEXCLAMATION = 0x30;
// Answers are plain values, not bits, so compare them whole: IDYES & IDCANCEL is 2, not 0.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Show commands
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOWMINIMIZED = 2;
constexpr int SW_SHOWMAXIMIZED = 3;
constexpr int SW_SHOW = 5;
