/*
 * Turns resource paths into templates, pictures, sounds and texts. A lookup tries the registered
 * entries through findPath() first, then files under the assets folder through assetFile(); both
 * prefer the exact spelling and fall back to ignoring letter case. Templates, pictures and sounds
 * read from files are kept in the maps, while texts are read again on each call. Pictures from
 * files have a map of their own, so releaseUnused() can drop them without touching what game code
 * registered.
 */
#include "platform/engine/resources.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/engine/scene.h"

namespace domino::engine {

namespace {
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    // The size test must come first: std::equal() with three iterators reads as many characters
    // from `b` as `a` has. The casts are needed because std::tolower() is undefined for negative
    // char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool startsWithIgnoringCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && sameIgnoringCase(s.substr(0, prefix.size()), prefix);
}

// Resource paths stay inside the assets folder: no absolute paths, no "..".
bool safeRelative(const std::string& path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) return false;
    std::filesystem::path p(path);
    // Whole parts are compared, so "a/../b" is refused while "a..b" passes.
    for (const auto& part : p)
        if (part == "..") return false;
    return true;
}

// Binary mode keeps the bytes as stored, which pictures and sounds need. A file that cannot be
// opened gives nullopt; an empty one gives an empty string.
std::optional<std::string> readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The length in seconds of a PCM WAV file; nullopt when it is not one.
std::optional<double> wavDuration(const std::string& bytes) {
    // Reads four bytes, lowest first: 44 AC 00 00 (hex) gives 68 + 172 * 256 = 44100. It does no
    // bounds check, so the caller makes sure that at + 4 is within the data.
    auto u32 = [&](std::size_t at) -> std::uint32_t {
        return static_cast<unsigned char>(bytes[at]) |
               static_cast<unsigned char>(bytes[at + 1]) << 8 |
               static_cast<unsigned char>(bytes[at + 2]) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return std::nullopt;
    std::uint32_t byteRate = 0;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        std::string id = bytes.substr(at, 4);
        std::uint32_t size = u32(at + 4);
        // The chunk's body starts at at + 8 and the byte rate lies 8 bytes into it, so the read
        // covers at + 16 to at + 19.
        if (id == "fmt " && at + 16 <= bytes.size() && size >= 16 && at + 8 + 12 <= bytes.size())
            byteRate = u32(at + 8 + 8);
        // Data size over bytes per second: 176400 bytes at 88200 per second last 2 seconds. A
        // "data" chunk met before a usable "fmt " chunk finds byteRate still 0 and gives nullopt.
        if (id == "data")
            return byteRate ? std::optional<double>(static_cast<double>(size) / byteRate)
                            : std::nullopt;
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}
}  // namespace

Resources::Resources(std::filesystem::path assets) : assets_(std::move(assets)) {}

// The exact lookup uses the map's order; only a miss pays for the scan over the entries. If
// several keys differ from the path just in case, the first in key order wins.
template <class Map>
auto Resources::findPath(Map& m, const std::string& path) -> decltype(m.find(path)) {
    auto it = m.find(path);
    if (it != m.end()) return it;
    for (auto i = m.begin(); i != m.end(); ++i)
        if (sameIgnoringCase(i->first, path)) return i;
    return m.end();
}

// Tries the exact spelling with every extension before walking the folders, so an exact ".jpeg"
// beats a differently spelled ".png". Within the exact pass the order of `exts` decides.
std::optional<std::filesystem::path> Resources::assetFile(
    const std::string& path, std::initializer_list<const char*> exts) const {
    if (!safeRelative(path)) return std::nullopt;
    std::error_code ec;
    for (const char* ext : exts) {
        auto exact = assets_ / (path + ext);
        if (std::filesystem::is_regular_file(exact, ec)) return exact;
    }
    // Walk the folders matching each part ignoring case.
    std::filesystem::path at = assets_;
    std::vector<std::string> parts;
    for (const auto& part : std::filesystem::path(path)) parts.push_back(part.string());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        bool last = i + 1 == parts.size();
        std::optional<std::filesystem::path> next;
        if (!std::filesystem::is_directory(at, ec)) return std::nullopt;
        for (const auto& entry : std::filesystem::directory_iterator(at, ec)) {
            std::string name = entry.path().filename().string();
            if (!last) {
                // Parts before the last must name folders; the last must name a regular file once
                // an extension is added. "IMages/fl/MX" can so reach Images/fl/mx.png.
                if (entry.is_directory(ec) && sameIgnoringCase(name, parts[i])) next = entry.path();
            } else {
                for (const char* ext : exts)
                    if (entry.is_regular_file(ec) && sameIgnoringCase(name, parts[i] + ext))
                        next = entry.path();
            }
            // The first matching entry is taken, in whatever order the file system lists the
            // folder.
            if (next) break;
        }
        if (!next) return std::nullopt;
        at = *next;
    }
    return at;
}

void Resources::registerTemplate(const std::string& path, TemplateBuilder builder) {
    templates_[path] = std::move(builder);
}

void Resources::registerTemplate(const std::string& path, nlohmann::json description) {
    // The builder is handed out by value, so the parsed description is shared by its copies
    // instead of being duplicated with each.
    auto d = std::make_shared<const nlohmann::json>(std::move(description));
    templates_[path] = [d](GameObject& root) { fillObject(root.engine(), root, *d); };
}

// Asking may load the description file and register it, as templateBuilder() does.
bool Resources::hasTemplate(const std::string& path) const {
    return static_cast<bool>(templateBuilder(path));
}

// A description file is parsed once and then registered under the requested path, so later changes
// to the file go unnoticed. The const_cast allows that caching from a const method. Failures are
// not remembered and are tried again on the next call.
TemplateBuilder Resources::templateBuilder(const std::string& path) const {
    auto& self = const_cast<Resources&>(*this);
    if (auto it = findPath(self.templates_, path); it != self.templates_.end()) return it->second;
    auto file = assetFile(path, {".json"});
    if (!file) return {};
    auto text = readFile(*file);
    if (!text) return {};
    // With exceptions turned off, bad JSON comes back as a discarded value instead of a throw.
    auto j = nlohmann::json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        logError("template '" + path + "' is not a JSON object");
        return {};
    }
    self.registerTemplate(path, std::move(j));
    return self.templates_[path];
}

void Resources::registerPicture(const std::string& path, Picture picture) {
    pictures_[path] = std::make_shared<const Picture>(std::move(picture));
}

void Resources::registerPictureMaker(const std::string& prefix, PictureMaker maker) {
    pictureMakers_[prefix] = std::move(maker);
}

// The order is registered pictures, pictures loaded earlier, makers, then files, so a registered
// picture hides a file of the same path.
PicturePtr Resources::picture(const std::string& path) {
    if (auto it = findPath(pictures_, path); it != pictures_.end()) return it->second;
    if (auto it = findPath(loadedPictures_, path); it != loadedPictures_.end()) return it->second;
    // The longest matching prefix makes it.
    const PictureMaker* maker = nullptr;
    // For "Images/fl/MX", a maker for "Images/fl/" (10 characters) beats one for "Images/" (7).
    // Only the best maker is asked, not the shorter ones after it.
    std::size_t best = 0;
    for (const auto& [prefix, fn] : pictureMakers_)
        if (startsWithIgnoringCase(path, prefix) && prefix.size() >= best) {
            maker = &fn;
            best = prefix.size();
        }
    if (maker) {
        Picture p = (*maker)(path);
        // An empty result means the maker has none, and the search goes on to the files. A made
        // picture is stored with the registered ones, so releaseUnused() leaves it alone.
        if (!p.empty()) {
            auto ptr = std::make_shared<const Picture>(std::move(p));
            pictures_[path] = ptr;
            return ptr;
        }
    }
    auto file = assetFile(path, {".png", ".jpg", ".jpeg"});
    if (!file) return nullptr;
    auto bytes = readFile(*file);
    if (!bytes) return nullptr;
    Picture p = Picture::decode(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
    if (p.empty()) {
        logError("picture '" + path + "' could not be decoded");
        return nullptr;
    }
    auto ptr = std::make_shared<const Picture>(std::move(p));
    loadedPictures_[path] = ptr;
    return ptr;
}

Sprite Resources::sprite(const std::string& path) {
    PicturePtr p = picture(path);
    if (!p) return {};
    // The sprite keeps the path as the caller spelled it, even if the picture was found under
    // another spelling.
    return Sprite{path, std::move(p)};
}

void Resources::registerSound(const std::string& path, SoundClip clip) {
    if (clip.path.empty()) clip.path = path;
    sounds_[path] = std::make_shared<const SoundClip>(std::move(clip));
}

void Resources::registerSound(const std::string& path, SoundClipPtr clip) {
    // A null clip is ignored, so it neither replaces an earlier clip nor hides a file.
    if (clip) sounds_[path] = std::move(clip);
}

SoundClipPtr Resources::sound(const std::string& path) {
    if (auto it = findPath(sounds_, path); it != sounds_.end()) return it->second;
    auto file = assetFile(path, {".wav", ".ogg"});
    if (!file) return nullptr;
    SoundClip clip;
    clip.path = path;
    clip.file = file->string();
    // The duration is set just for WAV data; for an .ogg file the clip keeps its default. The file
    // is read here for that alone, as the clip carries the file's path.
    if (auto bytes = readFile(*file))
        if (auto d = wavDuration(*bytes)) clip.duration = *d;
    auto ptr = std::make_shared<const SoundClip>(std::move(clip));
    sounds_[path] = ptr;
    return ptr;
}

void Resources::registerText(const std::string& path, std::string text) {
    texts_[path] = std::move(text);
}

// Text from a file is not cached: each call reads it again, with .json tried before .txt.
std::optional<std::string> Resources::text(const std::string& path) const {
    auto& self = const_cast<Resources&>(*this);
    if (auto it = findPath(self.texts_, path); it != self.texts_.end()) return it->second;
    auto file = assetFile(path, {".json", ".txt"});
    if (!file) return std::nullopt;
    return readFile(*file);
}

// Parses afresh on each call, so callers that need the value often should keep it. A missing
// resource gives nullopt silently; invalid JSON is also logged.
std::optional<nlohmann::json> Resources::json(const std::string& path) const {
    auto t = text(path);
    if (!t) return std::nullopt;
    auto j = nlohmann::json::parse(*t, nullptr, false);
    if (j.is_discarded()) {
        logError("text resource '" + path + "' is not valid JSON");
        return std::nullopt;
    }
    return j;
}

void Resources::releaseUnused() {
    // A count of 1 means the map holds the last reference. A dropped picture is loaded from its
    // file again when next asked for.
    std::erase_if(loadedPictures_, [](const auto& kv) { return kv.second.use_count() == 1; });
}

}  // namespace domino::engine
