// A pool of connections to one transfer channel. One keeper thread per slot
// makes a connection, watches it, and after it is lost (and released by the
// last transfer that held it) makes a new one.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "halvex/core/clock.h"
#include "halvex/core/settings.h"
#include "halvex/util/sync/semaphore.h"
#include "halvex/util/text/strings.h"

template <typename Client>
class hlvAsioClientFactory : public std::enable_shared_from_this<hlvAsioClientFactory<Client>> {
 public:
  hlvAsioClientFactory(uint64_t numClients, std::string host, uint16_t port)
      : numClients_(numClients), host_(std::move(host)), port_(port) {}
  virtual ~hlvAsioClientFactory() = default;
  hlvAsioClientFactory(const hlvAsioClientFactory&) = delete;
  hlvAsioClientFactory& operator=(const hlvAsioClientFactory&) = delete;

  virtual void onClientCreated(std::shared_ptr<Client>) {}
  virtual std::shared_ptr<Client> createClient() { return std::make_shared<Client>(host_, port_); }

  // Starts the keeper threads; waits until every connection is up, or until
  // `stopWaiting` turns true (then false).
  bool start(const std::atomic<bool>& stopWaiting) {
    auto self = this->shared_from_this();
    for (uint64_t i = 0; i < numClients_; ++i) {
      ++keepers_;
      std::thread([self, i] { self->channelThread(i); }).detach();
    }
    while (ready_ < numClients_) {
      if (stopWaiting || stop_) return false;
      hlvSleepMs(pollMs());
    }
    return true;
  }

  // A connected client of the channel chosen at random; empty when none is.
  std::shared_ptr<Client> pickClient() {
    while (ready_ == 0) {
      if (stop_) return nullptr;
      available_.wait();
      if (stop_) return nullptr;
    }
    std::vector<std::shared_ptr<Client>> connected;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto& slot : clients_)
        if (slot.second && slot.second->isConnected()) connected.push_back(slot.second);
    }
    if (connected.empty()) return nullptr;
    return connected[hlvRandomUint() % connected.size()];
  }

  // Ends the keepers and their watchers (which disconnect their clients)
  // and waits until they are gone.
  void shutdown() {
    stop_ = true;
    available_.signal();
    while (keepers_ > 0) hlvSleepMs(1);
  }

  uint64_t ready() const { return ready_; }
  uint16_t port() const { return port_; }
  uint64_t numClients() const { return numClients_; }

 private:
  static uint32_t pollMs() {
    int64_t ms = hlvSettingInt(HLV_SETTING_ASIO_CONTROL_POLL_MS);
    return ms > 0 ? static_cast<uint32_t>(ms) : 1000;
  }
  static uint32_t pauseMs() {
    int64_t ms = hlvSettingInt(HLV_SETTING_ASIO_CONTROL_KEEPER_PAUSE_MS);
    return ms > 0 ? static_cast<uint32_t>(ms) : 1000;
  }

  void channelThread(uint64_t slot) {
    while (!stop_) {
      bool held = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        held = clients_.count(slot) && clients_[slot];
      }
      if (!held) {
        std::shared_ptr<Client> client = createClient();
        if (client && client->isConnected() && !stop_) {
          {
            std::lock_guard<std::mutex> lock(mutex_);
            clients_[slot] = client;
          }
          onClientCreated(client);
          client.reset();
          std::thread watcher([this, slot] { watchClient(slot); });
          watcher.join();
        } else if (client) {
          client->disconnect();
        }
      }
      if (!stop_) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          clients_.erase(slot);
        }
        hlvSleepMs(pauseMs());
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      clients_.erase(slot);
    }
    channelThreadEnded_ = true;
    // Waiters of a stopped factory must not sleep on.
    available_.signal();
    --keepers_;
  }

  void watchClient(uint64_t slot) {
    std::shared_ptr<Client> client;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto found = clients_.find(slot);
      if (found != clients_.end()) client = found->second;
    }
    if (!client) return;
    ++ready_;
    while (!stop_) {
      // The map's reference and ours: nobody else still uses the client.
      if (!client->isConnected() && client.use_count() <= 2) break;
      available_.signal();
      hlvSleepMs(pollMs());
    }
    client->disconnect();
    --ready_;
  }

  const uint64_t numClients_;
  const std::string host_;
  const uint16_t port_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> channelThreadEnded_{false};
  hlvSemaphore available_{0};
  std::atomic<uint64_t> ready_{0};
  std::atomic<uint64_t> keepers_{0};
  std::unordered_map<uint64_t, std::shared_ptr<Client>> clients_;
  std::mutex mutex_;
};
