#include "toolband/layout/dlg_band_layout.h"

#include <QListWidget>
#include <QPushButton>

#include "platform/base/text.h"
#include "platform/ui/dialog_units.h"
#include "platform/ui/modal.h"
#include "platform/ui/window.h"
#include "platform/xml/xml_utilities.h"
#include "toolband/engine/command_container.h"
#include "toolband/layout/layout_document.h"
#include "toolband/layout/layout_storage.h"

namespace lumexo {
namespace {

// The dialog template, in dialog units.
constexpr int kDialogWidth = 231;
constexpr int kDialogHeight = 142;
const QRect kCheckListRect(7, 7, 157, 128);
const QRect kOkRect(174, 104, 50, 14);
const QRect kCancelRect(174, 121, 50, 14);

QPushButton* MakeButton(QDialog* dialog,
                        int id,
                        const char16_t* text,
                        const QRect& rect,
                        const DialogBaseUnits& units) {
    auto* button = new QPushButton(ToQString(text), dialog);
    SetWindowId(button, id);
    button->setGeometry(DialogRectToPixels(rect, units));
    return button;
}

}  // namespace

DlgBandLayoutC::DlgBandLayoutC(const CommandContainerI& context, HWND parent)
    : QDialog(WidgetFromHandle(parent)), m_context(context) {
    setWindowTitle(ToQString(u"Customize"));
    SetWindowId(this, kDialogId);
    const QFont font = DialogFont();
    setFont(font);
    const DialogBaseUnits units = BaseUnitsOf(font);
    setFixedSize(DialogXToPixels(kDialogWidth, units), DialogYToPixels(kDialogHeight, units));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    m_checkList = new QListWidget(this);
    SetWindowId(m_checkList, kCheckListId);
    m_checkList->setGeometry(DialogRectToPixels(kCheckListRect, units));
    m_checkList->setSelectionMode(QAbstractItemView::SingleSelection);

    QPushButton* ok = MakeButton(this, kOkId, u"OK", kOkRect, units);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    QPushButton* cancel = MakeButton(this, kCancelId, u"Cancel", kCancelRect, units);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

DlgBandLayoutC::~DlgBandLayoutC() = default;

int DlgBandLayoutC::DoModal() {
    OnInitDialog();
    return RunModalDialog(*this);
}

void DlgBandLayoutC::OnInitDialog() {
    m_checkList->clear();
    m_itemElements.clear();
    const LayoutStorage storage = m_context.GetLayoutStorage();
    m_document = LoadLayoutFromRegistry(storage.root, storage.subKey, storage.valueName);
    if (!m_document)
        return;  // no stored layout: the list stays empty
    const std::vector<XmlNode> children = ToolbandRoot(*m_document).ChildElements();
    // The leading element, the logo menu, is never listed.
    for (size_t i = 1; i < children.size(); ++i) {
        const XmlNode& element = children[i];
        const std::u16string name = ReadNodeName(element);
        if (ElementKindIndex(name) < 0)
            continue;
        const std::u16string caption = ReadAttribute(element, u"caption");
        const std::u16string text = caption.empty() ? u" (" + name + u")" : u" " + caption;
        auto* item = new QListWidgetItem(ToQString(text), m_checkList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        const bool shown = IntegerOfText(ReadAttribute(element, u"disabled")) == 0;
        item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
        m_itemElements.push_back(element);
    }
}

void DlgBandLayoutC::accept() {
    if (m_document) {
        for (int i = 0; i < m_checkList->count(); ++i) {
            const bool shown = m_checkList->item(i)->checkState() == Qt::Checked;
            (void)WriteAttribute(m_itemElements[static_cast<size_t>(i)], u"disabled",
                                 shown ? u"0" : u"1");
        }
        m_itemElements.clear();
        const LayoutStorage storage = m_context.GetLayoutStorage();
        // A copy that cannot be stored leaves the old one, which the toolbar then shows again.
        (void)SaveLayoutToRegistry(*m_document, storage.root, storage.subKey, storage.valueName);
        m_layoutSaved = true;
    }
    QDialog::accept();
}

}  // namespace lumexo
