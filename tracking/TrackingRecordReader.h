#pragma once
// The replay's quick reader of one frame: it fills a TrackingMainData straight from the text in a
// single pass, giving the record that TrackingMainData::FromJson gives, for the texts a recording
// writes: strings of plain ASCII without escapes, nesting of at most 64 levels. Any other text,
// and every text that FromJson refuses, it declines, and the caller reads that one the thorough
// way (which also says what is wrong with it).
//
// It finds the object's end itself: for a text it takes, the end is the one the brace-depth
// splitter finds, since a JSON object has no brace outside a string but its own.
#include <cstddef>
#include <optional>
#include <string_view>

#include "tracking/TrackingMainData.h"

// One reader serves the frames of one file in turn: it sizes each list for as many entries as the
// same list held in the frame before, so that a frame's lists grow at most once.
class TrackingRecordReader {
 public:
  struct Extent {
    std::size_t length;      // of the object's text, from its "{" to its "}"
    std::size_t lineBreaks;  // inside it
  };

  // The object that `text` starts with (at its "{") read into `record`; nullopt when declined,
  // and `record` then holds whatever was read before.
  std::optional<Extent> Read(std::string_view text, TrackingMainData& record);

  // Entries of each list in the last frame read: the hands' joints, the body's and the motion
  // trackers'.
  struct ListSizes {
    std::size_t handJoints = 0;
    std::size_t bodyJoints = 0;
    std::size_t motionJoints = 0;
  };

 private:
  ListSizes sizes_;
};
