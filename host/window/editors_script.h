#pragma once
// Headless script commands for the address bar and for dialogs that run their own loops (the
// editors' modal and modeless dialogs), used by HeadlessScript before its own commands:
//
//   address-type TEXT             type TEXT into the address bar key by key, press Return and
//                                 wait for the page (at most 10 s)
//   steps-begin ... steps-end     the lines between run as a script of their own inside the
//                                 next dialog's loop, once it shows (blocks may nest)
//   steps-check                   fails unless the last block ran and every line of it passed
//   dialog-click CAPTION TEXT     click the button of that window whose text without "&" is TEXT
//   dialog-fill CAPTION ID TEXT   set a control's text as the program would
//   dialog-key CAPTION ID KEY     press a key ("Return", "Escape" or one character) in a control
//   list-dump CAPTION ID          one line per row: "row N: " ("* " when selected) and the
//                                 columns joined by " | "
//   list-select CAPTION ID ROWS   select the rows ("0,2"; "none" for none), as a click would
//   header-click CAPTION ID COL   click the list view's column header
//   dialog-screenshot CAPTION FILE
//   echo TEXT                     print TEXT on a line of its own
//
// User-interface thread only.

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumexo::host {

class BrowserApp;

class EditorsScript {
  public:
    EditorsScript(BrowserApp& app, std::ostream& out, std::ostream& err);
    ~EditorsScript();

    // Nothing when the line is none of these commands (and no block is being recorded); else
    // empty on success or what went wrong.
    std::optional<std::string> Execute(const std::vector<std::string>& words);
    // Whether a steps-begin block is being recorded: it takes every line until it ends.
    bool Recording() const { return m_recordingDepth > 0; }

  private:
    struct BlockStatus;

    BrowserApp& m_app;
    std::ostream& m_out;
    std::ostream& m_err;
    int m_recordingDepth = 0;  // >0 while recording a block (nesting level)
    std::string m_recorded;
    std::shared_ptr<BlockStatus> m_lastBlock;
};

}  // namespace lumexo::host
