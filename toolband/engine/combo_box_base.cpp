#include "toolband/engine/combo_box_base.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStylePainter>
#include <QStyledItemDelegate>
#include <algorithm>

#include "platform/ui/window.h"
#include "toolband/engine/combo_box_control.h"
#include "toolband/engine/combo_box_edit.h"
#include "toolband/engine/tool_band.h"

namespace lumexo {
namespace {

constexpr int kItemIndent = 2;
constexpr int kListEdge = 2;

// Items one line high, filled with the highlight colour when selected and the window colour
// otherwise, their text 2 pixels in from the left and centred vertically.
class ItemDelegate final : public QStyledItemDelegate {
  public:
    explicit ItemDelegate(QComboBox& comboBox)
        : QStyledItemDelegate(&comboBox), m_comboBox(comboBox) {}

    void paint(QPainter* painter,
               const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = m_comboBox.palette();
        painter->save();
        painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
        painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
        painter->setFont(m_comboBox.font());
        painter->drawText(option.rect.adjusted(kItemIndent, 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          ComboBoxBaseC::ShownItemText(index.data(Qt::DisplayRole).toString()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& /*option*/,
                   const QModelIndex& index) const override {
        const int width = m_comboBox.fontMetrics().horizontalAdvance(
            ComboBoxBaseC::ShownItemText(index.data().toString()));
        return QSize(width + kItemIndent, ComboBoxBaseC::kListItemHeight);
    }

  private:
    QComboBox& m_comboBox;
};

bool IsEnter(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

}  // namespace

ComboBoxBaseC::ComboBoxBaseC(QWidget* parent, ListKind kind, ComboBoxControlC& control)
    : QComboBox(parent), m_kind(kind), m_control(control) {
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(kListHeightLimit / kListItemHeight);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setItemDelegate(new ItemDelegate(*this));
    setFixedHeight(kSelectionFieldHeight + 2 * kEdgeHeight);
    m_extentHeight = kSelectionFieldHeight + 2 * kEdgeHeight + kDropDownExtension;
    if (kind == ListKind::kEditable) {
        setEditable(true);
        m_edit = new ComboBoxEditC(*this);
        setLineEdit(m_edit);
        setCompleter(nullptr);
    }
    // The list's popup exists from here on; watching it (after the combo box's own filters
    // were installed, so before them in order) sees choices and the list closing first.
    QAbstractItemView* list = view();
    list->installEventFilter(this);
    list->viewport()->installEventFilter(this);
    // As the original list, moving through the dropped list selects (and shows) the item; a
    // list closed without a confirmed choice puts the remembered selection back.
    connect(
        list->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& current) {
            if (m_dropped && IsFixedList() && current.isValid() && current.row() != currentIndex())
                setCurrentIndex(current.row());
        });
    m_container = list->parentWidget();
    if (m_container)
        m_container->installEventFilter(this);
}

ComboBoxBaseC::~ComboBoxBaseC() {
    // The popup goes with this window; its closing is no choice of the user's.
    if (m_container)
        m_container->removeEventFilter(this);
}

CommandI* ComboBoxBaseC::Command() const {
    return m_control.GetCommand();
}

void ComboBoxBaseC::NotifyFocus(bool focused) const {
    if (ToolBandC* toolBand = m_control.toolBand())
        toolBand->NotifyFocus(focused);
}

bool ComboBoxBaseC::IsListOpen() const {
    return m_container && m_container->isVisible();
}

void ComboBoxBaseC::SetItems(const CommandItems& items) {
    bool same = count() == static_cast<int>(items.strings.size());
    for (int i = 0; same && i < count(); ++i)
        same = itemText(i) == ToQString(items.strings[static_cast<std::size_t>(i)]);
    if (same)
        return;
    const QSignalBlocker blocker(this);
    // Refilling the list leaves what an editable combo box shows as it is.
    const QString shown = currentText();
    clear();
    for (const std::u16string& item : items.strings)
        addItem(ToQString(item));
    setCurrentIndex(-1);
    if (!IsFixedList())
        setEditText(shown);
}

void ComboBoxBaseC::showPopup() {
    CommandI* command = Command();
    if (command) {
        command->DropDown();
        const CommandItems& items = command->GetItems();
        SetItems(items);
        if (IsFixedList()) {
            if (items.selection >= 0 && items.selection < count())
                setCurrentIndex(items.selection);
        } else {
            setEditText(ToQString(command->GetText()));
        }
    }
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
    m_droppedWidth = widest + 2 * kListEdge + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_droppedListHeight = std::min(count() * kListItemHeight + 4, kListHeightLimit);
    m_extentHeight = m_droppedListHeight + height();
    if (IsFixedList())
        m_savedSelection = currentIndex();
    else
        m_savedText = currentText();
    m_dropped = true;
    QComboBox::showPopup();
    if (m_container) {
        m_container->resize(std::max(m_container->width(), m_droppedWidth), m_droppedListHeight);
    }
}

void ComboBoxBaseC::ConfirmChoice(int row) {
    m_dropped = false;
    if (row >= 0 && row < count())
        setCurrentIndex(row);
    if (IsListOpen())
        hidePopup();
    CommandI* command = Command();
    if (currentIndex() >= 0 && command) {
        command->EnterText(FromQString(itemText(currentIndex())));
        NotifyFocus(false);
    }
}

void ComboBoxBaseC::OnListClosed() {
    if (IsFixedList() && m_dropped)
        setCurrentIndex(m_savedSelection);
    if (!m_dropped)
        return;
    if (!IsFixedList())
        setEditText(m_savedText);
    m_dropped = false;
    NotifyFocus(false);
    if (CommandI* command = Command())
        command->CloseUp();
}

void ComboBoxBaseC::OnEditEnter() {
    m_dropped = false;
    const int selectionStart = m_edit ? m_edit->selectionStart() : -1;
    const int selectionLength = m_edit ? static_cast<int>(m_edit->selectedText().size()) : 0;
    const int cursor = m_edit ? m_edit->cursorPosition() : 0;
    CommandI* command = Command();
    if (IsListOpen() && selectionStart == 0 && selectionLength > 0) {
        hidePopup();
        if (currentIndex() >= 0 && command)
            command->EnterText(FromQString(itemText(currentIndex())));
    } else {
        if (IsListOpen())
            hidePopup();
        if (command)
            command->EnterText(FromQString(currentText()));
    }
    // The focus stays in the toolbar; the edit selection is put back.
    if (m_edit) {
        if (selectionStart >= 0 && selectionLength > 0)
            m_edit->setSelection(selectionStart, selectionLength);
        else
            m_edit->setCursorPosition(std::min(cursor, static_cast<int>(m_edit->text().size())));
    }
}

bool ComboBoxBaseC::eventFilter(QObject* watched, QEvent* event) {
    QAbstractItemView* list = view();
    if (watched == m_container && event->type() == QEvent::Hide) {
        OnListClosed();
        return false;
    }
    if (watched == list->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = list->indexAt(mouse->position().toPoint());
        if (mouse->button() == Qt::LeftButton && index.isValid() &&
            (index.flags() & Qt::ItemIsEnabled)) {
            ConfirmChoice(index.row());
            return true;
        }
        return false;
    }
    if (watched == list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsEnter(key)) {
            const QModelIndex index = list->currentIndex();
            ConfirmChoice(index.isValid() ? index.row() : -1);
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void ComboBoxBaseC::keyPressEvent(QKeyEvent* event) {
    if (IsEnter(event)) {
        event->accept();
        if (IsFixedList())
            ConfirmChoice(currentIndex());
        else
            OnEditEnter();
        return;
    }
    if (event->key() == Qt::Key_Down && !IsListOpen()) {
        event->accept();
        showPopup();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void ComboBoxBaseC::paintEvent(QPaintEvent* event) {
    if (!IsFixedList()) {
        QComboBox::paintEvent(event);
        return;
    }
    // The selection field of a fixed list: its text without indent, highlighted while the
    // combo box has the focus.
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const bool focused = hasFocus() && !IsListOpen();
    if (focused)
        painter.fillRect(field, palette().highlight());
    painter.setPen(focused ? palette().highlightedText().color() : palette().text().color());
    painter.setFont(font());
    painter.drawText(field, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     ShownItemText(currentText()));
}

QString ComboBoxBaseC::ShownItemText(const QString& itemText) {
    QString shown;
    shown.reserve(itemText.size());
    for (qsizetype i = 0; i < itemText.size(); ++i) {
        if (itemText[i] != QLatin1Char('&')) {
            shown += itemText[i];
            continue;
        }
        // A marker: drop it and keep what follows, so "&&" leaves one "&".
        if (++i < itemText.size())
            shown += itemText[i];
    }
    return shown;
}

}  // namespace lumexo
