#pragma once
// The headless script mode: one command per line drives the browser's windows as a person
// would ("#" at the start of a line begins a comment; arguments may be double-quoted). An
// unknown command or a step that fails stops the script: Run reports the line and answers 1.
//
//   navigate URL             go there and wait until the page is complete (at most 10 s)
//   back                     go back and wait the same way
//   wait MS                  keep the windows running for MS milliseconds
//   click COMMAND [ITEM]     click the toolbar control bound to COMMAND (a menu's item by
//                            its caption path "A>B")
//   choose COMMAND TEXT      pick a combo box item by text, or "#<index>"
//   type COMMAND TEXT        type into a toolbar edit or editable combo box and press Enter
//   answer BUTTON-TEXT       the answer for the next message box or dialog
//   fill CONTROL-ID TEXT     text for a control of the next dialog (with the next answer)
//   page-click ID            click a page element
//   page-type ID TEXT        type into a page field
//   dump-toolbar             one line per toolbar control (and menu items below their menu)
//   chevron N [TEXT]         push the chevron of the N-th band of the rebar (from 1): prints
//                            the menu's items, then picks the one with that text
//   dump-page                the location URL and the page's visible text
//   dump-registry KEY        the key and its subtree as "lumexo-reg query /s" prints it
//   new-window, switch-window N (from 1), close-window, screenshot FILE, quit
//   and the combo box, dialog and list view commands of dialog_script.h
//   then the commands of editors_script.h (address bar, dialogs with loops of their own)
//
// The toolbar commands act through the bands' IToolbarAutomation. User-interface thread only.

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "host/window/dialog_script.h"

namespace lumexo::host {

class BrowserApp;
class EditorsScript;

// Splits a line into words; double quotes keep spaces inside one word. Nothing for a blank
// or comment line.
std::vector<std::string> SplitScriptLine(const std::string& line);

class HeadlessScript {
  public:
    HeadlessScript(BrowserApp& app, std::ostream& out, std::ostream& err);
    ~HeadlessScript();

    // Runs the script file; answers the exit code (0, or 1 after a failed step).
    int RunFile(const std::string& path);
    // Runs script text (lines separated by "\n").
    int Run(const std::string& text);

  private:
    // The command table and its handlers (in the .cpp file).
    struct Commands;

    // Empty on success, else what went wrong.
    std::string Execute(const std::vector<std::string>& words);
    std::string WaitForPage();

    BrowserApp& m_app;
    std::ostream& m_out;
    std::ostream& m_err;
    std::vector<std::pair<int, std::string>> m_fills;  // for the next dialog
    DialogScript m_dialogs;
    bool m_quit = false;
    std::unique_ptr<EditorsScript> m_editors;  // the commands of editors_script.h
};

}  // namespace lumexo::host
