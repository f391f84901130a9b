#pragma once
// The window of a combo box control. It keeps the state of one drop-down at a time: whether
// the list is dropped, and the selection (fixed list) or text (editable) to restore when the
// list closes without a confirmed choice. Before the list drops down, the command may refill
// its items (DropDown); a confirmed choice calls EnterText and hands the focus back to the
// browser; a list closed otherwise restores the previous state and calls CloseUp once.

#include <QComboBox>

#include "toolband/engine/command.h"

namespace lumexo {

class ComboBoxControlC;
class ComboBoxEditC;

class ComboBoxBaseC final : public QComboBox {
  public:
    static constexpr int kListItemHeight = 13;
    static constexpr int kSelectionFieldHeight = 16;
    static constexpr int kEdgeHeight = 3;  // each side of the selection field
    static constexpr int kListHeightLimit = 256;
    // How far the window reaches below its selection field before the first drop-down.
    static constexpr int kDropDownExtension = 259;

    enum class ListKind { kEditable, kFixed };

    ComboBoxBaseC(QWidget* parent, ListKind kind, ComboBoxControlC& control);
    ~ComboBoxBaseC() override;

    // Shows the items, rebuilding the list only when their number or any text differ.
    void SetItems(const CommandItems& items);
    bool IsFixedList() const { return m_kind == ListKind::kFixed; }
    bool IsDropped() const { return m_dropped; }
    bool IsListOpen() const;
    // The height the window covers with its list: the extension before the first drop-down,
    // then the dropped list's height plus the selection field's.
    int ExtentHeight() const { return m_extentHeight; }
    // The width and height the last drop-down gave its list.
    int DroppedWidth() const { return m_droppedWidth; }
    int DroppedListHeight() const { return m_droppedListHeight; }
    ComboBoxEditC* editChild() const { return m_edit; }

    // The text drawn for an item (and for the selection field of a fixed list): item texts
    // follow the button-text convention, where "&&" stands for one "&" and a single "&" marks
    // the next character as a mnemonic and is not drawn itself (nor is a trailing one).
    static QString ShownItemText(const QString& itemText);

    void showPopup() override;

    // Enter in the edit child of an editable combo box.
    void OnEditEnter();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void ConfirmChoice(int row);
    void OnListClosed();
    CommandI* Command() const;
    void NotifyFocus(bool focused) const;

    ListKind m_kind;
    ComboBoxControlC& m_control;
    ComboBoxEditC* m_edit = nullptr;
    QWidget* m_container = nullptr;  // the popup holding the list view (the combo box's)
    bool m_dropped = false;
    int m_savedSelection = -1;
    QString m_savedText;
    int m_extentHeight = 0;
    int m_droppedWidth = 0;
    int m_droppedListHeight = 0;
};

}  // namespace lumexo
