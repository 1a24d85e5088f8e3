// The farm's folder-sync server (TARVELON_MSG_TYPE_CLOUD_UDM_SYNC, 198, by
// sub-command) on a message server, with the job states (573) recorded.
//
// The farm holds a set of content hashes: UPLOAD_LIST answers with the
// records whose Sha1 it lacks (folder entries never), UPLOAD with 131 for a
// hash it holds, else 1, after which that connection's data pieces are
// written below the folder, by the run's server path and the record's
// relative path ("\" read as "/"); a last piece adds the hash to the set.
// REMOVE_LIST and RENAME_LIST are kept, COMPLETE keeps the attempt log and
// its final flag, CHECK_LIST answers each record with the flags a test gave
// for its path, else 0x4 (not synced) for a hash it lacks and 0 for one it
// holds. INIT answers the options a test set and keeps the attempt number.
//
// Downloads: DOWNLOAD_LIST lists every file below the folder by the run's
// server path (with "\" in the relative paths, and the names a test added),
// DOWNLOAD_DIR / DOWNLOAD_FILE answer 1 for a file it has, after which each
// data piece the client sends on that connection is answered with the next
// piece of the file (setPieceBytes long, 20 MiB unless set); the last one has
// flag 0x1 and the file's CRC-32, or a wrong or zero CRC when a test asked.
//
// UPLOAD_PACK_FILE (14) takes a pack file like an upload, read as it arrives
// as the client's container-list file of pack entries (record, relative
// path, content, zlib flag): every entry's file is written as an upload of
// it would be; the answer to the last piece comes once all are written, the
// hashes added and the pack noted in seen().packs. The pack itself is not
// kept.
//
// CLOUD_UDM_SYNC_DOWNLOAD_FILE (576) names a file by its server path (0x70004,
// "\" read as "/", leading "/" dropped) below the folder: the answer is the
// first piece with status 1, then the further pieces streamed from disk,
// the last with flag 0x2, then one closing reply; status 2 for a file it
// lacks. holdDirect(n) makes each such answer wait (at most 5 s) until n
// are in flight, once, so that a test sees how many run at once.
//
// Scripted faults by sub-command: the next n requests of one are answered
// by closing the connection (a lost reply), or never (silence until the
// client gives up).
//
// Test code only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "halvex/container/container.h"
#include "testfarm/message_server.h"

class TestFarmPackUnpacker;

struct TestFarmSyncInit {
  uint32_t status = 1;
  uint32_t flags = 0;  // 0x20 packing, 0x40 compression
  uint32_t packSizeMiB = 0;
  uint32_t threadPercent = 0;
  uint32_t serverVersion = 5;
};

class TestFarmSync {
 public:
  // Installs 198 and 573 on the server (which must outlive this object's use)
  // and writes uploaded files below the folder.
  TestFarmSync(TestFarmServer& server, std::string folder);

  void setInit(const TestFarmSyncInit& init);
  // The farm already holds this content.
  void addHash(const std::string& sha1);
  bool hasHash(const std::string& sha1) const;
  // CHECK_LIST flags for a record whose local path (ParentKey, or the
  // relative path) ends with the text.
  void setCheckFlags(const std::string& pathEnd, uint32_t flags);
  // After `skip` more requests of the sub-command, the next `count` end the
  // connection unanswered.
  void dropNext(uint32_t op, uint32_t count, uint32_t skip = 0);
  // Every request of the sub-command goes unanswered (0xFFFFFFFF: none).
  void silence(uint32_t op);
  // An UPLOAD answered 131 for every file, whatever the set holds.
  void answerAllDuplicate(bool on);

  // Download pieces of this many bytes.
  void setPieceBytes(size_t bytes);
  // DOWNLOAD_LIST also names this file (which need not exist).
  void listExtra(const std::string& relative, uint64_t size);
  // The next `times` sends of the file (relative path, "/") end with a wrong
  // CRC; with zero, every send ends with CRC 0.
  void wrongCrc(const std::string& relative, uint32_t times);
  void zeroCrc(const std::string& relative);
  void holdDirect(size_t together);
  // 576 for this file (relative path, "/") sends its first piece alone and
  // closes the connection.
  void cutDirect(const std::string& relative);

  // One pack file as the farm read it.
  struct Pack {
    std::string name;
    bool wellFormed = true;           // every record and entry decoded, every content as long as its record says
    std::vector<std::string> paths;   // entries' relative paths, in file order
    std::vector<uint32_t> flags;      // entries' 0x10003
    std::vector<uint64_t> stored;     // entries' content bytes as stored
    std::vector<uint64_t> sizes;      // entries' record Size
  };

  struct Seen {
    std::vector<uint32_t> ops;                  // sub-commands in arrival order
    std::vector<uint32_t> initAttempts;         // INIT 0x1000A
    std::vector<uint32_t> initFlags;            // INIT 0x10005
    std::vector<size_t> uploadListSizes;        // records per UPLOAD_LIST
    std::vector<std::string> removed, renamed;  // relative paths
    std::vector<std::string> completeLogs;      // COMPLETE payload text
    std::vector<uint32_t> completeFlags;
    size_t pieces = 0;
    size_t emptyLastPieces = 0;
    size_t largestPiece = 0;
    std::vector<std::string> uploaded;          // files whose last piece came
    std::vector<std::string> jobStates;         // 573 JSON texts
    std::vector<std::string> downloadsAsked;    // relative paths of DOWNLOAD_DIR / DOWNLOAD_FILE
    std::vector<std::string> directAsked;       // 576 server paths as sent
    size_t directPeak = 0;                      // most 576 answers in flight at once
    std::vector<Pack> packs;
  };
  Seen seen() const;
  size_t count(uint32_t op) const;

 private:
  TestFarmReply answer(const TestFarmRequest& request);
  TestFarmReply answerRequest(const TestFarmRequest& request, HLV_CONTAINER* container);
  TestFarmReply answerPiece(const TestFarmRequest& request, hlvContainerPtr piece);
  TestFarmReply jobState(const TestFarmRequest& request);
  // Called with the lock held.
  TestFarmReply downloadList(const std::string& serverPath);
  TestFarmReply downloadStart(const TestFarmRequest& request, HLV_CONTAINER* container, const std::string& serverPath);
  TestFarmReply downloadPiece(uint64_t connection);
  TestFarmReply directFile(const TestFarmRequest& request);
  // A pack's unpacking as it arrives; called without the lock.
  std::shared_ptr<TestFarmPackUnpacker> startUnpacking(const std::string& packPath, const std::string& serverPath);
  static void unpackPiece(TestFarmPackUnpacker& unpacker, hlvContainerPtr piece);
  // Waits for the pack's files and notes the pack.
  void unpacked(TestFarmPackUnpacker& unpacker);
  void directEnded();

  struct Upload {
    std::string path;  // below the folder
    std::string sha1;
    std::string serverPath;  // a pack's entries land below it
    std::shared_ptr<TestFarmPackUnpacker> unpacker;  // a pack's
  };

  mutable std::mutex mutex_;
  std::string folder_;
  TestFarmSyncInit init_;
  std::set<std::string> hashes_;
  std::map<std::string, uint32_t> checkFlags_;
  struct Drop {
    uint32_t skip = 0;
    uint32_t count = 0;
  };
  std::map<uint32_t, Drop> drops_;
  uint32_t silent_ = 0xFFFFFFFF;
  bool allDuplicate_ = false;
  std::map<uint64_t, Upload> uploads_;  // by connection
  struct Download {
    std::string bytes;
    size_t sent = 0;
    uint32_t crc = 0;
  };
  std::map<uint64_t, Download> downloads_;  // by connection
  size_t pieceBytes_ = 20971520;
  std::vector<std::pair<std::string, uint64_t>> extraNames_;
  std::map<std::string, uint32_t> wrongCrc_;
  std::set<std::string> zeroCrc_;
  size_t directHold_ = 0;
  std::set<std::string> cutDirect_;
  size_t directInFlight_ = 0;
  Seen seen_;
};
