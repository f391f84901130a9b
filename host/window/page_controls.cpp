/*
 * Builds Qt widgets for a page's form elements and carries state both ways between them. The
 * factory picks a widget by element kind and input type, fills it from the element and connects
 * its signals; user input then goes to the element first, and the caller's onAction or onEdit
 * callback follows. SyncFormControl is the way back, copying the element's state into an existing
 * widget. Handlers hold the element weakly and the browser by reference count, so a late signal
 * finds either a live element or nothing to act on.
 */
#include "host/window/page_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "host/engine/browser.h"
#include "host/engine/page_actions.h"
#include "platform/base/text.h"
#include "platform/base/trace_log.h"
#include "platform/html/element_kind.h"
#include "platform/html/html_document.h"
#include "platform/html/html_element.h"
#include "platform/ui/window.h"

namespace lumexo::host {
namespace {

// A control can outlive the page it was made for by a moment (the page moved on before the
// controls were rebuilt); its click then reaches no element.
void TraceStaleClick() {
    Trace(u"page: a control's element is no longer in the page; the click does nothing");
}

// Lower case lets the callers compare with plain literals, so "SUBMIT" matches too. Other elements
// give an empty text, which is why button elements are recognised by tag name instead.
std::u16string TypeOf(const HtmlElement& element) {
    return element.Kind() == ElementKind::kInput ? AsciiLower(element.InputType()) : u"";
}

bool IsButtonType(const HtmlElement& element) {
    const std::u16string type = TypeOf(element);
    return type == u"submit" || type == u"button" || type == u"reset" ||
           element.TagName() == u"button";
}

// Before its picture arrives, an image input without a declared size is as big as this.
constexpr QSize kPictureMissingSize(20, 20);

}  // namespace

ImageInputButton::ImageInputButton(QString url,
                                   QSize declared,
                                   QString alt,
                                   ControlActions actions,
                                   QWidget* parent)
    : QAbstractButton(parent),
      m_url(std::move(url)),
      m_declared(declared),
      m_alt(std::move(alt)),
      m_actions(std::move(actions)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    if (m_actions.picture)
        (void)m_actions.picture(m_url);  // starts loading it
}

// Each declared dimension replaces its own side only, without keeping proportions: a 100 by 50
// picture with a declared width of 40 gives 40 by 50. Zero or less counts as not declared.
QSize ImageInputButton::sizeHint() const {
    const QPixmap picture = m_actions.picture ? m_actions.picture(m_url) : QPixmap();
    QSize size = picture.isNull() ? kPictureMissingSize : picture.size();
    if (m_declared.width() > 0)
        size.setWidth(m_declared.width());
    if (m_declared.height() > 0)
        size.setHeight(m_declared.height());
    return size;
}

void ImageInputButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Asked for again at each paint, so a picture that has arrived since the last one is shown
    // without being stored here.
    const QPixmap picture = m_actions.picture ? m_actions.picture(m_url) : QPixmap();
    if (!picture.isNull()) {
        painter.drawPixmap(rect(), picture);
    } else {
        painter.setPen(palette().color(QPalette::Mid));
        // A one-pixel outline is drawn one pixel beyond the rectangle's right and bottom, hence
        // the shrinking by one.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(rect().adjusted(2, 0, -2, 0), Qt::AlignCenter, m_alt);
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Text), 1, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void ImageInputButton::mousePressEvent(QMouseEvent* event) {
    // The clicked signal comes only on release, so the position is kept from the press for the
    // handler to read.
    m_clickPoint = event->position().toPoint();
    QAbstractButton::mousePressEvent(event);
}

// Tells which elements get a widget. Hidden inputs have none; button elements are caught by tag
// name in the default branch.
bool IsFormControl(const HtmlElement& element) {
    switch (element.Kind()) {
        case ElementKind::kInput:
            return TypeOf(element) != u"hidden";
        case ElementKind::kSelect:
        case ElementKind::kTextArea:
            return true;
        default:
            return element.TagName() == u"button";
    }
}

// The parent owns the returned widget. The element must already be held by a shared pointer, or
// shared_from_this throws. The widget comes back filled and sized, but not positioned.
QWidget* MakeFormControl(BrowserC& browser,
                         HtmlElement& element,
                         QWidget* parent,
                         const ControlActions& actions) {
    std::weak_ptr<HtmlNode> weak = element.shared_from_this();
    ComPtr<BrowserC> owner(&browser);
    // Runs `action` on the element while it is still in a page; the browser stays alive.
    auto act = [weak, owner](auto&& action) {
        // The locked pointer keeps the element alive until the action returns, even if the action
        // itself takes it out of the page.
        auto node = weak.lock();
        if (!node || !node->AsElement())
            return;
        ComPtr<BrowserC> keep(owner);
        action(*node->AsElement());
    };
    const std::u16string type = TypeOf(element);
    QWidget* widget = nullptr;
    if (type == u"image") {
        const std::u16string src = element.GetAttribute(u"src").value_or(u"");
        HtmlDocument* document = element.Document();
        // An empty src stays empty, because resolving it would yield the page's own address.
        const QString url =
            src.empty() ? QString() : ToQString(document ? document->ResolveUrl(src) : src);
        // A missing attribute becomes 0, which sizeHint reads as not declared.
        const QSize declared(IntegerOfText(element.GetAttribute(u"width").value_or(u"0")),
                             IntegerOfText(element.GetAttribute(u"height").value_or(u"0")));
        auto* button = new ImageInputButton(
            url, declared, ToQString(element.GetAttribute(u"alt").value_or(u"")), actions, parent);
        // The button is also the connection's context, so the handler goes away with it and the
        // captured pointer cannot dangle. The point is relative to the button's top left corner.
        QObject::connect(button, &QAbstractButton::clicked, button, [act, owner, actions, button] {
            const QPoint point = button->ClickPoint();
            act([&](HtmlElement& e) {
                if (!ClickElement(*owner.Get(), e, {point.x(), point.y()}))
                    TraceStaleClick();
            });
            actions.onAction();
        });
        button->setObjectName(ToQString(element.Id()));
        button->resize(button->sizeHint());
        return button;
    }
    if (type == u"checkbox" || type == u"radio") {
        QAbstractButton* box = type == u"checkbox"
                                   ? static_cast<QAbstractButton*>(new QCheckBox(parent))
                                   : static_cast<QAbstractButton*>(new QRadioButton(parent));
        // Qt would otherwise make all radio buttons under the same parent exclude each other, even
        // those of different groups. The checked state of the elements decides instead.
        box->setAutoExclusive(false);
        box->setChecked(element.Checked());
        // The clicked signal, unlike toggled, is not sent by setChecked, so a sync does not click
        // the element again.
        QObject::connect(box, &QAbstractButton::clicked, box, [act, owner, actions](bool) {
            act([&](HtmlElement& e) {
                if (!ClickElement(*owner.Get(), e))
                    TraceStaleClick();
            });
            actions.onAction();
        });
        widget = box;
    } else if (IsButtonType(element)) {
        QString caption = ToQString(element.Value().value_or(u""));
        if (element.TagName() == u"button")
            caption = ToQString(element.InnerText());
        if (caption.isEmpty())
            caption = type == u"reset" ? QStringLiteral("Reset") : QStringLiteral("Submit");
        auto* button = new QPushButton(caption, parent);
        QObject::connect(button, &QPushButton::clicked, button, [act, owner, actions](bool) {
            act([&](HtmlElement& e) {
                if (!ClickElement(*owner.Get(), e))
                    TraceStaleClick();
            });
            actions.onAction();
        });
        widget = button;
    } else if (element.Kind() == ElementKind::kSelect) {
        auto* combo = new QComboBox(parent);
        // Fills the list and selection by the same code that later refreshes them, so combo
        // indexes follow the order of Options(). The activated signal comes only from the user's
        // choice, not from setCurrentIndex.
        SyncFormControl(combo, element);
        QObject::connect(combo, &QComboBox::activated, combo, [act, actions](int index) {
            act([index](HtmlElement& e) {
                if (!e.SetSelectedIndex(index))
                    Trace(u"page controls: option %d cannot be selected", index);
            });
            actions.onAction();
        });
        widget = combo;
    } else if (element.Kind() == ElementKind::kTextArea) {
        auto* edit = new QPlainTextEdit(ToQString(element.Value().value_or(u"")), parent);
        // Small values are raised to 2 rows and 4 columns. With characters 7 pixels wide and lines
        // of 15, the defaults of 20 columns and 2 rows give 7 * 20 + 24 = 164 by 15 * 2 + 12 = 42
        // pixels.
        const int rows = std::max(2, IntegerOfText(element.GetAttribute(u"rows").value_or(u"2")));
        const int cols = std::max(4, IntegerOfText(element.GetAttribute(u"cols").value_or(u"20")));
        edit->setFixedSize(edit->fontMetrics().averageCharWidth() * cols + 24,
                           edit->fontMetrics().lineSpacing() * rows + 12);
        // This signal also fires when SyncFormControl sets the text. The comparison then finds the
        // element's value equal and does not write it back, though onEdit still runs.
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [act, edit, actions] {
            const std::u16string text = FromQString(edit->toPlainText());
            act([&](HtmlElement& e) {
                if (e.Value().value_or(u"") != text && !e.SetValue(text))
                    Trace(u"page controls: the text area's text was not taken");
            });
            actions.onEdit();
        });
        widget = edit;
    } else {
        // Every remaining input type, known or not, becomes a single-line edit.
        auto* edit = new QLineEdit(ToQString(element.Value().value_or(u"")), parent);
        if (type == u"password")
            edit->setEchoMode(QLineEdit::Password);
        const int size = IntegerOfText(element.GetAttribute(u"size").value_or(u"20"));
        edit->setFixedWidth(edit->fontMetrics().averageCharWidth() * std::max(2, size) + 12);
        // The textEdited signal reports only the user's typing, not setText, so no comparison is
        // needed here.
        QObject::connect(edit, &QLineEdit::textEdited, edit, [act, actions](const QString& text) {
            act([&](HtmlElement& e) {
                if (!e.SetValue(FromQString(text)))
                    Trace(u"page controls: the edit's text was not taken");
            });
            actions.onEdit();
        });
        widget = edit;
    }
    widget->setObjectName(ToQString(element.Id()));
    widget->resize(widget->sizeHint().expandedTo(widget->minimumSize()));
    // Equal minimum and maximum widths mean that the width was fixed above; it then wins over a
    // wider size hint.
    if (widget->minimumWidth() > 0 && widget->maximumWidth() == widget->minimumWidth())
        widget->resize(widget->minimumWidth(), widget->height());
    return widget;
}

// Writes only what differs, as a needless write would disturb the user's cursor or selection.
// Image buttons match no branch and stay as they are.
void SyncFormControl(QWidget* widget, const HtmlElement& element) {
    if (auto* box = qobject_cast<QAbstractButton*>(widget);
        box && (qobject_cast<QCheckBox*>(box) || qobject_cast<QRadioButton*>(box))) {
        if (box->isChecked() != element.Checked())
            box->setChecked(element.Checked());
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QStringList texts;
        for (HtmlElement* option : element.Options())
            texts << ToQString(option->Text());
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            shown << combo->itemText(i);
        // Refilling makes the first item current, so the selection must be set afterwards: with
        // the third option selected, the index goes to 0 and then to 2.
        if (shown != texts) {
            combo->clear();
            combo->addItems(texts);
        }
        if (combo->currentIndex() != element.SelectedIndex())
            combo->setCurrentIndex(element.SelectedIndex());
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        const QString value = ToQString(element.Value().value_or(u""));
        // While the user types, the element already has this text, so setText is skipped and the
        // cursor does not jump to the end.
        if (edit->text() != value)
            edit->setText(value);
    } else if (auto* area = qobject_cast<QPlainTextEdit*>(widget)) {
        const QString value = ToQString(element.Value().value_or(u""));
        if (area->toPlainText() != value)
            area->setPlainText(value);
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        QString caption = ToQString(element.Value().value_or(u""));
        if (element.TagName() == u"button")
            caption = ToQString(element.InnerText());
        // An empty caption is passed over, so the fallback caption given at creation stays.
        if (!caption.isEmpty() && button->text() != caption)
            button->setText(caption);
    }
}

}  // namespace lumexo::host
