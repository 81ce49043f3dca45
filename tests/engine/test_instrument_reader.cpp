/*
 * Tests ReadInstrument, which walks the chunks of an instrument file's bytes and fills zones,
 * groups and samples; the files are built with ExsBuilder or spliced by hand. The walk is either
 * typed, with each chunk classed by its kind word, or counted, with chunks taken by position from
 * the header's counts. The first kind word picks the walk, and byte order decides how every size
 * and field is read. Further tests pin how group fields depend on chunk length and selector, and
 * how deleted chunks keep or lose their place. They also cover how damaged data ends the walk or
 * throws platform::ReadOutsideData, and that ConvertBytes reports the same failure or writes one
 * region per zone with valid links.
 */
#include "conversion/ChunkListing.h"
#include "conversion/ConversionRun.h"
#include "conversion/InstrumentReader.h"
#include "platform/ByteBuffer.h"
#include "support/ExsWriter.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

using conversion::ReadInstrument;
using exstest::ExsBuilder;
using exstest::GroupSpec;
using exstest::RawChunk;
using exstest::SampleSpec;
using exstest::ZoneSpec;

TEST(ChunkWalk, ByteOrderDecidesTheDataSize) {
    // The same chunk bytes in both byte orders. Its data size bytes 00 00 01
    // 00 read 256 big-endian, so the walk reaches the copy of the chunk that
    // follows; little-endian they read 65536, which jumps past the end. Its
    // start-frame bytes (00 00 01 00 as well) read 256 or 65536.
    for (const bool big : {false, true}) {
        ExsBuilder b(big);
        b.headerKind(0).counts(2, 0, 0);  // chunks told by position: both are zones
        std::string file = b.build();
        // The chunk is 84 bytes plus the 256 its data size gives big-endian, so read big-endian
        // the second copy starts exactly where the first ends. Read little-endian, the 65536
        // points far past the 680 bytes of chunks.
        std::string chunk(84 + 256, '\0');
        chunk[4 + 2] = 1;   // data size
        chunk[96 + 2] = 1;  // start frame
        file += chunk + chunk;
        const auto inst = ReadInstrument(file);
        // Little-endian, the walk stops after the first zone without throwing, even though the
        // skip lands beyond the end.
        ASSERT_EQ(inst.zones.size(), big ? 2u : 1u) << big;
        EXPECT_EQ(inst.zones[0].StartFrame, big ? 256 : 65536) << big;
    }
    ExsBuilder big(true);
    big.zone({.rootKey = 61, .start = 256, .sample = 0});
    const auto inst = ReadInstrument(big.build());
    ASSERT_EQ(inst.zones.size(), 1u);
    EXPECT_EQ(inst.zones[0].StartFrame, 256);
    EXPECT_EQ(inst.zones[0].RootKey, 61);
}

TEST(ChunkWalk, TypedWalkFollowsKindWords) {
    // Kinds 0, 1, 4, 2, 3, 65 (low bits 1), then a header kind again.
    ExsBuilder b;
    b.raw({0x00000101, "late header", 0, std::string(96, '\0')});
    b.raw({0x01000101, "zone", 0, std::string(96, '\0')});
    b.raw({0x04000101, "other", 0, std::string(96, '\0')});
    b.raw({0x02000101, "group", 0, std::string(90, '\0')});
    b.raw({0x03000101, "sample", 0, std::string(336, '\0')});
    b.raw({0x41000101, "zone 65", 0, std::string(96, '\0')});
    b.counts(0, 0, 0);                    // counts play no part in the typed walk
    const std::string bytes = b.build();  // the zones' names are seen in it
    const auto inst = ReadInstrument(bytes);
    // Only kinds 1 and 65 give zones; the header kind met mid-file and kind 4 add nothing, while
    // kinds 2 and 3 give one group and one sample.
    ASSERT_EQ(inst.zones.size(), 2u);
    EXPECT_EQ(inst.zones[0].Name, "zone");
    EXPECT_EQ(inst.zones[1].Name, "zone 65");
    EXPECT_EQ(inst.groups.size(), 1u);
    EXPECT_EQ(inst.samples.size(), 1u);
}

TEST(ChunkWalk, ClassificationModeComesFromTheFirstKindWord) {
    struct Case {
        std::uint32_t headerKind;
        bool typed;
    };
    // 0x00000101 and 0x40000101 give the typed walk, where the group kind word makes a group.
    // 0x01000101 and 0x00000100 give the counted walk, where the same chunk is read as the one
    // counted zone.
    for (const Case c :
         {Case{0x00000101, true}, Case{0x40000101, true}, Case{0x01000101, false}, Case{0x00000100, false}}) {
        // One chunk with a group kind word, counted as a zone by position.
        ExsBuilder b;
        b.headerKind(c.headerKind).counts(1, 0, 0);
        b.raw({exstest::kGroupKind, "x", 0, std::string(96, '\0')});
        const auto inst = ReadInstrument(b.build());
        EXPECT_EQ(inst.groups.size(), c.typed ? 1u : 0u) << std::hex << c.headerKind;
        EXPECT_EQ(inst.zones.size(), c.typed ? 0u : 1u) << std::hex << c.headerKind;
    }
}

TEST(ChunkWalk, CountedWalkTakesChunksByPosition) {
    ExsBuilder b;
    // Header kind 0x01000000 gives the counted walk, so the sample kind words of the six chunks
    // are ignored.
    b.headerKind(0x01000000).counts(2, 1, 1);
    for (int i = 1; i <= 6; ++i) b.raw({exstest::kSampleKind, "c" + std::to_string(i), 0, std::string(400, '\0')});
    auto inst = ReadInstrument(b.build());
    EXPECT_EQ(inst.zones.size(), 2u);
    EXPECT_EQ(inst.groups.size(), 1u);
    ASSERT_EQ(inst.samples.size(), 1u);
    // Counts 2, 1, 1 take c1 and c2 as zones, c3 as the group and c4 as the sample; c5 and c6 lie
    // beyond the counts and are not read.
    EXPECT_EQ(inst.samples[0].SampleName, "c4");

    b.counts(-1, 3, 0);  // chunks 1 and 2 go to the group reader
    inst = ReadInstrument(b.build());
    // A zone count of -1 gives no zones, and of the three group slots only two yield groups.
    EXPECT_EQ(inst.zones.size(), 0u);
    EXPECT_EQ(inst.groups.size(), 2u);
    EXPECT_EQ(inst.samples.size(), 0u);
}

TEST(ChunkWalk, DeletedChunksAndLinks) {
    ExsBuilder b;
    b.group({.name = "A"}).group({.name = "B", .volume = 5, .deleted = true}).group({.name = "C"});
    b.sample({.name = "gone.wav", .deleted = true}).sample({.name = "kept.wav"});
    b.zone({.name = "z1", .group = 2, .sample = 1});
    b.zone({.name = "z2", .deleted = true});
    b.zone({.name = "z3"});
    const std::string bytes = b.build();  // the zones' names are seen in it
    const auto inst = ReadInstrument(bytes);
    // A deleted zone is dropped, while deleted groups and samples keep their place, so z1's group
    // 2 and sample 1 still point at C and kept.wav.
    ASSERT_EQ(inst.zones.size(), 2u);
    EXPECT_EQ(inst.zones[0].Name, "z1");
    EXPECT_EQ(inst.zones[1].Name, "z3");
    ASSERT_EQ(inst.groups.size(), 3u);
    const auto& deleted = inst.groups[1];
    // A deleted group's fields are replaced by defaults: its volume of 5 reads as 0, and its key
    // and velocity ranges end at 127.
    EXPECT_EQ(deleted.Name, "(deleted)");
    EXPECT_EQ(deleted.Volume, 0);
    EXPECT_EQ(deleted.VeloHigh, 127);
    EXPECT_EQ(deleted.KeyHigh, 127);
    EXPECT_TRUE(deleted.TriggerByAttack);
    ASSERT_EQ(inst.samples.size(), 2u);
    // A deleted sample stays in the list with its Deleted flag and its own name.
    EXPECT_TRUE(inst.samples[0].Deleted);
    EXPECT_EQ(inst.samples[0].SampleName, "gone.wav");
    EXPECT_EQ(inst.samples[1].SampleName, "kept.wav");
}

TEST(GroupChunk, FieldsDependOnChunkLengthAndSelector) {
    struct Case {
        const char* what;
        GroupSpec group;
        bool trigger, keySwitch, ctrlSwitch;
        std::int64_t note, ctrl, start, end, keyLow, keyHigh;
    };
    // Chunk length is 84 plus dataSize. At 168, the trigger, selector and key bytes are ignored.
    // With selector 1, the key switch note comes from byte 169 at length 170 and from byte 159 at
    // 171. Selector 3 reads the controller, start and end from bytes 169 to 171, and selector 2
    // switches nothing. At 173, trigger 1 clears TriggerByAttack but the keys stay unread; they
    // are read at 174.
    const Case cases[] = {
        {"length 168",
         {.trigger = 1, .selector = 1, .keyLow = 5, .dataSize = 84},
         true,
         false,
         false,
         0,
         0,
         0,
         0,
         0,
         127},
        {"key switch, length 171",
         {.byte159 = 36, .selector = 1, .byte169 = 48, .dataSize = 87},
         true,
         true,
         false,
         36,
         0,
         0,
         0,
         0,
         127},
        {"key switch, length 170",
         {.byte159 = 36, .selector = 1, .byte169 = 48, .dataSize = 86},
         true,
         true,
         false,
         48,
         0,
         0,
         0,
         0,
         127},
        {"controller switch",
         {.selector = 3, .byte169 = 1, .byte170 = 0, .byte171 = 63},
         true,
         false,
         true,
         0,
         1,
         0,
         63,
         0,
         127},
        {"selector 2", {.byte159 = 9, .selector = 2, .byte169 = 9}, true, false, false, 0, 0, 0, 0, 0, 127},
        {"release, length 173",
         {.trigger = 1, .keyLow = 10, .keyHigh = 20, .dataSize = 89},
         false,
         false,
         false,
         0,
         0,
         0,
         0,
         0,
         127},
        {"keys, length 174", {.keyLow = 10, .keyHigh = 20, .dataSize = 90}, true, false, false, 0, 0, 0, 0, 10, 20},
    };
    for (const auto& c : cases) {
        ExsBuilder b;
        b.group(c.group).zone({});
        const auto inst = ReadInstrument(b.build());
        ASSERT_EQ(inst.groups.size(), 1u) << c.what;
        const auto& g = inst.groups[0];
        EXPECT_EQ(g.TriggerByAttack, c.trigger) << c.what;
        EXPECT_EQ(g.KeySwitch, c.keySwitch) << c.what;
        EXPECT_EQ(g.ControllerSwitch, c.ctrlSwitch) << c.what;
        EXPECT_EQ(g.KeySwitchNoteNr, c.note) << c.what;
        EXPECT_EQ(g.ControllerSwitchCtrlNr, c.ctrl) << c.what;
        EXPECT_EQ(g.ControllerSwitchStartNr, c.start) << c.what;
        EXPECT_EQ(g.ControllerSwitchEndNr, c.end) << c.what;
        EXPECT_EQ(g.KeyLow, c.keyLow) << c.what;
        EXPECT_EQ(g.KeyHigh, c.keyHigh) << c.what;
    }
}

TEST(GroupChunk, SignedFieldsAndShortChunkReadsTheNextChunk) {
    ExsBuilder b;
    b.group({.volume = -10, .pan = 127, .polyphony = 200});
    // Length 169 with a key switch: the note is the first byte after the chunk,
    // here the low byte of the next chunk's kind word (0x01 of a zone kind).
    b.group({.selector = 1, .dataSize = 85});
    b.zone({});
    const auto inst = ReadInstrument(b.build());
    EXPECT_EQ(inst.groups[0].Volume, -10);
    EXPECT_EQ(inst.groups[0].Panning, 127);
    // Volume is read signed, and polyphony 200 comes back without turning negative.
    EXPECT_EQ(inst.groups[0].Polyphony, 200);
    EXPECT_EQ(inst.groups[1].KeySwitchNoteNr, 1);
}

TEST(ZoneAndSampleChunks, ReadEveryField) {
    ExsBuilder b;
    b.sample({.name = "short.wav", .altName = "long name.wav", .dataSize = 576});
    b.sample({.name = "short.wav", .altName = "long name.wav", .dataSize = 577});
    b.sample({.name = "keep.wav", .altName = "", .dataSize = 577});
    b.sample({.name = "s",
              .path = "Disk:Samples:Piano:",
              .dataOffset = 7,
              .length = 500,
              .rate = 48000,
              .fileSize = 1234,
              .fourcc = "WAVE"});
    b.zone({.flags = 11,
            .rootKey = 255,
            .tuneCent = -50,
            .pan = -1,
            .volume = -6,
            .keyLow = 1,
            .keyHigh = 2,
            .veloLow = 3,
            .veloHigh = 4,
            .start = 5,
            .end = 6,
            .loopStart = 7,
            .loopEnd = 8,
            .loopTune = -1,
            .loopOn = 128,
            .transpose = -12,
            .group = -1,
            .sample = 3});
    b.zone({.flags = 4});
    const auto inst = ReadInstrument(b.build());
    EXPECT_EQ(inst.samples[0].SampleName, "short.wav");
    // With data size 576 the short name is used; at 577 the long name replaces it unless it is
    // empty, as keep.wav shows.
    EXPECT_EQ(inst.samples[1].SampleName, "long name.wav");
    EXPECT_EQ(inst.samples[2].SampleName, "keep.wav");
    const auto& s = inst.samples[3];
    // Colons in the stored path become slashes.
    EXPECT_EQ(s.SamplePath, "Disk/Samples/Piano/");
    EXPECT_EQ(s.OffsetWoDieSampleDatenLosgehen, 7);
    EXPECT_EQ(s.SampleLength, 500);
    EXPECT_EQ(s.SampleRate, 48000);
    EXPECT_EQ(s.SampleFileSizeInbytes, 1234);
    EXPECT_EQ(s.WAVEorAIFF, "WAVE");
    const auto& z = inst.zones[0];
    // Flags 11 (bits 1, 2 and 8) set all three switches, while flags 4 sets none. Root key 255
    // comes back as 255, and loop-on 128 counts as active.
    EXPECT_TRUE(z.OneShot && z.DisablePitch && z.VeloZoneEnabled);
    EXPECT_EQ(z.RootKey, 255);
    EXPECT_EQ(z.TuneCent, -50);
    EXPECT_EQ(z.Panning, -1);
    EXPECT_EQ(z.VolumeOffset, -6);
    EXPECT_EQ(z.KeyZoneLow, 1);
    EXPECT_EQ(z.KeyZoneHi, 2);
    EXPECT_EQ(z.VeloZoneLow, 3);
    EXPECT_EQ(z.VeloZoneHi, 4);
    EXPECT_EQ(z.StartFrame, 5);
    EXPECT_EQ(z.EndFrame, 6);
    EXPECT_EQ(z.LoopStart, 7);
    EXPECT_EQ(z.LoopEnd, 8);
    EXPECT_EQ(z.Looptune, -1);
    EXPECT_TRUE(z.LoopIsActive);
    EXPECT_EQ(z.TuneSemitone, -12);
    EXPECT_EQ(z.GroupNumber, -1);
    EXPECT_EQ(z.SampleNumber, 3);
    EXPECT_FALSE(inst.zones[1].OneShot || inst.zones[1].DisablePitch || inst.zones[1].VeloZoneEnabled);
    // The zone with loop tune -1 sets loopTuneSeen.
    EXPECT_TRUE(inst.loopTuneSeen);
}

TEST(ChunkWalk, EndsQuietlyOrFailsOnDamagedData) {
    ExsBuilder b;
    b.zone({.name = "one"}).zone({.name = "two"});
    // The -1 in this raw chunk ends the walk without an error: zones one and two are kept and
    // never is not read.
    b.raw({exstest::kZoneKind, "stop", 0, std::string(96, '\0'), -1});
    b.zone({.name = "never"});
    auto inst = ReadInstrument(b.build());
    EXPECT_EQ(inst.zones.size(), 2u);

    // 1 to 15 bytes after the last chunk are ignored.
    inst = ReadInstrument(ExsBuilder().zone({}).build() + std::string(15, '\x7f'));
    EXPECT_EQ(inst.zones.size(), 1u);

    // A zone chunk cut short by the end of the file fails the read.
    const std::string whole = ExsBuilder().zone({}).build();
    EXPECT_THROW(ReadInstrument(whole.substr(0, whole.size() - 1)), platform::ReadOutsideData);
    // Both a missing last byte and a cut at byte 130 throw ReadOutsideData rather than ending the
    // walk quietly.
    EXPECT_THROW(ReadInstrument(whole.substr(0, 100 + 30)), platform::ReadOutsideData);
    // Too short for the byte-order mark or the counts.
    EXPECT_THROW(ReadInstrument(whole.substr(0, 19)), platform::ReadOutsideData);
    EXPECT_THROW(ReadInstrument(whole.substr(0, 90)), platform::ReadOutsideData);
}

// The conversion reads the zones with the same reader: a read that fails
// ends the conversion with the same failure, and one that succeeds writes
// the regions of its zones.
TEST(ChunkWalk, TheConversionReadsZonesAsTheReaderDoes) {
    // Fills every zone field, with loop tune -4 only for zones in group 1.
    const auto named = [](const char* name, std::int32_t group, std::int32_t sample) {
        return ZoneSpec{.name = name,
                        .flags = 9,
                        .rootKey = 40,
                        .tuneCent = -3,
                        .pan = 7,
                        .volume = -2,
                        .keyLow = 30,
                        .keyHigh = 50,
                        .veloLow = 5,
                        .veloHigh = 90,
                        .start = 12,
                        .end = 70000,
                        .loopStart = 100,
                        .loopEnd = 5000,
                        .loopTune = static_cast<std::int8_t>(group == 1 ? -4 : 0),
                        .loopOn = 1,
                        .transpose = -12,
                        .group = group,
                        .sample = sample};
    };
    std::vector<std::pair<std::string, std::string>> cases;  // what, bytes
    for (const bool big : {false, true}) {
        ExsBuilder b(big);
        b.group({}).group({});
        b.sample({.name = "a.wav"}).sample({.name = "b.wav"});
        b.zone(named("first", 0, 1)).zone({.name = "gone", .deleted = true}).zone(named("second", 1, 0));
        // Group -1 is allowed but sample 5 does not exist, so this zone counts as no region; each
        // byte order therefore expects two regions, from first and second.
        b.zone(named("long name of sixty-four bytes, cut where the field ends.........x", -1, 5));
        cases.emplace_back(big ? "big-endian" : "little-endian", b.build());
    }
    {
        ExsBuilder b;
        b.zone(named("short chunk", 0, 0)).zone({.name = "short", .dataSize = 20});
        std::string bytes = b.build();
        // The short last chunk has dataSize 20. Its fields are read from the 200 bytes of 0x01
        // after it in this case and from nothing in the next, and the third case cuts 30 bytes off
        // the end.
        cases.emplace_back("short last chunk read into what follows", bytes + std::string(200, '\x01'));
        cases.emplace_back("short last chunk at the end", bytes);
        cases.emplace_back("cut inside the zone's fields", bytes.substr(0, bytes.size() - 30));
    }
    for (const auto& [what, bytes] : cases) {
        std::string failure;
        std::size_t regions = 0;
        try {
            const model::Instrument inst = ReadInstrument(bytes);
            for (const auto& z : inst.zones)
                regions += z.GroupNumber >= -1 && z.GroupNumber < std::int32_t(inst.groups.size()) &&
                           z.SampleNumber >= 0 && z.SampleNumber < std::int32_t(inst.samples.size());
        } catch (const platform::ReadOutsideData& e) {
            failure = e.what();
        }
        const auto r = conversion::ConvertBytes("/nowhere/I.exs", bytes, {});
        // An empty listing yields NotAnInstrument whether the reader would have failed or
        // succeeded.
        if (conversion::LiesEXSEin(bytes).empty()) {  // the listing comes first
            EXPECT_EQ(r.outcome, conversion::ConversionResult::Outcome::NotAnInstrument) << what << r.failureText();
            continue;
        }
        if (!failure.empty()) {
            EXPECT_EQ(r.outcome, conversion::ConversionResult::Outcome::Failed) << what << r.failureText();
            // The failure text is exactly the message of the reader's ReadOutsideData.
            EXPECT_EQ(r.failure, failure) << what;
            continue;
        }
        ASSERT_TRUE(r.converted()) << what << r.failureText();
        std::size_t written = 0;
        // Searching on from one past each match counts every <region> once.
        for (auto at = r.sfzText.find("<region>"); at != std::string::npos; at = r.sfzText.find("<region>", at + 1))
            ++written;
        EXPECT_EQ(written, regions) << what;
        // Every case that converts must write at least one region.
        EXPECT_GT(regions, 0u) << what;
    }
}
