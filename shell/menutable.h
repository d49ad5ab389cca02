/*
 * Describes the menus in two constant tables tied together by object name: an item row names the
 * menu that holds it, and a menu row names its parent menu or, with an empty string, the menu bar.
 * A start value of joined bit flags gives the state before any command changes it. The same names
 * serve as lookup keys at run time, as when ChkPlugins reveals the plug-in entries, so renaming a
 * row means renaming it at its lookups too.
 */
#pragma once

// The main window's menus as data: the window builds its menu bar and popup menu
// from these rows, so names, captions, keys and start states live in one place.
namespace menutable {

// These are bits to be joined with |, so a row can carry several at once: Disabled | Checkable is
// 2 | 4 = 6. Shown is zero, the absence of the other bits, and cannot be tested with &.
enum Start : unsigned {
    Shown = 0,
    Hidden = 1,
    Disabled = 2,
    Checkable = 4,
    // Includes the Checkable bit, so 8 | 4 = 12 and a checked row needs no second flag. A plain
    // Checkable row still gives 4 & 12 = 4, which is not zero; telling the two apart takes (start
    // & Checked) == Checked.
    Checked = 8 | Checkable,
    // Marks a row that is a dividing line; its caption and key stay empty, but it keeps a name so
    // that it can be found.
    Separator = 16,
};

// Holds pointers to string literals and owns nothing, so rows can be copied freely.
struct Item
{
    // Has to match a name in kMenus letter for letter, or be PopMnu, the popup menu, which has no
    // row there.
    const char *menu;    // object name of the menu the item lies in
    const char *name;    // object name of the item
    // An & makes the next letter the mnemonic in Qt, and is not displayed.
    const char *caption;
    const char *key;     // QKeySequence text, "" for none
    // Plain unsigned because joining two Start values with | gives an integer, which does not
    // convert back to the enum by itself.
    unsigned start;
};

struct Menu
{
    // A parent's row stands above the rows that name it, so one pass from top to bottom finds it
    // already made.
    const char *parent;  // "" for the menu bar
    const char *name;
    const char *caption;
    unsigned start;
};

// Order here is the order on the bar. MnuEdit, MnuSearch, MnuProgram and MnuPlugins start hidden
// and need code to reveal them.
inline constexpr Menu kMenus[] = {
    {"", "File1", "&File", Shown},
    {"", "MnuEdit", "&Edit", Hidden},
    {"", "Options1", "Options", Shown},
    {"Options1", "MnuLanguage", "Language", Shown},
    {"", "MnuCNC", "&CNC", Shown},
    {"", "MnuSearch", "Sea&rch", Hidden},
    {"", "MenuTools", "&Tools", Shown},
    {"", "MnuProgram", "&Program", Hidden},
    {"MnuProgram", "Conversion1", "Unit Conversion", Shown},
    {"", "MnuPlugins", "Plug-&ins", Hidden},
    {"", "MnuHelp", "&Help", Shown},
};

// The menu field, not the position, decides where an item goes: the language rows stand between
// Colors and Gutter but belong to the submenu. No key text occurs twice; Qt treats a shortcut
// shared by two active actions as ambiguous and triggers neither, which is why the PopMnu rows
// leave the key empty although Edit has the same commands.
inline constexpr Item kItems[] = {
    {"File1", "MnuNew", "&New", "", Shown},
    {"File1", "MnuOpen", "&Open", "", Shown},
    {"File1", "MnuSave", "&Save", "", Hidden},
    {"File1", "MnuSaveAs", "Save &As", "", Hidden},
    {"File1", "MnuBrisklet", "Open Brisklet", "", Hidden},
    {"File1", "MnuRecent", "Recent Files", "", Hidden},
    {"File1", "MnuPrint", "Print", "", Shown},
    {"File1", "MnuExit", "E&xit", "", Shown},

    {"MnuEdit", "MnuUndo", "Undo", "Ctrl+Z", Shown},
    {"MnuEdit", "MnuRedo", "Redo", "Ctrl+R", Shown},
    {"MnuEdit", "MnuCut", "Cut", "Ctrl+X", Shown},
    {"MnuEdit", "MnuCopy", "Copy", "Ctrl+C", Shown},
    {"MnuEdit", "MnuPaste", "Paste", "Ctrl+V", Shown},
    {"MnuEdit", "MnuSelectAll", "Select A&ll", "F4", Shown},
    {"MnuEdit", "MnuTimeDate", "T&ime/Date", "F5", Shown},
    {"MnuEdit", "MnuGotoLine", "&Goto Line #", "", Shown},
    {"MnuEdit", "MnuEditControlFile", "&Edit Control File", "", Shown},
    {"MnuEdit", "MnuInsertFile", "I&nsert File", "", Shown},
    {"MnuEdit", "MnuReloadFile", "Reload File", "F2", Shown},

    {"Options1", "MnuFont", "Font", "", Shown},
    {"Options1", "MnuColors", "Colors", "", Shown},
    {"MnuLanguage", "MnuEnglish", "English", "", Checkable},
    {"MnuLanguage", "MnuGerman", "German", "", Checkable},
    {"MnuLanguage", "MnuItalian", "Italian", "", Checkable},
    {"Options1", "MnuGutter", "Gutter", "", Checked},
    {"Options1", "MnuLineNumbersonGutter", "Line #'s on Gutter", "", Disabled | Checkable},
    {"Options1", "MnuControlPath", "Control Fi&le", "", Shown},
    {"Options1", "MnuForceUpperCase", "&Force Upper Case", "", Checkable},
    {"Options1", "MnuFileFilter", "File Filter", "", Checkable},
    {"Options1", "MnuSpaces", "   Remove Spaces", "", Checkable},
    {"Options1", "MnuEOR", "   Add % ", "", Checkable},
    {"Options1", "MnuDecPre", "Program Format", "", Shown},
    {"Options1", "MnuRevCtrl", "&Revision Control", "", Checkable},
    {"Options1", "MnuRevCtrlPath", "Rev Ctrl Path", "", Shown},

    {"MnuCNC", "MnuSendfromScreen", "Sen&d from Screen", "Shift+F11", Shown},
    {"MnuCNC", "MnuSend", "&Send From File", "F11", Shown},
    {"MnuCNC", "MnuReceive", "&Receive", "F12", Shown},
    {"MnuCNC", "Configure1", "Set&up", "", Shown},
    {"MnuCNC", "MnuPops", "&Protocol Options", "", Shown},
    {"MnuCNC", "MnuTestTerminal", "Test Terminal", "", Shown},
    {"MnuCNC", "MnuRFT", "Remote File &Transfer", "", Checkable},
    {"MnuCNC", "MnuRemoteSetup", "Remote Setup", "", Shown},
    {"MnuCNC", "MnuComServer", "Com &Server", "", Checkable},
    {"MnuCNC", "MnuComSetup", "Machine/Com Server Set&up", "", Shown},
    {"MnuCNC", "MnuToolsheetStrip", "Toolsheet Stri&p", "", Checkable},
    {"MnuCNC", "MnuToolsheetSetup", "Toolsheet Setup", "", Shown},
    {"MnuCNC", "MnuViewLogFile", "View &Log File", "", Shown},
    {"MnuCNC", "MnuOfAr", "Open File After Receive", "", Checkable},

    {"MnuSearch", "MnuFind", "Fin&d...", "Ctrl+F", Shown},
    {"MnuSearch", "MnuFindNext", "Find Next", "F3", Disabled},
    {"MnuSearch", "Replace1", "&Replace", "", Shown},
    {"MnuSearch", "MnuNextTool", "Next Tool", "F8", Shown},
    {"MnuSearch", "MnuStartofFile1", "Start of File", "F6", Shown},
    {"MnuSearch", "MnuEndofFile", "End of File", "F7", Shown},

    {"MenuTools", "MnuToolCalc", "&Tool Calc", "", Shown},
    {"MenuTools", "MnuConversionCalc", "Con&version Calc", "", Shown},
    {"MenuTools", "MnuTrigCalc", "T&rig Calc", "", Shown},
    {"MenuTools", "MnuCad", "Cad", "F9", Shown},
    {"MenuTools", "N5", "", "", Hidden | Separator},
    {"MenuTools", "MnuSerialize", "&Serialize", "", Shown},

    {"MnuProgram", "ProgramRotation1", "Rotation", "", Shown},
    {"MnuProgram", "ProgramTranslation1", "Translation", "", Shown},
    {"MnuProgram", "ProgramScaling1", "Scaling", "", Shown},
    {"MnuProgram", "ProgramMirroring1", "Mirroring", "", Shown},
    {"MnuProgram", "Projection1", "Projection", "", Hidden},
    {"Conversion1", "MetrictoEnglish1", "Metric to English", "", Shown},
    {"Conversion1", "EnglishtoMetric1", "English to Metric", "", Shown},
    {"MnuProgram", "AxisLimits1", "Axis Limits", "", Shown},
    {"MnuProgram", "MnuLineNumbers", "Line Numbers", "", Shown},
    {"MnuProgram", "MnuToolRenumber", "Tool Renumber", "", Shown},
    {"MnuProgram", "MnuRemoveSpaces", "Remove Spaces", "", Shown},
    {"MnuProgram", "MnuFeedrateAdjust", "Speed/Feed Adjust", "", Shown},
    {"MnuProgram", "Mnu4thAxisAdjust", "4th Axis Adjust", "", Shown},
    {"MnuProgram", "MnuSubMerge", "Sub Merge", "", Shown},
    {"MnuProgram", "MnuTnMap", "Tool Number Mapping", "", Shown},
    {"MnuProgram", "Mnuxytran", "XY Quadrant Rotate", "", Shown},

    {"MnuPlugins", "Mnu2DBackplot", "&2D Backplot", "", Hidden},
    {"MnuPlugins", "Mnu3DBackplot", "&3D Backplot", "", Hidden},
    {"MnuPlugins", "MnuVentwise", "&File Compare", "", Hidden},

    {"MnuHelp", "MnuContents", "&Contents", "", Shown},
    {"MnuHelp", "MnuAbout", "A&bout", "", Shown},

    {"PopMnu", "PopUndo", "&Undo", "", Shown},
    {"PopMnu", "PopCut", "Cu&t", "", Shown},
    {"PopMnu", "PopCopy", "&Copy", "", Shown},
    {"PopMnu", "PopPaste", "&Paste", "", Shown},
    {"PopMnu", "PopDelete", "&Delete", "", Shown},
    {"PopMnu", "PopSelectAll", "&Select All", "", Shown},
};

} // namespace menutable
