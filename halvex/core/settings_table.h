// The fixed ports, intervals, limits, folders and built-in values of the system,
// in one table. The programs always run with these defaults. A value can be
// overridden by the environment variable VANTREL_<KEY> (key upper-cased, "."
// turned into "_"), or in-process by hlvSettingOverride (tests).
//
// Add rows in the block of the module that owns them; keep one row per value.
// X(ID, "key", "default")
#pragma once

#define HLV_SETTINGS_TABLE(X)                                                   \
  /* --- ports of the system ------------------------------------------------ */ \
  X(PORT_TRAY, "port.tray", "17379")                                            \
  X(PORT_JSON_REQUEST, "port.json_request", "17375")                            \
  X(PORT_QUIC, "port.quic", "17350")                                            \
  X(PORT_ASIO_CONTROL, "port.asio_control", "17320")                            \
  X(PORT_ASIO_CHANNEL_BASE, "port.asio_channel_base", "17321")                  \
  X(PORT_UDM_STREAM, "port.udm_stream", "17392")                                \
  X(PORT_UDM_SYNC, "port.udm_sync", "17393")                                    \
  /* --- TLS ------------------------------------------------------------------ */ \
  /* Extra trusted CA file beside the system store (the test farm's CA). */     \
  X(TLS_CA_FILE, "tls.ca_file", "")                                             \
  /* --- core ----------------------------------------------------------------- */ \
  /* Logs: folder (relative to the base folder unless absolute) used when a */ \
  /* log is made without one, older generations kept, rotation size.       */ \
  X(LOG_FOLDER, "log.folder", "log")                                           \
  X(LOG_GENERATIONS, "log.generations", "10")                                  \
  X(LOG_MAX_SIZE, "log.max_size", "1048576")                                   \
  /* --- container ------------------------------------------------------------ */ \
  /* Releases waiting for the free thread beyond which a container is freed */ \
  /* at once; the largest stream the decoder accepts (bytes); how deep      */ \
  /* arrays of containers may nest inside a stream.                          */ \
  X(CONTAINER_FREE_QUEUE_LIMIT, "container.free_queue_limit", "99999")         \
  X(CONTAINER_STREAM_LIMIT, "container.stream_limit", "536870912")             \
  X(CONTAINER_NESTING_LIMIT, "container.nesting_limit", "16")                  \
  /* --- files ---------------------------------------------------------------- */ \
  /* Deleting a file: attempts and the pause between them; how long a write */ \
  /* waits for the file to show its size; deepest level a listing descends */ \
  /* to; attempts per file of a folder copy.                               */ \
  X(FILES_DELETE_ATTEMPTS, "files.delete_attempts", "3")                      \
  X(FILES_DELETE_RETRY_MS, "files.delete_retry_ms", "1000")                   \
  X(FILES_WRITE_WAIT_SECONDS, "files.write_wait_seconds", "10")               \
  X(FILES_LIST_MAX_DEPTH, "files.list_max_depth", "48")                       \
  X(FILES_COPY_ATTEMPTS, "files.copy_attempts", "3")                          \
  /* --- platform ------------------------------------------------------------- */ \
  /* Folder of the registry store below the base folder. */                  \
  X(PLATFORM_REGISTRY_FOLDER, "platform.registry_folder", "registry")           \
  /* Process runner: whole-output period, running tick, output poll step.  */ \
  X(PLATFORM_PROCESS_OUTPUT_MS, "platform.process_output_ms", "5000")           \
  X(PLATFORM_PROCESS_TICK_MS, "platform.process_tick_ms", "1000")               \
  X(PLATFORM_PROCESS_POLL_MS, "platform.process_poll_ms", "100")                \
  X(PLATFORM_BATCH_SHELL, "platform.batch_shell", "/bin/sh")                    \
  /* Spawned children carry their spawner's process id in this variable. */   \
  X(PLATFORM_SPAWNER_VARIABLE, "platform.spawner_variable", "VANTREL_SPAWNED_BY") \
  /* Trace route: program, hop limit, probes per hop, wait per probe. */       \
  X(PLATFORM_TRACEROUTE_PROGRAM, "platform.traceroute_program", "traceroute")   \
  X(PLATFORM_TRACEROUTE_MAX_HOPS, "platform.traceroute_max_hops", "30")         \
  X(PLATFORM_TRACEROUTE_PROBES, "platform.traceroute_probes", "3")              \
  X(PLATFORM_TRACEROUTE_WAIT_MS, "platform.traceroute_wait_ms", "800")          \
  /* Listening sockets and whole-message reads. */                            \
  X(PLATFORM_NET_RECV_BUFFER, "platform.net_recv_buffer", "8192")               \
  X(PLATFORM_NET_RECV_WAIT_MS, "platform.net_recv_wait_ms", "5000")             \
  X(PLATFORM_NET_RECV_STEP, "platform.net_recv_step", "1023")                   \
  /* --- kit ------------------------------------------------------------------ */ \
  /* Location lookup: an HTTPS service answering success, message, region,  */ \
  /* city, country and country_code as one JSON object. */                     \
  X(KIT_GEO_URL, "kit.geo_url", "https://ipwho.is/")                            \
  X(KIT_GEO_TIMEOUT_MS, "kit.geo_timeout_ms", "10000")                          \
  X(KIT_GEO_MAX_BYTES, "kit.geo_max_bytes", "65536")                            \
  X(KIT_HTTP_CONNECT_TIMEOUT_MS, "kit.http_connect_timeout_ms", "30000")        \
  /* A download that moves no byte for this long is given up. */               \
  X(KIT_HTTP_STALL_SECONDS, "kit.http_stall_seconds", "60")                     \
  /* Compiled regular expressions kept; the cache starts over past it. */      \
  X(KIT_REGEX_CACHE_LIMIT, "kit.regex_cache_limit", "256")                      \
  /* --- crypto --------------------------------------------------------------- */ \
  /* The passphrase of stored logins and FTP profile passwords. */            \
  X(CRYPTO_BUILTIN_PASSPHRASE, "crypto.builtin_passphrase", "Kx7!mQ2v#R")       \
  /* --- util ----------------------------------------------------------------- */ \
  /* Folder under the base folder that holds the machine-wide mutex files. */   \
  X(UTIL_LOCK_FOLDER, "util.lock_folder", "locks")                             \
  /* How long a table waits for another process's lock on its database. */    \
  X(UTIL_SQLITE_BUSY_TIMEOUT_MS, "util.sqlite_busy_timeout_ms", "5000")        \
  /* Released rows are written back together after at most this long ... */    \
  X(UTIL_SQLITE_WRITEBACK_MS, "util.sqlite_writeback_ms", "50")                \
  /* ... or as soon as this many wait. */                                      \
  X(UTIL_SQLITE_WRITEBACK_BATCH, "util.sqlite_writeback_batch", "2000")        \
  /* --- ppi ------------------------------------------------------------------ */ \
  /* --- end ------------------------------------------------------------------ */
