#pragma once
// The form controls of a page as real widgets bound to their elements: text inputs, password
// fields, check boxes, radio buttons, selects, text areas and buttons (image inputs too). What
// the user does to a widget goes to the document at once through the engine's page actions;
// what code does to the element shows in the widget when the view syncs it.
// User-interface thread only.

#include <QAbstractButton>
#include <QPixmap>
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
    // The picture at an absolute URL as the page has it now (null while it loads); asking
    // starts loading it. Image inputs draw theirs through it.
    std::function<QPixmap(const QString& url)> picture;
};

// The widget of an INPUT of type image: its picture drawn at the box the page gives it (the
// alt text in a frame while there is none), and a click that submits the form with the point
// clicked on the picture. Its size hint is the width and height the element names, else the
// picture's own size once it has arrived.
class ImageInputButton final : public QAbstractButton {
  public:
    ImageInputButton(QString url,
                     QSize declared,
                     QString alt,
                     ControlActions actions,
                     QWidget* parent);

    QSize sizeHint() const override;
    // Where the last click by the pointer hit, in the widget's pixels; (0, 0) before one.
    QPoint ClickPoint() const { return m_clickPoint; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QString m_url;
    QSize m_declared;
    QString m_alt;
    ControlActions m_actions;
    QPoint m_clickPoint;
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
