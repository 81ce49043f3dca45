#include "ui/main_window/Window1.h"

namespace ui {

// ---- Menu actions ----

bool Window1::FileOpenEXS24file_Action() { return true; }
bool Window1::FileLoadnextfile_Action() { return true; }
bool Window1::FileLoadpreviousfile_Action() { return true; }
bool Window1::FileExportSFZfile_Action() { return true; }
bool Window1::FileAboutQuorvel_Action() { return true; }
bool Window1::SettingsHideconvertedfiles_Action() { return true; }
bool Window1::SettingsIncludeloopinfo_Action() { return true; }
bool Window1::SettingsQuitafterexport_Action() { return true; }
bool Window1::SettingsCopysamplestoSFZdirectory_Action() { return true; }
bool Window1::SettingsCopySFZtexttoclipboard_Action() { return true; }
bool Window1::SettingsOpenOrvaline_Action() { return true; }

}  // namespace ui
