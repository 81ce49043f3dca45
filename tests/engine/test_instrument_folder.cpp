#include "model/InstrumentFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

using model::ListInstrumentFolder;

namespace {

std::string rowsOf(const model::FolderListing& l) {
    std::string out;
    for (const auto& r : l.rows) out += (r.current ? "*" : "") + r.text + "|";
    return out;
}

}  // namespace

TEST(InstrumentFolder, RowsNeighboursAndHiding) {
    const std::vector<std::string> folder = {"Piano.exs", "notes.txt", "Bass.exs", "Piano.sfz", "Choir.EXS", "ab",
                                             ".exs"};
    struct Case {
        const char* what;
        std::string current;
        bool hide;
        std::string rows, previous, next;
    };
    const Case cases[] = {
        {"between two", "Choir.EXS", false, "|Bass|*Choir|Piano|", "Bass.exs", "Piano.exs"},
        {"next hidden as converted", "Choir.EXS", true, "|Bass|*Choir|", "Bass.exs", ""},
        {"first keeps real ending of next", "Bass.exs", false, "|*Bass|Choir|Piano|", ".exs", "Choir.EXS"},
        {"current named in other case", "choir.exs", false, "|Bass|*Choir|Piano|", "Bass.exs", "Piano.exs"},
        {"current hidden", "Piano.exs", true, "|Bass|Choir|", "", ""},
        {"current not in folder", "Other.exs", false, "|Bass|Choir|Piano|", "", ""},
        {"last", "Piano.exs", false, "|Bass|Choir|*Piano|", "Choir.EXS", ""},
    };
    for (const auto& c : cases) {
        const auto l = ListInstrumentFolder(folder, c.current, c.hide);
        EXPECT_EQ(rowsOf(l), c.rows) << c.what;
        EXPECT_EQ(l.previousFilename, c.previous) << c.what;
        EXPECT_EQ(l.nextFilename, c.next) << c.what;
    }
}

TEST(InstrumentFolder, ConvertedTestIgnoresLetterCase) {
    std::vector<std::string> lower = {"drums.exs.sfz", "piano.sfz", "piano.wav.sfz"};
    std::sort(lower.begin(), lower.end());
    for (const char* name : {"PIANO.EXS", "Piano.Exs", "Piano", "Piano.wav", "Drums.exs.exs"})
        EXPECT_TRUE(model::HasSfzFile(lower, name)) << name;
    for (const char* name : {"Drums.exs", "Organ.exs", "ab"}) EXPECT_FALSE(model::HasSfzFile(lower, name)) << name;
    // An SFZ file spelled in capitals hides its instrument too.
    const auto l = ListInstrumentFolder({"Piano.EXS", "PIANO.SFZ", "Organ.exs"}, "Organ.exs", true);
    EXPECT_EQ(rowsOf(l), "*Organ|");
}

TEST(InstrumentFolder, EmptyFolder) {
    const auto l = ListInstrumentFolder({}, "Piano.exs", true);
    EXPECT_TRUE(l.rows.empty());
    EXPECT_EQ(l.previousFilename, "");
    EXPECT_EQ(l.nextFilename, "");
}
