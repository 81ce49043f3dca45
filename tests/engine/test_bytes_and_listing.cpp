/*
 * Checks the byte reader and the chunk listing made from EXS data. The ByteBuffer tests cover both
 * byte orders, a bounds check on every read, and zero-ended text kept within a field. The listing
 * tests build instruments with ExsBuilder and give the bytes to LiesEXSEin for the listing text
 * and to ListingLines for its rows. Chunks after the header are named by their position, as set by
 * the header's counts. Data that break any structural rule give an empty text and no rows.
 */
#include "conversion/ChunkListing.h"
#include "platform/ByteBuffer.h"
#include "support/ExsWriter.h"

#include <gtest/gtest.h>

using conversion::LiesEXSEin;
using exstest::ExsBuilder;
using exstest::RawChunk;
using platform::ByteBuffer;
using platform::ReadOutsideData;

TEST(ByteBuffer, ReadsBothByteOrdersAndChecksEveryRead) {
    // Five bytes: a 32-bit read at offset 0 gives 65536 in the default little-endian order
    // (0x00010000) and 256 in big-endian order (0x00000100).
    const std::string bytes("\x00\x00\x01\x00\xff", 5);
    ByteBuffer b(bytes);
    EXPECT_EQ(b.int32(0), 65536);
    b.setLittleEndian(false);
    EXPECT_EQ(b.int32(0), 256);
    EXPECT_EQ(b.int8(4), -1);
    EXPECT_EQ(b.uint8(4), 255);
    // Every read that reaches past the fifth byte throws: int32 at 2 needs bytes 2..5, and
    // range(1, 5) ends at 6. An offset near INT64_MAX must throw rather than wrap around.
    EXPECT_THROW(b.int32(2), ReadOutsideData);
    EXPECT_THROW(b.uint8(5), ReadOutsideData);
    EXPECT_THROW(b.uint8(-1), ReadOutsideData);
    EXPECT_THROW(b.range(1, 5), ReadOutsideData);
    EXPECT_THROW(b.int32(INT64_MAX - 1), ReadOutsideData);
}

TEST(ByteBuffer, TextStopsAtZeroFieldEndOrDataEnd) {
    const std::string bytes("abc\0def", 7);
    ByteBuffer b(bytes);
    EXPECT_EQ(b.cString(0), "abc");
    EXPECT_EQ(b.cString(4), "def");    // no zero byte: ends with the data
    EXPECT_EQ(b.cString(4, 2), "de");  // a name filling its field stops there
    // At offset 3 the zero byte comes first, so the text is empty; offset 7 is the data's end and
    // throws.
    EXPECT_EQ(b.cString(3), "");
    EXPECT_THROW(b.cString(7), ReadOutsideData);
}

namespace {

// Header with counts 2/1/1 and six chunks after it, all named.
std::string sixChunkFile(bool bigEndian) {
    ExsBuilder b(bigEndian);
    b.name("Strings").counts(2, 1, 1);
    // Each chunk carries eight zero data bytes, and the names c1..c6 show which position each
    // chunk is listed under.
    for (int i = 1; i <= 6; ++i) b.raw({exstest::kZoneKind, "c" + std::to_string(i), 0, std::string(8, '\0')});
    return b.build();
}

}  // namespace

TEST(ChunkListing, ListsHeaderAndChunksByPosition) {
    // With counts 2/1/1, the first two chunks are listed as zones, the next two as group and
    // sample, and the rest only as chunks. Both byte orders must give the same text.
    const std::string expected =
        "Name: Strings\nZones: 2\nGroups: 1\nSamples: 1\nHeader-Chunk: \n"
        "Zone-Chunk: Name: c1\nZone-Chunk: Name: c2\nGroup-Chunk: Name: c3\n"
        "Sample-Chunk: Name: c4\nChunk: Name: c5\nChunk: Name: c6";
    EXPECT_EQ(LiesEXSEin(sixChunkFile(false)), expected);
    EXPECT_EQ(LiesEXSEin(sixChunkFile(true)), expected);
}

TEST(ChunkListing, MinimalInstrumentEndsWithoutTrailingBlank) {
    // A header alone is 100 bytes, and the space after Header-Chunk goes because white space at
    // the end of the listing is trimmed.
    const std::string file = ExsBuilder().name("Solo").counts(1, 0, 1).build();
    ASSERT_EQ(file.size(), 100u);
    EXPECT_EQ(LiesEXSEin(file), "Name: Solo\nZones: 1\nGroups: 0\nSamples: 1\nHeader-Chunk:");
}

TEST(ChunkListing, RejectsWhatIsNoInstrument) {
    const std::string good =
        ExsBuilder().counts(1, 0, 1).raw({exstest::kZoneKind, "z", 0, std::string(96, '\0')}).build();
    ASSERT_FALSE(LiesEXSEin(good).empty());

    std::string markElsewhere = good;
    // The mark is checked only at offset 16, so TBSO there must be rejected even though TBOS
    // appears at the end.
    markElsewhere.replace(16, 4, "TBSO");
    markElsewhere += "TBOS";  // the mark occurs, but not at offset 16
    std::string noMark = good;
    noMark.replace(16, 4, "abcd");

    struct Case {
        const char* what;
        std::string data;
    };
    // Each case breaks one rule: fewer than 100 bytes, a wrong mark, a zone or sample count of
    // zero, a chain that does not end exactly at the data's end, or a negative header size.
    const Case cases[] = {
        {"99 bytes", good.substr(0, 99)},
        {"empty", ""},
        {"no mark anywhere", noMark},
        {"mark not at 16", markElsewhere},
        {"zero zones", ExsBuilder().counts(0, 1, 1).build()},
        {"zero samples", ExsBuilder().counts(1, 1, 0).build()},
        {"last chunk one byte short", good.substr(0, good.size() - 1)},
        {"3 bytes left over", good + "abc"},
        {"20 bytes left over", good + std::string(20, '\0')},
        {"negative header size", ExsBuilder().counts(1, 0, 1).headerDataSize(-1).build()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LiesEXSEin(c.data), "") << c.what;
        // ListingLines must reject the same data that LiesEXSEin rejects.
        EXPECT_TRUE(conversion::ListingLines(c.data).empty()) << c.what;
    }
}

TEST(ChunkListing, NegativeChunkSizeEndsTheWalk) {
    ExsBuilder b;
    b.counts(3, 0, 1).raw({exstest::kZoneKind, "first", 0, ""});
    // This chunk's size is -84. The walk stops before listing it, so neither it nor the chunk
    // after it shows, even though the header counts three zones.
    b.raw({exstest::kZoneKind, "stop", 0, std::string(200, '\0'), -84});
    b.raw({exstest::kZoneKind, "never", 0, ""});
    EXPECT_EQ(LiesEXSEin(b.build()),
              "Name: Test Instrument\nZones: 3\nGroups: 0\nSamples: 1\nHeader-Chunk: \nZone-Chunk: Name: first");
}

TEST(ChunkListing, NamesStayInTheirFieldAndKeepTheirBytes) {
    ExsBuilder b;
    const std::string longName(64, 'N');
    // The 64-byte name fills its whole field and four X bytes follow it directly; the listing must
    // stop at the field's end.
    b.counts(-1, 0, 3).raw({exstest::kZoneKind, longName, 0, std::string(4, 'X')});
    b.raw({exstest::kZoneKind, "\xC3\xA9t\xE9", 0, ""});
    const std::string listing = LiesEXSEin(b.build());
    EXPECT_NE(listing.find("Zones: -1\n"), std::string::npos);
    // A negative zone count makes the next chunks samples.
    EXPECT_NE(listing.find("Sample-Chunk: Name: " + longName + "\n"), std::string::npos) << listing;
    // A byte that is not valid UTF-8 is copied into the listing as it is, not replaced.
    EXPECT_NE(listing.find("Sample-Chunk: Name: \xC3\xA9t\xE9"), std::string::npos);
}

// A line ending in a name starts a new row, and white space at the end of
// the listing goes, across rows.
TEST(ChunkListing, RowsAreTheTextSplitAtLineEndings) {
    // Builds an instrument with one zone chunk per name, zero groups and one sample; each chunk
    // has 96 zero data bytes.
    const auto withNames = [](const std::string& instrument, std::vector<std::string> names) {
        ExsBuilder b;
        b.name(instrument).counts(static_cast<std::int32_t>(names.size()), 0, 1);
        for (const auto& n : names) b.raw({exstest::kZoneKind, n, 0, std::string(96, '\0')});
        return b.build();
    };
    const auto head = [](const std::string& name, int zones) {
        return std::vector<std::string>{"Name: " + name, "Zones: " + std::to_string(zones), "Groups: 0", "Samples: 1",
                                        "Header-Chunk: "};
    };
    const auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        std::string data;
        std::vector<std::string> rows;
    };
    // Line endings inside names split rows, and inner empty rows stay. Trimming removes only white
    // space at the very end of the whole listing, so a last name of newline, space, newline leaves
    // "Zone-Chunk: Name:".
    const Case cases[] = {
        {withNames("Plain", {"a", "b"}), join(head("Plain", 2), {"Zone-Chunk: Name: a", "Zone-Chunk: Name: b"})},
        {withNames("Two\nLines", {"a"}),
         {"Name: Two", "Lines", "Zones: 1", "Groups: 0", "Samples: 1", "Header-Chunk: ", "Zone-Chunk: Name: a"}},
        {withNames("Name", {"x\ny", "\n", "\n\nz\n"}),
         join(head("Name", 3), {"Zone-Chunk: Name: x", "y", "Zone-Chunk: Name: ", "", "Zone-Chunk: Name: ", "", "z"})},
        {withNames("Name", {"a", "ends in spaces   "}),
         join(head("Name", 2), {"Zone-Chunk: Name: a", "Zone-Chunk: Name: ends in spaces"})},
        {withNames("Name", {"ends in line endings\n\n"}),
         join(head("Name", 1), {"Zone-Chunk: Name: ends in line endings"})},
        {withNames("Name", {"\n \n"}), join(head("Name", 1), {"Zone-Chunk: Name:"})},
        {ExsBuilder().name("Solo").counts(1, 0, 1).build(),
         {"Name: Solo", "Zones: 1", "Groups: 0", "Samples: 1", "Header-Chunk:"}},
    };
    for (const auto& c : cases) {
        // On a mismatch the whole listing text is printed, showing where the rows split.
        EXPECT_EQ(conversion::ListingLines(c.data), c.rows) << LiesEXSEin(c.data);
    }
}
