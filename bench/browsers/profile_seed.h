#pragma once
// The seeded pair of profiles the browser bench cleans: a Firefox and a Chrome profile with their
// caches, made once below the work folder.
#include <string>

namespace vxbench::browsers {

struct Options {
    std::string work = "/var/tmp/vx_browsers_bench";
    int places = 50000, visits = 200000, bookmarks = 2000, cookies = 5000, cacheFiles = 5000;
    int downloads = 2000, origins = 200;
    int imageMib = 1024;
    int rounds = 3;
    unsigned seed = 48;
    bool warm = false;
};

inline constexpr const char* FirefoxProfile = ".mozilla/firefox/bench.default";
inline constexpr const char* FirefoxCache = ".cache/mozilla/firefox/bench.default/cache2/entries";
inline constexpr const char* ChromeProfile = ".config/google-chrome/Default";
inline constexpr const char* ChromeCache = ".cache/google-chrome/Default/Cache/Cache_Data";


// Seeds the profiles below o.work/seed unless they are there already; false when that failed.
bool Seed(const Options& o);

}  // namespace vxbench::browsers
