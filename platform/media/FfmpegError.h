#pragma once
// FFmpeg's error codes as exceptions with their text.
#include <stdexcept>
#include <string>

extern "C" {
#include <libavutil/error.h>
}

inline std::string ffmpegErrorText(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// Throws std::runtime_error("<what>: <FFmpeg's text>") for a negative code.
inline void checkFfmpeg(int code, const char* what) {
  if (code < 0) throw std::runtime_error(std::string(what) + ": " + ffmpegErrorText(code));
}
