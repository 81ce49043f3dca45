#include "ui/LineList.h"

namespace ui {

LineList::LineList(QWidget* parent) : QListView(parent) {
    setModel(&model_);
    setUniformItemSizes(true);
}

void LineList::clear() { setLines(std::vector<std::string_view>()); }

QString LineList::lineText(int row) const { return model_.text(row); }

int LineList::Model::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || starts_.empty() ? 0 : int(starts_.size() - 1);
}

QVariant LineList::Model::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
    return text(index.row());
}

QString LineList::Model::text(int row) const {
    const std::size_t from = starts_[std::size_t(row)], to = starts_[std::size_t(row) + 1];
    return QString::fromUtf8(bytes_.data() + from, qsizetype(to - from));
}

void LineList::Model::begin() {
    beginResetModel();
    // clear keeps the buffers: the next listing of a like size needs no new memory.
    bytes_.clear();
    starts_.clear();
    starts_.push_back(0);
}

void LineList::Model::add(std::string_view line) {
    bytes_.append(line);
    starts_.push_back(bytes_.size());
}

void LineList::Model::end() { endResetModel(); }

}  // namespace ui
