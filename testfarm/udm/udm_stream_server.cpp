// The packet side of the farm's UDM server: uploads stream to disk,
// downloads are served from disk, with scripted faults.
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/transfer/udm_packet.h"
#include "testfarm/udm/udm_server.h"
#include "tests/support/test_env.h"

namespace {

constexpr uint32_t kPacketSize = 1048576;

struct PacketFree {
  void operator()(UDM_PACKET* packet) const { zqvCloudUdmPacketFree(packet); }
};
using Packet = std::unique_ptr<UDM_PACKET, PacketFree>;

// The whole frame into the connection thread's own packet (the header's
// first bytes came with the call), the payload received in place: null when
// it is no packet.
UDM_PACKET* readPacket(TestFarmConnection& connection, const uint8_t* first) {
  // Reused by each connection thread, as a server would.
  thread_local uint8_t header[UDM_PACKET_HEADER_SIZE];
  thread_local Packet packet(zqvCloudUdmPacketCreate(0, "", kPacketSize));
  std::memcpy(header, first, TARVELON_MSG_HEADER_SIZE);
  if (!packet || !connection.readExact(header + TARVELON_MSG_HEADER_SIZE,
                                       UDM_PACKET_HEADER_SIZE - TARVELON_MSG_HEADER_SIZE) ||
      zqvCloudUdmPacketLoadHeader(packet.get(), header) != 1)
    return nullptr;
  uint32_t length = zqvCloudUdmPacketLength(packet.get());
  if (length && !connection.readExact(zqvCloudUdmPacketPayload(packet.get()), length)) return nullptr;
  return packet.get();
}

bool writePacket(TestFarmConnection& connection, const UDM_PACKET* packet) {
  return connection.writeAll(zqvCloudUdmPacketBytes(packet), zqvCloudUdmPacketTotalLength(packet));
}

// The connection thread's own reply packet, made new for the request (an
// upload's reply carries no bytes: its length stays 0).
UDM_PACKET* replyTo(const UDM_PACKET* request) {
  thread_local Packet reply(zqvCloudUdmPacketCreate(0, "", kPacketSize));
  if (!reply) return nullptr;
  zqvCloudUdmPacketReset(reply.get(), zqvCloudUdmPacketType(request), zqvCloudUdmPacketName(request));
  zqvCloudUdmPacketSetNumber(reply.get(), zqvCloudUdmPacketNumber(request));
  return reply.get();
}

void progress(UDM_PACKET* reply, uint64_t done, uint64_t size) {
  char text[64];
  std::snprintf(text, sizeof text, "%lluMB of %lluMB", static_cast<unsigned long long>(done >> 20),
                static_cast<unsigned long long>(size >> 20));
  zqvCloudUdmPacketSetInfo(reply, text);
  zqvCloudUdmPacketSetRate(reply, 8.0e6);
}

bool writeAt(const std::string& path, const uint8_t* bytes, size_t length, uint64_t offset) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = pwrite(fd, bytes, length, static_cast<off_t>(offset)) == static_cast<ssize_t>(length);
  close(fd);
  return ok;
}

uint64_t sizeOf(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  off_t size = lseek(fd, 0, SEEK_END);
  close(fd);
  return size > 0 ? static_cast<uint64_t>(size) : 0;
}

std::string safeName(const std::string& uid) {
  std::string name;
  for (char c : uid) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// Where a download reply's payload comes from (no path: it has none).
struct Serving {
  std::string path;
  uint64_t offset = 0;
};

// 338: a number inside the served file gets its bytes, read as the reply
// goes out (writeServed).
Serving answerDownload(TestFarmUdmState& s, const UDM_PACKET* request, UDM_PACKET* reply) {
  uint32_t number = zqvCloudUdmPacketNumber(request);
  auto granted = s.granted.find(zqvCloudUdmPacketName(request));
  if (zqvCloudUdmPacketFlags(request) & UDM_PACKET_FLAG_DONE || number >= s.script.doneFrom) {
    zqvCloudUdmPacketSetFlags(reply, UDM_PACKET_FLAG_DONE);
    return {};
  }
  uint64_t size = granted == s.granted.end() ? 0 : sizeOf(granted->second);
  uint64_t last = size ? (size - 1) >> 20 : 0;
  if (granted == s.granted.end() || uint64_t{number} << 20 >= size) {
    zqvCloudUdmPacketSetFlags(reply, UDM_PACKET_FLAG_OUT_OF_RANGE);
    return {};
  }
  zqvCloudUdmPacketSetUser(reply, size);
  progress(reply, uint64_t{number} << 20, size);
  if (s.script.emptyReplies) {
    --s.script.emptyReplies;
    return {};
  }
  uint32_t carried = number;
  if (s.script.swapPairs) carried = number % 2 == 0 ? (number + 1 <= last ? number + 1 : number) : number - 1;
  uint64_t offset = uint64_t{carried} << 20;
  zqvCloudUdmPacketSetNumber(reply, carried);
  zqvCloudUdmPacketSetLength(reply, static_cast<uint32_t>(std::min<uint64_t>(kPacketSize, size - offset)));
  return {granted->second, offset};
}

// A download reply goes out as its payload comes off the disk, a piece at a
// time, so that the client decrypts one piece while the farm reads the
// next, as a server streaming a file does. The pieces end where the
// packet's TLS records end anyway (multiples of 16 KiB from its first
// byte). A file that shrank meanwhile ends the connection.
bool writeServed(TestFarmConnection& connection, UDM_PACKET* reply, const Serving& serving) {
  constexpr size_t kPiece = 8 * 16384;
  int fd = open(serving.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const uint8_t* bytes = zqvCloudUdmPacketBytes(reply);
  uint8_t* payload = zqvCloudUdmPacketPayload(reply);
  size_t total = zqvCloudUdmPacketTotalLength(reply);
  bool ok = true;
  for (size_t sent = 0; ok && sent < total;) {
    size_t end = std::min(total, sent + kPiece);
    size_t from = std::max(sent, UDM_PACKET_HEADER_SIZE) - UDM_PACKET_HEADER_SIZE;
    size_t length = end - UDM_PACKET_HEADER_SIZE - from;
    ok = pread(fd, payload + from, length, static_cast<off_t>(serving.offset + from)) ==
             static_cast<ssize_t>(length) &&
         connection.writeAll(bytes + sent, end - sent);
    sent = end;
  }
  close(fd);
  return ok;
}

// Where an upload's payload goes. It is written after the reply, while the
// client already sends the next packet, except in the packet that completes
// the upload: its reply waits until every payload of the file is on disk.
struct Landing {
  std::string path;  // empty: nothing to write
  uint64_t offset = 0;
  bool beforeReply = false;
};

// 337: the payload lands at its number's offset of the UID's file.
Landing answerUpload(TestFarmUdmState& s, std::map<std::string, uint64_t>& arrived, const std::string& folder,
                     const UDM_PACKET* request, UDM_PACKET* reply) {
  std::string uid = zqvCloudUdmPacketName(request);
  auto found = s.uploads.find(uid);
  if (found == s.uploads.end()) {
    found = s.uploads.emplace(uid, folder + "/" + safeName(uid)).first;
    writeAt(found->second, nullptr, 0, 0);
  }
  // Counted as it arrives: a packet sent again counts twice, which only makes
  // the farm wait for its writes sooner.
  uint64_t& bytes = arrived[uid];
  bytes += zqvCloudUdmPacketLength(request);
  progress(reply, zqvCloudUdmPacketPosition(request), zqvCloudUdmPacketUser(request));
  return {found->second, uint64_t{zqvCloudUdmPacketNumber(request)} << 20, bytes >= zqvCloudUdmPacketUser(request)};
}

// Whether the request is the first word of a granted download's client
// that it is done.
bool noteDownloadDone(TestFarmUdmState& s, const UDM_PACKET* request) {
  const std::string uid = zqvCloudUdmPacketName(request);
  if (!(zqvCloudUdmPacketFlags(request) & UDM_PACKET_FLAG_DONE) || !s.granted.count(uid) ||
      std::find(s.downloadsDone.begin(), s.downloadsDone.end(), uid) != s.downloadsDone.end())
    return false;
  s.downloadsDone.push_back(uid);
  return true;
}

}  // namespace

std::vector<uint32_t> TestFarmUdmState::numbersOf(const std::string& uid, uint32_t type) const {
  std::vector<uint32_t> numbers;
  for (const TestFarmUdmPacketSeen& p : packets)
    if (p.uid == uid && p.type == type) numbers.push_back(p.number);
  return numbers;
}

void TestFarmUdm::servePackets(TestFarmServer& server) {
  std::weak_ptr<Shared> weak = shared_;
  server.onForeignFrame([weak](TestFarmConnection& connection, const uint8_t* first) {
    auto shared = weak.lock();
    return shared && packet(*shared, connection, first);
  });
}

bool TestFarmUdm::packet(Shared& shared, TestFarmConnection& connection, const uint8_t* first) {
  UDM_PACKET* request = readPacket(connection, first);
  if (!request) return false;
  UDM_PACKET* reply = replyTo(request);
  if (!reply) return false;
  uint32_t type = zqvCloudUdmPacketType(request);
  bool stall = false;
  uint32_t delayMs = 0;
  Landing landing;
  Serving serving;
  std::function<void(HLV_CONTAINER*)> doneHook;
  std::shared_ptr<HLV_CONTAINER> doneRecord;
  {
    std::lock_guard<std::mutex> lock(shared.mutex);
    TestFarmUdmState& s = shared.state;
    uint64_t ordinal = ++s.packetsSeen;
    if (s.packets.size() < s.packetLimit)
      s.packets.push_back({zqvCloudUdmPacketName(request), type, zqvCloudUdmPacketNumber(request),
                           zqvCloudUdmPacketFlags(request), zqvCloudUdmPacketLength(request),
                           zqvCloudUdmPacketText(request), zqvCloudUdmPacketUser(request)});
    if (ordinal == s.script.dropAt) return false;
    stall = ordinal == s.script.stallAt;
    delayMs = s.script.answerDelayMs;
    if (!stall) {
      if (type == TARVELON_MSG_TYPE_CLOUD_UDM_FILE_UPLOAD) {
        landing = answerUpload(s, shared.arrived, shared.folder->path(), request, reply);
        ++shared.landing[landing.path];
      } else if (type == TARVELON_MSG_TYPE_CLOUD_UDM_FILE_DOWNLOAD) {
        serving = answerDownload(s, request, reply);
        if (noteDownloadDone(s, request) && s.downloadDone) {
          doneHook = s.downloadDone;
          doneRecord = s.registered[zqvCloudUdmPacketName(request)];
        }
      } else {
        return false;
      }
    }
  }
  if (doneHook && doneRecord) doneHook(doneRecord.get());
  if (stall) {
    // Nothing comes while the client waits for this answer: the read ends
    // when the client gives the connection up (or the farm stops).
    uint8_t byte = 0;
    connection.readExact(&byte, 1);
    return false;
  }
  if (delayMs) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
  if (!serving.path.empty()) return writeServed(connection, reply, serving);
  if (landing.path.empty()) return writePacket(connection, reply);
  bool replied = !landing.beforeReply && writePacket(connection, reply);
  writeAt(landing.path, zqvCloudUdmPacketPayload(request), zqvCloudUdmPacketLength(request), landing.offset);
  std::unique_lock<std::mutex> lock(shared.mutex);
  --shared.landing[landing.path];
  shared.landed.notify_all();
  if (!landing.beforeReply) return replied;
  shared.landed.wait(lock, [&] { return shared.landing[landing.path] == 0; });
  lock.unlock();
  return writePacket(connection, reply);
}

uint32_t testFarmFileCrc(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return 0;
  std::vector<unsigned char> block(8 << 20);
  uLong crc = crc32(0L, Z_NULL, 0);
  for (size_t n; (n = std::fread(block.data(), 1, block.size(), file)) > 0;)
    crc = crc32(crc, block.data(), static_cast<uInt>(n));
  std::fclose(file);
  return static_cast<uint32_t>(crc);
}
