#pragma once
// A read-only view of plain text with many lines. The view holds the text's
// UTF-8 bytes (a copy of its own, or a text shared with it) and where each
// line starts (platform::IndexLines); a line becomes a QString when it is
// painted, and the longest one (by bytes) when the scroll range is set, so
// setting a text of a hundred thousand lines costs finding its line ends and
// no layout. Text can be selected with the mouse or the keyboard and copied
// (keys, or the context menu's Copy and Select All). As a text area with
// HideSelection, the selection shows only while the view has the focus.
// Assistive technology reads the text through a read-only text interface:
// it counts each line's UTF-16 units once per text and converts only the
// ranges it is asked for.

#include <QAbstractScrollArea>
#include <QString>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

class PlainTextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PlainTextView(QWidget* parent = nullptr);

    // The text as UTF-8 bytes (the view keeps a copy; bytes that are not
    // UTF-8 show as replacement characters).
    void setUtf8Text(std::string_view text);
    // The same without a copy: the view shares `text`, which nobody changes
    // any more (null is the empty text).
    void setUtf8Text(std::shared_ptr<const std::string> text);
    // The text's bytes as the view holds them, shared: the view never
    // changes bytes that anyone else holds.
    std::shared_ptr<const std::string> utf8Text() const;
    void setPlainText(const QString& text);
    void appendText(const QString& text);  // added at the end as it is; test-seam
    // The whole text, made on each call.
    QString toPlainText() const { return QString::fromUtf8(text().data(), qsizetype(text().size())); }
    // Empties the view.
    void clear();

    // The view never edits its text.
    bool isReadOnly() const { return true; }  // test-seam

    int lineCount() const { return static_cast<int>(lineStarts_.size()); }
    QString selectedText() const;
    void selectAll();
    void copy() const;
    // Whether the selection is drawn now: only while the view has the focus.
    bool showsSelection() const { return selectionShown_; }  // test-seam

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class PlainTextViewAccessible;

    // A place in the text: a line and a character (QChar) index in it.
    struct Pos {
        int line = 0;
        int column = 0;
        friend bool operator<(const Pos& a, const Pos& b) {
            return a.line != b.line ? a.line < b.line : a.column < b.column;
        }
        friend bool operator==(const Pos& a, const Pos& b) { return a.line == b.line && a.column == b.column; }
    };

    const std::string& text() const { return *text_; }
    std::string& ownBuffer();
    void textChanged();
    void textReplaced();  // the text is another now: what is kept about it goes
    void focusChanged();
    void findLines();
    void updateScrollBars();
    int longestLineWidth() const;
    std::string_view lineBytes(int index) const;
    QString line(int index) const;
    int lineHeight() const { return lineHeight_; }
    void measureFont();
    Pos positionAt(const QPoint& viewportPoint) const;
    void setSelection(Pos anchor, Pos cursor);
    Pos endOfText() const;

    // The bytes shown: the view's own buffer or a text shared with it.
    std::shared_ptr<const std::string> text_;
    std::shared_ptr<std::string> buffer_ = std::make_shared<std::string>();
    std::vector<std::size_t> lineStarts_;  // byte index of each line's first byte
    int longestLine_ = 0;                  // index of the line with most bytes
    Pos anchor_;
    Pos cursor_;
    bool selectionShown_ = false;
    unsigned textVersion_ = 0;  // changes with the text, for what is kept about it
    // Each line's height and its baseline from the line's top, from the
    // font's glyphs (measureFont).
    int lineHeight_ = 1;
    int baseline_ = 0;
};

}  // namespace ui
