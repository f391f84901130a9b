#include "platform/ui/application.h"

#include <QApplication>
#include <QThread>

namespace lumexo {

bool EnsureUiApplication() {
    if (QCoreApplication::instance())
        return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
    // QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "lumexo";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives until the process ends, like the platform's own
    return true;
}

bool IsUiThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace lumexo
