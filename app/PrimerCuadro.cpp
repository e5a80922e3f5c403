#include "PrimerCuadro.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>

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
            QTimer::singleShot(0, QCoreApplication::instance(), [] {
                // The wall clock at the first frame, for a script that noted
                // the launch: the program's own teardown does not count.
                const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
                std::fprintf(stderr, "primer cuadro: %lld\n", static_cast<long long>(us.count()));
                QCoreApplication::quit();
            });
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
