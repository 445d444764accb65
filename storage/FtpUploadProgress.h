#pragma once
// What the server holds of one upload, seen from the client's end of the data connection, and
// whether the transfer still moves.
//
// Bytes the client has written may still wait in its send queue, and bytes the server's host has
// acknowledged may still wait, unread, in the server's receive buffer: a server that dies then never
// had them. The estimate of what the server holds therefore takes the acknowledged bytes (those
// written less the send queue) less what the server's receive buffer is likely to hold: twice the
// largest window the server offered (or a fixed allowance where the system does not tell the
// window). It never falls and never counts a byte the server's host has not acknowledged. It can
// run ahead of what the server has read: a receiver whose buffer grows while it is full (as
// Linux's does for a reader that takes large pieces slowly) holds more than its windows ever
// showed, and nothing on the client's side tells how much.
//
// A slow link is no stalled one. The server's host acknowledges data as it comes in, but its
// window reopens only as the server reads, and the client sees that in steps of a window. So the
// transfer counts as stalled only when nothing at all moved (no byte written or acknowledged) for
// the stall limit plus the time a server reading at the slowest rate still accepted would need for
// its likely buffer. At the file's end the client waits, before it closes its side, until the
// server's reply is there: the server may still be reading its buffer, which on a slow link takes
// longer than any fixed reply limit. That wait ends when the reply or the connection's end arrives, when
// nothing is acknowledged for the stall allowance, or, once everything is acknowledged (from then
// on nothing shows the server's reading), after the reply limit plus the same buffer allowance.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace UpLoad {

class FtpUploadProgress {
 public:
  using Clock = std::chrono::steady_clock;

  // `slowestRate` in bytes per second (at least 1).
  FtpUploadProgress(std::chrono::seconds stallLimit, std::chrono::seconds replyLimit, std::int64_t slowestRate);

  // Bytes handed to the library for sending.
  void Handed(std::size_t bytes);
  // Takes a look at the data connection (a socket, or -1 once it is gone) and returns the bytes the
  // server is believed to hold.
  std::int64_t Measure(int dataSocket);
  // True once bytes were handed and nothing moved for the stall allowance since.
  bool Stalled() const;

  // The end of the file: says so to the server (the data connection's write side is shut) and waits
  // as described above; `report` gets each new estimate. False when it gave up waiting.
  bool FinishSending(int dataSocket, int controlSocket, const std::atomic<bool>* stop,
                     const std::function<void(std::int64_t)>& report);

 private:
  std::chrono::seconds stallLimit_;
  std::chrono::seconds replyLimit_;
  std::int64_t slowestRate_;
  std::int64_t handed_ = 0;
  std::int64_t acknowledged_ = 0;
  std::int64_t unacknowledged_ = 0;
  std::int64_t largestWindow_ = 0;
  bool windowKnown_ = false;
  std::int64_t held_ = 0;
  Clock::time_point lastMove_{};

  // What the server's receive buffer may hold, and the time to read it at the slowest rate.
  std::int64_t UnreadBound() const;
  Clock::duration BufferAllowance() const;
};

}  // namespace UpLoad
