/*
 * Draws the engine's scene through the GL renderer: first the table's boxes, quads, glows and
 * sparks in 3D, then the canvases as flat rectangles and text. paint() sets the frame number, the
 * screen size in interface units and the pressed object, slides the panels, and walks each canvas;
 * open drop-down lists are queued on that walk and drawn last. Textures for pictures and texts are
 * cached between frames and purged at the start of some frames. paintLabels() uses the screen size
 * that paint() stored, so paint() has to come first.
 */
#include "platform/sdl/scene_painter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <optional>
#include <string_view>

namespace domino::sdl {

using namespace domino::engine;

namespace {

// Time for a panel to go from closed to fully open. A frame of 0.022 s moves it a tenth of the
// way.
constexpr float kSlideSeconds = 0.22f;

// The anchors run row by row (upper, middle, lower), each left, centre, right;
// the row is the anchor / 3.
static_assert(static_cast<int>(TextAnchor::MiddleLeft) == 3 &&
              static_cast<int>(TextAnchor::LowerRight) == 8);

// Gives 0 for left, 1 for centre, 2 for right: MiddleLeft is 3, and 3 % 3 = 0; LowerRight is 8,
// and 8 % 3 = 2.
int anchorColumn(TextAnchor a) {
    return static_cast<int>(a) % 3;
}

// Takes a rectangle from interface units to pixels. Layout and scroll offsets are in units, clips
// and draw calls in pixels.
Rect scaled(Rect r, float s) {
    return {r.x * s, r.y * s, r.width * s, r.height * s};
}

// Rectangles that don't meet give a zero width or height, never a negative one: spans 0..10 and
// 20..30 give x = 20, width 0. Callers must test the size, as the corner alone says nothing.
Rect intersect(Rect a, Rect b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width),
          y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Brightness and alpha are scaled apart, so a control can be darkened without becoming
// see-through, and faded without becoming darker.
GlColour times(GlColour c, float k, float alpha = 1) {
    return {c.r * k, c.g * k, c.b * k, c.a * alpha};
}

// A cheap, stable hash for particle directions.
float hash01(std::uint64_t a, int b) {
    // The products are meant to wrap round, which is well defined for unsigned numbers.
    std::uint64_t x =
        a * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(b) * 0xBF58476D1CE4E5B9ull;
    x ^= x >> 31;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 29;
    // Keeps 24 bits, which a float holds exactly, so the result lies in [0, 1) and can't round up
    // to 1.
    return static_cast<float>(x & 0xFFFFFF) / 16777216.0f;
}

// Calls fn for the topmost canvas of each active branch, lowest sortingOrder first, so that higher
// ones are painted over it. The search stops at a canvas even when it is disabled; canvases nested
// inside one are left to paintNode, which meets them as children.
void forEachCanvas(const Engine& e, const std::function<void(GameObject&, int)>& fn) {
    std::vector<std::pair<int, GameObject*>> found;
    std::function<void(GameObject*)> look = [&](GameObject* o) {
        if (o->destroyed() || !o->activeSelf()) return;
        if (auto* cv = o->getComponent<Canvas>()) {
            if (cv->enabled()) found.push_back({cv->sortingOrder, o});
            return;
        }
        for (GameObject* c : o->children()) look(c);
    };
    for (GameObject* r : e.roots()) look(r);
    // The sort must be stable: canvases of equal order keep their order in the tree, and so don't
    // swap places from frame to frame.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [order, o] : found) fn(*o, order);
}

}  // namespace

// Turns the engine's [row][col] layout into GL's column-major one: m[0][3] lands in g[12].
GlMatrix toGl(const Mat4& m) {
    GlMatrix g{};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col) g[col * 4 + row] = m.m[row][col];
    return g;
}

GlColour toGl(Color c) {
    return {c.r, c.g, c.b, c.a};
}

// The view matrix is the inverse of the camera's position and rotation. Scale is left at one, so a
// scaled camera object does not stretch the picture.
GlMatrix cameraViewProjection(const Camera& cam, float aspect) {
    const Transform& ct = cam.transform();
    Mat4 view = Mat4::trs(ct.position(), ct.rotation(), Vec3::one()).inverse();
    // orthographicSize is half the height seen: with size 5 and aspect 1.6 the view spans 16 by 10
    // units.
    GlMatrix proj = cam.orthographic
                        ? glOrtho(cam.orthographicSize * aspect, cam.orthographicSize, cam.nearClip,
                                  cam.farClip)
                        : glPerspective(cam.fieldOfView, aspect, cam.nearClip, cam.farClip);
    return glMultiply(proj, toGl(view));
}

// The cached textures belong to the painter, so the renderer must still be usable when it is
// destroyed.
ScenePainter::~ScenePainter() {
    for (auto& [k, t] : textures_) gl_.release(t.texture);
    for (auto& [k, t] : texts_) gl_.release(t.texture);
}

// Returns the GL texture of a picture, uploading it on first use, or 0 for no picture or an empty
// one. The cache is keyed by address and holds the picture weakly, so it does not keep pictures
// alive. The bytes are read only at upload.
GLuint ScenePainter::textureFor(const PicturePtr& picture) {
    if (!picture || picture->empty()) return 0;
    auto it = textures_.find(picture.get());
    if (it != textures_.end()) {
        // A matching address is not enough: the old picture may have died and a new one been
        // placed there. Only a live weak pointer to the same object counts as a hit.
        if (it->second.picture.lock() == picture) {
            it->second.lastFrame = frame_;
            return it->second.texture.id;
        }
        gl_.release(it->second.texture);  // the address was reused by another picture
        textures_.erase(it);
    }
    TextureEntry e;
    e.picture = picture;
    e.texture = gl_.upload(picture->width(), picture->height(), picture->bytes().data());
    e.lastFrame = frame_;
    GLuint id = e.texture.id;
    textures_.emplace(picture.get(), std::move(e));
    return id;
}

// Returns the cached image of a text, rendering it on first use, or null when nothing came out.
// Colour is not part of the key, as it is applied when drawing; shadow, rim and letters share one
// texture. The pointer leads into the cache and is good only until purge() drops the entry.
const GlTexture* ScenePainter::textTexture(const std::string& text, int pixelSize, bool bold,
                                           int wrap) {
    auto key = std::make_tuple(text, pixelSize, bold, wrap);
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        TextImage img = text_.render(text, pixelSize, bold, wrap);
        TextEntry e;
        // Uploaded without smoothing, since paintTextIn draws it at its own size on whole pixels.
        // An empty image is cached too, with id 0, so it isn't rendered again each frame.
        if (img.width > 0) e.texture = gl_.upload(img.width, img.height, img.rgba.data(), false);
        it = texts_.emplace(key, std::move(e)).first;
    }
    it->second.lastFrame = frame_;
    return it->second.texture.id ? &it->second.texture : nullptr;
}

void ScenePainter::purge() {
    // Pictures nobody holds any more, and texts not drawn for a few seconds.
    for (auto it = textures_.begin(); it != textures_.end();) {
        // The texture must be released before the entry is erased, as the entry holds the only
        // record of its id here.
        if (it->second.picture.expired()) {
            gl_.release(it->second.texture);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = texts_.begin(); it != texts_.end();) {
        // With a purge every 120 frames, a text goes 181 to 300 frames after its last use.
        if (frame_ - it->second.lastFrame > 180) {
            gl_.release(it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
    // An effect's key may point to an object already gone, so only its token is asked, and the key
    // is not followed.
    for (auto it = effects_.begin(); it != effects_.end();)
        it = it->second.first.expired() ? effects_.erase(it) : std::next(it);
}

// Paints one frame of width x height pixels, with scale pixels to an interface unit. Without the
// interface it returns early, and the panels, recorded texts, open lists and last time stay as the
// previous interface frame left them.
void ScenePainter::paint(Engine& engine, const Camera* camera, int width, int height, float scale,
                         bool withInterface) {
    ++frame_;
    // Done before anything is drawn, so no texture handed out during this frame is deleted while
    // in use.
    if (frame_ % 120 == 0) purge();
    // The screen in interface units: 1920 pixels at scale 1.5 are 1280 units. The scale must not
    // be zero.
    screen_ = {width / scale, height / scale};
    Color bg = camera ? camera->backgroundColor : Color{0.05f, 0.07f, 0.06f, 1};
    gl_.beginFrame(width, height, toGl(bg));
    if (camera) paintTable(engine, *camera, width, height);
    if (!withInterface) return;

    // What the pointer holds down shows pressed.
    const InputState& in = engine.inputState();
    // Compared by address in paintNode, so only the object itself is darkened, not its children.
    pressed_ = in.pointerHeld ? engine.interfaceObjectAt(in.pointerPosition) : nullptr;

    // Must come before the canvases are painted: paintNode reads both the positions and the
    // openness set here.
    animatePanels(engine);
    drawnTexts_.clear();
    textClip_ = {0, 0, static_cast<float>(width), static_cast<float>(height)};
    gl_.begin2D();
    // The queue holds raw pointers, so those of the last frame are dropped before the walk fills
    // it again.
    pendingLists_.clear();
    forEachCanvas(engine, [&](GameObject& root, int) { paintCanvas(engine, root, scale); });
    // Open drop-down lists lie over everything.
    openLists_.clear();
    // The walk leaves the text clip at that of the last node drawn, which would cut the lists'
    // texts out of the record.
    textClip_ = {0, 0, static_cast<float>(width), static_cast<float>(height)};
    for (auto& [d, px] : pendingLists_) paintDropdownList(engine, *d, px, scale);
    // Needed even when no list is open, because the last node painted leaves its clip set.
    gl_.clearClip();
    // Stored last, as animatePanels measures its time step from the previous value.
    lastTime_ = engine.time();
}

namespace {
// A table object whose animator (its own or an ancestor's) has "open" false
// is put away, as the table is in the lobby.
bool putAway(const GameObject& o) {
    // One closed level is enough: an object under an open animator is still put away if an
    // animator further up is closed.
    for (const GameObject* p = &o; p; p = p->parent())
        if (auto* a = p->getComponent<Animator>();
            a && a->hasParameter("open") && !a->getBool("open"))
            return true;
    return false;
}
// A quad's local frame scaled to its size. A quad sized in x and z (no
// height) lies flat, facing up, like the markers on a piece's top face;
// otherwise it stands in x and y, facing -z.
Mat4 quadModel(const Renderer& r, float grow = 1.0f) {
    // Growing before the test below is harmless, since a zero height stays zero.
    Vec3 s = r.size * grow;
    bool flat = s.y == 0 && s.z != 0;
    // A size of (2, 0, 3) makes a quad 2 wide and 3 high, and the quarter turn about x lays that
    // height along z.
    Mat4 local = flat ? Mat4::trs(Vec3::zero(), Quat::euler(90, 0, 0), Vec3{s.x, s.z, 1})
                      : Mat4::trs(Vec3::zero(), Quat::identity(), s);
    return r.transform().localToWorld() * local;
}
}  // namespace

// Boxes are drawn as they are met, while quads and glows are collected and drawn afterwards, so
// that markers and light come over the solid pieces. The particles come last.
void ScenePainter::paintTable(Engine& engine, const Camera& cam, int width, int height) {
    float aspect = height > 0 ? static_cast<float>(width) / height : 1.0f;
    const Transform& ct = cam.transform();
    gl_.setViewProjection(cameraViewProjection(cam, aspect));

    auto renderers = engine.findObjectsOfType<Renderer>();
    std::vector<Renderer*> quads, glows;
    for (Renderer* r : renderers) {
        if (!r->enabled() || putAway(r->gameObject())) continue;
        const Material& m = r->material;
        GLuint tex = textureFor(m.texture.picture);
        bool halo = r->gameObject().name().find("Halo") != std::string::npos;
        if (r->shape == Renderer::Shape::Quad) {
            // A quad becomes a glow by its name or by shining without a picture. One with a
            // picture stays an ordinary quad, and its emission is not used.
            if (halo || (m.emissionEnabled && !tex))
                glows.push_back(r);
            else
                quads.push_back(r);
            continue;
        }
        // The rightmost matrix acts first: the unit box is stretched to the renderer's size, then
        // placed by the object's own transform.
        Mat4 model =
            r->transform().localToWorld() * Mat4::trs(Vec3::zero(), Quat::identity(), r->size);
        GlColour c = toGl(m.color);
        c.a = 1;  // boxes are solid, whatever the colour's alpha
        GlColour em = m.emissionEnabled ? toGl(m.emission) : GlColour{0, 0, 0, 0};
        std::array<GLuint, 6> faces{};
        // Index 2 is the +y face, so the picture appears on top only and the other faces stay
        // plain.
        faces[2] = tex;
        gl_.drawBox(toGl(model), c, em, faces);
    }
    std::stable_sort(quads.begin(), quads.end(),
                     [](Renderer* a, Renderer* b) { return a->sortingOrder < b->sortingOrder; });
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Negative values pull the quads slightly nearer in depth; without that, a quad in the same
    // plane as a box's face would flicker against it.
    glPolygonOffset(-1, -2);  // faces laid on a box draw over it
    for (Renderer* r : quads) {
        Mat4 model = quadModel(*r);
        gl_.drawQuad3D(toGl(model), toGl(r->material.color),
                       textureFor(r->material.texture.picture));
    }
    // Switched off again so that the shift does not carry over into the glows and the interface.
    glDisable(GL_POLYGON_OFFSET_FILL);
    for (Renderer* r : glows) {
        Mat4 model = quadModel(*r, 1.35f);
        const Material& m = r->material;
        GlColour c = m.emissionEnabled ? toGl(m.emission) : toGl(m.color);
        // The alpha comes from the plain colour even when the emission gives the hue, and never
        // falls below 0.35: 0.1 becomes 0.35, 0.8 stays.
        c.a = std::max(0.35f, m.color.a);
        gl_.drawGlow3D(toGl(model), c);
    }

    // Particle effects: sparks flying out from the effect's place, facing the camera.
    Quat facing = ct.rotation();
    for (ParticleEffect* fx : engine.findObjectsOfType<ParticleEffect>()) {
        if (!fx->enabled() || !fx->isPlaying()) {
            // Forgetting the start time makes the effect begin from zero when it next plays.
            effects_.erase(fx);
            continue;
        }
        auto [it, fresh] = effects_.try_emplace(fx, fx->aliveToken(), engine.time());
        // An expired token means that another effect now lives at this address, so it gets a clock
        // of its own instead of the old one's.
        if (!fresh && it->second.first.expired()) it->second = {fx->aliveToken(), engine.time()};
        // A paused effect shows its particles still, where they were.
        const bool still = fx->isPaused();
        double elapsed = still ? fx->pausedAfter() : engine.time() - it->second.second;
        // The start moves along while paused, so playing resumes where it stopped: paused after
        // 0.5 s, at time 12 the start is 11.5, and at 12.1 the effect is 0.6 s old.
        if (still) it->second.second = engine.time() - elapsed;
        // The lower bound keeps a zero duration out of the division below.
        double duration = std::max(0.1, fx->duration);
        // The place within the current cycle, from 0 up to 1: 2.5 s into a 2 s effect gives 0.25.
        // The effect repeats until it is stopped.
        float t = static_cast<float>(std::fmod(elapsed, duration) / duration);
        Vec3 origin = fx->transform().position();
        std::uint64_t seed = fx->gameObject().id();
        // A negative count draws none. The upper bound of 28 also keeps the hash inputs below, set
        // 100 apart, from overlapping.
        const int sparks = std::clamp(fx->maxParticles, 0, 28);
        for (int i = 0; i < sparks; ++i) {
            // No state is kept for a spark: its direction and speed are hashed from the object's
            // id and its index, the same in each frame, and only t moves it.
            float a = hash01(seed, i) * 2 * kPi, up = hash01(seed, i + 100);
            float speed = 2.0f + 4.0f * hash01(seed, i + 200);
            // Sparks age at 0.8 to 1.2 times the cycle's pace. At 1.2 a spark is burnt out at t =
            // 0.83; at 0.8 it has reached only 0.8 when the cycle ends.
            float life = std::clamp(t * (0.8f + 0.4f * hash01(seed, i + 300)), 0.0f, 1.0f);
            Vec3 dir{std::cos(a), 0.6f + up, std::sin(a)};
            // Straight flight plus a fall that grows with the square of life, 2 units at its end.
            Vec3 p = origin + dir * (speed * life) + Vec3{0, -2.0f * life * life, 0};
            float size = 0.9f * (1.0f - life) + 0.15f;
            GlColour c = toGl(fx->color);
            if (still) {
                // Coins set down: a small stack of them, in their own colour.
                for (int k = 0; k < 3; ++k)
                    gl_.drawGlow3D(
                        toGl(Mat4::trs(p + Vec3{0, 0.35f * k, 0}, facing, Vec3{1.1f, 1.1f, 1.1f})),
                        c);
                continue;
            }
            c.a *= (1.0f - life);
            gl_.drawGlow3D(toGl(Mat4::trs(p, facing, Vec3{size, size, size})), c);
        }
        // the flash at the start
        if (t < 0.3f) {
            // The flash shrinks and fades over the first 30% of each cycle: at t = 0.15 it is 1.5
            // across with its alpha multiplied by 0.4.
            float s = 3.0f * (1 - t / 0.3f);
            GlColour c = toGl(fx->color);
            c.a *= 0.8f * (1 - t / 0.3f);
            gl_.drawGlow3D(toGl(Mat4::trs(origin, facing, Vec3{s, s, s})), c);
        }
    }
}

// Writes the positions straight into the engine's RectTransforms. Each slide remembers the resting
// place (base) and the position last written; if the transform differs from the latter, something
// else has moved it, and its position becomes the new base.
void ScenePainter::animatePanels(Engine& engine) {
    // Panels opened by an animator's "open" slide up from below and fade in;
    // closed ones rest far below the screen, out of reach of the pointer.
    float dt = static_cast<float>(std::clamp(engine.time() - lastTime_, 0.0, 0.1));
    for (Animator* a : engine.findObjectsOfType<Animator>()) {
        if (!a->hasParameter("open")) continue;
        auto* rt = a->gameObject().getComponent<RectTransform>();
        if (!rt) continue;
        Slide& s = slides_[a->gameObject().id()];
        bool open = a->getBool("open");
        // A negative openness marks a panel not seen before; it starts fully open or closed,
        // without sliding.
        if (s.openness < 0) {
            s.openness = open ? 1.0f : 0.0f;
            s.base = rt->anchoredPosition;
        } else if (!(rt->anchoredPosition == s.lastSet)) {
            s.base = rt->anchoredPosition;  // the game moved it: that is the new resting place
        }
        float step = dt / kSlideSeconds;
        s.openness = open ? std::min(1.0f, s.openness + step) : std::max(0.0f, s.openness - step);
        // Quick at first, slow at the end: half open gives 0.75, which leaves a drop of 0.25 *
        // 0.35 of the screen's height, or 63 units of 720.
        float eased = 1 - (1 - s.openness) * (1 - s.openness);
        float drop = s.openness <= 0 ? 100000.0f : (1 - eased) * screen_.y * 0.35f;
        rt->anchoredPosition = s.base - Vec2{0, drop};
        // Must be exactly the value in the transform, as the next frame compares the two for
        // equality.
        s.lastSet = rt->anchoredPosition;
    }
    // Snapping views: the current page sits in the middle of the view, the
    // others beside it, a tenth of a panel apart (a view wider than its
    // panels shows the neighbours too).
    for (SnapScrollView* v : engine.findObjectsOfType<SnapScrollView>()) {
        auto* vrt = v->gameObject().getComponent<RectTransform>();
        if (!vrt) continue;
        const float viewWidth = vrt->screenRect(screen_).width;
        auto panels = v->panels();
        for (std::size_t i = 0; i < panels.size(); ++i) {
            auto* prt = panels[i]->getComponent<RectTransform>();
            if (!prt) continue;
            const float panelWidth = prt->screenRect(screen_).width;
            // Pages are spaced by the panel's own width but never more than the view's; a panel
            // without a width takes the view's.
            const float width = panelWidth > 0 ? std::min(panelWidth, viewWidth) : viewWidth;
            Slide& s = slides_[panels[i]->id()];
            if (s.openness < 0) {
                // Only marks the entry as seen; pages are not faded, and follow currentPage()
                // directly.
                s.openness = 1;
                s.base = prt->anchoredPosition;
            } else if (!(prt->anchoredPosition == s.lastSet)) {
                s.base = prt->anchoredPosition;
            }
            // With page 1 current, no centreShift and a width of 400, panel 2 is put 1 * 400 * 1.1
            // = 440 units to the right of its base.
            prt->anchoredPosition =
                s.base +
                Vec2{(static_cast<float>(i) - v->currentPage() - v->centreShift) * width * 1.1f, 0};
            s.lastSet = prt->anchoredPosition;
        }
    }
}

void ScenePainter::paintCanvas(Engine& engine, GameObject& root, float scale) {
    Rect all{0, 0, screen_.x * scale, screen_.y * scale};
    paintNode(engine, root, scale, 1.0f, all, {0, 0});
}

// Draws an object, then its children over it, then its caret. The clip is in pixels, while offset,
// the sum of the scrolling above, is in interface units. Alpha is multiplied down the tree; the
// tint for pressed or disabled controls is not handed on.
void ScenePainter::paintNode(Engine& engine, GameObject& o, float scale, float alpha, Rect clip,
                             Vec2 offset) {
    if (o.destroyed() || !o.activeSelf()) return;
    if (auto* cv = o.getComponent<Canvas>(); cv && !cv->enabled()) return;
    if (auto* a = o.getComponent<Animator>(); a && a->hasParameter("open")) {
        auto it = slides_.find(o.id());
        if (it != slides_.end()) {
            // A closed panel is skipped with everything under it, while a sliding one fades its
            // whole branch.
            if (it->second.openness <= 0) return;
            alpha *= it->second.openness;
        }
    }
    auto* rt = o.getComponent<RectTransform>();
    Rect r{};
    Rect px{};
    if (rt) {
        r = rt->screenRect(screen_);
        r.x += offset.x;
        r.y += offset.y;
        px = scaled(r, scale);
    }
    auto* sel = o.getComponent<Selectable>();
    float tint = 1.0f;
    // A control that cannot be used is drawn darker, not fainter: what lies
    // behind it must not show through.
    if (sel && !sel->interactable)
        tint = 0.6f;
    else if (sel && pressed_ == &o)
        tint = 0.75f;

    // Governs only what the object itself draws. Children are still visited, as they may reach
    // beyond their parent, and an object without a RectTransform has nothing of its own to draw.
    bool visible = clip.width > 0 && clip.height > 0 && (!rt || intersect(px, clip).width > 0);
    if (rt && visible) {
        textClip_ = clip;
        gl_.setClip(static_cast<int>(clip.x), static_cast<int>(clip.y),
                    static_cast<int>(std::ceil(clip.width)),
                    static_cast<int>(std::ceil(clip.height)));
        // Components draw in list order, so a later one covers an earlier one.
        for (const auto& comp : o.components()) {
            if (comp->destroyed() || !comp->enabled()) continue;
            if (auto* img = dynamic_cast<engine::Image*>(comp.get())) {
                GlColour c = times(toGl(img->color), tint, alpha);
                GLuint tex = textureFor(img->sprite.picture);
                Rect box = px;
                // Fits the picture inside the box and centres it: a 200x100 picture in a 100x100
                // box has pa = 2 against ra = 1, so it is drawn 50 high and moved up by 25.
                if (tex && img->preserveAspect) {
                    float pa = static_cast<float>(img->sprite.picture->width()) /
                               img->sprite.picture->height();
                    float ra = px.width / std::max(1.0f, px.height);
                    if (pa > ra)
                        box.height = px.width / pa, box.y += (px.height - box.height) / 2;
                    else
                        box.width = px.height * pa, box.x += (px.width - box.width) / 2;
                }
                // The fill cuts the drawn width and the texture's range alike, so at 0.4 the left
                // 40% of the picture shows, unsqueezed.
                float fill = std::clamp(img->fillAmount, 0.0f, 1.0f);
                // Only controls without a picture get rounded corners, limited to a third of the
                // height so that low ones keep their shape.
                float radius = (!tex && sel) ? std::min(12.0f * scale, box.height / 3) : 0;
                gl_.drawRect(box.x, box.y, box.width * fill, box.height, c, tex, radius,
                             {0, 0, fill, 1});
            } else if (auto* t = dynamic_cast<Text*>(comp.get())) {
                paintText(*t, px, scale, times(toGl(t->color), tint, alpha));
            }
        }
        if (auto* tg = o.getComponent<Toggle>()) {
            // A switch drawn when the toggle has no pictures of its own.
            bool drawn = false;
            for (GameObject* c : o.children()) drawn |= c->getComponent<Graphic>() != nullptr;
            if (!drawn && !o.getComponent<Graphic>()) {
                // The switch is twice as wide as high and sits at the right: in a 100x30 box h is
                // 30, and the pill covers x from 40 to 100.
                float h = std::min(px.height, px.width / 2);
                Rect pill{px.x + px.width - 2 * h, px.y + (px.height - h) / 2, 2 * h, h};
                GlColour on{0.2f, 0.75f, 0.3f, alpha}, off{0.45f, 0.45f, 0.5f, alpha};
                gl_.drawRect(pill.x, pill.y, pill.width, pill.height, tg->isOn() ? on : off, 0,
                             h / 2);
                float k = h * 0.8f;
                // The knob is 0.8 h wide with a margin of 0.1 h: for h = 30 it starts 33 pixels
                // into the pill when on, and 3 when off.
                float kx = tg->isOn() ? pill.x + pill.width - h * 0.9f : pill.x + h * 0.1f;
                gl_.drawRect(kx, pill.y + h * 0.1f, k, k, {1, 1, 1, alpha}, 0, k / 2);
            }
        }
    }

    // Children: clipped by a scroll list, moved by its position.
    Rect childClip = clip;
    Vec2 childOffset = offset;
    GameObject* scrolled = nullptr;
    Vec2 scrollOffset{};
    if (auto* sr = o.getComponent<ScrollRect>(); sr && rt) {
        GameObject* viewport = o.find("Viewport");
        // Without a usable viewport the list's own rectangle is the window.
        Rect view = r;
        if (viewport)
            if (auto* vrt = viewport->getComponent<RectTransform>()) {
                view = vrt->screenRect(screen_);
                view.x += offset.x;
                view.y += offset.y;
            }
        // Taken from the viewport before scrolling is applied, so the window stays put while its
        // contents move. Intersecting keeps nested lists inside their outer ones.
        childClip = intersect(clip, scaled(view, scale));
        if (sr->content && !sr->content->destroyed())
            if (auto* crt = sr->content->getComponent<RectTransform>()) {
                Rect content = crt->screenRect(screen_);
                Vec2 pos = sr->normalizedPosition();
                // Content that fits has no overflow, so its position does not move it.
                float overY = std::max(0.0f, content.height - view.height);
                float overX = std::max(0.0f, content.width - view.width);
                scrolled = sr->content.get();
                // y points up and a position of 1 is the top: with 1000 units of content in a view
                // of 400, 1 shifts by 0, 0.5 by 300, and 0 by 600, which brings up the last rows.
                scrollOffset = {sr->horizontal ? -pos.x * overX : 0.0f,
                                sr->vertical ? (1 - pos.y) * overY : 0.0f};
            }
    }
    // Pages beside the current one show only as far as the view reaches.
    if (auto* sv = o.getComponent<SnapScrollView>(); sv && rt) childClip = intersect(clip, px);

    auto* toggle = o.getComponent<Toggle>();
    for (GameObject* c : o.children()) {
        if (toggle && !toggle->isOn() && c->name() == "Checkmark") continue;
        Vec2 off = childOffset;
        // The shift goes to the content or to the direct child that holds it, such as the
        // viewport, and passes down from there. Siblings such as a scroll bar stay in place.
        if (c == scrolled || (scrolled && scrolled->isChildOf(c))) off = off + scrollOffset;
        paintNode(engine, *c, scale, alpha, childClip, off);
    }

    if (!rt || !visible) return;
    if (auto* f = o.getComponent<InputField>(); f && f->focused() && f->textComponent) {
        // The caret after the typed text, blinking twice a second.
        if (std::fmod(engine.time(), 1.0) < 0.6) {
            Text* t = f->textComponent.get();
            auto* trt = t->gameObject().getComponent<RectTransform>();
            Rect tr = trt ? scaled(trt->screenRect(screen_), scale) : px;
            // The same rounding as in paintTextIn, so that the measured width matches the letters
            // drawn.
            int size = std::max(4, static_cast<int>(std::lround(t->fontSize * scale)));
            auto [w, h] = text_.measure(t->text, size, t->bold);
            float x = tr.x + 2 * scale + w;
            // A centred text ends at the middle plus half its width: 80 pixels in a box of 200 end
            // at 140.
            if (anchorColumn(t->alignment) == 1) x = tr.x + (tr.width + w) / 2;
            // The children may have changed the clip since this object was drawn, so it is set
            // again.
            gl_.setClip(static_cast<int>(clip.x), static_cast<int>(clip.y),
                        static_cast<int>(clip.width), static_cast<int>(clip.height));
            gl_.drawRect(x, tr.y + (tr.height - h) / 2, std::max(1.0f, 1.5f * scale),
                         static_cast<float>(h), times(toGl(t->color), 1, alpha));
        }
    }
    // Only queued here; drawn now, the list would be covered by whatever is painted later.
    if (auto* d = o.getComponent<Dropdown>(); d && d->expanded()) pendingLists_.push_back({d, px});
}

namespace {

// A part of a text drawn in a colour of its own ("<color=red>-$500</color>").
struct ColourRun {
    // The text without its marks. The colour counts only when tinted is set; otherwise the run
    // takes the text's own.
    std::string text;
    bool tinted = false;
    GlColour colour{1, 1, 1, 1};
};

// Knows these lower-case names and # with six hex digits; anything else gives nothing, and the
// caller then leaves the mark as plain text. The alpha is always 1, as paintText puts the text's
// own in its place.
std::optional<GlColour> namedColour(std::string_view name) {
    static const std::pair<std::string_view, GlColour> names[] = {
        {"red", {1, 0, 0, 1}},        {"yellow", {1, 0.92f, 0.016f, 1}},
        {"green", {0, 1, 0, 1}},      {"white", {1, 1, 1, 1}},
        {"black", {0, 0, 0, 1}},      {"gold", {0.83f, 0.69f, 0.22f, 1}},
        {"orange", {1, 0.65f, 0, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}},
    };
    for (const auto& [n, c] : names)
        if (n == name) return c;
    if (name.size() == 7 && name[0] == '#') {
        unsigned v = 0;
        for (char ch : name.substr(1)) {
            const int d = std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0'
                          : (ch >= 'a' && ch <= 'f')                   ? ch - 'a' + 10
                          : (ch >= 'A' && ch <= 'F')                   ? ch - 'A' + 10
                                                                       : -1;
            if (d < 0) return std::nullopt;
            v = v * 16 + static_cast<unsigned>(d);
        }
        // "#ff8000" gives 255, 128 and 0, that is 1, about 0.5, and 0.
        return GlColour{((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f,
                        1};
    }
    return std::nullopt;
}

// The runs of a text with colour marks; empty when it has none. A mark that
// is not closed, or names no colour, is drawn as it stands.
std::vector<ColourRun> colourRuns(const std::string& text) {
    std::vector<ColourRun> runs;
    std::size_t at = 0;
    // "Pay <color=red>$5</color> now" becomes "Pay ", a tinted "$5" and " now".
    while (at < text.size()) {
        const auto open = text.find("<color=", at);
        // A failed search is passed along as npos, so finding the closing mark means that all
        // three parts were found.
        const auto nameEnd = open == std::string::npos ? open : text.find('>', open);
        const auto close = nameEnd == std::string::npos ? nameEnd : text.find("</color>", nameEnd);
        std::optional<GlColour> colour;
        if (close != std::string::npos)
            colour = namedColour(std::string_view(text).substr(open + 7, nameEnd - open - 7));
        // Reached at the plain tail as well as at a bad mark; the rest becomes one run, and marks
        // after a bad one are not read. With no run before it the result is empty, and paintText
        // treats the text as unmarked.
        if (!colour) {
            if (runs.empty()) return {};
            runs.push_back({text.substr(at)});
            break;
        }
        if (open > at) runs.push_back({text.substr(at, open - at)});
        runs.push_back({text.substr(nameEnd + 1, close - nameEnd - 1), true, *colour});
        // Steps over the 8 characters of the closing mark, as the 7 above are those of the opening
        // one.
        at = close + 8;
    }
    return runs;
}

}  // namespace

// Settles the font size, then hands the text to paintTextIn, whole or run by run. Text with colour
// marks stays on one line; other text may wrap unless bestFit is set.
void ScenePainter::paintText(const Text& t, Rect px, float scale, GlColour colour) {
    const auto runs = colourRuns(t.text);
    std::string plain;
    for (const auto& r : runs) plain += r.text;
    const std::string& shown = runs.empty() ? t.text : plain;
    int fontSize = t.fontSize;
    bool wrap = runs.empty();
    if (t.bestFit && !shown.empty() && px.width > 0) {
        // The largest size up to the text's own at which it fits on one line.
        wrap = false;
        // Never above the text's own size, so a larger minimum can't enlarge it. At this size the
        // loop stops even if the text is still too wide.
        const int lowest = std::max(4, std::min(t.minFontSize, t.fontSize));
        while (fontSize > lowest) {
            int size = std::max(4, static_cast<int>(std::lround(fontSize * scale)));
            if (static_cast<float>(text_.measure(shown, size, t.bold).first) <= px.width) break;
            --fontSize;
        }
    }
    GlColour rim = toGl(t.outlineColor);
    // The rim fades with the letters; otherwise it would stay behind while a panel fades out.
    rim.a *= colour.a;
    if (runs.empty()) {
        paintTextIn(t.text, fontSize, t.bold, t.alignment, px, scale, colour, wrap, false,
                    t.outline * scale, rim);
        return;
    }
    // Coloured runs: one line, each run after the other, the whole placed
    // as the alignment says.
    const int size = std::max(4, static_cast<int>(std::lround(fontSize * scale)));
    const float total = static_cast<float>(text_.measure(plain, size, t.bold).first);
    const int col = anchorColumn(t.alignment), row = static_cast<int>(t.alignment) / 3;
    float x = px.x + (col == 0 ? 0 : col == 1 ? (px.width - total) / 2 : px.width - total);
    const float left = x;
    // The left anchor of the same row: LowerRight, 8, has row 2 and becomes 6. The horizontal
    // place is already worked out in x.
    const auto rowStart = static_cast<TextAnchor>(row * 3);
    std::string before;
    for (const auto& r : runs) {
        // Measures all the text before the run instead of adding up widths, so the last run ends
        // exactly where the whole text does.
        const float start = left + static_cast<float>(text_.measure(before, size, t.bold).first);
        before += r.text;
        const float end = left + static_cast<float>(text_.measure(before, size, t.bold).first);
        // The mark gives the hue, the text its alpha, so tinted parts fade along with the rest.
        GlColour c = r.tinted ? GlColour{r.colour.r, r.colour.g, r.colour.b, colour.a} : colour;
        paintTextIn(r.text, fontSize, t.bold, rowStart, {start, px.y, end - start + 2, px.height},
                    scale, c, false, false, t.outline * scale, rim, false);
        x = end;
    }
    // The pieces are drawn with recording off, and the whole line is noted once, without its
    // marks.
    if (Rect shownRect = intersect({left, px.y, x - left, px.height}, textClip_);
        shownRect.width > 0 && shownRect.height > 0)
        drawnTexts_.push_back({plain, shownRect});
}

// Places one text in a pixel rectangle by its anchor and draws shadow, rim and letters in that
// order. Unless record is false, the part inside the text clip is added to drawnTexts_, in pixels.
void ScenePainter::paintTextIn(const std::string& text, int fontSize, bool bold, TextAnchor anchor,
                               Rect px, float scale, GlColour colour, bool wrap, bool shadow,
                               float outlinePx, GlColour outlineColour, bool record) {
    if (text.empty() || colour.a <= 0) return;
    int size = std::max(4, static_cast<int>(std::lround(fontSize * scale)));
    int wrapWidth = 0;
    if (wrap && px.width > 0) {
        auto [w, h] = text_.measure(text, size, bold);
        // The wrap width stays 0 when the text fits on one line, so boxes of different widths
        // share one cached image.
        if (w > px.width) wrapWidth = static_cast<int>(px.width);
    }
    const GlTexture* tex = textTexture(text, size, bold, wrapWidth);
    if (!tex) return;
    float w = static_cast<float>(tex->width), h = static_cast<float>(tex->height);
    float x = px.x, y = px.y;
    int col = anchorColumn(anchor), row = static_cast<int>(anchor) / 3;
    x += col == 0 ? 0 : col == 1 ? (px.width - w) / 2 : px.width - w;
    // y points up, so the lower row starts at the box's bottom: a text 20 high in a box of 40 is
    // raised by 0, 10 or 20 for lower, middle and upper.
    y += row == 2 ? 0 : row == 1 ? (px.height - h) / 2 : px.height - h;
    // Whole pixels keep the unsmoothed letters sharp.
    x = std::round(x);
    y = std::round(y);
    if (Rect shown = intersect({x, y, w, h}, textClip_);
        record && shown.width > 0 && shown.height > 0)
        drawnTexts_.push_back({text, shown});
    if (shadow) gl_.drawRect(x + 1, y - 1, w, h, {0, 0, 0, colour.a * 0.7f}, tex->id);
    if (outlinePx > 0 && outlineColour.a > 0) {
        // The rim: the letters' shape drawn dark all round them, in rings
        // one pixel apart, under the letters themselves.
        const int rings = std::max(1, static_cast<int>(std::lround(outlinePx)));
        // Each ring is eight copies 45 degrees apart; the inner rings fill the gap to the letters.
        // A rim of 3 pixels costs 24 extra draws.
        for (int ring = 1; ring <= rings; ++ring)
            for (int i = 0; i < 8; ++i) {
                const float a = static_cast<float>(i) * 0.785398f;
                gl_.drawRect(x + std::round(std::cos(a) * ring), y + std::round(std::sin(a) * ring),
                             w, h, outlineColour, tex->id);
            }
    }
    gl_.drawRect(x, y, w, h, colour, tex->id);
}

// Draws an open list from the drop-down's pixel rectangle and stores its rows in openLists_.
void ScenePainter::paintDropdownList(Engine& engine, Dropdown& d, Rect px, float scale) {
    (void)engine;
    const auto& options = d.options();
    if (options.empty()) return;
    float rowH = std::max(px.height, 36.0f * scale);
    float top = px.y;  // the list hangs below the drop-down
    float total = rowH * options.size();
    // With the box at y = 100, 40 high, and 200 pixels of rows, the list would end at -100; its
    // top becomes 100 + 40 + 200 = 340, so it stands on the box. The screen's top edge is the
    // limit.
    if (top - total < 0)
        top =
            std::min(screen_.y * scale, px.y + px.height + total);  // or above when it does not fit
    // A drop-down inside a scroll list would otherwise have its rows cut off at that list's edge.
    gl_.clearClip();
    gl_.drawRect(px.x - 2, top - total - 2, px.width + 4, total + 4, {0, 0, 0, 0.5f}, 0, 6 * scale);
    OpenList list;
    list.dropdown = &d;
    for (std::size_t i = 0; i < options.size(); ++i) {
        // Rows run downwards from the top, so option 0 is the highest.
        Rect row{px.x, top - rowH * (i + 1), px.width, rowH};
        bool chosen = static_cast<int>(i) == d.value();
        gl_.drawRect(
            row.x, row.y, row.width, row.height - 1,
            chosen ? GlColour{0.85f, 0.9f, 1, 0.97f} : GlColour{0.97f, 0.97f, 0.97f, 0.97f});
        float textX = row.x + 8 * scale;
        if (GLuint tex = textureFor(options[i].image.picture)) {
            // The picture is always drawn 1.5 times as wide as high, whatever its own shape.
            float ih = row.height * 0.7f, iw = ih * 1.5f;
            gl_.drawRect(textX, row.y + (row.height - ih) / 2, iw, ih, {1, 1, 1, 1}, tex);
            textX += iw + 8 * scale;
        }
        Rect textRect{textX, row.y, row.x + row.width - textX, row.height};
        std::string text = options[i].text;
        // Works on a copy; the option itself keeps its tabs.
        std::replace(text.begin(), text.end(), '\t', ' ');
        paintTextIn(text, 18, false, TextAnchor::MiddleLeft, textRect, scale,
                    {0.1f, 0.1f, 0.12f, 1}, false, false);
        // Stored in interface units, unlike drawnTexts_, and in the order of the options, so a
        // row's index is the option's.
        list.rows.push_back(
            Rect{row.x / scale, row.y / scale, row.width / scale, row.height / scale});
    }
    openLists_.push_back(std::move(list));
}

// Draws the engine's labels over the frame, wrapped and with a shadow. Their texts are added to
// those paint() recorded, not put in their place.
void ScenePainter::paintLabels(Engine& engine, float scale) {
    const auto& labels = engine.gui().labels();
    if (labels.empty()) return;
    gl_.begin2D();
    gl_.clearClip();
    textClip_ = {0, 0, screen_.x * scale, screen_.y * scale};
    // On a screen 720 units high, a label at y = 10 and 30 high has its lower edge at 720 - 10 -
    // 30 = 680.
    for (const DrawnLabel& l : labels) {
        // interface-pass rects count from the top-left corner, y down
        Rect px{l.rect.x * scale, (screen_.y - l.rect.y - l.rect.height) * scale,
                l.rect.width * scale, l.rect.height * scale};
        paintTextIn(l.text, l.style.fontSize, l.style.bold, l.style.alignment, px, scale,
                    toGl(l.style.color), true, true);
    }
}

}  // namespace domino::sdl
