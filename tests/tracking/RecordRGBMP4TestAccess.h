#pragma once
// The tests' hands on the tick's inner state: its sequence number and accumulator, and its
// tracking file, which a test opens on a file of its own or turns into one on a full storage.
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "tracking/RecordRGBMP4.h"

struct RecordRGBMP4TestAccess {
  static void setFrameSeq(RecordRGBMP4& r, std::int32_t seq) { r._frameSeq = seq; }
  static void emptyAccumulator(RecordRGBMP4& r) { r._sendAccum = 0.0f; }
  static void openTrackingFile(RecordRGBMP4& r, const std::filesystem::path& file) {
    r._writer.open(file, std::ios::out | std::ios::binary | std::ios::trunc);
    r._recordTrackingData = true;
  }
  static void closeTrackingFile(RecordRGBMP4& r) {
    r._recordTrackingData = false;
    r._writer.close();
  }
  // From now on every line the open recording writes fails as on a full storage ("No space left
  // on device"); the lines written so far stay in the recording's file.
  static void fillStorage(RecordRGBMP4& r) {
    r._writer.close();
    r._writer.open("/dev/full", std::ios::out | std::ios::binary);
  }
};
