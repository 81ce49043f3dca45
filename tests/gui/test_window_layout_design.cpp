// The common construction of a window from its design table: controls in
// tab order, events bound from a table of handlers, Open after all controls exist,
// failures inside handlers kept from the event loop, and the first failure
// of a construction stopping it.

#include "support/Printers.h"
#include "ui/DesignTable.h"
#include "ui/ListBox.h"
#include "ui/PlainTextView.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class Recorder : public QObject {
    Q_OBJECT
public:
    QStringList calls;
    QWidget* surface = nullptr;

    void Field_Open(QLineEdit* field) {
        // Every control exists when Open comes.
        calls << QStringLiteral("Field_Open:%1").arg(surface->findChildren<QWidget*>().size() > 4);
        Q_UNUSED(field);
    }
    bool Field_KeyDown(QLineEdit* field, const QString& key) {
        calls << field->objectName() + QStringLiteral("_KeyDown:") + key;
        return key == QStringLiteral("x");  // consumes x only
    }
    void Go_Action(QPushButton* button) { calls << button->objectName() + QStringLiteral("_Action"); }
    void Tick_Action(QCheckBox* box) { calls << QStringLiteral("Tick_Action:%1").arg(box->isChecked()); }
    void List_DoubleClick(ui::ListBox* list) { calls << QStringLiteral("List_DoubleClick:%1").arg(list->text()); }
    void List_Change(ui::ListBox* list) { calls << QStringLiteral("List_Change:%1").arg(list->text()); }
    bool Note_MouseDown(QLabel* label, qint64 x, qint64 y) {
        calls << label->objectName() + QStringLiteral("_MouseDown:%1,%2").arg(x).arg(y);
        return false;
    }
    void Broken_Action(QPushButton*) { throw std::runtime_error("failure inside a handler"); }
    void Gone_Action(QPushButton*) {}  // of a control that the design does not have
    void WrongKind_Action(QCheckBox*) {}
};

// The events the recorder handles.
constexpr ui::EventBinding kRecorderBindings[] = {
    ui::on<&Recorder::Field_Open>(),     ui::on<&Recorder::Field_KeyDown>(),    ui::on<&Recorder::Go_Action>(),
    ui::on<&Recorder::Tick_Action>(),    ui::on<&Recorder::List_DoubleClick>(), ui::on<&Recorder::List_Change>(),
    ui::on<&Recorder::Note_MouseDown>(),
};

// Rows of a list box: plain texts.
class Texts final : public ui::ListBox::Rows {
public:
    explicit Texts(QStringList texts) : texts_(std::move(texts)) {}
    int count() const override { return int(texts_.size()); }
    QString text(int row) const override { return texts_[row]; }
    bool bold(int) const override { return false; }

private:
    QStringList texts_;
};

using enum ui::ControlClass;
using ui::ControlDesign;

// A window design with these controls; the design refers to them.
struct TestDesign {
    explicit TestDesign(std::vector<ControlDesign> rows) : controls(std::move(rows)) {
        design.width = 300;
        design.height = 200;
        design.minimumWidth = 300;
        design.minimumHeight = 200;
        design.title = "Test";
        design.controls = controls;
    }
    TestDesign(const TestDesign&) = delete;
    TestDesign& operator=(const TestDesign&) = delete;
    operator const ui::WindowDesign&() const { return design; }

    std::vector<ControlDesign> controls;
    ui::WindowDesign design;
};

TEST(DesignConstruction, BindsTheEventsOfItsTable) {
    const TestDesign design({
        {.cls = TextField, .name = "Field", .left = 10, .top = 10, .width = 100, .height = 22},
        {.cls = PushButton, .name = "Go", .left = 10, .top = 40, .width = 80, .height = 22, .caption = "Go"},
        {.cls = CheckBox, .name = "Tick", .left = 10, .top = 70, .width = 80, .height = 20, .caption = "Tick"},
        {.cls = Listbox, .name = "List", .left = 120, .top = 10, .width = 150, .height = 100},
        {.cls = Label,
         .name = "Note",
         .left = 10,
         .top = 100,
         .width = 100,
         .height = 40,
         .caption = "one\rtwo",
         .font = {.name = "Arial", .size = 14, .bold = true},
         .multiline = true},
    });
    Recorder recorder;
    ui::DesignSurface surface(design);
    recorder.surface = &surface;
    surface.createControls(kRecorderBindings, &recorder);
    surface.show();
    ASSERT_EQ(recorder.calls.join(QLatin1Char('|')).toStdString(), "Field_Open:1");
    recorder.calls.clear();

    auto* field = surface.controlAs<QLineEdit>("Field");
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("xy"));
    EXPECT_EQ(field->text(), QStringLiteral("y"));  // x was consumed
    QTest::mouseClick(surface.controlAs<QPushButton>("Go"), Qt::LeftButton);
    QTest::mouseClick(surface.controlAs<QCheckBox>("Tick"), Qt::LeftButton);
    auto* list = surface.controlAs<ui::ListBox>("List");
    list->setRows(std::make_shared<const Texts>(QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    list->selectRow(1);
    list->doItemsLayout();
    const QRect second = list->visualRect(list->model()->index(1, 0));
    // A double click is a press followed by a double-click press.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    QTest::mouseClick(surface.control("Note"), Qt::LeftButton, Qt::NoModifier, QPoint(5, 7));

    const QStringList expected = {
        QStringLiteral("Field_KeyDown:x"),    QStringLiteral("Field_KeyDown:y"), QStringLiteral("Go_Action"),
        QStringLiteral("Tick_Action:1"),      QStringLiteral("List_Change:b"),   QStringLiteral("List_DoubleClick:b"),
        QStringLiteral("Note_MouseDown:5,7"),
    };
    EXPECT_EQ(recorder.calls.join(QLatin1Char('|')).toStdString(), expected.join(QLatin1Char('|')).toStdString());

    // The label's CR is a line break; "Arial" is served by Liberation Sans.
    auto* note = surface.controlAs<QLabel>("Note");
    EXPECT_EQ(note->text(), QStringLiteral("one\ntwo"));
    EXPECT_EQ(note->font().family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(note->font().pixelSize(), 14);
    EXPECT_THROW(surface.controlAs<QPushButton>("Note"), ui::DesignError);
    EXPECT_THROW(surface.control("Nothing"), ui::DesignError);
}

TEST(DesignConstruction, AFailureInsideAHandlerStaysInsideIt) {
    const TestDesign design({
        {.cls = PushButton, .name = "Broken", .left = 10, .top = 10, .width = 80, .height = 22},
        {.cls = PushButton, .name = "Go", .left = 10, .top = 40, .width = 80, .height = 22},
    });
    Recorder recorder;
    ui::DesignSurface surface(design);
    static constexpr ui::EventBinding kBindings[] = {ui::on<&Recorder::Broken_Action>(),
                                                     ui::on<&Recorder::Go_Action>()};
    surface.createControls(kBindings, &recorder);
    surface.controlAs<QPushButton>("Broken")->click();
    surface.controlAs<QPushButton>("Go")->click();
    EXPECT_EQ(recorder.calls, QStringList{QStringLiteral("Go_Action")});
}

// A handler that does not fit its control is found when that control is
// bound (a renamed handler, or one whose parameters do not fit its event,
// does not build).
TEST(DesignConstruction, StopsAtTheFirstControlThatCannotBeBound) {
    struct Case {
        const char* label;
        ControlDesign failing;
        ui::EventBinding binding;
    };
    const Case cases[] = {
        {"a handler for another class of button",
         {.cls = PushButton, .name = "WrongKind", .left = 0, .top = 30, .width = 80, .height = 22},
         ui::on<&Recorder::WrongKind_Action>()},
        {"a list event on a label",
         {.cls = Label, .name = "List", .left = 0, .top = 30, .width = 80, .height = 22},
         ui::on<&Recorder::List_Change>()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const TestDesign design({
            {.cls = PushButton, .name = "Go", .left = 0, .top = 0, .width = 80, .height = 22},
            c.failing,
            {.cls = CheckBox, .name = "Tick", .left = 0, .top = 60, .width = 80, .height = 20},
        });
        Recorder recorder;
        ui::DesignSurface surface(design);
        const ui::EventBinding bindings[] = {ui::on<&Recorder::Go_Action>(), c.binding,
                                             ui::on<&Recorder::Tick_Action>()};
        EXPECT_THROW(surface.createControls(bindings, &recorder), ui::DesignError);
        // The controls before the failure stay, complete; none after it is made.
        ASSERT_EQ(surface.controls().size(), 2u);
        surface.controlAs<QPushButton>("Go")->click();
        EXPECT_EQ(recorder.calls.value(0), QStringLiteral("Go_Action"));
        EXPECT_THROW(surface.control("Tick"), ui::DesignError);
    }
}

// What a handler may take is checked against its design row while the
// program compiles (ui::designClassesOf): the Qt class that each control
// class makes, and no other.
TEST(DesignConstruction, AHandlersControlClassIsTheOneItsRowMakes) {
    struct Case {
        const char* name;
        ui::ControlClass cls;
        unsigned takenBy;  // the control classes whose controls are of the Qt class below
        const char* made;
    };
    const Case cases[] = {
        {"TextField", TextField, ui::designClassesOf<QLineEdit>(), "QLineEdit"},
        {"TextArea", TextArea, ui::designClassesOf<ui::PlainTextView>(), "ui::PlainTextView"},
        {"Listbox", Listbox, ui::designClassesOf<ui::ListBox>(), "ui::ListBox"},
        {"Label", Label, ui::designClassesOf<QLabel>(), "QLabel"},
        {"CheckBox", CheckBox, ui::designClassesOf<QCheckBox>(), "QCheckBox"},
        {"PushButton", PushButton, ui::designClassesOf<QPushButton>(), "QPushButton"},
        {"RadioButton", RadioButton, ui::designClassesOf<QRadioButton>(), "QRadioButton"},
        {"Separator", Separator, ui::designClassesOf<QFrame>(), "QFrame"},
        {"ProgressWheel", ProgressWheel, ui::designClassesOf<QProgressBar>(), "QProgressBar"},
        {"ImageWell", ImageWell, ui::designClassesOf<QLabel>(), "QLabel"},
        {"Canvas", Canvas, ui::designClassesOf<QLabel>(), "QLabel"},
    };
    std::vector<ControlDesign> rows;
    for (const Case& c : cases)
        rows.push_back({.cls = c.cls, .name = c.name, .left = 0, .top = 0, .width = 40, .height = 20});
    const TestDesign design(std::move(rows));
    ui::DesignSurface surface(design);
    surface.createControls();
    ASSERT_EQ(surface.controls().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(std::string(surface.controls()[i]->metaObject()->className()), cases[i].made);
        for (const Case& other : cases)
            EXPECT_EQ((cases[i].takenBy & ui::classBit(other.cls)) != 0, std::string(other.made) == cases[i].made)
                << other.name;
    }
}

// A table that names a control the design does not have, or binds out of tab
// order, makes no control at all.
TEST(DesignConstruction, RefusesABindingTableThatDoesNotFitTheDesign) {
    const TestDesign design({
        {.cls = PushButton, .name = "Go", .left = 0, .top = 0, .width = 80, .height = 22},
        {.cls = CheckBox, .name = "Tick", .left = 0, .top = 60, .width = 80, .height = 20},
    });
    Recorder recorder;
    const std::vector<ui::EventBinding> tables[] = {
        {ui::on<&Recorder::Go_Action>(), ui::on<&Recorder::Gone_Action>()},
        {ui::on<&Recorder::Tick_Action>(), ui::on<&Recorder::Go_Action>()},
    };
    for (const auto& bindings : tables) {
        ui::DesignSurface surface(design);
        EXPECT_THROW(surface.createControls(bindings, &recorder), ui::DesignError);
        EXPECT_TRUE(surface.controls().empty());
    }
}

}  // namespace

#include "test_window_layout_design.moc"
