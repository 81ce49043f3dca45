/*
 * Turns a window's design records into live Qt widgets. The window calls applyWindowValues once,
 * then for each control addControl, setPicture and applyControlValues in that order.
 * applyControlValues picks its cast from the record's class, so the widget it gets must be the one
 * addControl made from that same record. designFont and designText convert the records' font and
 * text fields for the controls that show text.
 */
#include "ui/dialogs/DialogDesign.h"

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <cstring>

namespace dialogs {

QFont designFont(const FontDesign& font) {
    QFont f = QApplication::font();
    // Any name but "System" replaces the family and keeps Liberation Sans as a fallback; "System"
    // keeps the application font's family.
    if (std::strcmp(font.name, "System") != 0) {
        f.setFamilies({QString::fromLatin1(font.name), QStringLiteral("Liberation Sans")});
    }
    // Pixel size, not point size: a size of 12 stays 12 pixels at any dpi, so text fits the fixed
    // geometry.
    f.setPixelSize(font.size);
    f.setBold(font.bold);
    return f;
}

QString designText(const char* text) {
    QString s = QString::fromUtf8(text);
    // "A\rB" becomes "A\nB", which a label shows on two lines.
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

void applyWindowValues(QDialog* window, const WindowDesign& design) {
    // CustomizeWindowHint limits the title bar to the buttons added below instead of the
    // platform's default set.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (design.hasCloseButton) flags |= Qt::WindowCloseButtonHint;
    if (design.hasMinimizeButton) flags |= Qt::WindowMinimizeButtonHint;
    if (design.hasMaximizeButton) flags |= Qt::WindowMaximizeButtonHint;
    window->setWindowFlags(flags);
    window->setWindowTitle(QString::fromUtf8(design.title));
    if (design.resizeable) {
        window->resize(design.width, design.height);
    } else {
        // A fixed size sets the minimum and maximum to the design size, so the user cannot resize
        // the window.
        window->setFixedSize(design.width, design.height);
    }
    window->setSizeGripEnabled(false);
}

QWidget* addControl(QWidget* window, const ControlDesign& design) {
    QWidget* w = nullptr;
    switch (design.cls) {
    case ControlClass::Label:
        w = new QLabel(window);
        break;
    case ControlClass::PushButton:
        w = new QPushButton(window);
        break;
    case ControlClass::Separator: {
        auto* line = new QFrame(window);
        line->setFrameShadow(QFrame::Sunken);
        w = line;
        break;
    }
    case ControlClass::ProgressWheel: {
        auto* bar = new QProgressBar(window);
        bar->setRange(0, 0);  // busy: no amount, only movement
        bar->setTextVisible(false);
        w = bar;
        break;
    }
    case ControlClass::ImageWell: {
        auto* well = new QLabel(window);
        well->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        well->setAlignment(Qt::AlignCenter);
        w = well;
        break;
    }
    case ControlClass::Canvas: {
        auto* canvas = new QLabel(window);
        canvas->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        w = canvas;
        break;
    }
    }
    // controlByName finds the control later by this object name.
    w->setObjectName(QString::fromLatin1(design.name));
    return w;
}

void setPicture(QWidget* control, const QPixmap& picture) {
    // Only labels take a picture; any other control is left as it is.
    if (auto* label = qobject_cast<QLabel*>(control)) {
        if (picture.isNull())
            label->clear();
        else
            label->setPixmap(picture);
    }
}

void applyControlValues(QWidget* w, const ControlDesign& d) {
    w->setGeometry(d.left, d.top, d.width, d.height);
    switch (d.cls) {
    case ControlClass::Label: {
        // This cast is sound only because addControl made a QLabel for this class.
        auto* label = static_cast<QLabel*>(w);
        label->setFont(designFont(d.font));
        label->setText(designText(d.caption));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(d.multiline);
        // Wrapped text starts at the top. Both Default and Left alignment give AlignLeft.
        const Qt::Alignment vertical = d.multiline ? Qt::AlignTop : Qt::AlignVCenter;
        label->setAlignment((d.alignment == Align::Center ? Qt::AlignHCenter : Qt::AlignLeft) | vertical);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        break;
    }
    case ControlClass::PushButton: {
        auto* button = static_cast<QPushButton*>(w);
        button->setFont(designFont(d.font));
        button->setText(designText(d.caption));
        button->setDefault(d.isDefault);
        button->setAutoDefault(d.isDefault);
        break;
    }
    case ControlClass::Separator: {
        auto* line = static_cast<QFrame*>(w);
        // A 200 x 2 line is horizontal; a square one is horizontal too, since equal sides count as
        // wider.
        line->setFrameShape(d.width >= d.height ? QFrame::HLine : QFrame::VLine);
        break;
    }
    case ControlClass::ProgressWheel:
    case ControlClass::ImageWell:
        break;
    case ControlClass::Canvas:
        if (!d.allowFocus) w->setFocusPolicy(Qt::NoFocus);
        break;
    }
}

}  // namespace dialogs
