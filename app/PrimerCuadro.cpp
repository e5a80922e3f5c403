#include "PrimerCuadro.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace app {

namespace {
class AlPrimerCuadro : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override
    {
        // The paint runs on; the loop ends on its next turn, once it is flushed.
        if (e->type() == QEvent::Paint && !visto_) {
            visto_ = true;
            QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        }
        return false;
    }

private:
    bool visto_ = false;
};
}  // namespace

void salirTrasPrimerCuadro(QWidget* w)
{
    w->installEventFilter(new AlPrimerCuadro(w));
}

}  // namespace app
