#include "ui/main_window/Window1.h"

namespace ui {

void Window1::btn_Export_Action(QPushButton*) {}

}  // namespace ui
