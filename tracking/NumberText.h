#pragma once
// Number texts of the tracking records, the pose texts, the camera texts and the recording header.
//
// Every routine writes into the caller's buffer and returns the number of characters written. It
// allocates nothing, takes no locale ("." decimal point, "-" minus, no grouping, whatever the
// device language) and writes no terminating NUL. When the text would not fit in `size`
// characters, nothing is written and 0 is returned; no text is ever empty, so 0 always means "did
// not fit". The k...Max constants are enough for any value.
//
// Rounding works on the exact binary value: a value is rounded to the wanted number of decimal
// digits, and a 5 in the first dropped digit rounds away from zero (so an exact binary tie such
// as 0.125 to two digits gives 0.13, while the float nearest 0.005 - just below it - still gives
// 0.005 to seven digits). The C library's formatter rounds such ties to even, which is why none
// of this goes through it.
//
// General text with P significant digits (1 <= P <= 17):
//   zero of either sign is "0"; otherwise the value is rounded to P digits, trailing zeros are
//   dropped, and with e the decimal exponent of the rounded value (d.ddd x 10^e) the text is
//   scientific when e >= P or e <= -5 (first digit, "." and the other digits if any, "E", sign, at
//   least two exponent digits: 1E+15, -2.5E-07), plain otherwise (0.0001, 123.25); "-" in front
//   of a negative value.
//
// Values that are not finite are written "NaN", "Infinity" and "-Infinity" by every routine (in a
// fixed-point or scientific slot as well). The records never expect them; the texts only have to
// be stable and recognisable.
#include <cstddef>
#include <cstdint>

namespace Robot {

class NumberText {
 public:
  static constexpr std::size_t kGeneralMax = 24;     // any general, FLOAT, DOUBLE or round-trip text
  static constexpr std::size_t kScientificMax = 24;  // "-1.2345678901234567E+308"
  static constexpr std::size_t kIntMax = 11;         // "-2147483648"
  static constexpr std::size_t kUIntMax = 10;        // "4294967295"
  static constexpr std::size_t kLongMax = 20;        // "-9223372036854775808"
  static constexpr std::size_t kVectorComponentMax = 43;    // "-" + 39 integer digits + ".00"
  static constexpr std::size_t kRotationComponentMax = 46;  // "-" + 39 integer digits + ".00000"
  static constexpr std::size_t kVectorMax = 3 * kVectorComponentMax + 6;      // "(" x ", " y ", " z ")"
  static constexpr std::size_t kRotationMax = 4 * kRotationComponentMax + 8;  // "(" x ", " y ", " z ", " w ")"

  // General text of the exact value of `value` with `precision` significant digits; a precision
  // outside 1..17 is taken as the nearest of the two. Also the camera's fx, fy, cx and cy texts
  // (precision 15).
  static std::size_t writeGeneral(char* out, std::size_t size, double value, int precision);

  // FLOAT: general text with 7 significant digits of a 32-bit float.
  static std::size_t writeFloat(char* out, std::size_t size, float value);

  // DOUBLE: general text with 15 significant digits; ".0" is appended to a text that has neither
  // "." nor "E" (0.0, 25.0; but 1E+15 and 2.5 as they are). Not appended to the non-finite texts.
  static std::size_t writeDouble(char* out, std::size_t size, double value);

  // Round-trip text of a 32-bit float: the 7-digit general text when a correctly rounding reader
  // (round to nearest, ties to even) turns it back into the same float, else the 9-digit general
  // text (then scientific from e >= 9).
  static std::size_t writeRoundTrip(char* out, std::size_t size, float value);

  // INT, UINT, LONG: decimal digits, "-" for negatives.
  static std::size_t writeInt(char* out, std::size_t size, std::int32_t value);
  static std::size_t writeUInt(char* out, std::size_t size, std::uint32_t value);
  static std::size_t writeLong(char* out, std::size_t size, std::int64_t value);

  // Fixed-point pose component: the float is first rounded to 7 significant digits, that result
  // to `decimals` decimals (0..9), both times with a 5 in the first dropped digit rounding away
  // from zero; exactly `decimals` digits follow the point, and a value that rounds to zero has no
  // sign ("0.00", never "-0.00").
  static std::size_t writeFixed(char* out, std::size_t size, float value, int decimals);

  // Vector text "(x, y, z)" with 2 decimals per component, rotation text "(x, y, z, w)" with 5.
  static std::size_t writeVector(char* out, std::size_t size, float x, float y, float z);
  static std::size_t writeRotation(char* out, std::size_t size, float x, float y, float z, float w);

  // The camera texts' scientific form: one digit, ".", 16 decimals (17 significant digits,
  // rounded as above), "E", sign and at least three exponent digits: 1.2345678000000000E+003.
  // Zero of either sign is 0.0000000000000000E+000.
  static std::size_t writeScientific(char* out, std::size_t size, double value);
};

}  // namespace Robot
