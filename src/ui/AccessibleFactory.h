#pragma once
// Makes `Accessible` the accessibility interface of every `View`: installed
// once, at the first view's construction.

#include "ui/Guard.h"

#include <QAccessible>
#include <QString>

namespace ui {

template <class View, class Accessible>
void installAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory([](const QString& className, QObject* object) -> QAccessibleInterface* {
            if (className != QLatin1String(View::staticMetaObject.className())) return nullptr;
            auto* view = qobject_cast<View*>(object);
            return view ? guardedOr<QAccessibleInterface*>("accessible interface", nullptr,
                                                           [view] { return new Accessible(view); })
                        : nullptr;
        });
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace ui
