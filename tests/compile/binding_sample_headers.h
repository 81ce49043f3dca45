// (No include guard: the file is only ever the first include of a compile.)
// The library headers that the binding sample (binding_table.cpp) reads
// through the window's headers, precompiled once by the build: each compile
// test reads them from there, and only our own headers as text.
#include <QAbstractButton>
#include <QAbstractListModel>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QDropEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QListView>
#include <QObject>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>
