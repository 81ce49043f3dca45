// The chunk chain walked while the file is read: whatever the bytes, the
// parts and the pieces they come in, it is the chain WalkChunks gives.
#include "conversion/ChunkChain.h"
#include "platform/FileItem.h"
#include "platform/Parts.h"
#include "support/ExsWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

using conversion::ChunkChain;
using conversion::ChunkWalkWhileRead;
using conversion::WalkChunks;
using exstest::ExsBuilder;
using exstest::RawChunk;

namespace {

// Zones, groups and samples of every length the files have, `zones` zones
// long; chunk data sizes vary so the parts begin inside chunks of each kind.
ExsBuilder instrument(int zones, bool bigEndian = false) {
    // The flag builds the big-endian variant that the file list below names.
    ExsBuilder b(bigEndian);
    for (int g = 0; g < 4; ++g) b.group({.name = "G" + std::to_string(g)});
    // Sample data sizes alternate 336 and 508, and zone sizes cycle through 96, 100 and 104. Chunk
    // lengths therefore differ, and part bounds land at varied offsets inside each kind of chunk.
    for (int s = 0; s < 20; ++s) b.sample({.name = "S" + std::to_string(s) + ".wav", .dataSize = s % 2 ? 336 : 508});
    for (int z = 0; z < zones; ++z)
        b.zone({.name = "z" + std::to_string(z), .group = z % 4, .sample = z % 20, .dataSize = 96 + 4 * (z % 3)});
    return b;
}

// A chunk whose data hold what looks like a chain of zones: a part that
// begins inside it finds a walk of its own that the chain never meets.
std::string decoyChain(int zones) {
    std::string fake = instrument(zones).build();
    // Keeping only the bytes from the first third on drops the real header and starts at an
    // arbitrary place in a chain. The data look like chunks, but walking from the outer file's
    // header never lands on them.
    return fake.substr(fake.size() / 3);
}

// One test file: a name for failure messages, and its bytes.
struct File {
    std::string name;
    std::string bytes;
};

// The files range from sound chains in both byte orders through headers with an unusual mark or
// kind, broken sizes in the middle, chunks longer than a part, truncation and trailing zeros, to
// bytes not built as chunks and files too short to hold a head.
std::vector<File> files() {
    std::vector<File> f;
    f.push_back({"instrument", instrument(3000).build()});
    f.push_back({"big-endian", instrument(3000, true).build()});
    f.push_back({"big-endian mark, little-endian sizes", instrument(2000).mark("SOBT").build()});
    f.push_back({"untyped header", instrument(2000).headerKind(0x12345678).build()});
    {
        ExsBuilder b = instrument(1500);
        b.raw({.name = "decoy", .data = decoyChain(1500)});
        for (int z = 0; z < 1500; ++z) b.zone({.name = "after" + std::to_string(z)});
        f.push_back({"chunk holding a decoy chain", b.build()});
    }
    {
        ExsBuilder b = instrument(1500);
        // After the chunk declaring -5, the walk has to stop as WalkChunks stops, even though
        // later parts still hold zones.
        b.raw({.name = "negative", .declaredSize = -5});
        for (int z = 0; z < 1500; ++z) b.zone({});
        f.push_back({"negative size in the middle", b.build()});
    }
    {
        ExsBuilder b = instrument(1500);
        // 1 << 30 = 1,073,741,824 bytes, far past the file's end.
        b.raw({.name = "overlong", .declaredSize = 1 << 30});
        for (int z = 0; z < 1500; ++z) b.zone({});
        f.push_back({"size past the end in the middle", b.build()});
    }
    {
        ExsBuilder b = instrument(2500);
        // 200,000 bytes of data in one chunk, so with several parts a part can begin and end
        // inside it.
        b.raw({.name = "huge", .data = std::string(200000, '\x01')});
        for (int z = 0; z < 500; ++z) b.zone({});
        f.push_back({"chunk longer than a part", b.build()});
    }
    const std::string whole = instrument(3000).build();
    // Cuts 963 bytes (1000 − 37) off the end.
    f.push_back({"truncated inside a chunk", whole.substr(0, whole.size() - 1000 + 37)});
    f.push_back({"truncated inside a header", whole.substr(0, whole.size() / 2 + 5)});
    f.push_back({"zeros after the instrument", whole + std::string(50000, '\0')});
    f.push_back({"pattern", exstest::patterned(300000, 7)});
    // A builder with nothing added gives only its header.
    f.push_back({"header only", ExsBuilder().build()});
    f.push_back({"tiny", whole.substr(0, 30)});
    f.push_back({"three bytes", whole.substr(0, 3)});
    f.push_back({"empty", ""});
    return f;
}

// Part bounds of the read: `parts` parts of nearly the same size, at odd places.
std::vector<std::size_t> boundsFor(std::size_t size, std::size_t parts) {
    std::vector<std::size_t> b(parts + 1);
    // The product is taken before dividing and rounds down. For size 10 and 3 parts the bounds are
    // 0, 3, 6 and 10; for size 0 they are all 0, so every part is empty.
    for (std::size_t k = 0; k <= parts; ++k) b[k] = size * k / parts;
    return b;
}

// Gives the pieces of all parts, `piece` bytes each, taking turns between
// the parts (the last part first); part k is read up to `readTo[k]`.
void feed(ChunkWalkWhileRead& walk, const char* block, const std::vector<std::size_t>& bounds,
          const std::vector<std::size_t>& readTo, std::size_t piece) {
    // at[k] is how far part k has been given, starting at its lower bound. The last bound is
    // dropped because it only ends the last part.
    std::vector<std::size_t> at(bounds.begin(), bounds.end() - 1);
    for (bool any = true; any;) {
        any = false;
        // Counting k down gives the last part its piece first in each round, so later parts arrive
        // ahead of the earlier parts whose walk leads into them.
        for (std::size_t k = at.size(); k-- > 0;) {
            if (at[k] >= readTo[k]) continue;
            // A piece is at most `piece` bytes and never passes readTo[k]. For example, with at
            // 4000, piece 4099 and readTo 5000, the piece is 4000 to 5000.
            const std::size_t to = std::min(readTo[k], at[k] + piece);
            // The whole block is passed with offsets into it, not a pointer to the piece.
            walk.piece(k, block, at[k], to);
            at[k] = to;
            any = true;
        }
    }
}

void expectSameChain(const ChunkChain& got, const ChunkChain& expected, const std::string& what) {
    EXPECT_EQ(got.end, expected.end) << what;
    EXPECT_EQ(got.starts.size(), expected.starts.size()) << what;
    EXPECT_TRUE(got.starts == expected.starts) << what;
}

// The first 84 bytes, which the walk is told to expect before the read; a shorter file gives all
// it has.
std::string head(const std::string& bytes) { return bytes.substr(0, 84); }

}  // namespace

TEST(ChunkWalkWhileRead, GivesTheChainOfWalkChunksForEveryFilePartingAndPiece) {
    for (const File& f : files()) {
        // WalkChunks over the whole bytes at once is the chain every walk must match.
        const ChunkChain expected = WalkChunks(f.bytes);
        for (const std::size_t parts : {1, 2, 3, 8}) {
            for (const std::size_t piece :
                 {std::size_t{1} << 30, std::size_t{65536}, std::size_t{4099}, std::size_t{97}}) {
                if (piece == 97 && f.bytes.size() > 400000) continue;  // as much as 4099 shows, slower
                const auto bounds = boundsFor(f.bytes.size(), parts);
                ChunkWalkWhileRead walk;
                // The calls come in the order the walk needs: expect the head, begin with the
                // bounds, give every piece, then finish with the bytes read.
                walk.expect(head(f.bytes));
                walk.begin(bounds);
                // Each part is read up to the next bound, that is, to its end.
                feed(walk, f.bytes.data(), bounds, {bounds.begin() + 1, bounds.end()}, piece);
                expectSameChain(walk.finish(f.bytes), expected,
                                f.name + ", " + std::to_string(parts) + " parts, pieces of " + std::to_string(piece));
            }
        }
    }
}

TEST(ChunkWalkWhileRead, PiecesOfOneByteAndSmallParts) {
    // A small file with a decoy chunk, so that with up to 40 parts each part holds only a few
    // chunks.
    const std::string bytes = instrument(60).raw({.name = "decoy", .data = decoyChain(40)}).zone({}).build();
    const ChunkChain expected = WalkChunks(bytes);
    // Makes sure the file has enough chunks that parts of it fall in many different places.
    ASSERT_GT(expected.starts.size(), 80u);
    for (const std::size_t parts : {5, 13, 40}) {
        const auto bounds = boundsFor(bytes.size(), parts);
        ChunkWalkWhileRead walk;
        walk.expect(head(bytes));
        walk.begin(bounds);
        // Pieces of one byte make a chunk header arrive split across many calls.
        feed(walk, bytes.data(), bounds, {bounds.begin() + 1, bounds.end()}, 1);
        expectSameChain(walk.finish(bytes), expected, std::to_string(parts) + " parts");
    }
}

// A file that shrinks while it is read ends where the first part that came
// short ends; the parts after it were read from the longer file.
TEST(ChunkWalkWhileRead, FileThatShrankWhileReadIsWalkedAsFarAsItWasRead) {
    const std::string longer = instrument(3000).build();
    const auto bounds = boundsFor(longer.size(), 4);
    for (const std::size_t shortPart : {0, 1, 2, 3}) {
        for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{5000}, std::size_t{77777}}) {
            const std::size_t partSize = bounds[shortPart + 1] - bounds[shortPart];
            // A cut at or past the part's size would not shorten it.
            if (cut >= partSize) continue;
            // n is the byte where the short part stops, and the file as read ends there. Part 0
            // with a cut of 0 makes n = 0, an empty file.
            const std::size_t n = bounds[shortPart] + cut;
            std::vector<std::size_t> readTo(bounds.begin() + 1, bounds.end());
            // Only the short part stops early; the parts after it still read their full range of
            // the longer file.
            readTo[shortPart] = n;
            ChunkWalkWhileRead walk;
            walk.expect(head(longer));
            walk.begin(bounds);
            feed(walk, longer.data(), bounds, readTo, 4099);
            // The reference walks just the first n bytes, because the chain must end where the
            // short part ended.
            const std::string_view read(longer.data(), n);
            expectSameChain(walk.finish(read), WalkChunks(read),
                            "part " + std::to_string(shortPart) + " ends after " + std::to_string(cut));
        }
    }
}

// The head seen before the read may not be the file's start as read (it
// changed in between), or may not have been seen at all.
TEST(ChunkWalkWhileRead, HeadThatIsNotTheFilesStartIsNotTrusted) {
    const std::string little = instrument(3000).build();
    const std::string big = instrument(3000, true).build();
    const std::string untyped = instrument(3000).headerKind(0x12345678).build();
    struct Case {
        std::string seen;
        const std::string* read;
    };
    // Each case pairs a head seen before the read with different bytes actually read: little-
    // against big-endian, an untyped header against a typed one, and no head at all. The walk must
    // still match WalkChunks over what was read.
    for (const Case& c : {Case{head(little), &big}, Case{head(big), &little}, Case{head(untyped), &little},
                          Case{head(little), &untyped}, Case{"", &little}}) {
        const auto bounds = boundsFor(c.read->size(), 4);
        ChunkWalkWhileRead walk;
        // An empty `seen` means expect is never called.
        if (!c.seen.empty()) walk.expect(c.seen);
        walk.begin(bounds);
        feed(walk, c.read->data(), bounds, {bounds.begin() + 1, bounds.end()}, 4099);
        expectSameChain(walk.finish(*c.read), WalkChunks(*c.read), "seen " + std::to_string(c.seen.size()));
    }
    // finish with no begin and no pieces must still give the whole chain of the bytes it is
    // handed.
    ChunkWalkWhileRead none;  // never begun
    expectSameChain(none.finish(little), WalkChunks(little), "no read");
}

TEST(FileItemReadWatch, TellsEachPieceOfEachPartInFileOrderOnceRead) {
    exstest::TempDir dir;
    const std::string content = exstest::patterned(100000, 3);
    const auto file = platform::FileItem::fromPath(dir.write("f.bin", content));
    ASSERT_TRUE(file);
    // Each row gives partsFrom, partAlign and pieceSize. Rows with 8192 against the 100,000-byte
    // file may be split, while the 1 << 20 rows are not required to be.
    const std::size_t sizes[][3] = {{8192, 4096, 3000}, {8192, 4096, 1}, {1 << 20, 4096, 512}, {8192, 8192, 1 << 20}};
    for (const auto& s : sizes) {
        platform::ReadWatch watch;
        watch.partsFrom = s[0];
        watch.partAlign = s[1];
        watch.pieceSize = s[2];
        std::vector<std::size_t> bounds;
        int begun = 0;
        std::vector<std::size_t> readTo;
        std::vector<std::string> wrong;
        int pieces = 0;
        // begin must come once, before any piece; readTo starts each part at its lower bound.
        watch.begin = [&](const std::vector<std::size_t>& b) {
            ++begun;
            bounds = b;
            readTo.assign(b.begin(), b.end() - 1);
        };
        std::mutex m;
        // Pieces can come from several reading threads at once, hence the mutex. A piece must
        // start where the last one of its part ended, be non-empty, stay inside its part, keep to
        // pieceSize when there is more than one part, and hold the file's bytes at the same
        // offsets.
        watch.piece = [&](std::size_t part, const char* block, std::size_t from, std::size_t to) {
            std::lock_guard lock(m);
            if (part >= readTo.size() || from != readTo[part] || to <= from || to > bounds[part + 1] ||
                (bounds.size() > 2 && to - from > watch.pieceSize) ||
                std::memcmp(block + from, content.data() + from, to - from) != 0)
                wrong.push_back(std::to_string(part) + ": " + std::to_string(from) + "-" + std::to_string(to));
            else
                readTo[part] = to;
            ++pieces;
        };
        const auto bytes = file->readAllIf(
            10, [](std::string_view h) { return h.size() == 10; }, watch);
        const std::string what = std::to_string(s[0]) + "/" + std::to_string(s[1]) + "/" + std::to_string(s[2]);
        ASSERT_TRUE(bytes) << what;
        EXPECT_EQ(bytes->view(), content) << what;
        EXPECT_EQ(begun, 1) << what;
        EXPECT_TRUE(wrong.empty()) << what << ": " << (wrong.empty() ? "" : wrong.front());
        ASSERT_GE(bounds.size(), 2u) << what;
        EXPECT_EQ(bounds.front(), 0u);
        EXPECT_EQ(bounds.back(), content.size());
        for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
            EXPECT_EQ(bounds[k] % s[1], 0u) << what;
            EXPECT_EQ(readTo[k], bounds[k + 1]) << what << ", part " << k;
        }
        // With partsFrom 8192 and more than one core, the file must be split. A file read as one
        // part comes in a single piece, whatever pieceSize says.
        if (s[0] == 8192 && platform::Cores() > 1) {
            EXPECT_GT(bounds.size(), 2u) << what;
        } else if (bounds.size() == 2) {
            EXPECT_EQ(pieces, 1) << what << ": a file read by one thread is read in one piece";
        }
    }

    // Nothing is told of a file that is not wanted, and an empty file has no piece.
    platform::ReadWatch watch;
    int told = 0;
    watch.begin = [&](const std::vector<std::size_t>&) { ++told; };
    watch.piece = [&](std::size_t, const char*, std::size_t, std::size_t) { ++told; };
    EXPECT_FALSE(file->readAllIf(
        10, [](std::string_view) { return false; }, watch));
    // A file the check refuses calls neither callback.
    EXPECT_EQ(told, 0);
    const auto empty = platform::FileItem::fromPath(dir.write("empty.bin", ""));
    // The empty file, with a 0-byte head and an empty check, calls begin once and piece never.
    EXPECT_EQ(empty->readAllIf(0, {}, watch)->size(), 0u);
    EXPECT_EQ(told, 1);
}

// The walk made by the threads that read the files, in small parts and pieces.
TEST(ChunkWalkWhileRead, WalkedByTheReadingThreadsAsWalkChunksWalks) {
    exstest::TempDir dir;
    int n = 0;
    for (const File& f : files()) {
        const auto item = platform::FileItem::fromPath(dir.write("f" + std::to_string(n++) + ".exs", f.bytes));
        for (const std::size_t piece : {std::size_t{1000}, std::size_t{65536}}) {
            ChunkWalkWhileRead walk;
            platform::ReadWatch watch;
            // Parts from 16,384 bytes, aligned to 4096, so even the small files are split and
            // bounds fall inside chunks.
            watch.partsFrom = 16384;
            watch.partAlign = 4096;
            watch.pieceSize = piece;
            // The callbacks forward straight to the walk, so its begin and piece run on the
            // reading threads.
            watch.begin = [&](const std::vector<std::size_t>& bounds) { walk.begin(bounds); };
            watch.piece = [&](std::size_t part, const char* block, std::size_t from, std::size_t to) {
                walk.piece(part, block, from, to);
            };
            const auto bytes = item->readAllIf(
                84,
                [&](std::string_view h) {
                    // The head check calls expect before the read begins, keeping the call order
                    // the other tests use by hand.
                    walk.expect(h);
                    return true;
                },
                watch);
            ASSERT_TRUE(bytes);
            // Compared with WalkChunks over the bytes as written, which must match what the read
            // returned.
            expectSameChain(walk.finish(*bytes), WalkChunks(f.bytes), f.name + ", pieces of " + std::to_string(piece));
        }
    }
}
