/*
 * Does the rotation, matrix and angle arithmetic behind the placement of objects. Quaternions are
 * the working form: Euler angles, an axis or a pair of directions are turned into one, and Rot3
 * expands one into matrix entries for Mat4::trs and for reading Euler angles back. Functions that
 * need a unit quaternion mostly normalize their input first, and inputs with no direction or no
 * inverse fall back to the identity.
 */
#include "platform/engine/math.h"

#include <algorithm>

namespace domino::engine {

// Returns `to` itself once it is within reach, so repeated calls land on it exactly: from 0 to 10
// in steps of 3 gives 3, 6, 9, 10. The tiny-length test keeps the division away from zero when
// maxStep is 0 or negative; a negative step moves away from the target.
Vec3 moveTowards(Vec3 from, Vec3 to, float maxStep) {
    Vec3 d = to - from;
    float len = d.length();
    if (len <= maxStep || len < 1e-9f) return to;
    return from + d / len * maxStep;
}

Quat Quat::euler(float xDeg, float yDeg, float zDeg) {
    auto axis = [](float deg, Vec3 a) { return angleAxis(deg, a); };
    // z first, then x, then y: the product reads right to left.
    return (axis(yDeg, Vec3::up()) * axis(xDeg, Vec3::right()) * axis(zDeg, Vec3::forward()))
        .normalized();
}

// A quaternion holds the half angle: 90 degrees about y gives (0, 0.707, 0, 0.707). A zero axis
// stays zero, which leaves only w set.
Quat Quat::angleAxis(float deg, Vec3 axis) {
    Vec3 a = axis.normalized();
    float h = deg * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
}

Quat Quat::normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    if (l < 1e-12f) return identity();
    return {x / l, y / l, z / l, w / l};
}

// Holds for a unit quaternion only; nothing is normalized here. A quarter turn about y takes (0,
// 0, 1) to (1, 0, 0): t is (1.414, 0, 0), t * w adds (1, 0, 0) and the last cross product adds (0,
// 0, -1).
Vec3 Quat::operator*(Vec3 v) const {
    // v' = q v q*, expanded.
    Vec3 u{x, y, z};
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * w + cross(u, t);
}

namespace {
// Rotation matrix entries of a unit quaternion (row r, column c).
struct Rot3 {
    double m[3][3];
    explicit Rot3(Quat q) {
        double x = q.x, y = q.y, z = q.z, w = q.w;
        m[0][0] = 1 - 2 * (y * y + z * z);
        m[0][1] = 2 * (x * y - z * w);
        m[0][2] = 2 * (x * z + y * w);
        m[1][0] = 2 * (x * y + z * w);
        m[1][1] = 1 - 2 * (x * x + z * z);
        m[1][2] = 2 * (y * z - x * w);
        m[2][0] = 2 * (x * z - y * w);
        m[2][1] = 2 * (y * z + x * w);
        m[2][2] = 1 - 2 * (x * x + y * y);
    }
};
}  // namespace

Vec3 Quat::eulerAngles() const {
    // R = Ry * Rx * Rz: m12 = -sin x; m02 / m22 give y; m10 / m11 give z.
    Rot3 r(normalized());
    // Rounding can push the entry slightly past 1, where asin would give NaN.
    double sx = std::clamp(-r.m[1][2], -1.0, 1.0);
    double ex, ey, ez;
    // Within about 0.08 degrees of vertical, cos x is nearly 0, and so are the four entries that
    // give y and z in the other branch; atan2 would work on rounding noise.
    if (std::abs(sx) > 0.999999) {
        // Looking straight up or down: y and z turn about the same axis; put it all in y.
        ex = std::asin(sx);
        ez = 0;
        // With z taken as 0 the matrix is Ry * Rx, where m20 is -sin y and m00 is cos y, neither
        // of them scaled by cos x.
        ey = std::atan2(-r.m[2][0], r.m[0][0]);
    } else {
        ex = std::asin(sx);
        ey = std::atan2(r.m[0][2], r.m[2][2]);
        ez = std::atan2(r.m[1][0], r.m[1][1]);
    }
    auto deg = [](double rad) {
        return normalizeAngle(static_cast<float>(rad * 180.0 / 3.14159265358979323846));
    };
    return {deg(ex), deg(ey), deg(ez)};
}

Quat Quat::lookRotation(Vec3 forward, Vec3 up) {
    Vec3 f = forward.normalized();
    if (f.sqrLength() < 1e-12f) return identity();
    Vec3 r = cross(up, f);
    if (r.sqrLength() < 1e-12f) {  // up along forward: any perpendicular will do
        // Picks an axis that is not nearly parallel to f, so the cross products below cannot
        // vanish.
        Vec3 alt = std::abs(f.x) < 0.9f ? Vec3::right() : Vec3::forward();
        // This is the part of alt at right angles to f. For f = (0, 1, 0) it is (1, 0, 0), which
        // makes u (0, 0, -1).
        r = cross(cross(f, alt), f);
    }
    r = r.normalized();
    Vec3 u = cross(f, r);
    // Columns r, u, f form the rotation matrix.
    float m00 = r.x, m01 = u.x, m02 = f.x;
    float m10 = r.y, m11 = u.y, m12 = f.y;
    float m20 = r.z, m21 = u.z, m22 = f.z;
    float trace = m00 + m11 + m22;
    Quat q;
    // Each branch takes the root for a component known to be large, since the other three are
    // divided by s, four times that component. A half turn about y has trace -1 and m11 = 1, so it
    // goes to the m11 branch: s = 4 and q = (0, 1, 0, 0). Dividing by w there would divide by
    // zero.
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

// The dot product is the cosine of half the angle, hence the doubling: rotations 90 degrees apart
// give 0.707, acos gives 45. The cap at 1 keeps rounding from turning acos into NaN.
float angle(Quat a, Quat b) {
    float d = std::min(std::abs(dot(a.normalized(), b.normalized())), 1.0f);
    return 2.0f * std::acos(d) * kRad2Deg;
}

Quat slerpUnclamped(Quat a, Quat b, float t) {
    a = a.normalized();
    b = b.normalized();
    float d = dot(a, b);
    if (d < 0) {  // the shorter way round
        // Negating all four components leaves the rotation the same but brings it to the near side
        // of a.
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // Below roughly 3.6 degrees between the rotations, sin(theta) gets too small to divide by
    // well; a straight blend, normalized, is close enough.
    if (d > 0.9995f) {
        Quat q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
               a.w + (b.w - a.w) * t};
        return q.normalized();
    }
    float theta = std::acos(d);
    float s = std::sin(theta);
    float wa = std::sin((1 - t) * theta) / s;
    float wb = std::sin(t * theta) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .normalized();
}

Quat slerp(Quat a, Quat b, float t) {
    return slerpUnclamped(a, b, clamp01(t));
}

// Turns the step into a fraction of the whole angle: 30 of 90 degrees is t = 1/3. The first test
// also avoids dividing by a zero angle.
Quat rotateTowards(Quat from, Quat to, float maxDeg) {
    float total = angle(from, to);
    if (total < 1e-6f || total <= maxDeg) return to.normalized();
    return slerpUnclamped(from, to, maxDeg / total);
}

// Scaling the columns of the rotation equals T * R * S, so a point is scaled first, then turned,
// then moved. The bottom row stays as Mat4 starts it, 0 0 0 1.
Mat4 Mat4::trs(Vec3 t, Quat r, Vec3 s) {
    Rot3 rot(r.normalized());
    Mat4 out;
    for (int i = 0; i < 3; ++i) {
        out.m[i][0] = static_cast<float>(rot.m[i][0]) * s.x;
        out.m[i][1] = static_cast<float>(rot.m[i][1]) * s.y;
        out.m[i][2] = static_cast<float>(rot.m[i][2]) * s.z;
    }
    out.m[0][3] = t.x;
    out.m[1][3] = t.y;
    out.m[2][3] = t.z;
    return out;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += m[i][k] * o.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

Vec3 Mat4::transformPoint(Vec3 p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

// Leaves the translation out, but scale still applies, so a unit vector may not stay unit length.
Vec3 Mat4::transformVector(Vec3 v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

Mat4 Mat4::inverse() const {
    // Affine: invert the 3x3 part, then the translation.
    double a = m[0][0], b = m[0][1], c = m[0][2];
    double d = m[1][0], e = m[1][1], f = m[1][2];
    double g = m[2][0], h = m[2][1], i = m[2][2];
    // Cofactors of the first row; they give the determinant and, divided by it, the first column
    // of the inverse.
    double A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    double det = a * A + b * B + c * C;
    // The limit is on the determinant, the product of the scales: a uniform scale of 1e-6 gives
    // 1e-18 and is inverted, 1e-7 gives 1e-21 and yields the identity.
    if (std::abs(det) < 1e-20) return Mat4{};
    double inv[3][3] = {{A / det, -(b * i - c * h) / det, (b * f - c * e) / det},
                        {B / det, (a * i - c * g) / det, -(a * f - c * d) / det},
                        {C / det, -(a * h - b * g) / det, (a * e - b * d) / det}};
    Mat4 r;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) r.m[row][col] = static_cast<float>(inv[row][col]);
        // The old translation is undone after the 3x3 part: scale 2 with x offset 5 gives scale
        // 0.5 and offset -2.5.
        r.m[row][3] = static_cast<float>(
            -(inv[row][0] * m[0][3] + inv[row][1] * m[1][3] + inv[row][2] * m[2][3]));
    }
    return r;
}

float normalizeAngle(float deg) {
    // fmod keeps the sign, so -90 stays -90 here and becomes 270 below.
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // A tiny negative such as -1e-9 plus 360 rounds to exactly 360 in float.
    if (r >= 360.0f) r -= 360.0f;
    // Values a hair below 360 read as 0 (359.99999 from rounding is 0 in spirit).
    if (r > 360.0f - 1e-4f) r = 0;
    return r;
}

bool approxEqual(Vec3 a, Vec3 b, float eps) {
    return std::abs(a.x - b.x) <= eps && std::abs(a.y - b.y) <= eps && std::abs(a.z - b.z) <= eps;
}

bool approxEqual(Quat a, Quat b, float epsDeg) {
    return angle(a, b) <= epsDeg;
}

std::ostream& operator<<(std::ostream& os, Vec2 v) {
    return os << "(" << v.x << ", " << v.y << ")";
}
std::ostream& operator<<(std::ostream& os, Vec3 v) {
    return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
std::ostream& operator<<(std::ostream& os, Quat q) {
    return os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
std::ostream& operator<<(std::ostream& os, Color c) {
    return os << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
std::ostream& operator<<(std::ostream& os, Rect r) {
    return os << "Rect(" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << ")";
}

}  // namespace domino::engine
