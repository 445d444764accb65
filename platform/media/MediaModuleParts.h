#pragma once
// The drivers of the media module, each made in its own file and listed in the module's table.
#include <memory>
#include <string>
#include <vector>

#include "platform/MediaDrivers.h"

std::unique_ptr<H264EncoderDriver> makeFfmpegH264Encoder();
std::unique_ptr<Mp4MuxerDriver> openFfmpegMp4Muxer(const std::string& path);
std::unique_ptr<FragmentedMp4Driver> openFfmpegFragmentedMp4(const std::string& path, int width, int height, int fps,
                                                             int encoderThreads);
std::unique_ptr<VideoReaderDriver> makeOpenCvVideoReader();
std::unique_ptr<VideoWriterDriver> makeOpenCvVideoWriter();
bool writeOpenCvImage(const std::string& path, const cv::Mat& image, const std::vector<int>& options);
