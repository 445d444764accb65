/*
 * Runs an H.264 encoder driver behind a protocol of numbered buffers. Pictures enter through a
 * fixed pool of input buffers, and queueInputBuffer encodes them on the caller's thread, appending
 * packets to a queue. dequeueOutputBuffer takes from that queue and copies each packet into a
 * reusable output slot, which stays held until releaseOutputBuffer. One mutex guards the state,
 * pool, queue and slots. Callers configure, start and then exchange buffers; after stop the codec
 * can be configured again.
 */
#include "platform/MediaCodec.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/MediaDrivers.h"

namespace {

constexpr int kInputBuffers = 4;
// Shared by all codecs and read in start; zero means that a buffer holds exactly one picture.
std::atomic<std::size_t> simulatedInputCapacity{0};

}  // namespace

// These methods take no lock themselves; the public MediaCodec calls hold the mutex around them.
struct MediaCodec::Impl {
  // configure and start move one step forward, stop goes back to Uninitialized, and nothing leaves
  // Released.
  enum class State { Uninitialized, Configured, Executing, Released };

  struct OutputSlot {
    // Held by pointer so that the ByteBuffer address a caller has stays the same when the outputs
    // vector grows.
    std::unique_ptr<ByteBuffer> buffer;
    bool held = false;
  };

  mutable std::mutex mutex;
  std::condition_variable inputFreed;
  State state = State::Uninitialized;

  std::unique_ptr<H264EncoderDriver> encoder;

  int width = 0;
  int height = 0;
  int frameRate = 30;
  std::size_t pictureBytes = 0;

  std::vector<std::unique_ptr<ByteBuffer>> inputs;
  std::vector<bool> inputHeld;
  // Encoded packets in the order the driver appended them, not yet copied into an output slot.
  std::deque<EncodedPacket> pending;
  std::vector<OutputSlot> outputs;
  std::vector<std::uint8_t> parameterSets;
  std::int64_t lastPts = 0;
  bool formatReported = false;
  bool parameterSetsSent = false;
  bool endOfStreamQueued = false;
  bool encoderFlushed = false;
  bool endOfStreamSent = false;

  ~Impl() { freeEncoder(); }

  void requireState(State wanted, const char* call) const {
    if (state != wanted) throw std::logic_error(std::string("MediaCodec.") + call + " in the wrong state");
  }

  // The driver object itself is kept so configure can reopen it after stop. close can run
  // repeatedly, for example in stop, release and then the destructor, so a driver must accept
  // that. ByteBuffer pointers given to callers end here.
  void freeEncoder() {
    if (encoder) encoder->close();
    inputs.clear();
    inputHeld.clear();
    pending.clear();
    outputs.clear();
  }

  void configure(const MediaFormat& format) {
    // A codec configured again after stop must announce its format and parameter sets anew, so the
    // progress flags of the previous run are cleared.
    formatReported = parameterSetsSent = endOfStreamQueued = encoderFlushed = endOfStreamSent = false;
    parameterSets.clear();
    lastPts = 0;
    width = format.getInteger(MediaFormat::KEY_WIDTH);
    height = format.getInteger(MediaFormat::KEY_HEIGHT);
    // Chroma is stored at half resolution in both directions, so an odd width or height has no
    // exact layout.
    if (width <= 0 || height <= 0 || width % 2 != 0 || height % 2 != 0)
      throw std::invalid_argument("MediaCodec.configure: the picture size must be even and positive");
    if (format.getInteger(MediaFormat::KEY_COLOR_FORMAT) != MediaFormat::COLOR_FormatYUV420SemiPlanar)
      throw std::invalid_argument("MediaCodec.configure: only colour format 21 is supported");
    // A missing frame rate becomes 30, and zero or a negative one becomes 1.
    frameRate = std::max(1, format.getInteger(MediaFormat::KEY_FRAME_RATE, 30));
    // The default is four bits per pixel each second: 640x480 gives 1228800.
    const int bitRate = format.getInteger(MediaFormat::KEY_BIT_RATE, width * height * 4);
    const int keyInterval = format.getInteger(MediaFormat::KEY_I_FRAME_INTERVAL, 1);

    parameterSets = encoder->open(width, height, frameRate, bitRate, keyInterval);
    // Full-size luma plus half as many bytes of interleaved chroma: 640x480 gives 307200 + 153600
    // = 460800.
    pictureBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3 / 2;
  }

  void start() {
    const std::size_t capacity = simulatedInputCapacity.load() ? simulatedInputCapacity.load() : pictureBytes;
    for (int i = 0; i < kInputBuffers; ++i) {
      inputs.push_back(std::make_unique<ByteBuffer>(capacity));
      inputHeld.push_back(false);
    }
  }

  void encode(const std::uint8_t* nv12, std::int64_t pts) { encoder->encode(nv12, pts, pending); }

  void flush() { encoderFlushed = encoder->flush(pending); }

  // Copies the bytes into the lowest slot not held and returns its index, adding a slot when all
  // are held. With slots 0 and 2 held, slot 1 is used. The number of slots therefore grows with
  // how many outputs the caller keeps.
  int handOut(const std::uint8_t* bytes, std::size_t size, std::int64_t pts, int flags, BufferInfo& info) {
    std::size_t index = 0;
    while (index < outputs.size() && outputs[index].held) ++index;
    if (index == outputs.size()) outputs.push_back(OutputSlot{});
    OutputSlot& slot = outputs[index];
    // A slot's buffer is replaced only when too small. The minimum of one byte gives the empty
    // end-of-stream output a real buffer too.
    if (!slot.buffer || slot.buffer->capacity() < size) slot.buffer = std::make_unique<ByteBuffer>(std::max<std::size_t>(size, 1));
    if (size) std::memcpy(slot.buffer->address(), bytes, size);
    slot.buffer->setRange(0, size);
    slot.held = true;
    info.offset = 0;
    info.size = static_cast<int>(size);
    info.presentationTimeUs = pts;
    info.flags = flags;
    return static_cast<int>(index);
  }
};

MediaCodec::MediaCodec() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl type, which the header
// only declares.
MediaCodec::~MediaCodec() = default;

std::unique_ptr<MediaCodec> MediaCodec::createEncoderByType(const std::string& mime) {
  if (mime != MediaFormat::MIMETYPE_VIDEO_AVC) throw std::invalid_argument("MediaCodec: no encoder for " + mime);
  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<MediaCodec> created(new MediaCodec());
  created->impl_->encoder = MediaDrivers::get().makeH264Encoder();
  return created;
}

void MediaCodec::simulateInputBufferCapacity(std::size_t bytes) { simulatedInputCapacity = bytes; }

void MediaCodec::configure(const MediaFormat& format, const void* surface, const void* crypto, int flags) {
  std::lock_guard lock(impl_->mutex);
  impl_->requireState(Impl::State::Uninitialized, "configure");
  if (surface || crypto) throw std::invalid_argument("MediaCodec.configure: surfaces and crypto are not supported");
  if (!(flags & CONFIGURE_FLAG_ENCODE)) throw std::invalid_argument("MediaCodec.configure: this codec is an encoder");
  try {
    impl_->configure(format);
  } catch (...) {
    // The state is still Uninitialized after a refused format, so the caller may configure again
    // with another one.
    impl_->freeEncoder();
    throw;
  }
  impl_->state = Impl::State::Configured;
}

void MediaCodec::start() {
  std::lock_guard lock(impl_->mutex);
  impl_->requireState(Impl::State::Configured, "start");
  impl_->start();
  impl_->state = Impl::State::Executing;
}

// A timeout of zero only polls. While waiting, the lock is released so that another thread can
// queue a buffer and free it.
int MediaCodec::dequeueInputBuffer(std::int64_t timeoutUs) {
  std::unique_lock lock(impl_->mutex);
  impl_->requireState(Impl::State::Executing, "dequeueInputBuffer");
  auto freeIndex = [this]() -> int {
    if (impl_->endOfStreamQueued) return -1;
    for (std::size_t i = 0; i < impl_->inputHeld.size(); ++i)
      if (!impl_->inputHeld[i]) return static_cast<int>(i);
    return -1;
  };
  int index = freeIndex();
  if (index < 0 && timeoutUs != 0 && !impl_->endOfStreamQueued) {
    // The predicate also stores the index it finds. It ends the wait at end of stream as well,
    // where the index stays -1.
    auto ready = [&] { return (index = freeIndex()) >= 0 || impl_->endOfStreamQueued; };
    if (timeoutUs < 0)
      impl_->inputFreed.wait(lock, ready);
    else
      impl_->inputFreed.wait_for(lock, std::chrono::microseconds(timeoutUs), ready);
  }
  if (index < 0) return -1;
  impl_->inputHeld[static_cast<std::size_t>(index)] = true;
  return index;
}

ByteBuffer* MediaCodec::getInputBuffer(int index) {
  std::lock_guard lock(impl_->mutex);
  if (impl_->state != Impl::State::Executing || index < 0 || static_cast<std::size_t>(index) >= impl_->inputs.size() ||
      !impl_->inputHeld[static_cast<std::size_t>(index)])
    return nullptr;
  return impl_->inputs[static_cast<std::size_t>(index)].get();
}

void MediaCodec::queueInputBuffer(int index, int offset, int size, std::int64_t presentationTimeUs, int flags) {
  std::lock_guard lock(impl_->mutex);
  impl_->requireState(Impl::State::Executing, "queueInputBuffer");
  // All argument checks come before the buffer is given up, so after one of these errors the
  // caller still holds it and can queue it again.
  if (index < 0 || static_cast<std::size_t>(index) >= impl_->inputs.size() || !impl_->inputHeld[static_cast<std::size_t>(index)])
    throw std::invalid_argument("MediaCodec.queueInputBuffer: buffer " + std::to_string(index) + " is not held");
  ByteBuffer& buffer = *impl_->inputs[static_cast<std::size_t>(index)];
  if (offset < 0 || size < 0 || static_cast<std::size_t>(offset) + static_cast<std::size_t>(size) > buffer.capacity())
    throw std::out_of_range("MediaCodec.queueInputBuffer: range outside the buffer");
  // Size zero is allowed, so the end-of-stream flag can be queued without a picture.
  if (size > 0 && static_cast<std::size_t>(size) != impl_->pictureBytes)
    throw std::invalid_argument("MediaCodec.queueInputBuffer: " + std::to_string(size) + " bytes is not one picture");
  // The buffer goes back to the pool whatever the encoder makes of it.
  impl_->inputHeld[static_cast<std::size_t>(index)] = false;
  // A woken waiter cannot proceed until this call releases the lock, so it neither reuses the
  // buffer during encoding nor misses an end of stream set below.
  impl_->inputFreed.notify_all();
  if (size > 0) {
    impl_->encode(buffer.address() + offset, presentationTimeUs);
    impl_->lastPts = presentationTimeUs;
  }
  if (flags & BUFFER_FLAG_END_OF_STREAM) {
    impl_->endOfStreamQueued = true;
    // Makes the driver append the pictures it held back; its result decides whether the
    // end-of-stream output may follow.
    impl_->flush();
  }
}

// Each call yields at most one result, and the order of the checks is the output order. If one
// picture gives one packet and the parameter sets exist, successive calls after end of stream give
// the format change, the parameter sets, the picture, an empty end buffer, then
// INFO_TRY_AGAIN_LATER.
int MediaCodec::dequeueOutputBuffer(BufferInfo& info, std::int64_t /*timeoutUs*/) {
  std::lock_guard lock(impl_->mutex);
  Impl& s = *impl_;
  s.requireState(Impl::State::Executing, "dequeueOutputBuffer");
  // The format change waits for the first packet, and info is left untouched when it is reported.
  if (!s.formatReported && !s.pending.empty()) {
    s.formatReported = true;
    return INFO_OUTPUT_FORMAT_CHANGED;
  }
  if (s.formatReported && !s.parameterSetsSent && !s.parameterSets.empty()) {
    s.parameterSetsSent = true;
    return s.handOut(s.parameterSets.data(), s.parameterSets.size(), 0, BUFFER_FLAG_CODEC_CONFIG, info);
  }
  if (!s.pending.empty()) {
    EncodedPacket out = std::move(s.pending.front());
    s.pending.pop_front();
    return s.handOut(out.bytes.data(), out.bytes.size(), out.pts, out.keyFrame ? BUFFER_FLAG_KEY_FRAME : 0, info);
  }
  // Reached only with the packet queue empty, so the end marker cannot overtake a picture. It
  // carries the time of the last queued picture.
  if (s.endOfStreamQueued && s.encoderFlushed && !s.endOfStreamSent) {
    s.endOfStreamSent = true;
    return s.handOut(nullptr, 0, s.lastPts, BUFFER_FLAG_END_OF_STREAM, info);
  }
  return INFO_TRY_AGAIN_LATER;
}

// Has no state check: the parameter sets are included as soon as configure succeeds, even before
// the format change is reported.
MediaFormat MediaCodec::getOutputFormat() const {
  std::lock_guard lock(impl_->mutex);
  MediaFormat format = MediaFormat::createVideoFormat(MediaFormat::MIMETYPE_VIDEO_AVC, impl_->width, impl_->height);
  format.setInteger(MediaFormat::KEY_FRAME_RATE, impl_->frameRate);
  if (!impl_->parameterSets.empty()) format.setByteBuffer(MediaFormat::KEY_CSD_0, impl_->parameterSets);
  return format;
}

ByteBuffer* MediaCodec::getOutputBuffer(int index) {
  std::lock_guard lock(impl_->mutex);
  if (index < 0 || static_cast<std::size_t>(index) >= impl_->outputs.size() || !impl_->outputs[static_cast<std::size_t>(index)].held)
    return nullptr;
  return impl_->outputs[static_cast<std::size_t>(index)].buffer.get();
}

// The slot keeps its buffer for reuse, so a later output may overwrite the bytes; callers must
// finish reading before releasing.
void MediaCodec::releaseOutputBuffer(int index, bool /*render*/) {
  std::lock_guard lock(impl_->mutex);
  if (index < 0 || static_cast<std::size_t>(index) >= impl_->outputs.size() || !impl_->outputs[static_cast<std::size_t>(index)].held)
    throw std::invalid_argument("MediaCodec.releaseOutputBuffer: buffer " + std::to_string(index) + " is not held");
  impl_->outputs[static_cast<std::size_t>(index)].held = false;
}

// Packets not yet collected are discarded, so drain the output up to the end-of-stream buffer
// first if they matter.
void MediaCodec::stop() {
  std::lock_guard lock(impl_->mutex);
  if (impl_->state == Impl::State::Released) throw std::logic_error("MediaCodec.stop after release");
  impl_->freeEncoder();
  impl_->state = Impl::State::Uninitialized;
  impl_->inputFreed.notify_all();
}

// Accepted in every state, including a second time, whereas stop throws once the codec is
// released.
void MediaCodec::release() {
  std::lock_guard lock(impl_->mutex);
  impl_->freeEncoder();
  impl_->state = Impl::State::Released;
  impl_->inputFreed.notify_all();
}
