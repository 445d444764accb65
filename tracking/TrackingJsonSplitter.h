#pragma once
// Cuts a text into its top-level JSON objects by brace depth, as a tracking file holds them: a
// header line, then one frame per line (but two objects on one line, or one over several lines,
// come out the same). Braces inside strings do not count; inside a string a backslash escapes the
// next character, so "\\" followed by a quote ends the string. A character outside every object
// that is neither white space nor an opening brace is dropped with a warning, so that it cannot
// spoil the object after it.
//
// Each object is read as a TrackingMainData; one that does not read is logged and skipped.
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

  // Calls `object` with the trimmed text of each top-level object and its first line.
  static void ForEachObject(std::string_view text, const std::function<void(std::string_view, std::size_t)>& object);

  // One object's text as a record; a text that does not read is logged (warning) and gives false.
  static bool ReadRecord(std::string_view text, TrackingMainData& record);
};
