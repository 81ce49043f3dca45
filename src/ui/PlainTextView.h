#pragma once
// A read-only view of plain text with many lines. Setting a text only
// finds its line starts; lines are laid out when they are painted, so a
// preview of ten thousand lines shows at once. Text can be selected with
// the mouse or the keyboard and copied.

#include <QAbstractScrollArea>
#include <QString>

#include <vector>

namespace ui {

class PlainTextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PlainTextView(QWidget* parent = nullptr);

    void setPlainText(const QString& text);
    void appendText(const QString& text);  // added at the end as it is
    QString toPlainText() const { return text_; }
    void clear() { setPlainText(QString()); }

    // The view never edits its text; the flag is kept for callers that ask.
    void setReadOnly(bool) {}
    bool isReadOnly() const { return true; }

    int lineCount() const { return static_cast<int>(lineStarts_.size()); }
    QString selectedText() const;
    void selectAll();
    void copy() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void findLines(int from);
    void updateScrollBars();
    QStringView line(int index) const;
    int lineHeight() const;
    int positionAt(const QPoint& viewportPoint) const;
    void setSelection(int anchor, int cursor);

    QString text_;
    std::vector<int> lineStarts_;  // index of each line's first character
    int longestLine_ = 0;          // index of the line with most characters
    int anchor_ = 0;
    int cursor_ = 0;
};

}  // namespace ui
