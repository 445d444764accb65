/*
 * Checks call order and arguments, then hands the work to an Mp4MuxerDriver obtained from
 * MediaDrivers. state_ moves from Initialized through Started to Stopped, and release() may end it
 * at any point by dropping the driver. The other methods test state_ before they touch driver_, so
 * a released muxer throws instead of following a null pointer.
 */
#include "platform/MediaMuxer.h"

#include <stdexcept>

#include "platform/MediaDrivers.h"

MediaMuxer::MediaMuxer(const std::string& path, int format) {
  if (format != OutputFormat::MUXER_OUTPUT_MPEG_4) throw std::invalid_argument("MediaMuxer: only MPEG-4 output");
  driver_ = MediaDrivers::get().openMp4Muxer(path);
}

// Defined here because unique_ptr needs the complete Mp4MuxerDriver to delete it, and the header
// only declares that class.
MediaMuxer::~MediaMuxer() = default;

int MediaMuxer::addTrack(const MediaFormat& format) {
  if (state_ != State::Initialized) throw std::logic_error("MediaMuxer.addTrack after start");
  if (format.getString(MediaFormat::KEY_MIME) != MediaFormat::MIMETYPE_VIDEO_AVC)
    throw std::invalid_argument("MediaMuxer.addTrack: only video/avc tracks");
  if (driver_->trackCount() > 0) throw std::logic_error("MediaMuxer.addTrack: one track only");
  const auto* csd = format.getByteBuffer(MediaFormat::KEY_CSD_0);
  return driver_->addVideoTrack(format.getInteger(MediaFormat::KEY_WIDTH), format.getInteger(MediaFormat::KEY_HEIGHT),
                                format.getInteger(MediaFormat::KEY_FRAME_RATE, 0),
                                csd ? *csd : std::vector<std::uint8_t>{});
}

void MediaMuxer::start() {
  if (state_ != State::Initialized) throw std::logic_error("MediaMuxer.start twice");
  if (driver_->trackCount() == 0) throw std::logic_error("MediaMuxer.start without a track");
  driver_->start();
  // Set after the driver's start, so a start that throws leaves the muxer Initialized.
  state_ = State::Started;
}

void MediaMuxer::writeSampleData(int trackIndex, const ByteBuffer& buffer, const MediaCodec::BufferInfo& info) {
  if (state_ != State::Started) throw std::logic_error("MediaMuxer.writeSampleData while not started");
  if (trackIndex < 0 || trackIndex >= driver_->trackCount())
    throw std::invalid_argument("MediaMuxer.writeSampleData: no track " + std::to_string(trackIndex));
  // Widened before adding, so two large ints cannot overflow. Offset 10 with size 20 needs a
  // capacity of at least 30.
  if (info.offset < 0 || info.size < 0 ||
      static_cast<std::size_t>(info.offset) + static_cast<std::size_t>(info.size) > buffer.capacity())
    throw std::out_of_range("MediaMuxer.writeSampleData: range outside the buffer");
  if (info.size == 0) return;
  driver_->writeSample(trackIndex, buffer.address() + info.offset, info.size, info.presentationTimeUs,
                       (info.flags & MediaCodec::BUFFER_FLAG_KEY_FRAME) != 0);
}

void MediaMuxer::stop() {
  if (state_ != State::Started) throw std::logic_error("MediaMuxer.stop while not started");
  // Set before finish, so a finish that throws is not run again: another stop throws
  // std::logic_error.
  state_ = State::Stopped;
  driver_->finish();
}

void MediaMuxer::release() {
  driver_.reset();
  state_ = State::Released;
}
