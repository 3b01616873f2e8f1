#pragma once
// The table camera's behaviour: zoom by pinch or mouse wheel, a swing of a
// few degrees around the table by dragging, the three views of the table
// scene (play, watch, lobby) and the screenshot of the final score.
#include <functional>
#include <string_view>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/object.h"

namespace domino {

namespace engine {
class Camera;
class Picture;
}  // namespace engine

class PanZoom : public engine::Behaviour {
  public:
    bool zoomActive = true;  // pinch, wheel and drag act only while set
    engine::Vec3 touchStart{};
    engine::Vec3 tableCenter{};
    engine::Vec3 initialVector{};
    float zoomOutMin = 10;  // closest zoom (orthographic size)
    float zoomOutMax = 20;
    float YRotationSpeed = 3;
    float angleMaxY = 8;  // degrees either way; 5 in play, 20 watching, once a drag is handled
    bool WatchMode = false;

    // The view as the scene set it, taken once at start, and the view the
    // current mode returns to. Shared by every camera of the kind.
    static inline engine::Vec3 absIniPosition{};
    static inline engine::Quat absIniRotation{};
    static inline float absIniZoom = 0;
    static inline engine::Vec3 initialPosition{};
    static inline engine::Quat initialRotation{};
    static inline float initialZoom = 0;

    // The table mat whose centre the camera swings around.
    static constexpr std::string_view kTableMatPath = "/ClassicRoundTable1/TableMat";
    static constexpr std::string_view kLogoPath = "Images/logo/corvaLixURLAndroid";
    // The bars the watch view keeps the table clear of.
    static constexpr std::string_view kTopBarPath = "/Canvas/RankBar";
    static constexpr std::string_view kBottomBarPath = "/Canvas/BottomBar";
    // Screen pixels kept free on each side of the watched table, across and
    // up, for the seat labels beside the hands.
    engine::Vec2 watchLabelRoom{110, 40};

    // The camera's place and orthographic size that show every one of
    // `points` inside `band` (screen pixels, lower-left origin) of a screen
    // `screen` big, looking along the camera's axis from `position` with the
    // axes `right` and `up`; size 0 when nothing can be framed.
    struct Framing {
        engine::Vec3 position;
        float size = 0;
    };
    static Framing frame(const std::vector<engine::Vec3>& points, engine::Vec3 position,
                         engine::Vec3 right, engine::Vec3 up, engine::Vec2 screen,
                         engine::Rect band);
    // What a watched table must show: the four hands' pieces at rest, which
    // also enclose the line of play.
    static std::vector<engine::Vec3> watchedTableExtent();

    void setZoomActive(bool active) { zoomActive = active; }
    // A positive increment zooms in; the size stays within [zoomOutMin, zoomOutMax].
    void zoom(float increment);
    void reset();      // the play view
    void watchMode();  // the watch view
    void lobbyMode();  // the lobby view

    // Captures the camera's picture of width x height pixels at the end of
    // the frame, with the logo, into the table driver's encodedShot (Base64
    // JPEG); `callback` runs two seconds later, also when the capture failed.
    engine::Routine takeScreenShot(int width, int height, std::function<void()> callback);
    // Blends `logo` into `back`: centred across, its lowest row on row 140
    // from the bottom, each channel moved toward the logo's by its alpha.
    static void CombineTexture(engine::Picture& back, const engine::Picture& logo);

    void start() override;
    void update() override;
    // It only follows the pointer, the wheel and the fingers.
    PanZoom() { restForever(); }
    std::string_view typeName() const override { return "PanZoom"; }

  private:
    engine::Camera* camera() const;
    engine::Vec3 pointerWorld() const;
    // The signed angle in degrees of the camera's offset from initialVector
    // about the vertical.
    float swingAngle() const;
    // The press that began the current drag landed on the interface.
    bool pressOnInterface_ = false;
};

}  // namespace domino
