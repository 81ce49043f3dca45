#pragma once
// Makes `Accessible` the accessibility interface of every `View`: installed
// once, at the first view's construction. And the interface that views of
// read-only text share.

#include "ui/Guard.h"

#include <QAccessible>
#include <QAccessibleWidget>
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

// A widget heard as text that can be read, selected and walked, never typed
// in; the subclass gives the text and the offsets.
class ReadOnlyTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReadOnlyTextAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.selectableText = true;
        return s;
    }

    // Plain text: no attributes.
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = offset;
        return QString();
    }
};

}  // namespace ui
