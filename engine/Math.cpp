#include "engine/Math.h"

#include <algorithm>

namespace engine {
namespace {

// Rotation work is done in double and rounded once at the end: the Euler read-back near X = 90
// and the near-opposite from-to cases lose whole digits in float.
constexpr double kPiD = 3.14159265358979323846;
constexpr double kDegD = kPiD / 180.0;

struct Vec3D {
  double x, y, z;
  Vec3D operator*(double s) const { return {x * s, y * s, z * s}; }
  double lengthSquared() const { return x * x + y * y + z * z; }
};

Vec3D toD(const Vector3& v) { return {v.x, v.y, v.z}; }
double dot(const Vec3D& a, const Vec3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3D cross(const Vec3D& a, const Vec3D& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Zero stays zero.
Vec3D normalize(const Vec3D& v) {
  const double len = std::sqrt(v.lengthSquared());
  return len > 0.0 ? v * (1.0 / len) : Vec3D{0, 0, 0};
}

struct QuatD {
  double x, y, z, w;
  QuatD operator*(const QuatD& b) const {
    return {w * b.x + x * b.w + y * b.z - z * b.y, w * b.y + y * b.w + z * b.x - x * b.z,
            w * b.z + z * b.w + x * b.y - y * b.x, w * b.w - x * b.x - y * b.y - z * b.z};
  }
};

QuatD toD(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }

// Unit length; identity for a zero quaternion.
QuatD normalize(const QuatD& q) {
  const double len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  return len > 0.0 ? QuatD{q.x / len, q.y / len, q.z / len, q.w / len} : QuatD{0, 0, 0, 1};
}

Quaternion toFloat(const QuatD& q) {
  const QuatD n = normalize(q);
  return {static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z), static_cast<float>(n.w)};
}

QuatD axisTurn(const Vec3D& unitAxis, double radians) {
  const double s = std::sin(radians * 0.5);
  return {unitAxis.x * s, unitAxis.y * s, unitAxis.z * s, std::cos(radians * 0.5)};
}

// From an orthonormal basis given as the images of +X, +Y and +Z (the matrix columns).
QuatD fromBasis(const Vec3D& xAxis, const Vec3D& yAxis, const Vec3D& zAxis) {
  const double m00 = xAxis.x, m10 = xAxis.y, m20 = xAxis.z;
  const double m01 = yAxis.x, m11 = yAxis.y, m21 = yAxis.z;
  const double m02 = zAxis.x, m12 = zAxis.y, m22 = zAxis.z;
  const double trace = m00 + m11 + m22;
  // Divide by the largest of the four candidates so that no branch divides by a small number.
  if (trace > 0.0) {
    const double s = std::sqrt(trace + 1.0) * 2.0;
    return {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25 * s};
  }
  if (m00 > m11 && m00 > m22) {
    const double s = std::sqrt(1.0 + m00 - m11 - m22) * 2.0;
    return {0.25 * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  }
  if (m11 > m22) {
    const double s = std::sqrt(1.0 + m11 - m00 - m22) * 2.0;
    return {(m01 + m10) / s, 0.25 * s, (m12 + m21) / s, (m02 - m20) / s};
  }
  const double s = std::sqrt(1.0 + m22 - m00 - m11) * 2.0;
  return {(m02 + m20) / s, (m12 + m21) / s, 0.25 * s, (m10 - m01) / s};
}

QuatD fromTo(const Vec3D& from, const Vec3D& to) {
  const Vec3D f = normalize(from);
  const Vec3D t = normalize(to);
  if (f.lengthSquared() == 0.0 || t.lengthSquared() == 0.0) return {0, 0, 0, 1};
  const double d = dot(f, t);
  if (d < -1.0 + 1e-10) {
    // Opposite: every axis perpendicular to `from` is as short; take one that is well defined.
    Vec3D axis = cross(f, Vec3D{1, 0, 0});
    if (axis.lengthSquared() < 1e-6) axis = cross(f, Vec3D{0, 1, 0});
    axis = normalize(axis);
    return {axis.x, axis.y, axis.z, 0.0};
  }
  // Half-way quaternion: (f x t, 1 + f.t) has twice the half angle's cosine and sine.
  const Vec3D c = cross(f, t);
  return normalize(QuatD{c.x, c.y, c.z, 1.0 + d});
}

// Degrees in [0, 360), with values that round up to 360 taken as 0.
float wrapDegrees(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d < 0.0) d += 360.0;
  const float f = static_cast<float>(d);
  return f >= 360.0f ? 0.0f : f;
}

}  // namespace

float MathUtil::smoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                           float maxSpeed) {
  if (!(deltaTime > 0.0f)) return current;
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // A cubic fit of exp(-x), close for the small steps a frame makes and never negative.
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float goal = target;
  const float maxChange = maxSpeed * smoothTime;
  const float change = clamp(current - target, -maxChange, maxChange);
  const float shiftedTarget = current - change;
  const float temp = (velocity + omega * change) * deltaTime;
  velocity = (velocity - omega * temp) * decay;
  float out = shiftedTarget + (change + temp) * decay;
  // Reaching or crossing the goal stops there instead of swinging past and back. A value already on
  // the goal counts as reached too, or a leftover velocity would carry it off again.
  const bool reached = current == goal || (current < goal ? out >= goal : out <= goal);
  if (reached) {
    out = goal;
    velocity = 0.0f;
  }
  return out;
}

Vector3 MathUtil::smoothDamp(const Vector3& current, const Vector3& target, Vector3& velocity, float smoothTime,
                             float deltaTime, float maxSpeed) {
  if (!(deltaTime > 0.0f)) return current;
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const Vector3 goal = target;
  const float maxChange = maxSpeed * smoothTime;
  Vector3 change = current - target;
  const float changeLength = change.length();
  if (changeLength > maxChange) change = change / changeLength * maxChange;
  const Vector3 shiftedTarget = current - change;
  const Vector3 temp = (velocity + change * omega) * deltaTime;
  velocity = (velocity - temp * omega) * decay;
  Vector3 out = shiftedTarget + (change + temp) * decay;
  if (Vector3::dot(current - goal, out - goal) <= 0.0f) {
    out = goal;
    velocity = Vector3::zero();
  }
  return out;
}

float Quaternion::angleBetween(const Quaternion& a, const Quaternion& b) {
  // The turn from a to b is a^-1 * b; atan2 of its parts stays exact for tiny angles.
  const QuatD ad = normalize(toD(a));
  const QuatD r = QuatD{-ad.x, -ad.y, -ad.z, ad.w} * normalize(toD(b));
  const double s = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  return static_cast<float>(2.0 * std::atan2(s, std::fabs(r.w)) / kDegD);
}

Quaternion Quaternion::fromAngleAxis(float degrees, const Vector3& axis) {
  const Vec3D n = normalize(toD(axis));
  if (n.lengthSquared() == 0.0) return identity();
  return toFloat(axisTurn(n, degrees * kDegD));
}

void Quaternion::toAngleAxis(float& degrees, Vector3& axis) const {
  const QuatD q = normalize(toD(*this));
  const double s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  degrees = static_cast<float>(2.0 * std::atan2(s, q.w) / kDegD);
  if (s < 1e-12) {
    axis = Vector3::right();
  } else {
    axis = {static_cast<float>(q.x / s), static_cast<float>(q.y / s), static_cast<float>(q.z / s)};
  }
}

Quaternion Quaternion::fromEuler(const Vector3& degrees) {
  const QuatD qx = axisTurn({1, 0, 0}, degrees.x * kDegD);
  const QuatD qy = axisTurn({0, 1, 0}, degrees.y * kDegD);
  const QuatD qz = axisTurn({0, 0, 1}, degrees.z * kDegD);
  return toFloat(qy * qx * qz);
}

Vector3 Quaternion::eulerAngles() const {
  const QuatD q = normalize(toD(*this));
  // The rotation matrix elements that R = Ry * Rx * Rz pins down:
  //   m12 = -sin x, m10 = cos x sin z, m11 = cos x cos z, m02 = sin y cos x, m22 = cos y cos x.
  const double m12 = 2.0 * (q.y * q.z - q.x * q.w);
  const double m10 = 2.0 * (q.x * q.y + q.z * q.w);
  const double m11 = 1.0 - 2.0 * (q.x * q.x + q.z * q.z);
  const double m02 = 2.0 * (q.x * q.z + q.y * q.w);
  const double m22 = 1.0 - 2.0 * (q.x * q.x + q.y * q.y);
  const double cosX = std::sqrt(m10 * m10 + m11 * m11);
  const double ex = std::atan2(-m12, cosX);
  double ey = 0.0;
  double ez = 0.0;
  // A float quaternion fixes cos x to about 1e-7; below a margin above that, the split between the
  // Y and Z turns is noise, so Z is taken as 0 (then m00 = cos y and m20 = -sin y for any x).
  if (cosX < 1e-4) {
    const double m00 = 1.0 - 2.0 * (q.y * q.y + q.z * q.z);
    const double m20 = 2.0 * (q.x * q.z - q.y * q.w);
    ey = std::atan2(-m20, m00);
  } else {
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  }
  return {wrapDegrees(ex / kDegD), wrapDegrees(ey / kDegD), wrapDegrees(ez / kDegD)};
}

Quaternion Quaternion::fromToRotation(const Vector3& from, const Vector3& to) {
  return toFloat(fromTo(toD(from), toD(to)));
}

Quaternion Quaternion::lookRotation(const Vector3& forward, const Vector3& up) {
  const Vec3D z = normalize(toD(forward));
  if (z.lengthSquared() == 0.0) return identity();
  const Vec3D x = cross(normalize(toD(up)), z);
  if (x.lengthSquared() < 1e-12) return toFloat(fromTo({0, 0, 1}, z));
  const Vec3D xn = normalize(x);
  return toFloat(fromBasis(xn, cross(z, xn), z));
}

Quaternion Quaternion::slerp(const Quaternion& a, const Quaternion& b, float t) {
  return slerpUnclamped(a, b, MathUtil::clamp01(t));
}

Quaternion Quaternion::slerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
  const QuatD qa = normalize(toD(a));
  QuatD qb = normalize(toD(b));
  double d = qa.x * qb.x + qa.y * qb.y + qa.z * qb.z + qa.w * qb.w;
  if (d < 0.0) {  // the other sign of b is the shorter way round
    qb = {-qb.x, -qb.y, -qb.z, -qb.w};
    d = -d;
  }
  double wa = 1.0 - t;
  double wb = t;
  // Nearly equal: sin(theta) is too small to divide by, and a straight blend is as good.
  if (d < 0.9999) {
    const double theta = std::acos(d);
    const double s = std::sin(theta);
    wa = std::sin((1.0 - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  return toFloat({qa.x * wa + qb.x * wb, qa.y * wa + qb.y * wb, qa.z * wa + qb.z * wb, qa.w * wa + qb.w * wb});
}

Quaternion Quaternion::lerp(const Quaternion& a, const Quaternion& b, float t) {
  return lerpUnclamped(a, b, MathUtil::clamp01(t));
}

Quaternion Quaternion::lerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
  const QuatD qa = toD(a);
  QuatD qb = toD(b);
  if (qa.x * qb.x + qa.y * qb.y + qa.z * qb.z + qa.w * qb.w < 0.0) qb = {-qb.x, -qb.y, -qb.z, -qb.w};
  const double wa = 1.0 - t;
  const double wb = t;
  return toFloat({qa.x * wa + qb.x * wb, qa.y * wa + qb.y * wb, qa.z * wa + qb.z * wb, qa.w * wa + qb.w * wb});
}

Quaternion Quaternion::rotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
  const float angle = angleBetween(from, to);
  if (angle == 0.0f || maxDegrees >= angle) return to;
  return slerpUnclamped(from, to, maxDegrees / angle);
}

Matrix4x4 Matrix4x4::trs(const Vector3& translation, const Quaternion& rotation, const Vector3& scale) {
  const QuatD q = normalize(toD(rotation));
  const double xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const double xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const double wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  const double r[3][3] = {{1.0 - 2.0 * (yy + zz), 2.0 * (xy - wz), 2.0 * (xz + wy)},
                          {2.0 * (xy + wz), 1.0 - 2.0 * (xx + zz), 2.0 * (yz - wx)},
                          {2.0 * (xz - wy), 2.0 * (yz + wx), 1.0 - 2.0 * (xx + yy)}};
  const double s[3] = {scale.x, scale.y, scale.z};
  Matrix4x4 out = identity();
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) out.m[row][col] = static_cast<float>(r[row][col] * s[col]);
  out.m[0][3] = translation.x;
  out.m[1][3] = translation.y;
  out.m[2][3] = translation.z;
  return out;
}

namespace {

// The twelve 2x2 minors of the top two and the bottom two rows; the determinant and the adjugate
// are both built from them.
struct Minors {
  double a[4][4];
  double s0, s1, s2, s3, s4, s5;
  double c0, c1, c2, c3, c4, c5;
  double det;

  explicit Minors(const Matrix4x4& mat) {
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) a[r][c] = mat.m[r][c];
    s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
    s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
    s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
    c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
    c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
    c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
    det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  }
};

}  // namespace

float Matrix4x4::determinant() const { return static_cast<float>(Minors(*this).det); }

Matrix4x4 Matrix4x4::inverse() const {
  const Minors n(*this);
  if (n.det == 0.0 || !std::isfinite(n.det)) return zero();
  const auto& a = n.a;
  const double b[4][4] = {
      {a[1][1] * n.c5 - a[1][2] * n.c4 + a[1][3] * n.c3, -a[0][1] * n.c5 + a[0][2] * n.c4 - a[0][3] * n.c3,
       a[3][1] * n.s5 - a[3][2] * n.s4 + a[3][3] * n.s3, -a[2][1] * n.s5 + a[2][2] * n.s4 - a[2][3] * n.s3},
      {-a[1][0] * n.c5 + a[1][2] * n.c2 - a[1][3] * n.c1, a[0][0] * n.c5 - a[0][2] * n.c2 + a[0][3] * n.c1,
       -a[3][0] * n.s5 + a[3][2] * n.s2 - a[3][3] * n.s1, a[2][0] * n.s5 - a[2][2] * n.s2 + a[2][3] * n.s1},
      {a[1][0] * n.c4 - a[1][1] * n.c2 + a[1][3] * n.c0, -a[0][0] * n.c4 + a[0][1] * n.c2 - a[0][3] * n.c0,
       a[3][0] * n.s4 - a[3][1] * n.s2 + a[3][3] * n.s0, -a[2][0] * n.s4 + a[2][1] * n.s2 - a[2][3] * n.s0},
      {-a[1][0] * n.c3 + a[1][1] * n.c1 - a[1][2] * n.c0, a[0][0] * n.c3 - a[0][1] * n.c1 + a[0][2] * n.c0,
       -a[3][0] * n.s3 + a[3][1] * n.s1 - a[3][2] * n.s0, a[2][0] * n.s3 - a[2][1] * n.s1 + a[2][2] * n.s0}};
  Matrix4x4 out = zero();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) out.m[r][c] = static_cast<float>(b[r][c] / n.det);
  return out;
}

}  // namespace engine
