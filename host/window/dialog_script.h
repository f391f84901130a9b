#pragma once
// Script commands of the headless mode for what the toolbar opens: the lines of a combo box's
// list, the controls of its dialogs (modal or not), list views and message boxes.
//
//   combo-lines COMMAND [FILE]  drop the list of the combo box bound to COMMAND down, print
//                               "<index>: <line>" per line, save the window with the open list
//                               as a PNG FILE, and close the list without a choice
//   dialog CAPTION              the shown window with that caption (a dialog that does not
//                               block) is the one the dialog commands below act on
//   in-dialog ... end-dialog    the lines between run inside the next modal window (dialog or
//                               message box) once it is shown, acting on it; a failing line
//                               closes that window and fails the script's next line
//   dialog-dump                 one line per control with an id: "id | kind | text | state"
//   dialog-read ID              print "ID: text" of a control
//   dialog-fill ID TEXT         set the text of an edit box or label, or a date ("yyyy-MM-dd")
//   dialog-check ID on|off      set a check box as a click would
//   dialog-click TEXT           click the button with that text ("&" left out)
//   dialog-screenshot FILE      save the dialog as a PNG file
//   list-rows ID                print each row of a list view: "<index>: col | col", and " *"
//                               when it is selected
//   list-select ID ROWS         select exactly the rows "0,2" ("" selects none)
//   message-boxes               print "title | text" for every message box shown so far
//
// User-interface thread only.

#include <QPointer>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace lumexo::host {

class BrowserApp;

class DialogScript {
  public:
    DialogScript(BrowserApp& app, std::ostream& out);

    // Nothing when `words` is no command of these (and no line of an open in-dialog block);
    // else empty on success or what went wrong.
    std::optional<std::string> Execute(const std::vector<std::string>& words);

  private:
    using Line = std::vector<std::string>;
    std::string Step(const Line& words, QWidget* dialog);
    std::string ComboLines(const Line& words);
    void RunBlock(const std::vector<Line>& block, QWidget* modal);

    BrowserApp& m_app;
    std::ostream& m_out;
    QPointer<QWidget> m_dialog;                // set by "dialog CAPTION"
    std::optional<std::vector<Line>> m_block;  // lines of an open in-dialog block
    std::string m_blockFailure;                // reported at the next line
};

}  // namespace lumexo::host
