#pragma once
// Cuts a text into its top-level JSON objects by brace depth, as a tracking file holds them: a
// header line, then one frame per line (but two objects on one line, or one over several lines,
// come out the same). Braces inside strings do not count; inside a string a backslash escapes the
// next character, so "\\" followed by a quote ends the string. A character outside every object
// that is neither white space nor an opening brace is dropped with a warning, so that it cannot
// spoil the object after it.
//
// A line cut short (a torn write) must not swallow the lines after it: an object is broken off,
// with a warning naming its line, where no JSON text could go on: at a line break inside a string,
// at a line that starts with "{" where the object cannot take a value (the line before does not end
// in ":", "," or "["), and at the end of the text. A whole object that had begun its own line just
// before such a break (the frame after a line cut after ":" or "[") is cut out of the broken one and
// read on its own, and so is everything after the break.
//
// Each object is read as a TrackingMainData; one that does not read is logged with its line and
// skipped. Outside text quoted in a warning is cut to a bounded length, with its full size said.
#include <cstddef>
#include <functional>
#include <string_view>

#include "tracking/TrackingMainData.h"

class TrackingJsonSplitter {
 public:
  // Called for every record read, with the line (from 1) on which its object starts.
  using Sink = std::function<void(TrackingMainData&& record, std::size_t line)>;

  // Every object of `text` read in order; returns how many were read.
  static std::size_t Split(std::string_view text, const Sink& sink);

  // Calls `object` with the text of each whole top-level object and its first line; stray text and
  // broken-off objects are logged (warning) and left out.
  static void ForEachObject(std::string_view text, const std::function<void(std::string_view, std::size_t)>& object);

  // One object's text, starting on `line`, as a record; a text that does not read is logged
  // (warning) and gives false.
  static bool ReadRecord(std::string_view text, std::size_t line, TrackingMainData& record);
};
