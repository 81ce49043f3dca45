#pragma once
// The floor of a conversion: the work its output needs, done in one thread
// and nothing more. Open, fstat and read the instrument exactly into a
// buffer that is not filled first; read each folder that holds a found sample
// once (readdir, no stat); then rebuild the SFZ text and the chunk listing
// from their pieces into such buffers: every number written with
// std::to_chars, every other byte copied from one text of pieces.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// Texts cut into pieces: per text, piece, number, piece, number, ..., piece.
// A number is a maximal run of ASCII digits with the "-" before it, not
// starting with 0 unless it is 0, of at most 18 digits.
struct OutputPieces {
    struct Text {
        std::size_t size = 0;  // bytes of the whole text
        std::vector<std::int64_t> numbers;
        std::vector<std::uint64_t> pieceEnds;  // into `bytes`; one more than numbers
    };
    std::string bytes;  // the pieces of all texts, one after another
    std::vector<Text> texts;

    static OutputPieces of(const std::vector<std::string_view>& texts) {
        OutputPieces p;
        for (const std::string_view text : texts) {
            Text t;
            t.size = text.size();
            std::size_t pieceFrom = 0;
            for (std::size_t i = 0; i < text.size();) {
                if (text[i] < '0' || text[i] > '9') {
                    ++i;
                    continue;
                }
                std::size_t j = i;
                while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
                if ((j - i == 1 || text[i] != '0') && j - i <= 18) {
                    const bool negative = i > pieceFrom && text[i - 1] == '-';
                    std::int64_t value = 0;
                    std::from_chars(text.data() + i, text.data() + j, value);
                    p.bytes.append(text.substr(pieceFrom, i - pieceFrom - (negative ? 1 : 0)));
                    t.pieceEnds.push_back(p.bytes.size());
                    t.numbers.push_back(negative ? -value : value);
                    pieceFrom = j;
                }
                i = j;
            }
            p.bytes.append(text.substr(pieceFrom));
            t.pieceEnds.push_back(p.bytes.size());
            p.texts.push_back(std::move(t));
        }
        return p;
    }

    void save(const std::string& path) const {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) std::abort();
        const auto put = [f](const void* data, std::size_t n) {
            if (n && std::fwrite(data, 1, n, f) != n) std::abort();
        };
        const auto putSize = [&](std::uint64_t n) { put(&n, sizeof n); };
        putSize(bytes.size());
        put(bytes.data(), bytes.size());
        putSize(texts.size());
        for (const Text& t : texts) {
            putSize(t.size);
            putSize(t.numbers.size());
            put(t.numbers.data(), t.numbers.size() * sizeof(std::int64_t));
            put(t.pieceEnds.data(), t.pieceEnds.size() * sizeof(std::uint64_t));
        }
        std::fclose(f);
    }

    static OutputPieces load(const std::string& path) {
        OutputPieces p;
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) std::abort();
        const auto get = [f](void* data, std::size_t n) {
            if (n && std::fread(data, 1, n, f) != n) std::abort();
        };
        const auto getSize = [&] {
            std::uint64_t n = 0;
            get(&n, sizeof n);
            return static_cast<std::size_t>(n);
        };
        p.bytes.resize(getSize());
        get(p.bytes.data(), p.bytes.size());
        p.texts.resize(getSize());
        for (Text& t : p.texts) {
            t.size = getSize();
            t.numbers.resize(getSize());
            t.pieceEnds.resize(t.numbers.size() + 1);
            get(t.numbers.data(), t.numbers.size() * sizeof(std::int64_t));
            get(t.pieceEnds.data(), t.pieceEnds.size() * sizeof(std::uint64_t));
        }
        std::fclose(f);
        return p;
    }
};

inline std::vector<std::string> foldersOf(const std::vector<std::string>& filePaths) {
    std::set<std::string> folders;
    for (const auto& p : filePaths) folders.insert(p.substr(0, p.rfind('/')));
    return {folders.begin(), folders.end()};
}

// The floor's work; gives the bytes it wrote.
inline std::size_t floorOnce(const std::string& instrument, const std::vector<std::string>& sampleFolders,
                             const OutputPieces& pieces) {
    const int fd = ::open(instrument.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) std::abort();
    const auto size = static_cast<std::size_t>(st.st_size);
    const auto file = std::make_unique_for_overwrite<char[]>(size);
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::read(fd, file.get() + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(file.get());

    for (const auto& folder : sampleFolders) {
        DIR* d = ::opendir(folder.c_str());
        if (!d) std::abort();
        std::size_t entries = 0;
        while (::readdir(d)) ++entries;
        ::closedir(d);
        benchmark::DoNotOptimize(entries);
    }

    std::size_t written = 0, from = 0;  // the texts' pieces lie one after another
    for (const OutputPieces::Text& t : pieces.texts) {
        const auto out = std::make_unique_for_overwrite<char[]>(t.size);
        char* q = out.get();
        char* const end = q + t.size;
        for (std::size_t k = 0; k < t.pieceEnds.size(); ++k) {
            const std::size_t to = t.pieceEnds[k];
            std::memcpy(q, pieces.bytes.data() + from, to - from);
            q += to - from;
            from = to;
            if (k < t.numbers.size()) q = std::to_chars(q, end, t.numbers[k]).ptr;
        }
        if (q != end) std::abort();
        benchmark::DoNotOptimize(out.get());
        written += t.size;
    }
    benchmark::ClobberMemory();
    return written;
}

}  // namespace bench
