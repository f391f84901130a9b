#pragma once
// The form controls of a page as real widgets bound to their elements: text inputs, password
// fields, check boxes, radio buttons, selects, text areas and buttons (image inputs too). What
// the user does to a widget goes to the document at once through the engine's page actions;
// what code does to the element shows in the widget when the view syncs it.
// User-interface thread only.

#include <QWidget>
#include <functional>

namespace lumexo {
class HtmlElement;
}

namespace lumexo::host {

class BrowserC;

// Whether the element is shown as a form control widget.
bool IsFormControl(const HtmlElement& element);

struct ControlActions {
    // The user changed the value; the document holds it already.
    std::function<void()> onEdit;
    // The user acted (a click, a choice) in a way that may change the page or navigate.
    std::function<void()> onAction;
};

// A new widget for `element` of the page of `browser`, as a child of `parent`.
QWidget* MakeFormControl(BrowserC& browser,
                         HtmlElement& element,
                         QWidget* parent,
                         const ControlActions& actions);

// Shows what the element holds now (value, check state, selection) without disturbing a
// widget that already shows it.
void SyncFormControl(QWidget* widget, const HtmlElement& element);

}  // namespace lumexo::host
