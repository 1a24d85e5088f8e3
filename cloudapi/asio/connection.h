// One TLS message connection: connect and handshake, the validation answer,
// then an endless read chain feeding the owner's incoming queue and a write
// chain that runs while the outgoing queue holds messages. Every handler
// runs on the owner's context thread; pending operations keep the
// connection alive.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "cloudapi/asio/message.h"
#include "cloudapi/asio/tls.h"
#include "cloudapi/asio/validation.h"
#include "halvex/core/growing_buffer.h"
#include "halvex/core/settings.h"

namespace zqv::net {

template <typename T>
class connection : public std::enable_shared_from_this<connection<T>> {
 public:
  enum class owner { server, client };
  using incoming_queue = tsqueue<std::shared_ptr<owned_message<T>>>;

  connection(owner parent, asio::io_context& context, asio::ssl::context& tls, incoming_queue& incoming)
      : owner_(parent),
        stream_(context, tls),
        context_(context),
        incoming_(incoming),
        deadline_(context),
        keys_(asioValidationKeysFromSettings()),
        maxBody_(static_cast<uint64_t>(hlvSettingInt(HLV_SETTING_ASIO_MAX_BODY_BYTES))) {}

  connection(const connection&) = delete;
  connection& operator=(const connection&) = delete;

  // Starts the TCP connect, the TLS handshake (checked against `host`) and,
  // once TLS is up, the validation. connectDone is signalled when the
  // connect attempt is over, either way, within the connect limit.
  void ConnectToServer(const asio::ip::tcp::resolver::results_type& endpoints, const std::string& host) {
    asioPrepareClientStream(stream_, host);
    auto self = this->shared_from_this();
    deadline_.expires_after(asioLimitMs(HLV_SETTING_ASIO_CONNECT_TIMEOUT_MS));
    deadline_.async_wait([self](const asio::error_code& ec) {
      if (!ec && !self->connectFinished_) self->closeLowest();
    });
    asio::async_connect(stream_.lowest_layer(), endpoints,
                        [self](const asio::error_code& ec, const asio::ip::tcp::endpoint&) {
                          if (ec) {
                            self->finishConnect(false);
                            return;
                          }
                          self->open_ = true;
                          // Header and body go out as separate records; Nagle
                          // would hold the second one for the peer's ACK.
                          asio::error_code ignored;
                          self->stream_.lowest_layer().set_option(asio::ip::tcp::no_delay(true), ignored);
                          self->stream_.async_handshake(asio::ssl::stream_base::client,
                                                        [self](const asio::error_code& handshakeError) {
                                                          if (!handshakeError) self->ReadValidation();
                                                          self->finishConnect(!handshakeError);
                                                        });
                        });
  }

  // Waits for the connect attempt; true when TCP and TLS are up.
  bool WaitConnected() {
    connectDone.wait();
    return connected_;
  }

  // Any thread: queues a copy for writing. Writing starts only after the
  // validation answer is out, so nothing can come between it and TLS.
  void Send(message<T> msg, bool toFront = false) {
    auto self = this->shared_from_this();
    asio::post(context_, [self, msg = std::move(msg), toFront]() mutable {
      if (toFront)
        self->outgoing_.push_front(std::move(msg));
      else
        self->outgoing_.push_back(std::move(msg));
      self->startWriting();
    });
  }

  // Context thread: close once the queued messages are written (or the close
  // limit passes, or the socket already failed); `done` runs once closed.
  void CloseAfterWrites(std::function<void()> done) {
    auto self = this->shared_from_this();
    asio::post(context_, [self, done = std::move(done)]() mutable {
      self->onClosed_ = std::move(done);
      self->closing_ = true;
      if (!self->open_ || !self->writing_) {
        self->CloseSocket();
        return;
      }
      self->deadline_.expires_after(asioLimitMs(HLV_SETTING_ASIO_CLOSE_TIMEOUT_MS));
      self->deadline_.async_wait([self](const asio::error_code& ec) {
        if (!ec) self->CloseSocket();
      });
    });
  }

  // Context thread. Closing the TCP socket ends every pending operation at
  // once; no TLS close is awaited, so no peer can hold us here.
  void CloseSocket() {
    closeLowest();
    deadline_.cancel();
    if (onClosed_) {
      auto done = std::move(onClosed_);
      onClosed_ = nullptr;
      done();
    }
  }

  bool IsOpen() const { return open_; }
  bool IsValidated() const { return validated_; }
  uint32_t GetID() const { return id_; }

 private:
  void closeLowest() {
    open_ = false;
    asio::error_code ec;
    stream_.lowest_layer().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    stream_.lowest_layer().close(ec);
  }

  void finishConnect(bool ok) {
    if (connectFinished_) return;
    connectFinished_ = true;
    deadline_.cancel();
    connected_ = ok;
    if (!ok) closeLowest();
    connectDone.signal();
  }

  void ReadValidation() {
    auto self = this->shared_from_this();
    asio::async_read(stream_, asio::buffer(validation_), [self](const asio::error_code& ec, size_t) {
      if (ec) {
        std::cout << "Client Disconnected (ReadValidation)\n" << std::flush;
        self->CloseSocket();
        return;
      }
      self->handshakeIn = decodeU64(self->validation_);
      self->handshakeOut = asioValidationAnswer(self->handshakeIn, self->keys_);
      self->WriteValidation();
    });
  }

  void WriteValidation() {
    encodeU64(handshakeOut, validation_);
    auto self = this->shared_from_this();
    asio::async_write(stream_, asio::buffer(validation_), [self](const asio::error_code& ec, size_t) {
      if (ec) {
        self->CloseSocket();
        return;
      }
      self->validated_ = true;
      self->startWriting();
      self->ReadHeader();
    });
  }

  void ReadHeader() {
    readMessage_ = std::make_shared<message<T>>();
    auto self = this->shared_from_this();
    asio::async_read(stream_, asio::buffer(headerIn_), [self](const asio::error_code& ec, size_t) {
      if (ec) {
        self->CloseSocket();
        return;
      }
      self->readMessage_->decodeHeader(self->headerIn_);
      uint32_t size = self->readMessage_->header.size;
      if (size > self->maxBody_) {
        std::cerr << "Message " << static_cast<uint32_t>(self->readMessage_->header.id) << " announces " << size
                  << " body bytes, more than the limit of " << self->maxBody_ << "; closing the connection.\n";
        self->CloseSocket();
        return;
      }
      if (size == 0) {
        self->QueueIncoming();
        return;
      }
      self->ReadBody(0);
    });
  }

  // The body grows as its bytes arrive, one step at a time: the announced
  // size is a limit, and a header alone commits no more than a step.
  void ReadBody(size_t have) {
    auto& body = readMessage_->body;
    const size_t size = readMessage_->header.size;
    body.resize(hlvGrowCapacity(have + 1, size));
    auto self = this->shared_from_this();
    asio::async_read(stream_, asio::buffer(body.data() + have, body.size() - have),
                     [self](const asio::error_code& ec, size_t) {
                       if (ec) {
                         self->CloseSocket();
                         return;
                       }
                       size_t filled = self->readMessage_->body.size();
                       if (filled < self->readMessage_->header.size) {
                         self->ReadBody(filled);
                         return;
                       }
                       self->QueueIncoming();
                     });
  }

  void QueueIncoming() {
    auto owned = std::make_shared<owned_message<T>>();
    if (owner_ == owner::server) owned->remote = this->shared_from_this();
    owned->msg = std::move(readMessage_);
    incoming_.push_back(std::move(owned));
    ReadHeader();
  }

  void startWriting() {
    if (!validated_ || writing_ || outgoing_.empty() || !open_) return;
    writing_ = true;
    WriteHeader();
  }

  void WriteHeader() {
    message<T>& front = outgoing_.front();
    front.encodeHeader(headerOut_);
    auto self = this->shared_from_this();
    asio::async_write(stream_, asio::buffer(headerOut_), [self](const asio::error_code& ec, size_t) {
      if (ec) {
        std::cout << "[" << self->id_ << "] Write Header Fail.\n" << std::flush;
        self->writing_ = false;
        self->CloseSocket();
        return;
      }
      if (!self->outgoing_.front().body.empty()) {
        self->WriteBody();
        return;
      }
      self->outgoing_.pop_front();
      self->nextWrite();
    });
  }

  void WriteBody() {
    auto self = this->shared_from_this();
    asio::async_write(stream_, asio::buffer(outgoing_.front().body), [self](const asio::error_code& ec, size_t) {
      if (ec) {
        std::cout << "[" << self->id_ << "] Write Body Fail.\n" << std::flush;
        self->writing_ = false;
        self->CloseSocket();
        return;
      }
      self->outgoing_.pop_front();
      self->nextWrite();
    });
  }

  void nextWrite() {
    if (!outgoing_.empty()) {
      WriteHeader();
      return;
    }
    writing_ = false;
    if (closing_) CloseSocket();
  }

  static uint64_t decodeU64(const uint8_t bytes[8]) {
    uint64_t value = 0;
    for (size_t i = 0; i < 8; ++i) value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    return value;
  }
  static void encodeU64(uint64_t value, uint8_t bytes[8]) {
    for (size_t i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  }

  owner owner_;
  asioTlsStream stream_;
  std::atomic<bool> connected_{false};
  hlvSemaphore connectDone{0};
  asio::io_context& context_;
  tsqueue<message<T>> outgoing_;
  incoming_queue& incoming_;
  std::shared_ptr<message<T>> readMessage_;
  uint64_t handshakeOut = 0;
  uint64_t handshakeIn = 0;
  uint32_t id_ = 0;

  // Context-thread state beside the fields above.
  asio::steady_timer deadline_;
  asioValidationKeys keys_;
  uint64_t maxBody_;
  std::atomic<bool> open_{false};
  std::atomic<bool> validated_{false};
  bool connectFinished_ = false;
  bool writing_ = false;
  bool closing_ = false;
  std::function<void()> onClosed_;
  uint8_t validation_[8] = {};
  uint8_t headerIn_[kHeaderBytes] = {};
  uint8_t headerOut_[kHeaderBytes] = {};
};

}  // namespace zqv::net
