/*
 * Hands each call to the driver that the constructor opens and this object owns.
 */
#include "platform/FragmentedMp4Writer.h"

#include "platform/MediaDrivers.h"

FragmentedMp4Writer::FragmentedMp4Writer(const std::string& path, int width, int height, int fps, int encoderThreads)
    : driver_(MediaDrivers::get().openFragmentedMp4(path, width, height, fps, encoderThreads)) {}

// Defined here because unique_ptr must see the complete driver type, which the header only
// forward-declares.
FragmentedMp4Writer::~FragmentedMp4Writer() = default;

void FragmentedMp4Writer::write(const std::uint8_t* rgba) { driver_->write(rgba); }

void FragmentedMp4Writer::finish() { driver_->finish(); }

std::int64_t FragmentedMp4Writer::framesWritten() const { return driver_->framesWritten(); }
