#pragma once
// Lumexo.ViewMode: switches the view mode of the page-details command it was made with (tool
// tip "Change Detail").

#include "toolband/engine/command.h"

namespace lumexo {

class ComboBrowserCmdC;

class ChangeDetailCmdC final : public CommandC {
  public:
    explicit ChangeDetailCmdC(ComboBrowserCmdC& pageDetails);
    void OnExecute() override;

  private:
    ComboBrowserCmdC& m_pageDetails;
};

}  // namespace lumexo
