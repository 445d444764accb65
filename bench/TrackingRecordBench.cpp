// One tracking record, three ways, for the three record shapes:
//   WriteJsonDirect        the record encoder itself;
//   NlohmannOrderedJson    the same record built as an nlohmann::ordered_json tree and dumped, its
//                          pose texts formatted from the floats;
//   ToCharsFloor           the floor: the same numbers formatted with std::to_chars, each with the
//                          number of significant digits the encoder wrote for it (7 for a float,
//                          15 for a double, 7 or 9 for a pose component) and its exponent mark in
//                          upper case as the encoder writes it, and the text between them copied,
//                          with nothing else to decide; so both write the same bytes.
// After the benchmarks, rounds of the encoder and the floor over 3000 records per shape, sampled
// 1/60 s apart, each record written back to back by both, give the encoder's time over the
// floor's per round (so a busy machine slows both sides of one ratio). Every record the rounds and
// the floor benchmark time is checked against the encoder's text; the rounds also count the
// records that the floor would get wrong with to_chars's own lower-case exponent.
// Goals: the worst record at most 1.0x of its floor and at least 5x faster than the nlohmann build.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/TrackingBenchScene.h"

using bench_support::RecordKind;
using bench_support::TrackingBenchScene;

namespace {

TrackingBenchScene& scene() {
  static TrackingBenchScene s;
  return s;
}

std::string encoded(RecordKind kind) {
  scene().prepare(kind);
  std::string text;
  text.reserve(65536);
  scene().sampler->WriteJsonDirect(text, 123456);
  return text;
}

// ---- the floor: the record split once into copied text and numbers of their kind

struct Piece {
  enum Kind { Text, Float, Double, Integer } kind;
  std::string_view text;  // Text
  float f = 0;
  double d = 0;
  long long i = 0;
  int precision = 0;         // Float, Double: significant digits, as the encoder chose them
  bool pointZero = false;    // Double: the encoder appended ".0" to an integral text
};

// The digits the encoder gives a pose component: 7 when that text reads back as the same float,
// else 9 (the round-trip rule); every other float gets 7.
int poseComponentPrecision(float value) {
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::general, 7).ptr;
  *end = '\0';
  return std::strtof(buf, nullptr) == value ? 7 : 9;
}

struct Split {
  std::string record;
  std::vector<Piece> pieces;
};

Split split(const std::string& record) {
  Split s{record, {}};
  const std::string& r = s.record;
  std::size_t textStart = 0;
  bool inString = false;
  std::string key;
  for (std::size_t i = 0; i < r.size();) {
    const char c = r[i];
    const char prev = i > 0 ? r[i - 1] : '\0';
    const bool startsNumber = (c == '-' || (c >= '0' && c <= '9')) &&
                              (inString ? (prev == '"' || prev == ',') : (prev == ':' || prev == ',' || prev == '['));
    const bool poseString = inString && (key == "pos" || key == "rot");
    if (startsNumber && (!inString || poseString)) {
      std::size_t end = i + 1;
      while (end < r.size() && std::string_view("0123456789.-+E").find(r[end]) != std::string_view::npos) ++end;
      const std::string token = r.substr(i, end - i);
      s.pieces.push_back({Piece::Text, std::string_view(r).substr(textStart, i - textStart)});
      const bool integral = token.find_first_of(".E") == std::string::npos;
      if (key == "predictTime") {
        // General text drops trailing zeros, so a ".0" at the end is the encoder's own suffix.
        const bool pointZero = token.size() > 2 && token.compare(token.size() - 2, 2, ".0") == 0;
        s.pieces.push_back({Piece::Double, {}, 0, std::strtod(token.c_str(), nullptr), 0, 15, pointZero});
      } else if (!inString && integral &&
                 (key == "frameSeq" || key == "isActive" || key == "count" || key == "Input" || key == "timeStampNs")) {
        s.pieces.push_back({Piece::Integer, {}, 0, 0, std::strtoll(token.c_str(), nullptr, 10)});
      } else {
        const float f = std::strtof(token.c_str(), nullptr);
        s.pieces.push_back({Piece::Float, {}, f, 0, 0, poseString ? poseComponentPrecision(f) : 7});
      }
      textStart = end;
      i = end;
      continue;
    }
    if (c == '"') {
      if (!inString) {
        const std::size_t close = r.find('"', i + 1);
        if (close + 1 < r.size() && r[close + 1] == ':') key = r.substr(i + 1, close - i - 1);
      }
      inString = !inString;
    }
    ++i;
  }
  s.pieces.push_back({Piece::Text, std::string_view(r).substr(textStart)});
  return s;
}

// to_chars marks an exponent with 'e'; the encoder writes 'E' (8.20577952E-06).
enum class Exponent { Upper, Lower };

char* upperExponent(char* begin, char* end) {
  for (char* c = begin; c != end; ++c)
    if (*c == 'e') *c = 'E';
  return end;
}

template <Exponent mark = Exponent::Upper>
void floorEncode(const Split& s, std::string& out) {
  char buf[64];
  const auto exponent = [&](char* end) { return mark == Exponent::Upper ? upperExponent(buf, end) : end; };
  for (const Piece& p : s.pieces) {
    switch (p.kind) {
      case Piece::Text: out.append(p.text); break;
      case Piece::Float:
        out.append(buf, exponent(std::to_chars(buf, buf + sizeof buf, p.f, std::chars_format::general, p.precision).ptr));
        break;
      case Piece::Double:
        out.append(buf, exponent(std::to_chars(buf, buf + sizeof buf, p.d, std::chars_format::general, p.precision).ptr));
        if (p.pointZero) out.append(".0");
        break;
      case Piece::Integer: out.append(buf, std::to_chars(buf, buf + sizeof buf, p.i).ptr); break;
    }
  }
}

// ---- the nlohmann build: the parsed record as the shape, rebuilt node by node each time

struct Shape {
  nlohmann::ordered_json tree;
  std::vector<std::vector<float>> poses;  // the components of every pose text, in walk order
};

void collectPoses(const nlohmann::ordered_json& j, std::vector<std::vector<float>>& poses) {
  if (j.is_object()) {
    for (const auto& [k, v] : j.items()) {
      if ((k == "pos" || k == "rot") && v.is_string()) {
        std::vector<float> parts;
        const std::string text = v.get<std::string>();
        for (std::size_t at = 0; at <= text.size();) {
          const std::size_t comma = std::min(text.find(',', at), text.size());
          parts.push_back(std::strtof(text.substr(at, comma - at).c_str(), nullptr));
          at = comma + 1;
        }
        poses.push_back(parts);
      } else {
        collectPoses(v, poses);
      }
    }
  } else if (j.is_array()) {
    for (const auto& v : j) collectPoses(v, poses);
  }
}

nlohmann::ordered_json rebuild(const nlohmann::ordered_json& j, const std::vector<std::vector<float>>& poses,
                               std::size_t& pose) {
  if (j.is_object()) {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    for (const auto& [k, v] : j.items()) {
      if ((k == "pos" || k == "rot") && v.is_string()) {
        std::string text;
        char buf[32];
        for (std::size_t c = 0; c < poses[pose].size(); ++c) {
          if (c > 0) text += ',';
          text.append(buf, std::to_chars(buf, buf + sizeof buf, poses[pose][c]).ptr);
        }
        ++pose;
        o[k] = std::move(text);
      } else {
        o[k] = rebuild(v, poses, pose);
      }
    }
    return o;
  }
  if (j.is_array()) {
    nlohmann::ordered_json a = nlohmann::ordered_json::array();
    for (const auto& v : j) a.push_back(rebuild(v, poses, pose));
    return a;
  }
  if (j.is_number_float()) return static_cast<float>(j.get<double>());
  return j;
}

void BM_WriteJsonDirect(benchmark::State& state) {
  const auto kind = static_cast<RecordKind>(state.range(0));
  scene().prepare(kind);
  std::string builder;
  builder.reserve(65536);
  std::int32_t seq = 0;
  for (auto _ : state) {
    builder.clear();
    scene().sampler->WriteJsonDirect(builder, seq++);
    benchmark::DoNotOptimize(builder.data());
  }
  state.SetLabel(bench_support::kindName(kind));
  state.counters["bytes"] = static_cast<double>(builder.size());
}

void BM_NlohmannOrderedJson(benchmark::State& state) {
  const auto kind = static_cast<RecordKind>(state.range(0));
  Shape shape{nlohmann::ordered_json::parse(encoded(kind)), {}};
  collectPoses(shape.tree, shape.poses);
  std::string text;
  for (auto _ : state) {
    std::size_t pose = 0;
    const nlohmann::ordered_json record = rebuild(shape.tree, shape.poses, pose);
    text = record.dump();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetLabel(bench_support::kindName(kind));
  state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_ToCharsFloor(benchmark::State& state) {
  const auto kind = static_cast<RecordKind>(state.range(0));
  const Split s = split(encoded(kind));
  std::string builder;
  builder.reserve(65536);
  for (auto _ : state) {
    builder.clear();
    floorEncode(s, builder);
    benchmark::DoNotOptimize(builder.data());
  }
  if (builder != s.record) state.SkipWithError("the floor's text is not the encoder's record");
  state.SetLabel(bench_support::kindName(kind));
  state.counters["bytes"] = static_cast<double>(builder.size());
}

void kinds(benchmark::internal::Benchmark* b) {
  for (RecordKind k : {RecordKind::Base, RecordKind::Motion10, RecordKind::BodyHands}) b->Arg(static_cast<int>(k));
}

// ---- per-round ratios: in each round the encoder and the floor write each of the sampled records
// `repeat` times back to back, in alternating order, and the round's ratio is the encoder's time
// over the floor's, summed over the records.

constexpr int kSampledRecords = 3000;
constexpr std::int32_t kSeq = 123456;

template <typename F>
double nanosecondsFor(int count, F&& write) {
  const auto start = std::chrono::steady_clock::now();
  for (int n = 0; n < count; ++n) write();
  const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

// The sampler's state of record `index`: the simulated headset 1/60 s further on per record.
void sample(int index) {
  scene().clock = 12.345 + index / 60.0;
  scene().sampler->CollectData();
}

void roundRatios(int rounds) {
  std::printf("\nencoder over the strict to_chars floor, per round (%d rounds of %d records per shape):\n", rounds,
              kSampledRecords);
  for (RecordKind kind : {RecordKind::Base, RecordKind::Motion10, RecordKind::BodyHands}) {
    scene().prepare(kind);
    std::string encoder;
    std::string floor;
    encoder.reserve(65536);
    floor.reserve(65536);
    const int repeat = kind == RecordKind::Base ? 32 : 4;
    long long differing = 0;       // records whose floor text is not the encoder's, over all rounds
    long long lowerCaseWrong = 0;  // records the floor with to_chars's own exponent would get wrong
    std::size_t encoderBytes = 0;
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
      double enc = 0;
      double flo = 0;
      for (int i = 0; i < kSampledRecords; ++i) {
        sample(i);
        encoder.clear();
        scene().sampler->WriteJsonDirect(encoder, kSeq);
        const Split s = split(encoder);
        auto writeEncoder = [&] {
          encoder.clear();
          scene().sampler->WriteJsonDirect(encoder, kSeq);
          benchmark::DoNotOptimize(encoder.data());
        };
        auto writeFloor = [&] {
          floor.clear();
          floorEncode(s, floor);
          benchmark::DoNotOptimize(floor.data());
        };
        if ((r + i) % 2 == 0) {
          enc += nanosecondsFor(repeat, writeEncoder);
          flo += nanosecondsFor(repeat, writeFloor);
        } else {
          flo += nanosecondsFor(repeat, writeFloor);
          enc += nanosecondsFor(repeat, writeEncoder);
        }
        if (floor != encoder || encoder != s.record) {
          if (differing == 0) {
            std::size_t at = 0;
            while (at < std::min(floor.size(), encoder.size()) && floor[at] == encoder[at]) ++at;
            std::printf("  %s, record %d: the floor's text differs at byte %zu: ...%s / ...%s\n",
                        bench_support::kindName(kind), i, at, encoder.substr(at, 24).c_str(), floor.substr(at, 24).c_str());
          }
          ++differing;
        }
        if (r == 0) {
          encoderBytes = std::max(encoderBytes, encoder.size());
          std::string lower;
          floorEncode<Exponent::Lower>(s, lower);
          lowerCaseWrong += lower != encoder ? 1 : 0;
        }
      }
      ratios.push_back(enc / flo);
    }
    std::printf("  %-16s largest record %zu bytes; records not the encoder's text: with to_chars's lower-case "
                "exponent %lld of %d, the floor %lld of %lld written\n",
                bench_support::kindName(kind), encoderBytes, lowerCaseWrong, kSampledRecords, differing,
                static_cast<long long>(rounds) * kSampledRecords);
    std::printf("  %-16s ratios", "");
    for (double q : ratios) std::printf(" %.2f", q);
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    std::printf("; median %.2fx, worst %.2fx\n", sorted[sorted.size() / 2], sorted.back());
  }
}

}  // namespace

BENCHMARK(BM_WriteJsonDirect)->Apply(kinds);
BENCHMARK(BM_NlohmannOrderedJson)->Apply(kinds);
BENCHMARK(BM_ToCharsFloor)->Apply(kinds);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  roundRatios(9);
  return 0;
}
