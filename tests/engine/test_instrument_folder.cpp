/*
 * Checks how an instrument folder becomes a listing: ListInstrumentFolder takes a FolderNames
 * list, the current file name and a hide flag. It keeps only names ending in .exs in any letter
 * case, shows each as a row without that ending, marks the rows that match the current name and
 * gives the file names on either side of them. With hiding on, it leaves out names for which
 * HasSfzFile finds the SFZ file named by SfzNameFor. rowsOf flattens a listing into one string, so
 * order, marking and hiding are compared at once, and FolderNames::read is checked against a real
 * temporary folder.
 */
#include "model/InstrumentFolder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using model::FolderNames;
using model::ListInstrumentFolder;

namespace {

// Builds "text|" for each row and puts "*" before rows listed in currentRows. Each row is compared
// only with the next unused entry of currentRows, so this relies on currentRows being ascending:
// current rows {0, 1} over rows B and b give "*B|*b|".
std::string rowsOf(const model::FolderListing& l) {
    std::string out;
    std::size_t bold = 0;
    for (std::size_t r = 0; r < l.rowCount(); ++r) {
        const bool current = bold < l.currentRows.size() && l.currentRows[bold] == r;
        bold += current ? 1 : 0;
        out += (current ? "*" : "") + std::string(l.rowText(r)) + "|";
    }
    return out;
}

}  // namespace

TEST(InstrumentFolder, RowsNeighboursAndHiding) {
    // Only the five names ending in .exs in any case give rows. ".exs" gives a row with empty
    // text, which is why every expected string starts with "|", and Piano.sfz is what makes
    // Piano.exs count as converted.
    const FolderNames folder = {"Piano.exs", "notes.txt", "Bass.exs", "Piano.sfz", "Choir.EXS", "ab", ".exs"};
    struct Case {
        const char* what;
        std::string current;
        bool hide;
        std::string rows, previous, next;
    };
    // Each neighbour is the real file name with its own ending and case. It is empty when no row
    // is current or the current row is at an end: with hiding, Piano drops out, so Choir has no
    // next and Piano itself has no row.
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

// The SFZ file's name, and whether a folder holds it, in any letter case:
// going through the names one by one and the listing's own index agree.
TEST(InstrumentFolder, ConvertedTestIgnoresLetterCaseOfEveryLetter) {
    struct Name {
        const char* name;
        const char* sfz;
    };
    const Name names[] = {
        {"PIANO.EXS", "piano.sfz"},
        {"Piano.Exs", "piano.sfz"},
        {"piano.eXs", "piano.sfz"},
        {"Piano", "piano.sfz"},
        {"Piano.wav", "piano.wav.sfz"},
        {"piano.sfz", "piano.sfz.sfz"},
        {"ab", "ab.sfz"},
        {"", ".sfz"},
        {".exs", ".sfz"},
        {"Drums.exs.exs", "drums.exs.sfz"},
        {"ÉTUDE.exs", "étude.sfz"},
        {"ΣΟΦΊΑ.EXS", "σοφία.sfz"},
        {"ЖАР.exs", "жар.sfz"},
        {"\xff\xfe BAD.exs", "\xff\xfe bad.sfz"},
    };
    // The SFZ name is the whole name lower-cased, with one final .exs in any case replaced by
    // .sfz. Any other ending stays, as Piano.wav gives piano.wav.sfz, and bytes that are not UTF-8
    // are kept while the letters after them are still lowered.
    for (const Name& n : names) EXPECT_EQ(model::SfzNameFor(n.name), n.sfz) << n.name;

    const FolderNames folder = {"étude.sfz",     "ÉTUDE.exs",        "σοφία.SFZ",        "Σοφία.exs",
                                "жар.sfz",       "Жар.EXS",          "Organ.exs",        "PIANO.SFZ",
                                "Piano.exs",     "\xff\xfe bad.sfz", "\xff\xfe BAD.exs", "\xff\xfd BAD.exs",
                                "\xc3\x89t.exs", "\xc3\xa9T.wav.sfz"};
    struct Case {
        const char* name;
        bool converted;
    };
    // A name needs no entry of its own in the folder, as Étude.EXS shows. \xc3\x89t.exs is not
    // converted because its SFZ name ét.sfz differs from ét.wav.sfz, and stray bytes must match
    // exactly, so the \xff\xfd name finds nothing.
    const Case cases[] = {
        {"ÉTUDE.exs", true},        {"Étude.EXS", true},         {"Σοφία.exs", true},
        {"Жар.EXS", true},          {"Piano.exs", true},         {"Organ.exs", false},
        {"\xff\xfe BAD.exs", true}, {"\xff\xfd BAD.exs", false}, {"\xc3\x89t.exs", false},
    };
    for (const Case& c : cases) EXPECT_EQ(model::HasSfzFile(folder, c.name), c.converted) << c.name;
    const auto l = ListInstrumentFolder(folder, "Organ.exs", true);
    // With hiding on, only Organ, Ét and the \xff\xfd name are left; Organ sorts before Ét, and
    // the name that starts with a stray byte comes last.
    EXPECT_EQ(rowsOf(l), "*Organ|\xc3\x89t|\xff\xfd BAD|");
}

// The rows' order, the current row and the neighbours ignore the case of
// every letter: names go by their lower-cased characters, a byte that is not
// UTF-8 after every character, names equal but for case by their bytes.
TEST(InstrumentFolder, OrderAndCurrentRowIgnoreCaseOfEveryLetter) {
    struct Case {
        const char* what;
        FolderNames folder;
        std::string current, rows, previous, next;
    };
    // Full names are compared, ending included: "étude 2.exs" comes before "ÉTUDE.exs" because
    // after "étude" the space 0x20 is below the dot 0x2E. Ábel follows zebra because á, U+00E1, is
    // above every ASCII letter.
    const Case cases[] = {
        {"letters outside ASCII by their lower-cased code points",
         {"ÉTUDE.exs", "zebra.exs", "étude 2.exs", "Ábel.exs", "abel.exs", "Über.exs"},
         "étude.EXS",
         "abel|zebra|Ábel|étude 2|*ÉTUDE|Über|",
         "étude 2.exs",
         "Über.exs"},
        {"Kelvin sign lower-cased to k",
         {"\u212Aelvin.exs", "Lied.exs"},
         "Lied.exs",
         "\u212Aelvin|*Lied|",
         "\u212Aelvin.exs",
         ""},
        {"dotted capital I lower-cased to i",
         {"\u0130stanbul.exs", "Jazz.exs", "\u00C4rger.exs"},
         "Jazz.exs",
         "\u0130stanbul|*Jazz|\u00C4rger|",
         "\u0130stanbul.exs",
         "\u00C4rger.exs"},
        {"stray bytes last, names equal but for case by their bytes",
         {"\xff.exs", "\xc3.exs", "\U00010400.exs", "\u4E2D.exs", "b.exs", "B.exs"},
         "b.EXS",
         "*B|*b|\u4E2D|\U00010400|\xc3|\xff|",
         "B.exs",
         "\u4E2D.exs"},
    };
    for (const Case& c : cases) {
        const auto l = ListInstrumentFolder(c.folder, c.current, false);
        // A current name can match several rows: in the last case b.EXS marks both B and b, and
        // the neighbours come from around that run.
        EXPECT_EQ(rowsOf(l), c.rows) << c.what;
        EXPECT_EQ(l.previousFilename, c.previous) << c.what;
        EXPECT_EQ(l.nextFilename, c.next) << c.what;
    }
}

TEST(InstrumentFolder, NamesFromTheFolder) {
    exstest::TempDir dir;
    dir.write("B.exs");
    dir.write("\xff\xfe bad.exs");
    dir.mkdir("Drums.exs");
    std::filesystem::create_symlink(dir / "B.exs", dir / "Link.exs");
    std::filesystem::create_symlink(dir / "Drums.exs", dir / "Folder link.exs");
    // Only regular files and links to them are listed; the subfolder and the link to it are left
    // out, and the name that is not UTF-8 keeps its bytes. Reading a folder that does not exist
    // throws std::runtime_error.
    const FolderNames names = FolderNames::read(dir.path());
    std::vector<std::string> got;
    for (std::size_t i = 0; i < names.size(); ++i) got.emplace_back(names[i]);
    // The names are sorted by their bytes, so the comparison does not depend on the order read
    // returns them in.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"B.exs", "Link.exs", "\xff\xfe bad.exs"}));
    EXPECT_THROW(FolderNames::read(dir / "missing"), std::runtime_error);
}

TEST(InstrumentFolder, EmptyFolder) {
    const auto l = ListInstrumentFolder({}, "Piano.exs", true);
    EXPECT_EQ(l.rowCount(), 0u);
    EXPECT_EQ(l.previousFilename, "");
    EXPECT_EQ(l.nextFilename, "");
}

// In a folder of thousands of names (with stems that share their
// beginnings), the listing hides exactly the
// instruments that have an SFZ file as going through the names one by one
// tells, whatever the letters' case.
TEST(InstrumentFolder, HidingInALargeFolderAgreesWithTheNames) {
    struct Case {
        const char* what;
        int instruments, sfzEvery;
    };
    const Case cases[] = {
        {"no SFZ file", 1500, 0},
        {"every second converted", 1500, 2},
        {"every seventh converted", 1501, 7},
        {"all converted", 40, 1},
    };
    const char* stems[] = {"Take %d", "ÉTUDE %d", "жар %d", "\xff bad %d"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FolderNames folder;
        std::vector<std::string> instruments;
        for (int i = 0; i < c.instruments; ++i) {
            char stem[64];
            std::snprintf(stem, sizeof stem, stems[i % 4], i);
            // For i = 21 with every seventh converted, the stem is ÉTUDE 21 and the ending is
            // .EXS, since 21 % 3 is 0. As i is odd, the SFZ file is added as ÉTUDE 21.SFZ rather
            // than through SfzNameFor. Stems such as Take 1, Take 10 and Take 100 share their
            // beginnings.
            instruments.push_back(std::string(stem) + (i % 3 ? ".exs" : ".EXS"));
            folder.add(instruments.back());
            // Checking sfzEvery first avoids taking a remainder by zero in the case with no SFZ
            // file.
            if (c.sfzEvery && i % c.sfzEvery == 0)
                folder.add(i % 2 ? std::string(stem) + ".SFZ" : model::SfzNameFor(instruments.back()));
            if (i % 5 == 0) folder.add(std::string(stem) + ".wav");
        }
        std::size_t hidden = 0;
        for (const std::string& name : instruments) hidden += model::HasSfzFile(folder, name) ? 1 : 0;
        const auto l = ListInstrumentFolder(folder, instruments[1], true);
        // Every instrument is either a row or hidden, and the .wav and .SFZ names add no rows.
        EXPECT_EQ(l.rowCount() + hidden, instruments.size());
        for (std::size_t r = 0; r < l.rowCount(); ++r) {
            ASSERT_FALSE(model::HasSfzFile(folder, l.fileName(r))) << l.fileName(r);
        }
        EXPECT_EQ(hidden > 0, c.sfzEvery > 0);
        EXPECT_EQ(ListInstrumentFolder(folder, instruments[1], false).rowCount(), instruments.size());
    }
}
