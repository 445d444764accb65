/*
 * Shows the time that Query stores in dt_, formatted anew each frame; a failed query throws before
 * the assignment, so dt_ keeps its earlier value, 0 at first.
 */
#include "timesync/TestScript.h"

#include "timesync/NtpClient.h"

void TestScript::onStart() { Query(); }

void TestScript::Query() {
  NtpClient client(serverIP, serverPort);
  try {
    dt_ = client.GetNetworkTime();
  } catch (const NtpClient::Failure&) {
    // Logged by the client; the panel shows the default time.
  }
}

void TestScript::onFrame() {
  if (NetworkTimeText == nullptr) return;
  NetworkTimeText->setText("Network Time(UTC): " + DateTicks::format(dt_) + "\nNetwork Time: " + DateTicks::format(DateTicks::toLocal(dt_)) + "\n" +
                           server);
}
