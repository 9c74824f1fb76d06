#pragma once
// The program's own resource and command ids. The framework's standard
// ones are in platform/FrameworkIds.h.
#include "FrameworkIds.h"

// Strings
constexpr unsigned IDP_OLE_INIT_FAILED = 100;
constexpr unsigned IDS_NEED_XML_DOM = 101;
// An open or a save that ran out of memory.
constexpr unsigned IDS_OUT_OF_MEMORY = 23200;
// The editor ran out of memory: taking in a file's text, in the middle of
// a change, and then once more while putting its text back.
constexpr unsigned IDS_NO_MEMORY_TO_SHOW = 23201;
constexpr unsigned IDS_NO_MEMORY_TO_CHANGE = 23202;
constexpr unsigned IDS_NO_MEMORY_TO_EDIT = 23203;
// The languages of the View menu, and what choosing one tells the user.
constexpr unsigned ID_LANGUAGE_CHINESE = 21000;
constexpr unsigned ID_LANGUAGE_ENGLISH = 21001;
constexpr unsigned IDS_LANGUAGE_NEXT_START = 21010;
// "--language" with a code the program has no language for, or none.
constexpr unsigned IDS_UNKNOWN_LANGUAGE = 21011;
constexpr unsigned IDS_LANGUAGE_NEEDS_CODE = 21012;
// Titles of the bars and of the editor's tab page.
constexpr unsigned IDS_MENU_BAR_TITLE = 21020;
constexpr unsigned IDS_TOOLBAR_TITLE = 21021;
constexpr unsigned IDS_XML_VIEW_TAB = 21022;
// The editing component's context menu.
constexpr unsigned IDS_EDITOR_UNDO = 21100;
constexpr unsigned IDS_EDITOR_REDO = 21101;
constexpr unsigned IDS_EDITOR_CUT = 21102;
constexpr unsigned IDS_EDITOR_COPY = 21103;
constexpr unsigned IDS_EDITOR_PASTE = 21104;
constexpr unsigned IDS_EDITOR_DELETE = 21105;
constexpr unsigned IDS_EDITOR_SELECT_ALL = 21106;
// The file dialog's word for a folder, which Qt's catalogue lacks.
constexpr unsigned IDS_FILE_DIALOG_FOLDER = 21110;
// The document's messages, in English in the built-in resources as the
// program has always shown them.
constexpr unsigned IDS_DLL_NOT_INSTALLED = 21200;
constexpr unsigned IDS_DLL_ERROR = 21201;
constexpr unsigned IDS_NO_DICTIONARY = 21202;
constexpr unsigned IDS_NOT_A_PLIST = 21203;
constexpr unsigned IDS_NO_XML_FORM = 21204;
constexpr unsigned IDS_CANT_OPEN_FOR_WRITE = 21205;
constexpr unsigned IDS_CANT_WRITE = 21206;
constexpr unsigned IDS_NO_SYSTEM_FOLDER = 21207;
// What find and replace tell the user in the message pane.
constexpr unsigned IDS_FIND_NOT_FOUND = 32850;
constexpr unsigned IDS_REPLACED_COUNT = 32851;
constexpr unsigned IDS_SEARCHING = 32853;
constexpr unsigned IDS_REPLACING = 32854;
constexpr unsigned IDS_SEARCH_CANCELLED = 32855;
constexpr unsigned IDS_REPLACE_CANCELLED = 32856;

// The customise dialog's texts, and the names the bars give what the user
// makes while customising.
constexpr unsigned IDS_CUSTOMIZE_CAPTION = 20000;
constexpr unsigned IDS_CUSTOMIZE_TOOLBARS = 20001;
constexpr unsigned IDS_CUSTOMIZE_COMMANDS = 20002;
constexpr unsigned IDS_CUSTOMIZE_KEYBOARD = 20003;
constexpr unsigned IDS_CUSTOMIZE_OPTIONS = 20004;
constexpr unsigned IDS_CUSTOMIZE_CLOSE = 20005;
constexpr unsigned IDS_CUSTOMIZE_TOOLBAR_LIST = 20006;
constexpr unsigned IDS_CUSTOMIZE_NEW = 20007;
constexpr unsigned IDS_CUSTOMIZE_RENAME = 20008;
constexpr unsigned IDS_CUSTOMIZE_DELETE = 20009;
constexpr unsigned IDS_CUSTOMIZE_RESET = 20010;
constexpr unsigned IDS_CUSTOMIZE_NEW_TOOLBAR_NAME = 20011;
constexpr unsigned IDS_CUSTOMIZE_CATEGORIES = 20012;
constexpr unsigned IDS_CUSTOMIZE_COMMAND_LIST = 20013;
constexpr unsigned IDS_CUSTOMIZE_DRAG_HINT = 20014;
constexpr unsigned IDS_CUSTOMIZE_CURRENT_KEYS = 20015;
constexpr unsigned IDS_CUSTOMIZE_NEW_KEY = 20016;
constexpr unsigned IDS_CUSTOMIZE_ASSIGN = 20017;
constexpr unsigned IDS_CUSTOMIZE_RESET_ALL = 20018;
constexpr unsigned IDS_CUSTOMIZE_KEY_OWNER = 20019;
constexpr unsigned IDS_CUSTOMIZE_PRESS_KEY = 20020;
constexpr unsigned IDS_CUSTOMIZE_LARGE_ICONS = 20021;
constexpr unsigned IDS_CUSTOMIZE_SCREEN_TIPS = 20022;
constexpr unsigned IDS_CUSTOMIZE_KEYS_IN_TIPS = 20023;
constexpr unsigned IDS_CUSTOMIZE_BEGIN_GROUP = 20024;
constexpr unsigned IDS_CUSTOMIZE_OTHER = 20025;
constexpr unsigned IDS_CUSTOMIZE_DESCRIPTION = 20026;
constexpr unsigned IDS_CUSTOMIZE_BARS_GROUP = 20027;
constexpr unsigned IDS_CUSTOMIZE_NAME = 20028;
constexpr unsigned IDS_CUSTOMIZE_CONFIRM_RESET = 20029;
constexpr unsigned IDS_CUSTOMIZE_CONFIRM_DELETE = 20030;
constexpr unsigned IDS_CUSTOMIZE_CONFIRM_RESET_KEYS = 20031;
constexpr unsigned IDS_CUSTOMIZE_NEW_TOOLBAR = 20032;
constexpr unsigned IDS_CUSTOMIZE_TOOLBAR_NAME = 20033;
// The command bars' own strings: a new menu's caption and the commands
// page's gathering categories.
constexpr unsigned IDS_NEW_MENU = 9162;
constexpr unsigned IDS_ALL_COMMANDS = 9169;
constexpr unsigned IDS_BUILTIN_MENUS = 9174;

// Checking the text, its form, and going to a line or to the error.
constexpr unsigned ID_EDIT_GOTO_LINE = 24000;
constexpr unsigned ID_EDIT_GOTO_ERROR = 24001;
constexpr unsigned ID_EDIT_FORMAT = 24002;
constexpr unsigned ID_INDICATOR_FORM = 24010;
constexpr unsigned ID_INDICATOR_CHECK = 24011;
constexpr unsigned IDS_FORM_XML = 24020;
constexpr unsigned IDS_FORM_BINARY = 24021;
constexpr unsigned IDS_CHECK_VALID = 24022;
constexpr unsigned IDS_CHECK_INVALID = 24023;
constexpr unsigned IDS_FILTER_XML = 24030;
constexpr unsigned IDS_FILTER_BINARY = 24031;
// The text forms beside XML and binary: Save As offers them, the form pane
// names them.
constexpr unsigned IDS_FILTER_OPENSTEP = 26000;
constexpr unsigned IDS_FILTER_JSON = 26001;
constexpr unsigned IDS_FORM_OPENSTEP = 26010;
constexpr unsigned IDS_FORM_JSON = 26011;
constexpr unsigned IDS_TEXT_FORM_DROPS_COMMENTS = 26020;
constexpr unsigned IDS_BINARY_DROPS_COMMENTS = 24040;
constexpr unsigned IDS_FORMAT_DROPS_COMMENTS = 24041;
constexpr unsigned IDS_FORMATTING = 24042;
constexpr unsigned IDS_SAVE_FORMATS_TEXT = 24043;
// Folding from the View menu and the keyboard.
constexpr unsigned ID_VIEW_FOLD_ALL = 24060;
constexpr unsigned ID_VIEW_UNFOLD_ALL = 24061;
constexpr unsigned ID_VIEW_TOGGLE_FOLD = 24062;
constexpr unsigned IDS_FOLDING = 24063;
// An XML file the runtime refuses can be opened as text, to repair it.
constexpr unsigned IDS_OPEN_FOR_REPAIR = 24050;
// A printed page's footer: its number (%1) of the count (%2).
constexpr unsigned IDS_PRINT_PAGE_NUMBER = 24070;
// A file that is no file, comments an old-style save drops, and a write
// over a file that was cut short.
constexpr unsigned IDS_NOT_A_FILE = 27000;
constexpr unsigned IDS_OPENSTEP_DROPS_COMMENTS = 27001;
constexpr unsigned IDS_INTERRUPTED_SAVE = 27010;
constexpr unsigned IDS_RECOVERY_RESTORE = 27012;
constexpr unsigned IDS_RECOVERY_KEEP = 27013;
constexpr unsigned IDS_RECOVERY_NOT_RESTORED = 27014;
constexpr unsigned IDD_GOTO_LINE = 24100;
constexpr unsigned IDC_GOTO_LINE_LABEL = 24101;
constexpr unsigned IDC_GOTO_LINE_NUMBER = 24102;
// Where the dialog says that a number is out of range, and what it says.
constexpr unsigned IDC_GOTO_LINE_MESSAGE = 24103;
constexpr unsigned IDS_GOTO_LINE_RANGE = 24051;

// Resources shared by the document template: menu, accelerators,
// toolbar, icon and document string.
constexpr unsigned IDR_MAINFRAME = 128;
constexpr unsigned IDB_TOOLBAR_COLOR = 130;
constexpr unsigned IDB_TOOLBAR_LARGE = 131;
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
// The style at the caret takes the skin's own colour back.
constexpr unsigned ID_STYLE_COLOR_RESET = 27021;
// A skin the user chose that does not read.
constexpr unsigned IDS_SKIN_UNREADABLE = 27020;
constexpr unsigned ID_CANCEL_MODE = 32768;
constexpr unsigned ID_SKIN_FIRST = 32785;
constexpr unsigned ID_SKIN_CUSTOM = 32793;
constexpr unsigned ID_SKIN_LAST = 32820;
constexpr unsigned ID_TOOLS_CUSTOMIZE = 35001;

// Status-bar panes
constexpr unsigned ID_INDICATOR_POSITION = 32760;
constexpr unsigned IDS_CARET_POSITION = 32761;
constexpr unsigned IDS_SAVING = 23000;

// The structure view: its page, columns, type names, values and messages.
constexpr unsigned IDS_TREE_PAGE = 25000;
constexpr unsigned IDS_TREE_KEY = 25001;
constexpr unsigned IDS_TREE_TYPE = 25002;
constexpr unsigned IDS_TREE_VALUE = 25003;
constexpr unsigned IDS_TREE_ROOT = 25004;
constexpr unsigned IDS_TREE_TYPE_STRING = 25010;  // then the runtime's type codes in order, to 25018
constexpr unsigned IDS_TREE_ITEMS = 25020;
constexpr unsigned IDS_TREE_BYTES = 25021;
constexpr unsigned IDS_TREE_YES = 25022;
constexpr unsigned IDS_TREE_NO = 25023;
constexpr unsigned IDS_TREE_INVALID = 25030;
constexpr unsigned IDS_TREE_GO_TO_ERROR = 25031;
constexpr unsigned IDS_TREE_FILTER = 25032;
constexpr unsigned IDS_TREE_BAD_INTEGER = 25040;
constexpr unsigned IDS_TREE_BAD_REAL = 25041;
constexpr unsigned IDS_TREE_DUPLICATE_KEY = 25042;
constexpr unsigned IDS_TREE_NOT_EDITABLE = 25043;
// The structure view's edits: new keys, what they refuse, the data editor.
constexpr unsigned IDS_TREE_NEW_KEY = 25044;
constexpr unsigned IDS_TREE_NUMBERED_KEY = 25045;
constexpr unsigned IDS_TREE_CANNOT_CONVERT = 25046;
constexpr unsigned IDS_TREE_BAD_PASTE = 25047;
constexpr unsigned IDS_TREE_TOP_ONLY = 25048;
constexpr unsigned IDS_TREE_BAD_HEX = 25049;
constexpr unsigned IDS_TREE_BAD_BASE64 = 25050;
constexpr unsigned IDS_TREE_BASE64 = 25051;
constexpr unsigned IDS_TREE_BAD_DATE = 25052;
constexpr unsigned IDS_TREE_INTO_ITSELF = 25053;
constexpr unsigned IDS_TREE_NOT_CONTAINER = 25054;
constexpr unsigned IDS_TREE_NOT_DATA = 25055;
constexpr unsigned IDS_TREE_MORE_LINES = 25056;  // a string row's first line, more following
constexpr unsigned IDS_TREE_PASTE_ENTRIES = 25057;
// Unsaved edits kept for the next start: the offer (of edits to a file
// on disk, with showing them beside it), its buttons, the name of an
// untitled list in it, a kept file that was refused and why, and a failure
// to keep.
constexpr unsigned IDS_KEPT_OFFER = 28000;
constexpr unsigned IDS_KEPT_OFFER_BESIDE = 28009;
constexpr unsigned IDS_KEPT_RESTORE = 28010;
constexpr unsigned IDS_KEPT_BESIDE = 28011;
constexpr unsigned IDS_KEPT_DISCARD = 28012;
constexpr unsigned IDS_KEPT_UNTITLED = 28001;
constexpr unsigned IDS_KEPT_REFUSED = 28002;
constexpr unsigned IDS_KEPT_UNREADABLE = 28003;
constexpr unsigned IDS_KEPT_NOT_OURS = 28004;
constexpr unsigned IDS_KEPT_TRUNCATED = 28005;
constexpr unsigned IDS_KEPT_NOT_KEPT_EDITS = 28006;
constexpr unsigned IDS_KEPT_DAMAGED = 28007;
constexpr unsigned IDS_KEPT_NOT_WRITTEN = 28008;
// The structure view's commands, in its context menu and the Edit menu.
constexpr unsigned ID_TREE_ADD_CHILD = 25060;
constexpr unsigned ID_TREE_ADD_SIBLING = 25061;
constexpr unsigned ID_TREE_DUPLICATE = 25062;
constexpr unsigned ID_TREE_MOVE_UP = 25063;
constexpr unsigned ID_TREE_MOVE_DOWN = 25064;
constexpr unsigned ID_TREE_SHOW_IN_XML = 25065;
constexpr unsigned ID_TREE_EDIT = 25066;
// Change Type: the runtime's type codes from string to dictionary in order.
constexpr unsigned ID_TREE_TYPE_FIRST = 25070;
constexpr unsigned ID_TREE_TYPE_LAST = 25077;
// The tree's context menu.
constexpr unsigned IDR_TREE_CONTEXT = 25099;
// The runtime's faults in the user's language: the text of fault code N
// (KS_FAULT_* in Kestrune.h) is IDS_FAULT_BASE + N; the rest put a fault's
// place and values into words.
constexpr unsigned IDS_FAULT_BASE = 31000;
constexpr unsigned IDS_FAULT_IN_TEXT = 31200;      // form, place, what
constexpr unsigned IDS_FAULT_PLACE = 31201;        // line, column
constexpr unsigned IDS_FAULT_IN_BINARY = 31202;    // form, what
constexpr unsigned IDS_FAULT_IN_OBJECT = 31203;    // form, object, what
constexpr unsigned IDS_FAULT_QUOTED = 31204;       // a value the text holds
constexpr unsigned IDS_FAULT_UNSHOWN_CHARACTER = 31205;
constexpr unsigned IDS_FAULT_FORM_XML = 31210;
constexpr unsigned IDS_FAULT_FORM_JSON = 31211;
constexpr unsigned IDS_FAULT_FORM_OPENSTEP = 31212;
constexpr unsigned IDS_FAULT_FORM_BINARY = 31213;
constexpr unsigned IDS_FAULT_OPENSTEP_FORM = 31214;  // these two as the subject of "cannot hold"
constexpr unsigned IDS_FAULT_JSON_FORM = 31215;
constexpr unsigned IDS_FAULT_UNFIT_INTEGER = 31220;  // then real, NaN, infinity, boolean, date,
                                                     // date-range, data, UID, value, to 31229
constexpr unsigned IDS_FAULT_ROOT = 31230;
constexpr unsigned IDS_FAULT_NO_CACHE_FOLDER = 31231;
constexpr unsigned IDS_FAULT_ERRNO_OTHER = 31240;    // the system's error number
constexpr unsigned IDS_FAULT_ERRNO_ACCESS = 31241;
constexpr unsigned IDS_FAULT_ERRNO_NO_SPACE = 31242;
constexpr unsigned IDS_FAULT_ERRNO_QUOTA = 31243;
constexpr unsigned IDS_FAULT_ERRNO_READ_ONLY = 31244;
constexpr unsigned IDS_FAULT_ERRNO_TOO_LARGE = 31245;
constexpr unsigned IDS_FAULT_ERRNO_NO_ENTRY = 31246;
constexpr unsigned IDS_FAULT_ERRNO_IS_FOLDER = 31247;
constexpr unsigned IDS_FAULT_ERRNO_IO = 31248;
// Comparing two lists: the command line's messages, the window's command.
constexpr unsigned IDS_LIST_COMMAND_USAGE = 29100;
constexpr unsigned IDS_LIST_NOT_READ = 29101;  // %1 the file, %2 why
constexpr unsigned IDS_LIST_NOT_WRITTEN = 29102;
// The comparison's commands: File > Compare..., then stepping through the
// differences, taking one over and closing it. The container asks for the
// file and brings the tree's page to the front; the rest are one range it
// hands to the tree's page whichever page is in front.
constexpr unsigned ID_FILE_COMPARE = 29110;
constexpr unsigned ID_COMPARE_NEXT = 29111;
constexpr unsigned ID_COMPARE_PREVIOUS = 29112;
constexpr unsigned ID_COMPARE_TAKE = 29113;
constexpr unsigned ID_COMPARE_CLOSE = 29114;
constexpr unsigned ID_COMPARE_FIRST = ID_COMPARE_NEXT;
constexpr unsigned ID_COMPARE_LAST = ID_COMPARE_CLOSE;
constexpr unsigned IDS_COMPARE_TITLE = 29120;
constexpr unsigned IDS_COMPARE_COUNTS = 29121;  // %1 differences: %2 removed, %3 added, %4 changed, %5 type
constexpr unsigned IDS_COMPARE_EQUAL = 29122;   // %1 the other file
constexpr unsigned IDS_COMPARE_NOT_READ = 29123;  // %1 the file, %2 why
constexpr unsigned IDS_COMPARE_STALE = 29124;
// The kinds of difference in words, in CDiffKind's order.
constexpr unsigned IDS_COMPARE_KIND_FIRST = 29130;  // only here, only there, changed, type changed
