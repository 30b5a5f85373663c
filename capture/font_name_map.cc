#include "capture/font_name_map.h"

#include "capture/os_fonts.h"
#include "config/settings.h"

#include <sys/stat.h>

#include <unordered_map>

namespace docmint {

namespace {

constexpr const char *kSection = "FontNameMapping";
// Pairs read at most. Each pair costs two reads of config.ini, and a count far beyond any real
// table (a typo, a damaged file) must not stall the first text run or exhaust memory.
constexpr int kMaxMappings = 1024;
// Candidate names whose mapping is remembered; a document has a few dozen fonts at most, the limit
// only bounds memory over many documents.
constexpr size_t kMaxRemembered = 4096;

// What config.ini looked like when it was last read without finding a table.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    bool operator==(const FileStamp &o) const {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

FileStamp stampOf(const std::filesystem::path &path) {
    FileStamp stamp;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        stamp.exists = true;
        stamp.device = info.st_dev;
        stamp.inode = info.st_ino;
        stamp.size = info.st_size;
        stamp.modified = info.st_mtim;
    }
    return stamp;
}

struct MapState {
    FontNameMap map;
    bool looked = false;  // stamp holds the file as last read without a table
    std::filesystem::path lookedPath;
    FileStamp stamp;
    std::unordered_map<std::string, std::string> faces;  // candidate -> mapped face
    uint64_t generation = 1;                             // see fontMappingGeneration
    uint64_t page = 1;                                   // page count of startFontMappingPage
    uint64_t pageLooked = 0;  // the page whose first run looked at config.ini
};

// Process-wide, never destroyed (text may be mapped while other statics are torn down).
MapState &state() {
    static MapState *s = new MapState;
    return *s;
}

std::string cut(std::string text) {
    if (text.size() > kMaxFaceNameChars) {
        text.resize(kMaxFaceNameChars);
    }
    return text;
}

void readTable(MapState &s, int count) {
    FontNameMap &map = s.map;
    map.mappingCount = count;
    map.defaultFace = cut(readConfigText(kSection, "DefaultFontName", "Arial", kMaxFaceNameChars));
    int pairs = count < 0 ? 0 : (count > kMaxMappings ? kMaxMappings : count);
    map.pdfNames.reserve(pairs);
    map.osNames.reserve(pairs);
    for (int i = 1; i <= pairs; ++i) {
        std::string pdfKey = "PdfFontName" + std::to_string(i);
        std::string osKey = "OsFontName" + std::to_string(i);
        map.pdfNames.push_back(cut(readConfigText(kSection, pdfKey, "Default", kMaxFaceNameChars)));
        map.osNames.push_back(cut(readConfigText(kSection, osKey, "Default", kMaxFaceNameChars)));
    }
    map.loaded = true;
}

}  // namespace

int loadFontMapping() {
    MapState &s = state();
    if (s.map.loaded) {
        return 1;
    }
    std::filesystem::path path = configPath();
    FileStamp stamp = stampOf(path);
    if (s.looked && path == s.lookedPath && stamp == s.stamp) {
        return 0;  // unchanged since it was read without a table
    }
    int count = stamp.exists ? readConfigInt(kSection, "FontCount", 0) : 0;
    if (count == 0) {
        s.looked = true;
        s.lookedPath = std::move(path);
        s.stamp = stamp;
        return 0;
    }
    readTable(s, count);
    s.faces.clear();  // results computed without the table are stale now
    ++s.generation;
    return 1;
}

void startFontMappingPage() { ++state().page; }

int loadFontMappingForRun() {
    MapState &s = state();
    if (s.map.loaded) {
        return 1;
    }
    if (s.pageLooked == s.page) {
        return 0;  // looked at this page's first run and found no table
    }
    s.pageLooked = s.page;
    return loadFontMapping();
}

uint64_t fontMappingGeneration() { return state().generation; }

const FontNameMap &fontNameMap() { return state().map; }

std::string mapFaceName(std::string_view name) {
    loadFontMapping();
    return lookUpFaceName(name);
}

std::string lookUpFaceName(std::string_view name) {
    MapState &s = state();
    std::string key(name);
    if (auto found = s.faces.find(key); found != s.faces.end()) {
        return found->second;
    }
    std::string face;
    bool paired = false;
    for (size_t i = 0; i < s.map.pdfNames.size(); ++i) {
        if (s.map.pdfNames[i] == name) {
            face = s.map.osNames[i];
            paired = true;
            break;
        }
    }
    if (!paired) {
        std::string_view stem = name.substr(0, name.find_first_of(",-"));
        face = isOsFontFamily(stem) ? std::string(stem) : s.map.defaultFace;
    }
    face = cut(std::move(face));
    if (s.faces.size() >= kMaxRemembered) {
        s.faces.clear();
    }
    s.faces.emplace(std::move(key), face);
    return face;
}

void resetFontNameMap() {
    MapState &s = state();
    s.map = FontNameMap{};
    s.looked = false;
    s.lookedPath.clear();
    s.stamp = FileStamp{};
    s.faces.clear();
    ++s.generation;
    ++s.page;
}

}  // namespace docmint
