// Writes the benchmark data sets deterministically (same arguments, same bytes):
//   mixed  100,000 files of 0-256 KiB (log-uniform sizes) with about 10% copies, files that share a
//          size but not their content, and pairs that agree on their first 128 KiB only;
//   big    200 files of 1-40 MiB, about 2 GB, 20% copies;
//   tree   300,000 small files in a deep folder tree plus 50 sparse files of 51-80 MiB;
//   cache-million 1,000,000 files of 0-4095 bytes laid out like a cache folder: 100 application
//          folders of 8,000 files and one of 200,000; sizes repeat and each size has three
//          contents, so nearly every file has copies.
//   clean  100,000 files of 0-8 KiB in 1,000 folders (copied before each timed clean);
//   cache  300,000 files of 0-16 KiB in a two-level hashed cache folder, written a day ago;
//   million  1,000 folders of 1,000 files of 1-2 KiB, about 30% copies of an earlier file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct SplitMix {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    std::uint64_t below(std::uint64_t n) { return next() % n; }
};

// Content: bytes [0, split) come from stream `head`, the rest from stream `tail`.
struct Content {
    std::uint64_t size;
    std::uint64_t head;
    std::uint64_t tail;
    std::uint64_t split;
};

void fill(unsigned char* out, std::uint64_t offset, std::size_t length, std::uint64_t stream) {
    // Word i of a stream is a pure function of (stream, i), so any range can be produced alone.
    for (std::size_t i = 0; i < length;) {
        const std::uint64_t word_index = (offset + i) / 8;
        SplitMix mix{stream * 0x100000001B3ull + word_index * 0x9E3779B97F4A7C15ull};
        const std::uint64_t word = mix.next();
        const std::size_t in_word = static_cast<std::size_t>((offset + i) % 8);
        const std::size_t take = std::min<std::size_t>(8 - in_word, length - i);
        std::memcpy(out + i, reinterpret_cast<const unsigned char*>(&word) + in_word, take);
        i += take;
    }
}

void write_file(const fs::path& path, const Content& content, std::vector<unsigned char>& buffer) {
    fs::create_directories(path.parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::uint64_t done = 0;
    while (done < content.size) {
        const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), content.size - done));
        std::size_t filled = 0;
        while (filled < chunk) {
            const std::uint64_t at = done + filled;
            const bool in_head = at < content.split;
            const std::uint64_t limit = in_head ? std::min<std::uint64_t>(content.split, done + chunk) : done + chunk;
            const std::size_t length = static_cast<std::size_t>(limit - at);
            fill(buffer.data() + filled, in_head ? at : at - content.split, length, in_head ? content.head : content.tail);
            filled += length;
        }
        if (::write(fd, buffer.data(), chunk) != static_cast<ssize_t>(chunk)) {
            std::perror("write");
            std::exit(1);
        }
        done += chunk;
    }
    ::close(fd);
}

std::uint64_t log_uniform(SplitMix& rng, double low, double high) {
    return static_cast<std::uint64_t>(std::exp(std::log(low) + rng.unit() * (std::log(high) - std::log(low))));
}

void generate_mixed(const fs::path& root) {
    SplitMix rng{1};
    std::vector<unsigned char> buffer(1 << 20);
    std::vector<Content> made;
    std::vector<std::size_t> larger;  // files above 128 KiB
    std::uint64_t stream = 1000;
    for (int i = 0; i < 100'000; ++i) {
        Content content{};
        const double pick = rng.unit();
        if (pick < 0.10 && !made.empty()) {
            content = made[rng.below(made.size())];  // a copy
        } else if (pick < 0.13 && !made.empty()) {
            content = made[rng.below(made.size())];  // same size, other content
            content.head = ++stream;
            content.tail = ++stream;
        } else if (pick < 0.135 && !larger.empty()) {
            // Same size and first 128 KiB as an earlier file, different ending.
            content = made[larger[rng.below(larger.size())]];
            content.split = 131'072;
            content.tail = ++stream;
        } else {
            content.size = log_uniform(rng, 1.0, 262'144.0) - 1;
            content.head = ++stream;
            content.tail = ++stream;
            content.split = content.size;
        }
        if (content.size > 131'072) larger.push_back(made.size());
        made.push_back(content);
        char name[64];
        std::snprintf(name, sizeof name, "d%02d/e%02d/f%05d.bin", i % 100, (i / 100) % 10, i);
        write_file(root / name, content, buffer);
    }
}

void generate_big(const fs::path& root) {
    SplitMix rng{2};
    std::vector<unsigned char> buffer(1 << 20);
    std::vector<Content> made;
    std::uint64_t stream = 5000;
    for (int i = 0; i < 200; ++i) {
        Content content{};
        if (i >= 10 && rng.unit() < 0.20) {
            content = made[rng.below(made.size())];
        } else {
            content.size = log_uniform(rng, 1 << 20, 40 << 20);
            content.head = ++stream;
            content.tail = ++stream;
            content.split = content.size;
        }
        made.push_back(content);
        char name[64];
        std::snprintf(name, sizeof name, "g%d/file%03d.dat", i % 8, i);
        write_file(root / name, content, buffer);
    }
}

void generate_tree(const fs::path& root) {
    SplitMix rng{3};
    std::vector<unsigned char> buffer(1 << 16);
    std::vector<fs::path> folders;
    // 10,000 folders: six levels of up to six children each, and every 100th folder continues
    // into a chain 20 folders deep.
    for (int i = 0; i < 10'000; ++i) {
        fs::path folder = root;
        for (int level = 0, rest = i; level < 6; ++level, rest /= 6) folder /= "n" + std::to_string(rest % 6);
        if (i % 100 == 0) {
            for (int k = 0; k < 20; ++k) folder /= "deep" + std::to_string(k);
        }
        folder /= "leaf" + std::to_string(i);
        folders.push_back(folder);
    }
    std::uint64_t stream = 9000;
    for (std::size_t i = 0; i < 300'000; ++i) {
        const Content content{rng.below(512), ++stream, 0, 1u << 20};
        char name[32];
        std::snprintf(name, sizeof name, "t%06zu.txt", i);
        write_file(folders[i % folders.size()] / name, content, buffer);
    }
    for (int i = 0; i < 50; ++i) {
        const fs::path path = folders[rng.below(folders.size())] / ("large" + std::to_string(i) + ".img");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const std::uint64_t size = (51ull << 20) + rng.below(29ull << 20);
        if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            std::perror(path.c_str());
            std::exit(1);
        }
        ::close(fd);
    }
}

void generate_cache_million(const fs::path& root) {
    SplitMix rng{4};
    std::vector<unsigned char> buffer(1 << 12);
    auto fill_folder = [&](const fs::path& folder) {
        fs::create_directories(folder);
        for (int i = 0; i < 1000; ++i) {
            const std::uint64_t size = rng.below(4096);
            const Content content{size, 20'000 + size * 3 + rng.below(3), 0, size};
            char name[32];
            std::snprintf(name, sizeof name, "entry%04d.cache", i);
            write_file(folder / name, content, buffer);
        }
    };
    char name[64];
    for (int app = 0; app < 100; ++app) {
        for (int d = 0; d < 8; ++d) {
            std::snprintf(name, sizeof name, "cache/app-%03d/part%d", app, d);
            fill_folder(root / name);
        }
    }
    for (int d = 0; d < 200; ++d) {
        std::snprintf(name, sizeof name, "cache/big-app/shard%03d", d);
        fill_folder(root / name);
    }
}

void generate_clean(const fs::path& root) {
    SplitMix rng{4};
    std::vector<unsigned char> buffer(1 << 16);
    std::uint64_t stream = 20000;
    for (int i = 0; i < 100'000; ++i) {
        const Content content{rng.below(8192), ++stream, 0, 1u << 20};
        char name[48];
        std::snprintf(name, sizeof name, "folder%03d/item%05d.tmp", i % 1000, i);
        write_file(root / name, content, buffer);
    }
}

void make_old(const fs::path& path) {
    struct timeval old[2] = {};
    ::gettimeofday(&old[0], nullptr);
    old[0].tv_sec -= 86'400;
    old[1] = old[0];
    ::utimes(path.c_str(), old);
}

void generate_cache(const fs::path& root) {
    SplitMix rng{5};
    std::vector<unsigned char> buffer(1 << 16);
    std::uint64_t stream = 30000;
    for (int i = 0; i < 300'000; ++i) {
        const Content content{rng.below(16384), ++stream, 0, 1u << 20};
        const std::uint64_t key = rng.next();
        char name[64];
        std::snprintf(name, sizeof name, "%02x/%x/%016llx", static_cast<unsigned>(key & 0xff),
                      static_cast<unsigned>((key >> 8) & 0xf), static_cast<unsigned long long>(key));
        write_file(root / name, content, buffer);
        make_old(root / name);
    }
}

void generate_million(const fs::path& root) {
    SplitMix rng{6};
    std::vector<unsigned char> buffer(1 << 16);
    std::vector<Content> made;
    made.reserve(1'000'000);
    std::uint64_t stream = 40000;
    for (int i = 0; i < 1'000'000; ++i) {
        Content content{};
        if (!made.empty() && rng.unit() < 0.30) {
            content = made[rng.below(made.size())];
        } else {
            content = {1024 + rng.below(1024), ++stream, 0, 1u << 20};
        }
        made.push_back(content);
        char name[48];
        std::snprintf(name, sizeof name, "dir%03d/file%06d", i / 1000, i);
        write_file(root / name, content, buffer);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s mixed|big|tree|clean|cache|million|cache-million FOLDER\n", argv[0]);
        return 2;
    }
    const std::string kind = argv[1];
    const fs::path root = argv[2];
    if (kind == "mixed") generate_mixed(root);
    else if (kind == "big") generate_big(root);
    else if (kind == "tree") generate_tree(root);
    else if (kind == "clean") generate_clean(root);
    else if (kind == "cache") generate_cache(root);
    else if (kind == "cache-million") generate_cache_million(root);
    else if (kind == "million") generate_million(root);
    else {
        std::fprintf(stderr, "unknown data set %s\n", kind.c_str());
        return 2;
    }
    return 0;
}
