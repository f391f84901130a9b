#include "setup/hidden_window.h"

#include <QPalette>
#include <QWidget>

#include "platform/ui/application.h"
#include "platform/ui/window.h"

namespace lumexo {

std::unique_ptr<QWidget> CreateHiddenWindow() {
    if (!EnsureUiApplication())
        return nullptr;
    auto window = std::make_unique<QWidget>(nullptr, Qt::Tool);
    SetWindowClassName(window.get(), u"OrvaneTFClass");
    window->setWindowTitle("Orvane Software");
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, Qt::white);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setGeometry(-1000, -1000, 1, 1);
    window->show();
    window->hide();
    return window;
}

}  // namespace lumexo
