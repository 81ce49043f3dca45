// Text put on the clipboard as UTF-8 bytes reads, for every reader and every
// way of asking, exactly as the same text put there as a QString.
#include "platform/qt/Clipboard.h"
#include "support/Printers.h"

#include <gtest/gtest.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <memory>
#include <string>
#include <vector>

namespace {

// All a reader can learn from the clipboard's text, asked in one order or
// the other (the first question may be the one that makes the text).
std::vector<QString> answers(bool textFirst) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    std::vector<QString> seen;
    const auto bytes = [&](const char* type) {
        seen.push_back(QString::fromLatin1(clipboard->mimeData()->data(QString::fromLatin1(type)).toHex()));
    };
    if (textFirst) seen.push_back(clipboard->text());
    bytes("text/plain");
    bytes("text/plain;charset=utf-8");
    bytes("text/html");
    const QMimeData* data = clipboard->mimeData();
    seen.push_back(data->formats().join(','));
    for (const char* type : {"text/plain", "text/plain;charset=utf-8", "text/html", "text/uri-list"})
        seen.push_back(data->hasFormat(QString::fromLatin1(type)) ? "has" : "has not");
    seen.push_back(
        QString("%1 %2 %3 %4").arg(data->hasText()).arg(data->hasHtml()).arg(data->hasUrls()).arg(data->hasImage()));
    seen.push_back(data->text());
    seen.push_back(data->html());
    QString subtype = "plain";
    seen.push_back(clipboard->text(subtype));
    seen.push_back(subtype);
    if (!textFirst) seen.push_back(clipboard->text());
    seen.push_back(clipboard->text());  // asked again
    return seen;
}

}  // namespace

TEST(Clipboard, Utf8TextReadsAsTheSameQString) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string large;
    for (int i = 0; i < 20000; ++i) large += "<region> sample=Piano C" + std::to_string(i) + ".wav\r\n";
    const std::vector<Case> cases = {
        {"empty", ""},
        {"ascii lines", "<group>\nlokey=0\r\n"},
        {"utf-8", "Caf\xc3\xa9 \xe2\x99\xaa \xf0\x9f\x8e\xb9"},
        {"not utf-8", "\xff\xfe a \xc3"},
        {"a nul byte", std::string("a\0b", 3)},
        {"large", large},
    };
    for (const Case& c : cases) {
        for (const bool textFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (textFirst ? ", text first" : ", bytes first"));
            platform::qt::setClipboardText(QString::fromUtf8(c.bytes.data(), qsizetype(c.bytes.size())));
            const std::vector<QString> expected = answers(textFirst);
            platform::qt::setClipboardUtf8Text(c.bytes);
            EXPECT_EQ(answers(textFirst), expected);
            EXPECT_EQ(platform::qt::clipboardText(), QString::fromUtf8(c.bytes.data(), qsizetype(c.bytes.size())));
        }
    }
}

// Bytes given as a view are copied: the text stays when the caller's bytes
// change or go. Shared bytes are held as they are until a reader asks.
TEST(Clipboard, Utf8TextIsCopiedOrShared) {
    {
        std::string bytes = "first";
        platform::qt::setClipboardUtf8Text(bytes);
        bytes = "second, longer than the first";
    }
    EXPECT_EQ(platform::qt::clipboardText(), QStringLiteral("first"));

    auto shared = std::make_shared<const std::string>("shared");
    platform::qt::setClipboardUtf8Text(shared);
    EXPECT_EQ(shared.use_count(), 2);
    EXPECT_EQ(platform::qt::clipboardText(), QStringLiteral("shared"));
    EXPECT_EQ(shared.use_count(), 1);  // made into text, the bytes are let go
    platform::qt::setClipboardUtf8Text(std::shared_ptr<const std::string>());
    EXPECT_EQ(platform::qt::clipboardText(), QStringLiteral(""));
}
