#include "storage/FtpConnection.h"

#include <curl/curl.h>
#include <sys/socket.h>

namespace UpLoad {
namespace {

thread_local FtpConnection* current = nullptr;

}  // namespace

FtpConnection::FtpConnection(const std::atomic<bool>* stop) : stop_(stop) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  easy_ = curl_easy_init();
  multi_ = curl_multi_init();
  if (!multi_ && easy_) {
    curl_easy_cleanup(static_cast<CURL*>(easy_));
    easy_ = nullptr;
  }
}

FtpConnection::~FtpConnection() {
  if (!easy_) {
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
    return;
  }
  CURL* easy = static_cast<CURL*>(easy_);
  // Sockets shut down fail the QUIT at once instead of waiting for its answer.
  if (stop_ && stop_->load())
    for (const int fd : sockets_.open) shutdown(fd, SHUT_RDWR);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // The open connection lives in the driver's cache; it closes here.
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
  curl_easy_cleanup(easy);
}

FtpConnection::Scope::Scope(FtpConnection& connection) : previous_(current) { current = &connection; }

FtpConnection::Scope::~Scope() { current = previous_; }

FtpConnection* FtpConnection::Current() { return current; }

}  // namespace UpLoad
