// The client side of a message connection: the TLS context, the I/O context
// and the thread that runs it, the one connection and the queue of incoming
// messages that the owner's dispatcher drains.
#pragma once

#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "cloudapi/asio/connection.h"

namespace zqv::net {

template <typename T>
class client_interface {
 public:
  client_interface() : tls_(asio::ssl::context::tls_client), work_(asio::make_work_guard(context_)) {
    asioConfigureClientContext(tls_);
  }
  virtual ~client_interface() {
    Disconnect();
    incoming_.clear();
  }
  client_interface(const client_interface&) = delete;
  client_interface& operator=(const client_interface&) = delete;

  // A connection exists and its socket is open.
  bool IsConnected() const {
    auto current = Connection();
    return current && current->IsOpen();
  }

  // Closes the socket once what is queued is written (bounded by the close
  // limit), stops the I/O context, joins its thread, drops the connection.
  void Disconnect() {
    auto current = Connection();
    if (current && current->IsOpen() && thread_.joinable()) {
      auto closed = std::make_shared<std::promise<void>>();
      auto done = closed->get_future();
      current->CloseAfterWrites([closed] { closed->set_value(); });
      done.wait();
    }
    context_.stop();
    if (thread_.joinable()) thread_.join();
    std::lock_guard<std::mutex> lock(connectionMutex_);
    connection_.reset();
  }

  // Tells the server that we leave, then disconnects.
  void SendDisconnect() {
    if (IsConnected()) Send(message<T>(static_cast<T>(ASIO_MSG_LEAVING)));
    Disconnect();
  }

  void Send(message<T> msg) {
    if (auto current = Connection()) current->Send(std::move(msg));
  }

  tsqueue<std::shared_ptr<owned_message<T>>>& Incoming() { return incoming_; }

 protected:
  // Resolve, connect, handshake; true when TLS is up (the validation runs on).
  bool ConnectSequence(const std::string& host, uint16_t port) {
    try {
      asio::ip::tcp::resolver resolver(context_);
      auto endpoints = resolver.resolve(host, std::to_string(port));
      auto fresh = std::make_shared<connection<T>>(connection<T>::owner::client, context_, tls_, incoming_);
      {
        std::lock_guard<std::mutex> lock(connectionMutex_);
        connection_ = fresh;
      }
      fresh->ConnectToServer(endpoints, host);
      if (!thread_.joinable()) thread_ = std::thread([this] { runContext(); });
      return fresh->WaitConnected();
    } catch (const std::exception& e) {
      std::cerr << "Client Exception: " << e.what() << "\n";
      return false;
    }
  }

  std::shared_ptr<connection<T>> Connection() const {
    std::lock_guard<std::mutex> lock(connectionMutex_);
    return connection_;
  }

  asio::io_context& Context() { return context_; }

 private:
  void runContext() {
    for (;;) {
      try {
        context_.run();
        return;
      } catch (const std::exception& e) {
        std::cerr << "Client Exception: " << e.what() << "\n";
      }
    }
  }

  asio::ssl::context tls_;
  asio::io_context context_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::thread thread_;
  mutable std::mutex connectionMutex_;
  std::shared_ptr<connection<T>> connection_;
  tsqueue<std::shared_ptr<owned_message<T>>> incoming_;
};

}  // namespace zqv::net
