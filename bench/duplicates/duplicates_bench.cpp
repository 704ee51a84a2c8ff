// The duplicate finder's analysis (walk, filter, comparison; identity off, mask "*") against
// `jdupes -r -q -z` on the same tree: cold (caches dropped before every run, as root) and warm,
// the contenders taking turns round by round. Both must find the same groups as sets of paths.
//
//   vx_duplicates_bench [--work DIR] [--shape S] [--files N] [--seed N] [--rounds N]
//       a seeded tree in DIR; shapes: mixed (1 KiB-1 MiB, copies and near copies, hard links),
//       tiny (0-11 bytes), headers (one 4 KiB head shared by all, 64 sizes, other tails)
//   vx_duplicates_bench --grow [--shape S] [--files N] ...
//       the seeded trees of 10,000, 30,000, 100,000 and 300,000 files (those up to N), then how
//       the time grows with the file count: per file and as the exponent k of time ~ files^k
//   vx_duplicates_bench --tree DIR [--rounds N]   a given tree; the groups found follow the timing
//                                                  lines (one path a line, a blank line between)
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "bench/common/bench_support.h"
#include "filetools/duplicate_collect.h"
#include "filetools/duplicate_compare.h"

using namespace vx::filetools;
using GroupSet = std::set<std::set<std::string>>;

namespace {

struct Tree {
    std::string shape = "mixed";
    int files = 20000, folders = 200;
    uint64_t seed = 20240309;
};

void writeWhole(const std::string& path, const std::string& data) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, data.data(), data.size()) != ssize_t(data.size())) {
        std::perror(path.c_str());
        std::exit(2);
    }
    ::close(fd);
}

// The seeded tree: unique files, 10 % exact copies, same-size files of other content, copies
// differing in the last byte, files equal in their first 256 bytes, empty files, hard links and
// one link to a folder. Made once per parameters (a marker file says which).
std::string randomBytes(std::mt19937_64& rng, size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i += 8) {
        const uint64_t v = rng();
        std::memcpy(s.data() + i, &v, std::min<size_t>(8, n - i));
    }
    return s;
}

void makeMixed(const std::string& dir, const Tree& t, std::mt19937_64& rng) {
    auto randomBytes = [&](size_t n) { return ::randomBytes(rng, n); };
    auto logSize = [&] {
        std::uniform_real_distribution<double> d(std::log(1024.0), std::log(1048576.0));
        return size_t(std::exp(d(rng)));
    };
    std::vector<std::string> paths;
    std::vector<bool> plain;  // unique content so far, nothing made from it: a hard-link target
    auto place = [&](int n) {
        return dir + "/d" + std::to_string(rng() % t.folders) + "/f" + std::to_string(n) + ".dat";
    };
    std::vector<bool> linked;  // a name of a file with two names: never copied, so that the
                               // groups do not depend on which name of a file a tool shows
    auto pick = [&] {
        size_t from = size_t(rng() % paths.size());
        for (int tries = 0; tries < 50 && linked[from]; ++tries) from = size_t(rng() % paths.size());
        return from;
    };
    auto read = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (int n = 0; n < t.files; ++n) {
        const std::string path = place(n);
        const int kind = n < 100 ? 99 : int(rng() % 100);
        if (kind < 10) {  // exact copy
            const size_t from = pick();
            writeWhole(path, read(paths[from]));
            plain[from] = false;
        } else if (kind < 13) {  // same size, other content
            const size_t from = pick();
            struct stat st {};
            ::stat(paths[from].c_str(), &st);
            writeWhole(path, randomBytes(size_t(st.st_size)));
        } else if (kind < 15) {  // differs in the last byte only
            const size_t from = pick();
            std::string data = read(paths[from]);
            if (!data.empty()) data.back() = char(data.back() ^ 0x5A);
            writeWhole(path, data);
            plain[from] = false;
        } else if (kind < 17) {  // equal first 256 bytes
            const size_t from = pick();
            std::string data = read(paths[from]);
            if (data.size() > 256) {
                const std::string tail = randomBytes(data.size() - 256);
                data.replace(256, tail.size(), tail);
            }
            writeWhole(path, data);
            plain[from] = false;
        } else if (kind < 18) {
            writeWhole(path, "");
        } else if (kind < 19) {  // a second name of a file with no copies
            size_t from = size_t(rng() % paths.size());
            for (int tries = 0; tries < 50 && !plain[from]; ++tries) from = size_t(rng() % paths.size());
            if (plain[from] && ::link(paths[from].c_str(), path.c_str()) == 0) {
                plain[from] = false;
                linked[from] = true;
                paths.push_back(path);
                plain.push_back(false);
                linked.push_back(true);
                continue;
            }
            writeWhole(path, randomBytes(logSize()));
        } else {
            writeWhole(path, randomBytes(logSize()));
        }
        paths.push_back(path);
        plain.push_back(kind >= 19);
        linked.push_back(false);
    }
    ::symlink((dir + "/d0").c_str(), (dir + "/d1/link-to-d0").c_str());
}

// Files of 0-11 bytes: most sizes are shared by thousands of files, and every file under 4
// bytes has the same quick checksum. A fifth are copies of an earlier file.
void makeTiny(const std::string& dir, const Tree& t, std::mt19937_64& rng) {
    std::vector<std::string> contents;
    for (int n = 0; n < t.files; ++n) {
        const std::string path = dir + "/d" + std::to_string(rng() % t.folders) + "/t" + std::to_string(n);
        const std::string data = !contents.empty() && rng() % 5 == 0
                                     ? contents[rng() % contents.size()]
                                     : randomBytes(rng, size_t(rng() % 12));
        writeWhole(path, data);
        contents.push_back(data);
    }
}

// Every file begins with the same 4 KiB and has one of 64 sizes (4 KiB plus 0-63 times 256
// bytes), so each size holds many files whose heads agree; the tails are random, a fifth of the
// files are copies and a twentieth copies with the last byte changed.
void makeHeaders(const std::string& dir, const Tree& t, std::mt19937_64& rng) {
    const std::string head = randomBytes(rng, 4096);
    std::vector<std::string> paths;
    auto read = [](const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (int n = 0; n < t.files; ++n) {
        const std::string path = dir + "/d" + std::to_string(rng() % t.folders) + "/h" + std::to_string(n);
        const int kind = paths.empty() ? 99 : int(rng() % 100);
        std::string data;
        if (kind < 20) {
            data = read(paths[rng() % paths.size()]);
        } else if (kind < 25) {
            data = read(paths[rng() % paths.size()]);
            data.back() = char(data.back() ^ 0x5A);
        } else {
            data = head + randomBytes(rng, 256 * size_t(rng() % 64));
        }
        writeWhole(path, data);
        paths.push_back(path);
    }
}

// The seeded tree of the shape, made once per parameters (a marker file says which).
void makeTree(const std::string& dir, const Tree& t) {
    const std::string marker = dir + "/.made-" + t.shape + "-" + std::to_string(t.files) + "-" +
                               std::to_string(t.seed);
    if (access(marker.c_str(), F_OK) == 0) return;
    vxbench::run({"rm", "-rf", dir});
    ::mkdir(dir.c_str(), 0755);
    for (int f = 0; f < t.folders; ++f) ::mkdir((dir + "/d" + std::to_string(f)).c_str(), 0755);
    std::mt19937_64 rng(t.seed);
    if (t.shape == "tiny") makeTiny(dir, t, rng);
    else if (t.shape == "headers") makeHeaders(dir, t, rng);
    else makeMixed(dir, t, rng);
    writeWhole(marker, "");
}

GroupSet analyse(const std::string& dir) {
    DuplicateFilter filter;
    SplitMasks(filter.Masks, "*");
    const auto candidates =
        FilterDuplicateCandidates(CollectCheckedFiles({QFile::decodeName(dir.c_str())}), filter);
    const DuplicateResult result = CompareDuplicateCandidates(candidates, {false, 0, {}});
    GroupSet groups;
    for (const DuplicateGroup& g : result.Groups) {
        std::set<std::string> members;
        for (const DuplicateItem& item : g.Items) members.insert(item.NativePath);
        groups.insert(std::move(members));
    }
    return groups;
}

// jdupes with its output in `out`.
bool jdupes(const std::string& dir, const std::string& out) {
    std::vector<std::string> argv = {"jdupes", "-r", "-q", "-z", dir};
    return vxbench::run(argv, true, out) == 0;
}

// The groups with every further name of one file (same device and inode) left out: jdupes lists
// all names of a file that has a copy, the analysis one name, since removing another name frees
// nothing.
std::set<std::set<std::pair<dev_t, ino_t>>> asFiles(const GroupSet& groups) {
    std::set<std::set<std::pair<dev_t, ino_t>>> files;
    for (const auto& g : groups) {
        std::set<std::pair<dev_t, ino_t>> ids;
        for (const auto& path : g) {
            struct stat st {};
            if (::lstat(path.c_str(), &st) == 0) ids.insert({st.st_dev, st.st_ino});
        }
        if (ids.size() > 1) files.insert(std::move(ids));
    }
    return files;
}

GroupSet readJdupes(const std::string& out) {
    GroupSet groups;
    std::ifstream in(out);
    std::set<std::string> group;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) {
            if (!group.empty()) groups.insert(std::move(group));
            group.clear();
        } else {
            group.insert(line);
        }
    }
    if (!group.empty()) groups.insert(std::move(group));
    return groups;
}

// Every contender once per round, the order rotating; `cold` drops the caches before each run.
// The medians, in the contenders' order.
std::vector<double> timeRounds(const char* title, std::vector<vxbench::Contender>& contenders,
                               int rounds, bool cold) {
    std::printf("\n== %s (%d rounds, medians)\n", title, rounds);
    if (!cold)
        for (auto& c : contenders) c.work();  // fills the cache
    bool dropped = true;
    for (int r = 0; r < rounds; ++r)
        for (size_t k = 0; k < contenders.size(); ++k) {
            auto& c = contenders[(k + r) % contenders.size()];
            if (cold) dropped = vxbench::dropCaches() && dropped;
            const auto start = vxbench::Clock::now();
            if (!c.work()) {
                std::printf("  %s: failed in round %d\n", c.name.c_str(), r + 1);
                continue;
            }
            c.seconds.push_back(vxbench::secondsSince(start));
        }
    if (cold && !dropped) std::printf("  (caches not dropped: not root)\n");
    const double reference = vxbench::median(contenders.front().seconds);
    std::vector<double> medians;
    for (const auto& c : contenders) {
        const double m = vxbench::median(c.seconds);
        std::printf("  %-28s %9.3f s  x%5.2f  [%zu runs]\n", c.name.c_str(), m,
                    reference > 0 ? m / reference : 0, c.seconds.size());
        medians.push_back(m);
    }
    return medians;
}

struct Measured {
    int files = 0;
    std::vector<double> cold, warm;  // the analysis first, then jdupes
    bool same = true;
};

// Both contenders on one tree, cold and warm; prints whether they found the same groups and,
// for a given tree, the groups.
Measured measure(const std::string& dir, const std::string& jdupesOut, int rounds, bool listGroups) {
    const bool haveJdupes = vxbench::installed("jdupes");
    GroupSet ours;
    std::vector<vxbench::Contender> contenders;
    contenders.emplace_back("duplicate finder analysis", nullptr, [&] {
        ours = analyse(dir);
        return true;
    });
    if (haveJdupes)
        contenders.emplace_back("jdupes -r -q -z", nullptr, [&] { return jdupes(dir, jdupesOut); });
    else
        std::printf("jdupes is not installed: the analysis runs alone\n");
    Measured m;
    auto cold = contenders, warm = contenders;
    m.cold = timeRounds("cold cache", cold, rounds, true);
    m.warm = timeRounds("warm cache", warm, rounds, false);

    size_t files = 0;
    for (const auto& g : ours) files += g.size();
    std::printf("\nanalysis: %zu groups, %zu files\n", ours.size(), files);
    if (haveJdupes) {
        const GroupSet theirs = readJdupes(jdupesOut);
        m.same = theirs == ours;
        std::printf("jdupes:   %zu groups; the same groups as sets of paths: %s\n", theirs.size(),
                    m.same ? "yes" : "NO");
        if (!m.same) {
            m.same = asFiles(theirs) == asFiles(ours);
            std::printf("          as sets of files (further names of one file left out): %s\n",
                        m.same ? "yes" : "NO");
        }
    }
    if (listGroups) {
        std::printf("\n");
        bool first = true;
        for (const auto& g : ours) {
            if (!first) std::printf("\n");
            first = false;
            for (const auto& path : g) std::printf("%s\n", path.c_str());
        }
    }
    return m;
}

// Time per file at each size and the exponent k of time ~ files^k from each size to the next.
void printGrowth(const std::string& shape, const std::vector<Measured>& runs) {
    const char* names[] = {"analysis", "jdupes"};
    std::printf("\n== growth, shape %s (medians; k: time ~ files^k from the row above)\n", shape.c_str());
    std::printf("  %8s  %-8s %10s %10s %6s %10s %10s %6s  %s\n", "files", "", "cold s", "us/file", "k",
                "warm s", "us/file", "k", "same groups");
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < runs.size(); ++i) {
            const Measured& m = runs[i];
            if (m.cold.size() <= c) continue;
            auto exponent = [&](const std::vector<double> Measured::*which) {
                if (i == 0 || (runs[i - 1].*which)[c] <= 0) return std::string("");
                char text[16];
                std::snprintf(text, sizeof text, "%.2f",
                              std::log((m.*which)[c] / (runs[i - 1].*which)[c]) /
                                  std::log(double(m.files) / runs[i - 1].files));
                return std::string(text);
            };
            std::printf("  %8d  %-8s %10.3f %10.2f %6s %10.3f %10.2f %6s  %s\n", m.files, names[c],
                        m.cold[c], 1e6 * m.cold[c] / m.files, exponent(&Measured::cold).c_str(),
                        m.warm[c], 1e6 * m.warm[c] / m.files, exponent(&Measured::warm).c_str(),
                        m.same ? "yes" : "NO");
        }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Tree tree;
    std::string work = "/var/tmp/vx_duplicates_bench", given;
    int rounds = 3;
    bool grow = false;
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        if (key == "--grow") {
            grow = true;
            continue;
        }
        if (i + 1 >= argc) break;
        const std::string value = argv[++i];
        if (key == "--work") work = value;
        else if (key == "--tree") given = value;
        else if (key == "--shape") tree.shape = value;
        else if (key == "--files") tree.files = std::stoi(value);
        else if (key == "--seed") tree.seed = std::stoull(value);
        else if (key == "--rounds") rounds = std::stoi(value);
    }
    if (!given.empty()) {
        while (given.size() > 1 && given.back() == '/') given.pop_back();
        measure(given, "/tmp/jdupes.out", rounds, true);
        return 0;
    }
    ::mkdir(work.c_str(), 0755);
    std::vector<int> counts;
    if (grow) {
        for (int n : {10000, 30000, 100000, 300000})
            if (n <= tree.files) counts.push_back(n);
    } else {
        counts.push_back(tree.files);
    }
    std::vector<Measured> runs;
    for (int n : counts) {
        Tree t = tree;
        t.files = n;
        t.folders = std::max(10, n / 100);
        const std::string dir = work + "/" + t.shape + "-" + std::to_string(n);
        std::printf("\npreparing %d files (%s) below %s ...\n", n, t.shape.c_str(), dir.c_str());
        std::fflush(stdout);
        makeTree(dir, t);
        runs.push_back(measure(dir, work + "/jdupes.out", rounds, false));
        runs.back().files = n;
        std::fflush(stdout);
    }
    if (grow) printGrowth(tree.shape, runs);
    return 0;
}
