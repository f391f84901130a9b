#pragma once
// A list box whose lines hold tab characters that line up at tab stops given in dialog units,
// as the original list box with tab stops draws them. Its items keep their data in
// kItemDataRole. The horizontal scroll range reaches 20 pixels past the widest line.
// User-interface thread only.

#include <QListWidget>
#include <vector>

#include "platform/ui/dialog_units.h"

namespace lumexo {

class TabStopListC final : public QListWidget {
  public:
    static constexpr int kItemDataRole = Qt::UserRole + 1;

    TabStopListC(QWidget* parent, const DialogBaseUnits& units);

    // Tab stops in dialog units from the left edge of the text.
    void SetTabStops(const std::vector<int>& dialogUnits);
    const std::vector<qreal>& tabStopsPx() const { return m_tabStopsPx; }

  private:
    DialogBaseUnits m_units;
    std::vector<qreal> m_tabStopsPx;
};

}  // namespace lumexo
