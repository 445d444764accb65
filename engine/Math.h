#pragma once
// Vectors, rotations, colours and matrices of the engine, in 32-bit floats.
//
// Space is left-handed with +Y up, +Z forward and +X right. Rotations follow the left-hand rule: a
// positive turn about +Y takes +Z towards +X, about +X takes +Z towards -Y, about +Z takes +X
// towards +Y. Euler angles are degrees, applied about Z first, then X, then Y, and are read back
// in the same order with each angle in [0, 360). Equality operators compare exactly; use the
// approximately helpers where rounding matters.
#include <cmath>
#include <cstdint>
#include <limits>

namespace engine {

struct Vector3;

struct MathUtil {
  static constexpr float kPi = 3.14159265358979f;
  // The single-precision factors used wherever degrees and radians are converted.
  static constexpr float kDegToRad = 0.017453292f;
  static constexpr float kRadToDeg = 57.29578f;
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  // Unlike std::clamp, a reversed range is not undefined: the lower bound is tested first.
  static constexpr float clamp(float value, float lo, float hi) {
    return value < lo ? lo : (value > hi ? hi : value);
  }
  static constexpr int clamp(int value, int lo, int hi) { return value < lo ? lo : (value > hi ? hi : value); }
  static constexpr float clamp01(float value) { return clamp(value, 0.0f, 1.0f); }

  static constexpr float lerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
  static constexpr float lerp(float a, float b, float t) { return lerpUnclamped(a, b, clamp01(t)); }
  // Where `value` lies between a and b, in [0, 1]; 0 for an empty range.
  static constexpr float inverseLerp(float a, float b, float value) {
    return a == b ? 0.0f : clamp01((value - a) / (b - a));
  }
  static float moveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + std::copysign(maxDelta, target - current);
  }

  // t wrapped into [0, length); 0 for a length that is not positive.
  static float repeat(float t, float length) {
    if (!(length > 0.0f)) return 0.0f;
    const float r = t - std::floor(t / length) * length;
    return r >= length ? 0.0f : clamp(r, 0.0f, length);
  }
  // t bounced back and forth between 0 and length.
  static float pingPong(float t, float length) {
    t = repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
  }
  // The shortest turn from `current` to `target`, in degrees, in (-180, 180].
  static float deltaAngle(float current, float target) {
    float d = repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
  }

  // Equal up to a relative tolerance, with an absolute floor so that values near zero compare.
  static bool approximately(float a, float b) {
    const float scale = std::fmax(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) <= std::fmax(1e-6f * scale, 1e-6f);
  }

  // A critically damped spring towards `target` that does not pass it: on reaching or crossing the
  // target it stops there with zero velocity. `velocity` is the caller's state between calls; a
  // non-positive deltaTime changes nothing.
  static float smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                          float maxSpeed = kInfinity);
  static Vector3 smoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity, float smoothTime,
                            float deltaTime, float maxSpeed = kInfinity);
};

struct Vector2 {
  float x, y;

  static constexpr Vector2 zero() { return {0, 0}; }
  static constexpr Vector2 one() { return {1, 1}; }
  static constexpr Vector2 up() { return {0, 1}; }
  static constexpr Vector2 right() { return {1, 0}; }

  constexpr Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  constexpr Vector2& operator+=(const Vector2& o) { return *this = *this + o; }
  constexpr Vector2& operator-=(const Vector2& o) { return *this = *this - o; }
  constexpr Vector2& operator*=(float s) { return *this = *this * s; }
  constexpr Vector2& operator/=(float s) { return *this = *this / s; }
  constexpr bool operator==(const Vector2&) const = default;

  constexpr float lengthSquared() const { return x * x + y * y; }
  float length() const { return std::sqrt(lengthSquared()); }
  Vector2 normalized() const {
    const float len = length();
    return len > 0.0f ? *this / len : zero();
  }

  static constexpr float dot(const Vector2& a, const Vector2& b) { return a.x * b.x + a.y * b.y; }
  static float distance(const Vector2& a, const Vector2& b) { return (a - b).length(); }
  static constexpr Vector2 lerpUnclamped(const Vector2& a, const Vector2& b, float t) { return a + (b - a) * t; }
  static constexpr Vector2 lerp(const Vector2& a, const Vector2& b, float t) {
    return lerpUnclamped(a, b, MathUtil::clamp01(t));
  }
  static Vector2 moveTowards(const Vector2& current, const Vector2& target, float maxDistance) {
    const Vector2 d = target - current;
    const float len = d.length();
    return len <= maxDistance || len == 0.0f ? target : current + d / len * maxDistance;
  }
  static constexpr Vector2 scale(const Vector2& a, const Vector2& b) { return {a.x * b.x, a.y * b.y}; }
  static constexpr Vector2 min(const Vector2& a, const Vector2& b) {
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y};
  }
  static constexpr Vector2 max(const Vector2& a, const Vector2& b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y};
  }
  // Unsigned, in degrees; 0 when either vector is zero.
  static float angleBetween(const Vector2& a, const Vector2& b) {
    return std::atan2(std::fabs(a.x * b.y - a.y * b.x), dot(a, b)) * MathUtil::kRadToDeg;
  }
};
constexpr Vector2 operator*(float s, const Vector2& v) { return v * s; }

struct Vector3 {
  float x, y, z;

  static constexpr Vector3 zero() { return {0, 0, 0}; }
  static constexpr Vector3 one() { return {1, 1, 1}; }
  static constexpr Vector3 up() { return {0, 1, 0}; }
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 right() { return {1, 0, 0}; }

  constexpr Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  constexpr Vector3& operator+=(const Vector3& o) { return *this = *this + o; }
  constexpr Vector3& operator-=(const Vector3& o) { return *this = *this - o; }
  constexpr Vector3& operator*=(float s) { return *this = *this * s; }
  constexpr Vector3& operator/=(float s) { return *this = *this / s; }
  constexpr bool operator==(const Vector3&) const = default;

  constexpr float lengthSquared() const { return x * x + y * y + z * z; }
  float length() const { return std::sqrt(lengthSquared()); }
  Vector3 normalized() const {
    const float len = length();
    return len > 0.0f ? *this / len : zero();
  }

  static constexpr float dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // The usual component formula; in this left-handed space cross(up, forward) = right.
  static constexpr Vector3 cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static float distance(const Vector3& a, const Vector3& b) { return (a - b).length(); }
  static constexpr Vector3 lerpUnclamped(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }
  static constexpr Vector3 lerp(const Vector3& a, const Vector3& b, float t) {
    return lerpUnclamped(a, b, MathUtil::clamp01(t));
  }
  static Vector3 moveTowards(const Vector3& current, const Vector3& target, float maxDistance) {
    const Vector3 d = target - current;
    const float len = d.length();
    return len <= maxDistance || len == 0.0f ? target : current + d / len * maxDistance;
  }
  // Unsigned, in degrees; 0 when either vector is zero. atan2 keeps small angles exact where acos
  // of a dot product near 1 would not.
  static float angleBetween(const Vector3& a, const Vector3& b) {
    return std::atan2(cross(a, b).length(), dot(a, b)) * MathUtil::kRadToDeg;
  }
  // The part of v along `onto`; zero for a zero `onto`.
  static Vector3 project(const Vector3& v, const Vector3& onto) {
    const float lenSq = onto.lengthSquared();
    return lenSq > 0.0f ? onto * (dot(v, onto) / lenSq) : zero();
  }
  static Vector3 projectOnPlane(const Vector3& v, const Vector3& planeNormal) {
    return v - project(v, planeNormal);
  }
  static constexpr Vector3 scale(const Vector3& a, const Vector3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static constexpr Vector3 min(const Vector3& a, const Vector3& b) {
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
  }
  static constexpr Vector3 max(const Vector3& a, const Vector3& b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
  }
};
constexpr Vector3 operator*(float s, const Vector3& v) { return v * s; }

struct Vector4 {
  float x, y, z, w;

  static constexpr Vector4 zero() { return {0, 0, 0, 0}; }
  static constexpr Vector4 one() { return {1, 1, 1, 1}; }

  constexpr Vector4 operator+(const Vector4& o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  constexpr Vector4 operator-(const Vector4& o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }
  constexpr Vector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  constexpr Vector4 operator/(float s) const { return {x / s, y / s, z / s, w / s}; }
  constexpr Vector4& operator+=(const Vector4& o) { return *this = *this + o; }
  constexpr Vector4& operator-=(const Vector4& o) { return *this = *this - o; }
  constexpr Vector4& operator*=(float s) { return *this = *this * s; }
  constexpr Vector4& operator/=(float s) { return *this = *this / s; }
  constexpr bool operator==(const Vector4&) const = default;

  constexpr float lengthSquared() const { return x * x + y * y + z * z + w * w; }
  float length() const { return std::sqrt(lengthSquared()); }
  Vector4 normalized() const {
    const float len = length();
    return len > 0.0f ? *this / len : zero();
  }

  static constexpr float dot(const Vector4& a, const Vector4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  static float distance(const Vector4& a, const Vector4& b) { return (a - b).length(); }
  static constexpr Vector4 lerpUnclamped(const Vector4& a, const Vector4& b, float t) { return a + (b - a) * t; }
  static constexpr Vector4 lerp(const Vector4& a, const Vector4& b, float t) {
    return lerpUnclamped(a, b, MathUtil::clamp01(t));
  }
  static Vector4 moveTowards(const Vector4& current, const Vector4& target, float maxDistance) {
    const Vector4 d = target - current;
    const float len = d.length();
    return len <= maxDistance || len == 0.0f ? target : current + d / len * maxDistance;
  }
  static constexpr Vector4 scale(const Vector4& a, const Vector4& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
  }
  static constexpr Vector4 min(const Vector4& a, const Vector4& b) {
    return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z, a.w < b.w ? a.w : b.w};
  }
  static constexpr Vector4 max(const Vector4& a, const Vector4& b) {
    return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z, a.w > b.w ? a.w : b.w};
  }
};
constexpr Vector4 operator*(float s, const Vector4& v) { return v * s; }

// A rotation as a unit quaternion (x, y, z vector part, w scalar part). Operations that rotate take
// the quaternion as unit length; normalized() makes it so.
struct Quaternion {
  float x, y, z, w;

  static constexpr Quaternion identity() { return {0, 0, 0, 1}; }

  // Composition: (a * b) turns by b first, then by a.
  constexpr Quaternion operator*(const Quaternion& b) const {
    return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y + y * b.w + z * b.x - x * b.z,
            w * b.z + z * b.w + x * b.y - y * b.x, w * b.w - x * b.x - y * b.y - z * b.z};
  }
  constexpr Vector3 operator*(const Vector3& v) const {
    // v + 2w(u x v) + 2u x (u x v), with u the vector part: no trigonometry and no matrix.
    const Vector3 u{x, y, z};
    const Vector3 t = Vector3::cross(u, v) * 2.0f;
    return v + t * w + Vector3::cross(u, t);
  }
  constexpr bool operator==(const Quaternion&) const = default;

  static constexpr float dot(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  constexpr float lengthSquared() const { return dot(*this, *this); }
  // Identity for a zero quaternion, which stands for no rotation at all.
  Quaternion normalized() const {
    const float len = std::sqrt(lengthSquared());
    return len > 0.0f ? Quaternion{x / len, y / len, z / len, w / len} : identity();
  }
  // The conjugate over the squared length; identity for a zero quaternion.
  constexpr Quaternion inverse() const {
    const float n = lengthSquared();
    return n > 0.0f ? Quaternion{-x / n, -y / n, -z / n, w / n} : identity();
  }

  // The smallest angle, in degrees, that turns a into b (q and -q are the same rotation).
  static float angleBetween(const Quaternion& a, const Quaternion& b);

  // A turn of `degrees` about `axis` (need not be unit length); identity for a zero axis.
  static Quaternion fromAngleAxis(float degrees, const Vector3& axis);
  // The angle in [0, 360] and the unit axis; the axis is +X when there is no turn.
  void toAngleAxis(float& degrees, Vector3& axis) const;

  static Quaternion fromEuler(const Vector3& degrees);
  static Quaternion fromEuler(float xDegrees, float yDegrees, float zDegrees) {
    return fromEuler(Vector3{xDegrees, yDegrees, zDegrees});
  }
  // Each angle in [0, 360). At X = 90 or 270 only the sum or difference of the Y and Z turns is
  // defined; Z then reads back as 0 and Y carries the whole turn.
  Vector3 eulerAngles() const;

  // The smallest turn that takes the direction of `from` to that of `to`. Opposite vectors give a
  // half turn about an axis perpendicular to `from`; a zero vector gives identity.
  static Quaternion fromToRotation(const Vector3& from, const Vector3& to);
  // Turns +Z onto `forward` with +Y as close to `up` as it can be. Identity for a zero forward;
  // when `up` is zero or parallel to `forward`, the smallest turn of +Z onto `forward`.
  static Quaternion lookRotation(const Vector3& forward, const Vector3& up = Vector3::up());

  // Along the shorter arc; t clamped to [0, 1] unless unclamped.
  static Quaternion slerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion slerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion lerp(const Quaternion& a, const Quaternion& b, float t);
  static Quaternion lerpUnclamped(const Quaternion& a, const Quaternion& b, float t);
  // Towards `to` by at most maxDegrees, arriving exactly at `to`.
  static Quaternion rotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
};

struct Color32;

struct Color {
  float r, g, b, a;

  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }
  static constexpr Color yellow() { return {1, 1, 0, 1}; }
  static constexpr Color cyan() { return {0, 1, 1, 1}; }
  static constexpr Color magenta() { return {1, 0, 1, 1}; }
  static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }

  constexpr bool operator==(const Color&) const = default;

  static constexpr Color lerpUnclamped(const Color& from, const Color& to, float t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
  }
  static constexpr Color lerp(const Color& from, const Color& to, float t) {
    return lerpUnclamped(from, to, MathUtil::clamp01(t));
  }

  // Each channel clamped to [0, 1] and rounded to the nearest of 0..255.
  Color32 toColor32() const;
};

struct Color32 {
  std::uint8_t r, g, b, a;

  constexpr bool operator==(const Color32&) const = default;
  constexpr Color toColor() const {
    return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f,
            static_cast<float>(a) / 255.0f};
  }
};

inline Color32 Color::toColor32() const {
  auto channel = [](float c) {
    return static_cast<std::uint8_t>(std::lround(MathUtil::clamp01(std::isnan(c) ? 0.0f : c) * 255.0f));
  };
  return {channel(r), channel(g), channel(b), channel(a)};
}

// A rigid placement: rotate, then move.
struct Pose {
  Vector3 position;
  Quaternion rotation;

  static constexpr Pose identity() { return {Vector3::zero(), Quaternion::identity()}; }

  constexpr bool operator==(const Pose&) const = default;

  // (a * b) places b inside a: the pose of a child b relative to a parent a, in a's space.
  constexpr Pose operator*(const Pose& b) const {
    return {position + rotation * b.position, rotation * b.rotation};
  }
  constexpr Pose inverse() const {
    const Quaternion inv = rotation.inverse();
    return {inv * -position, inv};
  }
  constexpr Vector3 transformPoint(const Vector3& p) const { return position + rotation * p; }
  constexpr Vector3 inverseTransformPoint(const Vector3& p) const { return rotation.inverse() * (p - position); }
};

// A 4x4 matrix, m[row][column], acting on column vectors: p' = M * p.
struct Matrix4x4 {
  float m[4][4];

  static constexpr Matrix4x4 identity() { return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }
  static constexpr Matrix4x4 zero() { return {{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}}; }
  // Scale first, then rotate, then translate.
  static Matrix4x4 trs(const Vector3& translation, const Quaternion& rotation, const Vector3& scale);

  constexpr float& operator()(int row, int column) { return m[row][column]; }
  constexpr float operator()(int row, int column) const { return m[row][column]; }
  constexpr bool operator==(const Matrix4x4& o) const {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        if (m[r][c] != o.m[r][c]) return false;
    return true;
  }

  // (A * B) applies B first.
  constexpr Matrix4x4 operator*(const Matrix4x4& b) const {
    Matrix4x4 out = zero();
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) out.m[r][c] += m[r][k] * b.m[k][c];
    return out;
  }
  constexpr Vector4 operator*(const Vector4& v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3] * v.w,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3] * v.w,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3] * v.w,
            m[3][0] * v.x + m[3][1] * v.y + m[3][2] * v.z + m[3][3] * v.w};
  }
  // A point (w = 1), divided through by the resulting w for projective matrices.
  constexpr Vector3 multiplyPoint(const Vector3& p) const {
    const Vector4 q = *this * Vector4{p.x, p.y, p.z, 1.0f};
    return q.w != 1.0f && q.w != 0.0f ? Vector3{q.x / q.w, q.y / q.w, q.z / q.w} : Vector3{q.x, q.y, q.z};
  }
  // A direction: the upper 3x3 only, no translation.
  constexpr Vector3 multiplyVector(const Vector3& v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
  }

  constexpr Matrix4x4 transpose() const {
    Matrix4x4 out = zero();
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) out.m[r][c] = m[c][r];
    return out;
  }
  float determinant() const;
  // The zero matrix when this one is singular, so that a failed inversion cannot pass for a valid one.
  Matrix4x4 inverse() const;
};

}  // namespace engine
