#pragma once
// Resources by path: templates ("Prefabs/Tile"), pictures and sprites
// ("Images/Die3", "Images/fl/MX"), sounds and text resources ("i18n/es").
//
// Game code registers what it makes in code; what is not registered is
// looked for under the assets folder: a template description
// assets/<path>.json, a text resource assets/<path>.json or .txt, a picture
// assets/<path>.png or .jpg, a sound assets/<path>.wav or .ogg. A path that
// does not match exactly is tried again ignoring letter case, as the paths in
// game data are not always spelled consistently ("IMages/fl/MX").
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine/audio.h"
#include "platform/engine/picture.h"

namespace domino::engine {

class GameObject;

// Fills a freshly made object (the template's root) with children and
// components.
using TemplateBuilder = std::function<void(GameObject& root)>;
// Makes a picture on demand for paths below a prefix ("Images/fl/" -> a flag
// per country code); returns an empty picture when it has none.
using PictureMaker = std::function<Picture(const std::string& path)>;

class Resources {
  public:
    explicit Resources(std::filesystem::path assets);

    const std::filesystem::path& assetsFolder() const { return assets_; }
    void setAssetsFolder(std::filesystem::path p) { assets_ = std::move(p); }

    void registerTemplate(const std::string& path, TemplateBuilder builder);
    void registerTemplate(const std::string& path, nlohmann::json description);
    bool hasTemplate(const std::string& path) const;
    // The builder for a path (a registered one, or one reading the
    // description file); empty when there is none.
    TemplateBuilder templateBuilder(const std::string& path) const;

    void registerPicture(const std::string& path, Picture picture);
    void registerPictureMaker(const std::string& prefix, PictureMaker maker);
    // nullptr when there is none.
    PicturePtr picture(const std::string& path);
    Sprite sprite(const std::string& path);

    void registerSound(const std::string& path, SoundClip clip);
    // A clip shared with other engines as it stands (made once per process).
    void registerSound(const std::string& path, SoundClipPtr clip);
    SoundClipPtr sound(const std::string& path);

    void registerText(const std::string& path, std::string text);
    std::optional<std::string> text(const std::string& path) const;
    // A text resource parsed as JSON; nullopt when missing or not JSON.
    std::optional<nlohmann::json> json(const std::string& path) const;

    // Drops pictures and sounds loaded from files that nothing holds.
    void releaseUnused();

  private:
    template <class Map>
    static auto findPath(Map& m, const std::string& path) -> decltype(m.find(path));
    std::optional<std::filesystem::path> assetFile(const std::string& path,
                                                   std::initializer_list<const char*> exts) const;

    std::filesystem::path assets_;
    std::map<std::string, TemplateBuilder> templates_;
    std::map<std::string, PicturePtr> pictures_;
    std::map<std::string, PicturePtr> loadedPictures_;
    std::map<std::string, PictureMaker> pictureMakers_;
    std::map<std::string, SoundClipPtr> sounds_;
    std::map<std::string, std::string> texts_;
};

}  // namespace domino::engine
