// The media module's entry: the table the program looks up after loading it.
#include "platform/media/MediaModuleParts.h"

extern "C" __attribute__((visibility("default"))) const MediaDrivers* headset_media_drivers() {
  static const MediaDrivers drivers = [] {
    MediaDrivers table;
    table.makeH264Encoder = &makeFfmpegH264Encoder;
    table.openMp4Muxer = &openFfmpegMp4Muxer;
    table.openFragmentedMp4 = &openFfmpegFragmentedMp4;
    table.makeVideoReader = &makeOpenCvVideoReader;
    table.makeVideoWriter = &makeOpenCvVideoWriter;
    table.writeImage = &writeOpenCvImage;
    return table;
  }();
  return &drivers;
}
