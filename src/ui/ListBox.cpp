#include "ui/ListBox.h"

#include "ui/GlyphReach.h"
#include "ui/Guard.h"

#include <QFont>
#include <QFontMetrics>
#include <QItemSelectionModel>
#include <QStyledItemDelegate>

#include <algorithm>
#include <optional>

namespace ui {

void freeInPieces(std::vector<std::string>& rows, const std::function<void()>& between) {
    constexpr std::size_t kRowsPerPiece = 65536;
    while (rows.size() > kRowsPerPiece) {
        rows.resize(rows.size() - kRowsPerPiece);
        if (between) between();
    }
    std::vector<std::string>().swap(rows);
}

// Lines of text, each a plain row.
class ListBox::LineRows final : public ListBox::Rows {
public:
    explicit LineRows(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    int count() const override { return int(lines_.size()); }
    QString text(int row) const override { return QString::fromStdString(lines_[std::size_t(row)]); }
    bool bold(int) const override { return false; }
    void freeInPieces(const std::function<void()>& between) { ui::freeInPieces(lines_, between); }

private:
    std::vector<std::string> lines_;
};

namespace {

// The style's rows, made taller where the font's glyphs reach beyond its
// ascent or descent, in the plain face or the bold one: the style centres the
// text in the row, so the row grows by that much at top and bottom alike.
class GlyphRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize styled = QStyledItemDelegate::sizeHint(option, index);
        return guardedOr("ListBox row height", styled, [&] {
            if (!measuredFont_ || !(option.font == *measuredFont_)) {
                QFont bold = option.font;
                bold.setBold(true);
                spill_ = 0;
                for (const QFont& face : {option.font, bold}) {
                    const GlyphReach reach = glyphReach(face);
                    const QFontMetrics fm(face);
                    spill_ = std::max({spill_, reach.above - fm.ascent(), reach.below - fm.descent()});
                }
                measuredFont_ = option.font;
            }
            return QSize(styled.width(), styled.height() + 2 * spill_);
        });
    }

private:
    // The font last measured and how far its glyphs spill out of its
    // ascent and descent.
    mutable std::optional<QFont> measuredFont_;
    mutable int spill_ = 0;
};

}  // namespace

ListBox::ListBox(QWidget* parent) : QListView(parent) {
    setModel(&model_);
    setItemDelegate(new GlyphRowDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

// The rows are laid out at once, not at the view's next turn of the event
// loop: the viewport is then drawn with the rest of the window that changed
// with it, never one paint later.
void ListBox::setRows(std::shared_ptr<const Rows> rows) {
    lines_.reset();
    model_.setRows(std::move(rows));
    doItemsLayout();
}

void ListBox::setLines(std::vector<std::string> lines) {
    auto rows = std::make_shared<LineRows>(std::move(lines));
    setRows(rows);
    lines_ = std::move(rows);
}

void ListBox::clear() { setRows(nullptr); }

void ListBox::clear(const std::function<void()>& between) {
    std::shared_ptr<LineRows> shown = std::move(lines_);
    setRows(nullptr);
    if (shown && shown.use_count() == 1) shown->freeInPieces(between);
}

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

int ListBox::Model::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !rows_ ? 0 : rows_->count();
}

// Asked by the view while it paints, from the event loop.
QVariant ListBox::Model::data(const QModelIndex& index, int role) const {
    return guardedOr("ListBox data", QVariant(), [&]() -> QVariant {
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
    });
}

void ListBox::Model::setRows(std::shared_ptr<const Rows> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

}  // namespace ui
