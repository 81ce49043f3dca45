#include "ui/ListBox.h"

#include <QEvent>
#include <QFont>
#include <QItemSelectionModel>

namespace ui {

ListBox::ListBox(QWidget* parent) : QListView(parent) {
    setModel(&model_);
    setUniformItemSizes(true);
}

void ListBox::setRows(std::shared_ptr<const Rows> rows) { model_.setRows(std::move(rows)); }

void ListBox::setSameRows(std::shared_ptr<const Rows> rows) {
    model_.setSameRows(std::move(rows));
    // What new rows clear: the selection, the current row and what the mouse
    // was doing with them.
    QItemSelectionModel* selection = selectionModel();
    const bool marked = selection->hasSelection() || selection->currentIndex().isValid();
    selection->reset();
    setState(NoState);
    if (marked) viewport()->update();
}

void ListBox::clear() { model_.setRows(nullptr); }

int ListBox::count() const { return model_.rowCount(); }

QString ListBox::rowText(int row) const { return model_.index(row).data(Qt::DisplayRole).toString(); }

bool ListBox::rowBold(int row) const {
    const QVariant font = model_.index(row).data(Qt::FontRole);
    return font.isValid() && font.value<QFont>().bold();
}

int ListBox::selectedRow() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

QString ListBox::text() const {
    const int row = selectedRow();
    return row < 0 ? QString() : rowText(row);
}

void ListBox::selectRow(int row) {
    if (row < 0 || row >= count()) {
        clearSelection();
        return;
    }
    setCurrentIndex(model_.index(row));  // selects it, as a click does
}

// An item view repaints all it shows when its window is activated or
// deactivated. That changes nothing when the palette draws both states
// alike: the wait window of every conversion comes and goes in front of
// this list's window.
bool ListBox::viewportEvent(QEvent* event) {
    const QEvent::Type t = event->type();
    if ((t == QEvent::WindowActivate || t == QEvent::WindowDeactivate) &&
        palette().isEqual(QPalette::Active, QPalette::Inactive))
        return QAbstractScrollArea::viewportEvent(event);
    return QListView::viewportEvent(event);
}

int ListBox::Model::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !rows_ ? 0 : rows_->count();
}

QVariant ListBox::Model::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !rows_ || index.row() >= rows_->count()) return {};
    switch (role) {
    case Qt::DisplayRole: return rows_->text(index.row());
    case Qt::FontRole: {
        if (!rows_->bold(index.row())) return {};
        // Only the weight: the rest comes from the list's own font.
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    default: return {};
    }
}

void ListBox::Model::setRows(std::shared_ptr<const Rows> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

}  // namespace ui
