#pragma once
// A list box of read-only text lines, one row per line, for lists of many
// thousand lines (the chunk listing). The rows are a model over one UTF-8
// text and the places where its lines start: setting the lines copies their
// bytes once, makes no item and no string per row, and a row becomes a
// QString only when it is shown. Every row has the height of one line.

#include <QAbstractListModel>
#include <QListView>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace ui {

class LineList : public QListView {
    Q_OBJECT
public:
    explicit LineList(QWidget* parent = nullptr);

    // Shows `lines` (any range of texts that convert to std::string_view),
    // replacing what was shown.
    template <class Lines>
    void setLines(const Lines& lines) {
        model_.begin();
        for (std::string_view line : lines) model_.add(line);
        model_.end();
    }
    void clear();

    int count() const { return model_.rowCount(); }
    // The text of row `row`.
    QString lineText(int row) const;

private:
    class Model : public QAbstractListModel {
    public:
        int rowCount(const QModelIndex& parent = QModelIndex()) const override;
        QVariant data(const QModelIndex& index, int role) const override;
        void begin();
        void add(std::string_view line);
        void end();
        QString text(int row) const;

    private:
        std::string bytes_;
        std::vector<std::size_t> starts_;  // where each row begins; one more for the end
    };
    Model model_;
};

}  // namespace ui
