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
  /* Directory servers (LDAP, always over TLS: LDAPS, else StartTLS): the */    \
  /* ports when the host names none; the bind name made of the user name */     \
  /* ("%s" stands for it; a format holding "=" makes a DN of it); results */    \
  /* per page and the time limit of a search, and the connect limit      */     \
  /* (seconds: limits, not scaled); the folder of the trusted roots.      */    \
  X(PLATFORM_DIRECTORY_LDAPS_PORT, "platform.directory_ldaps_port", "636")      \
  X(PLATFORM_DIRECTORY_LDAP_PORT, "platform.directory_ldap_port", "389")        \
  X(PLATFORM_DIRECTORY_BIND_FORMAT, "platform.directory_bind_format", "%s")     \
  X(PLATFORM_DIRECTORY_PAGE_SIZE, "platform.directory_page_size", "25000")      \
  X(PLATFORM_DIRECTORY_TIME_LIMIT_SECONDS, "platform.directory_time_limit_seconds", "60") \
  X(PLATFORM_DIRECTORY_CONNECT_SECONDS, "platform.directory_connect_seconds", "15") \
  X(PLATFORM_DIRECTORY_SYSTEM_CA_FOLDER, "platform.directory_system_ca_folder", "/etc/ssl/certs") \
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
  /* Page cache of a connection opened for performance, in KiB: tables of  */ \
  /* many rows with scattered keys stay in memory while they are written.   */ \
  X(UTIL_SQLITE_CACHE_KIB, "util.sqlite_cache_kib", "65536")                   \
  /* Deepest nesting of arrays and objects a JSON text from outside may have. */ \
  X(UTIL_JSON_NESTING_LIMIT, "util.json_nesting_limit", "512")                 \
  /* --- ppi ------------------------------------------------------------------ */ \
  /* --- asio ----------------------------------------------------------------- */ \
  /* The validation handshake's constants, shared with the farm's servers:  */ \
  /* answer = swap(challenge ^ A) ^ B, where swap exchanges the nibbles     */ \
  /* under the high mask (moved down) and the low mask (moved up).           */ \
  X(ASIO_VALIDATION_XOR_A, "asio.validation_xor_a", "0x6C3E9A51D2B7048F")      \
  X(ASIO_VALIDATION_XOR_B, "asio.validation_xor_b", "0x1F82C4E07A5D396B")      \
  X(ASIO_VALIDATION_HIGH_MASK, "asio.validation_high_mask", "0xF0F0F0F0F0F0F0F0") \
  X(ASIO_VALIDATION_LOW_MASK, "asio.validation_low_mask", "0x0F0F0F0F0F0F0F0F") \
  /* Largest message body a peer may announce; past it the connection closes. */ \
  X(ASIO_MAX_BODY_BYTES, "asio.max_body_bytes", "67108864")                   \
  /* Heartbeat of a message connection (also how soon waiters learn of a  */ \
  /* lost connection).                                                      */ \
  X(ASIO_HEARTBEAT_MS, "asio.heartbeat_ms", "15000")                          \
  /* Longest pause a server may ask for before an approval is asked again  */ \
  /* (seconds, scaled); a longer one is cut to this.                        */ \
  X(ASIO_APPROVAL_DELAY_MAX_SECONDS, "asio.approval_delay_max_seconds", "300") \
  /* Limits (not scaled): TCP connect plus TLS handshake; the wait for the  */ \
  /* server's client id; one blocking read or write of a file connection;   */ \
  /* a TLS close, after which the socket is closed regardless.              */ \
  X(ASIO_CONNECT_TIMEOUT_MS, "asio.connect_timeout_ms", "30000")              \
  X(ASIO_CLIENT_ID_TIMEOUT_MS, "asio.client_id_timeout_ms", "60000")          \
  X(ASIO_FILE_IO_TIMEOUT_MS, "asio.file_io_timeout_ms", "120000")             \
  X(ASIO_CLOSE_TIMEOUT_MS, "asio.close_timeout_ms", "2000")                   \
  /* --- tarvelon ------------------------------------------------------------- */ \
  /* Largest message payload a receiver accepts, compressed or not (bytes); */ \
  /* zlib level of compressed TLS payloads.                                 */ \
  X(TARVELON_MESSAGE_LIMIT, "tarvelon.message_limit", "536870912")             \
  X(TARVELON_COMPRESS_LEVEL, "tarvelon.compress_level", "6")                   \
  /* Plain-TCP transport: default port, connect time-out, receive time-out  */ \
  /* of netSetTimeout(0), of netRequest on a record without one, of         */ \
  /* netReceive(0) (seconds).                                               */ \
  X(TARVELON_NET_PORT, "tarvelon.net_port", "17394")                           \
  X(TARVELON_NET_CONNECT_TIMEOUT, "tarvelon.net_connect_timeout", "15")        \
  X(TARVELON_NET_SET_TIMEOUT, "tarvelon.net_set_timeout", "10")                \
  X(TARVELON_NET_REQUEST_TIMEOUT, "tarvelon.net_request_timeout", "60")        \
  X(TARVELON_NET_RECEIVE_TIMEOUT, "tarvelon.net_receive_timeout", "60")        \
  /* TLS: connect budget (TCP and handshake) and the read/write time-out of */ \
  /* a new connection (seconds; 0 waits for ever).                          */ \
  X(TARVELON_TLS_CONNECT_TIMEOUT, "tarvelon.tls_connect_timeout", "15")        \
  X(TARVELON_TLS_IO_TIMEOUT, "tarvelon.tls_io_timeout", "300")                 \
  /* Connection handles: attempts, pause between them (ms, scaled).         */ \
  X(TARVELON_OPEN_ATTEMPTS, "tarvelon.open_attempts", "3")                     \
  X(TARVELON_OPEN_RETRY_MS, "tarvelon.open_retry_ms", "1000")                  \
  /* UDM tickle to every registered UDM server (seconds, scaled).           */ \
  X(TARVELON_TICKLE_SECONDS, "tarvelon.tickle_seconds", "60")                  \
  /* Download watchdog: round period, age of Thread last update beyond      */ \
  /* which a watched connection is aborted (seconds, scaled).               */ \
  X(TARVELON_WATCHDOG_PERIOD_SECONDS, "tarvelon.watchdog_period_seconds", "30") \
  X(TARVELON_WATCHDOG_LIMIT_SECONDS, "tarvelon.watchdog_limit_seconds", "180") \
  /* --- quic ----------------------------------------------------------------- */ \
  /* QUIC transport: application protocol, silence before the connection    */ \
  /* ends, keep-alive PING interval, handshake limit, first RTT estimate,    */ \
  /* streams the peer may open at once, flow-control windows, socket buffers */ \
  /* and the largest UDP payload sent.                                       */ \
  X(QUIC_ALPN, "quic.alpn", "tarvelon-quic")                                    \
  X(QUIC_IDLE_TIMEOUT_MS, "quic.idle_timeout_ms", "30000")                      \
  X(QUIC_KEEP_ALIVE_MS, "quic.keep_alive_ms", "15000")                          \
  X(QUIC_HANDSHAKE_TIMEOUT_MS, "quic.handshake_timeout_ms", "10000")            \
  X(QUIC_INITIAL_RTT_MS, "quic.initial_rtt_ms", "10")                           \
  X(QUIC_PEER_BIDI_STREAMS, "quic.peer_bidi_streams", "256")                    \
  X(QUIC_STREAM_WINDOW, "quic.stream_window", "16777216")                       \
  X(QUIC_CONNECTION_WINDOW, "quic.connection_window", "67108864")               \
  X(QUIC_UDP_BUFFER_BYTES, "quic.udp_buffer_bytes", "8388608")                  \
  X(QUIC_MAX_UDP_PAYLOAD, "quic.max_udp_payload", "1452")                       \
  /* QUIC client: port before open, wait for the handshake, sign-in window,  */ \
  /* its request limit and retry pauses, slot wait of a request, stream-open */ \
  /* limits and pauses, how long shutdown waits for busy streams and for the */ \
  /* stack, the poll step of waits, upload chunk size and chunks in flight,  */ \
  /* largest message kept in memory, a download's silent window and how many */ \
  /* of them fail it, transfer attempts and their pause, retry rounds of the */ \
  /* download driver and their pause, the wait after too many open files,   */ \
  /* limit of a container request.                                          */ \
  X(QUIC_CLIENT_DEFAULT_PORT, "quic.client_default_port", "4567")               \
  X(QUIC_CONNECT_WAIT_MS, "quic.connect_wait_ms", "5000")                       \
  X(QUIC_SIGN_IN_WINDOW_MS, "quic.sign_in_window_ms", "20000")                  \
  X(QUIC_SIGN_IN_REQUEST_MS, "quic.sign_in_request_ms", "10000")                \
  X(QUIC_SIGN_IN_RETRY_MS, "quic.sign_in_retry_ms", "50")                       \
  X(QUIC_SIGN_IN_RETRY_MAX_MS, "quic.sign_in_retry_max_ms", "500")              \
  X(QUIC_SLOT_WAIT_MS, "quic.slot_wait_ms", "2000")                             \
  X(QUIC_STREAM_OPEN_MS, "quic.stream_open_ms", "10000")                        \
  X(QUIC_TRANSFER_STREAM_OPEN_MS, "quic.transfer_stream_open_ms", "15000")      \
  X(QUIC_STREAM_RETRY_MS, "quic.stream_retry_ms", "10")                         \
  X(QUIC_STREAM_RETRY_MAX_MS, "quic.stream_retry_max_ms", "250")                \
  X(QUIC_SHUTDOWN_DRAIN_MS, "quic.shutdown_drain_ms", "10000")                  \
  X(QUIC_SHUTDOWN_WAIT_MS, "quic.shutdown_wait_ms", "30000")                    \
  X(QUIC_WAIT_STEP_MS, "quic.wait_step_ms", "250")                              \
  X(QUIC_UPLOAD_CHUNK_BYTES, "quic.upload_chunk_bytes", "20971520")             \
  X(QUIC_UPLOAD_CHUNKS_IN_FLIGHT, "quic.upload_chunks_in_flight", "4")          \
  X(QUIC_MESSAGE_LIMIT_BYTES, "quic.message_limit_bytes", "268435456")          \
  X(QUIC_DOWNLOAD_SILENCE_MS, "quic.download_silence_ms", "60000")              \
  X(QUIC_DOWNLOAD_SILENT_WINDOWS, "quic.download_silent_windows", "3")          \
  X(QUIC_TRANSFER_ATTEMPTS, "quic.transfer_attempts", "3")                      \
  X(QUIC_TRANSFER_RETRY_MS, "quic.transfer_retry_ms", "10")                     \
  X(QUIC_RETRY_ROUNDS, "quic.retry_rounds", "3")                                \
  X(QUIC_RETRY_ROUND_MS, "quic.retry_round_ms", "250")                          \
  X(QUIC_FILE_OPEN_RETRY_MS, "quic.file_open_retry_ms", "50")                   \
  X(QUIC_CONTAINER_REQUEST_MS, "quic.container_request_ms", "6000")             \
  /* --- asio control --------------------------------------------------------- */ \
  /* The control's start (connect handshake and every channel connection)   */ \
  /* may take this long before the control counts as not ready (scaled).     */ \
  X(ASIO_CONTROL_START_TIMEOUT_MS, "asio_control.start_timeout_ms", "120000")   \
  /* Pause of a channel keeper before a new connection; the watcher's and   */ \
  /* the worker's polls; the hashing threads' poll of an empty queue (ms,   */ \
  /* scaled).                                                                */ \
  X(ASIO_CONTROL_KEEPER_PAUSE_MS, "asio_control.keeper_pause_ms", "1000")       \
  X(ASIO_CONTROL_POLL_MS, "asio_control.poll_ms", "1000")                       \
  X(ASIO_CONTROL_HASH_POLL_MS, "asio_control.hash_poll_ms", "100")              \
  /* A sync question the server did not answer with status 1 is asked again */ \
  /* after this pause, doubled each time up to the cap (ms, scaled).         */ \
  X(ASIO_CONTROL_SYNC_BACKOFF_MS, "asio_control.sync_backoff_ms", "1000")       \
  X(ASIO_CONTROL_SYNC_BACKOFF_MAX_MS, "asio_control.sync_backoff_max_ms", "60000") \
  /* Folder of the local databases below the base folder; age after which  */ \
  /* an unused hash row is pruned (seconds); chunk of a file transfer.       */ \
  X(ASIO_CONTROL_SQLDB_FOLDER, "asio_control.sqldb_folder", "sqldb")            \
  X(ASIO_CONTROL_PRUNE_AGE_SECONDS, "asio_control.prune_age_seconds", "2592000") \
  X(ASIO_CONTROL_CHUNK_BYTES, "asio_control.chunk_bytes", "10485760")           \
  /* Folders below which a server-requested download may write, separated  */ \
  /* by ";" (the account adds its download and output folders at run time). */ \
  X(ASIO_CONTROL_DOWNLOAD_ROOTS, "asio_control.download_roots", "")             \
  /* --- cloud api ------------------------------------------------------------ */ \
  /* The "cloudApi" log: older files kept beside it, rotation size (bytes). */ \
  X(CLOUDAPI_LOG_GENERATIONS, "cloudapi.log_generations", "3")                  \
  X(CLOUDAPI_LOG_MAX_SIZE, "cloudapi.log_max_size", "1048576")                  \
  /* The process locale, then the fall-backs tried when it is not installed. */ \
  X(CLOUDAPI_LOCALE, "cloudapi.locale", "en_US.UTF-8")                          \
  X(CLOUDAPI_LOCALE_FALLBACKS, "cloudapi.locale_fallbacks", "C.UTF-8,C")        \
  /* Folder of the recent-jobs database below the configuration folder; age */ \
  /* past which a recent job is purged at start-up (seconds, compared with  */ \
  /* the rows' stored times, so not scaled).                                 */ \
  X(CLOUDAPI_SQLDB_FOLDER, "cloudapi.sqldb_folder", "sqldb")                    \
  X(CLOUDAPI_RECENT_JOBS_MAX_AGE_SECONDS, "cloudapi.recent_jobs_max_age_seconds", "2592000") \
  /* Operation client: pause between two polling passes (seconds, scaled). */ \
  X(CLOUDAPI_OPERATION_POLL_SECONDS, "cloudapi.operation_poll_seconds", "10")   \
  /* Polls in a row without an answer after which an operation is given up. */ \
  X(CLOUDAPI_OPERATION_POLL_MISSES, "cloudapi.operation_poll_misses", "30")     \
  /* Project status query: attempts, pause after each failed one (ms, scaled). */ \
  X(CLOUDAPI_PROJECT_STATUS_ATTEMPTS, "cloudapi.project_status_attempts", "12") \
  X(CLOUDAPI_PROJECT_STATUS_PAUSE_MS, "cloudapi.project_status_pause_ms", "15000") \
  /* Heartbeat: a session without a successful heartbeat for longer than */     \
  /* this asks for a reconnection; the pause between two passes is a     */     \
  /* random number of seconds below the second value (both scaled).      */     \
  X(CLOUDAPI_HEARTBEAT_STALE_SECONDS, "cloudapi.heartbeat_stale_seconds", "300") \
  X(CLOUDAPI_HEARTBEAT_PAUSE_LIMIT_SECONDS, "cloudapi.heartbeat_pause_limit_seconds", "60") \
  /* Job-queue watch: a quick pass is followed by the next after this long; */ \
  /* a slow one by a random pause below its duration and this cap; the    */ \
  /* thread's tick (ms); a watch of 1 to this many jobs asks for every job */ \
  /* again when no answer listed jobs for this long (seconds, all scaled). */ \
  X(CLOUDAPI_WATCH_PASS_SECONDS, "cloudapi.watch_pass_seconds", "5")            \
  X(CLOUDAPI_WATCH_PAUSE_LIMIT_SECONDS, "cloudapi.watch_pause_limit_seconds", "60") \
  X(CLOUDAPI_WATCH_TICK_MS, "cloudapi.watch_tick_ms", "1000")                   \
  X(CLOUDAPI_WATCH_FULL_LIST_JOBS, "cloudapi.watch_full_list_jobs", "9")        \
  X(CLOUDAPI_WATCH_FULL_LIST_SECONDS, "cloudapi.watch_full_list_seconds", "60") \
  /* Folder of the test jobs below the temporary folder: the only place a  */ \
  /* gone job's output folder is removed from.                              */ \
  X(CLOUDAPI_TEST_JOBS_FOLDER, "cloudapi.test_jobs_folder", "testjobs")         \
  /* Port of a bridge slice's report when its farm names none.              */ \
  X(CLOUDAPI_BRIDGE_REPORT_PORT, "cloudapi.bridge_report_port", "17393")        \
  /* Asio control start: readiness poll while a control is being made (ms, */ \
  /* scaled); the sleep step of the thread that keeps the control (s).      */ \
  X(CLOUDAPI_ASIO_READY_POLL_MS, "cloudapi.asio_ready_poll_ms", "1000")         \
  X(CLOUDAPI_ASIO_CONTROL_PARK_SECONDS, "cloudapi.asio_control_park_seconds", "1000000") \
  /* Server push: the QUIC session's slice requests (ms), the pause before  */ \
  /* the push channel connects again (ms), the least time between two      */ \
  /* progress reports of an analysis upload (ms; both scaled; a request is  */ \
  /* a peer's limit, not scaled); the Maya                                  */ \
  /* installations whose interpreter a scene analysis may run (";").        */ \
  X(CLOUDAPI_SLICE_REQUEST_MS, "cloudapi.slice_request_ms", "15000")            \
  X(CLOUDAPI_PUSH_RETRY_MS, "cloudapi.push_retry_ms", "5000")                   \
  X(CLOUDAPI_SHUTDOWN_WAIT_MS, "cloudapi.shutdown_wait_ms", "10000")           \
  X(CLOUDAPI_ANALYSIS_PROGRESS_MS, "cloudapi.analysis_progress_ms", "5000")     \
  X(ANALYSIS_MAYA_ROOTS, "analysis.maya_roots", "")                             \
  /* The "My Analysis" tab's refresh while it is shown (ms, scaled).        */ \
  X(ANALYSIS_LIST_REFRESH_MS, "analysis.list_refresh_ms", "5000")               \
  /* Upload manager: its tick (ms), the tasks it lets run at once, the     */ \
  /* attempts an entry gets; a task's wait before it asks again when a    */ \
  /* folder is busy syncing or locked, the smart-sync question's tries and */ \
  /* the pause between them, the external sync's status polls and the sync */ \
  /* profile's pause after a failed sync (ms, all scaled).                  */ \
  X(CLOUDAPI_UPLOAD_TICK_MS, "cloudapi.upload_tick_ms", "1000")                 \
  X(CLOUDAPI_UPLOAD_TASKS_MAX, "cloudapi.upload_tasks_max", "5")                \
  X(CLOUDAPI_UPLOAD_ATTEMPTS, "cloudapi.upload_attempts", "3")                  \
  X(CLOUDAPI_UPLOAD_BUSY_WAIT_MS, "cloudapi.upload_busy_wait_ms", "10000")      \
  X(CLOUDAPI_UPLOAD_SMART_TRIES, "cloudapi.upload_smart_tries", "5")            \
  X(CLOUDAPI_UPLOAD_SMART_TRY_MS, "cloudapi.upload_smart_try_ms", "1000")       \
  X(CLOUDAPI_UPLOAD_STATUS_POLL_MS, "cloudapi.upload_status_poll_ms", "10000")  \
  X(CLOUDAPI_UPLOAD_SYNC_RETRY_MS, "cloudapi.upload_sync_retry_ms", "5000")     \
  /* --- sync client ---------------------------------------------------------- */ \
  /* Hash database rows older than this are purged (seconds); the purge    */ \
  /* pauses (ms, scaled) after each batch of deletions.                    */ \
  X(SYNC_HASH_PURGE_AGE_SECONDS, "sync_client.hash_purge_age_seconds", "18144000") \
  X(SYNC_HASH_PURGE_BATCH, "sync_client.hash_purge_batch", "20")                \
  X(SYNC_HASH_PURGE_PAUSE_MS, "sync_client.hash_purge_pause_ms", "50")          \
  /* Content-addressed uploads: workers per round, retry rounds and the      */ \
  /* step of their pauses (ms, scaled: 250, 500, 750), attempts per file and */ \
  /* the pause after a failed one (ms, scaled); their workers poll an empty */ \
  /* queue as the list uploads do (sync.queue_poll_ms).                      */ \
  X(SYNC_CAS_WORKERS, "sync_client.cas_workers", "5")                           \
  X(SYNC_CAS_RETRY_ROUNDS, "sync_client.cas_retry_rounds", "3")                 \
  X(SYNC_CAS_RETRY_STEP_MS, "sync_client.cas_retry_step_ms", "250")             \
  X(SYNC_CAS_FILE_ATTEMPTS, "sync_client.cas_file_attempts", "3")               \
  X(SYNC_CAS_FILE_RETRY_MS, "sync_client.cas_file_retry_ms", "10")              \
  /* The work dispatchers' handler limit.                                   */ \
  X(CLOUDAPI_DISPATCHER_LIMIT, "cloudapi.dispatcher_limit", "5")                \
  /* Work a farm pushes (analysis operations, trace routes): the handlers   */ \
  /* run at once and the requests that may wait; past them it is refused.  */ \
  X(CLOUDAPI_PUSH_WORKERS, "cloudapi.push_workers", "2")                         \
  X(CLOUDAPI_PUSH_QUEUE, "cloudapi.push_queue", "16")                            \
  /* --- udm ------------------------------------------------------------------ */ \
  /* UDM client passes (ms, scaled): admission, staging cycle when nothing   */ \
  /* is due, packing dispatcher with and without waiting records, manage    */ \
  /* check, delayed free, shutdown's wait; the project-status wait's polls  */ \
  /* of an upload and of a download and its pause after a failed request.   */ \
  X(UDM_ADMISSION_PASS_MS, "udm.admission_pass_ms", "1000")                     \
  X(UDM_STAGING_CYCLE_MS, "udm.staging_cycle_ms", "1000")                       \
  X(UDM_PACK_BUSY_MS, "udm.pack_busy_ms", "10")                                 \
  X(UDM_PACK_IDLE_MS, "udm.pack_idle_ms", "1000")                               \
  X(UDM_MANAGE_CHECK_MS, "udm.manage_check_ms", "10000")                        \
  X(UDM_DELAY_FREE_PASS_MS, "udm.delay_free_pass_ms", "1000")                   \
  X(UDM_SHUTDOWN_STEP_MS, "udm.shutdown_step_ms", "1000")                       \
  X(UDM_STATUS_UPLOAD_POLL_MS, "udm.status_upload_poll_ms", "10000")            \
  X(UDM_STATUS_DOWNLOAD_POLL_MS, "udm.status_download_poll_ms", "1000")         \
  X(UDM_STATUS_RETRY_MS, "udm.status_retry_ms", "10000")                        \
  /* Limits: staging threads at once, failed registrations after which a   */ \
  /* staged record is dropped (it is tried once more than this), queueing  */ \
  /* calls while the server asks to queue again, project-status attempts,  */ \
  /* manage-check misses after which a record is cancelled (it is cancelled */ \
  /* at the next one).                                                      */ \
  X(UDM_STAGING_THREADS, "udm.staging_threads", "100")                          \
  X(UDM_STAGING_MAX_ERRORS, "udm.staging_max_errors", "9")                      \
  X(UDM_QUEUE_ATTEMPTS, "udm.queue_attempts", "3")                              \
  X(UDM_STATUS_ATTEMPTS, "udm.status_attempts", "3")                            \
  X(UDM_MANAGE_MISSES, "udm.manage_misses", "2")                                \
  /* Times on the UDM client's clock (seconds, scaled like the waits): the  */ \
  /* pause before a failed registration is tried again, the life of a      */ \
  /* finished record, the silence after which a registered record is asked  */ \
  /* about; how long the unpacking retries to delete a received file (s).   */ \
  X(UDM_STAGING_RETRY_SECONDS, "udm.staging_retry_seconds", "60")               \
  X(UDM_FREE_DELAY_SECONDS, "udm.free_delay_seconds", "120")                    \
  X(UDM_IDLE_SECONDS, "udm.idle_seconds", "30")                                 \
  X(UDM_DELETE_WAIT_SECONDS, "udm.delete_wait_seconds", "10")                   \
  /* The most bytes a downloaded ".gz" may unpack to (the record's announced */ \
  /* size bounds it further).                                                */ \
  X(UDM_UNPACK_MAX_BYTES, "udm.unpack_max_bytes", "1099511627776")             \
  X(UDM_PACK_DELETE_WAIT_SECONDS, "udm.pack_delete_wait_seconds", "30")         \
  /* Packet streams: the transfer threads' polls and the pause after a   */ \
  /* reply without data (ms, scaled); the pause between stream cycles    */ \
  /* (ms, scaled); the wait before a download found empty is unpacked     */ \
  /* (ms, scaled); received packets a download keeps before its stream    */ \
  /* stops asking (the writer catches up meanwhile).                      */ \
  X(UDM_STREAM_POLL_MS, "udm.stream_poll_ms", "1000")                         \
  X(UDM_STREAM_CYCLE_MS, "udm.stream_cycle_ms", "1")                          \
  X(UDM_STREAM_EMPTY_WAIT_MS, "udm.stream_empty_wait_ms", "5000")             \
  X(UDM_STREAM_PACKETS_MAX, "udm.stream_packets_max", "64")                   \
  /* External delivery methods: the wait before ascp runs again (ms,       */ \
  /* scaled); the curl program (the system's).                             */ \
  X(UDM_ASPERA_RETRY_MS, "udm.aspera_retry_ms", "60000")                       \
  X(TOOLS_CURL, "tools.curl", "/usr/bin/curl")                                 \
  /* --- sync lists and direct uploads ------------------------------------ */ \
  /* Largest piece of a direct file upload (bytes); the workers' poll of an */ \
  /* empty queue (ms, scaled); the machine-wide lock of the list builder.   */ \
  X(SYNC_UPLOAD_PIECE_BYTES, "sync.upload_piece_bytes", "20971520")             \
  X(SYNC_QUEUE_POLL_MS, "sync.queue_poll_ms", "10")                             \
  X(SYNC_LIST_LOCK_NAME, "sync.list_lock_name", "ClientSyncFileCreate")         \
  /* --- folder-sync client runs ------------------------------------------ */   \
  /* Keep-alive stamps of busy runs, the pause after a failed request, the */    \
  /* least time between progress reports, the poll while another upload   */     \
  /* holds the folder, the check and report passes, the pipeline's short  */     \
  /* passes and the folder walk's pause while the check queue is full (ms, */    \
  /* scaled); records per server question; the check queue's high mark.   */     \
  X(SYNC_CLIENT_KEEP_ALIVE_MS, "sync_client.keep_alive_ms", "5000")              \
  X(SYNC_CLIENT_REQUEST_RETRY_MS, "sync_client.request_retry_ms", "1000")        \
  X(SYNC_CLIENT_PROGRESS_REPORT_MS, "sync_client.progress_report_ms", "15000")   \
  X(SYNC_CLIENT_FOLDER_POLL_MS, "sync_client.folder_poll_ms", "1000")            \
  X(SYNC_CLIENT_CHECK_PASS_MS, "sync_client.check_pass_ms", "1000")              \
  X(SYNC_CLIENT_PASS_MS, "sync_client.pass_ms", "10")                            \
  X(SYNC_CLIENT_FULL_QUEUE_MS, "sync_client.full_queue_ms", "1000")              \
  X(SYNC_CLIENT_BATCH, "sync_client.batch", "10000")                             \
  X(SYNC_CLIENT_CHECK_QUEUE_MAX, "sync_client.check_queue_max", "50000")         \
  /* Stored bytes of one pack file; the least time between the progress   */   \
  /* states of parallel downloads (ms, scaled).                            */   \
  X(SYNC_CLIENT_PACK_LIMIT_BYTES, "sync_client.pack_limit_bytes", "4000000000")  \
  X(SYNC_CLIENT_DOWNLOAD_STATE_MS, "sync_client.download_state_ms", "15000")     \
  /* --- ui ------------------------------------------------------------------ */ \
  /* How long the splash picture stays; the log window's poll of its line   */ \
  /* queue (ms, scaled); the lines its view keeps.                          */ \
  X(UI_SPLASH_MS, "ui.splash_ms", "3000")                                       \
  X(UI_LOG_POLL_MS, "ui.log_poll_ms", "500")                                    \
  X(UI_LOG_LINES, "ui.log_lines", "1000")                                       \
  /* Images: the largest pixel buffer an image file may ask for (bytes; a   */ \
  /* bigger picture is refused as out of memory); the progressive render   */ \
  /* preview's request interval (ms, scaled).                                */ \
  X(UI_IMAGE_MAX_BYTES, "ui.image_max_bytes", "1073741824")                     \
  /* The most pixels a picture from outside may announce (its header read   */ \
  /* before any decoding; a bigger one is refused).                          */ \
  X(UI_IMAGE_MAX_PIXELS, "ui.image_max_pixels", "268435456")                    \
  X(UI_PROGRESSIVE_REFRESH_MS, "ui.progressive_refresh_ms", "15000")            \
  /* --- shell ------------------------------------------------------------- */ \
  /* The client's single-instance key; the main window's timers (ms,       */ \
  /* scaled): view, connection, first sign-in, status messages, plug-ins;  */ \
  /* the splash pause (ms, scaled); the TLS connect budget (s); the age of */ \
  /* a "tmpcli" folder that start-up removes (s).                          */ \
  X(SHELL_INSTANCE_KEY, "shell.instance_key", "61BB200F-5580-453e-9044-2TARVELON_KESTRIN") \
  X(SHELL_VIEW_MS, "shell.view_ms", "5000")                                     \
  X(SHELL_CONNECTION_MS, "shell.connection_ms", "5000")                         \
  X(SHELL_APP_INIT_MS, "shell.app_init_ms", "1000")                             \
  X(SHELL_STATUS_MS, "shell.status_ms", "200")                                  \
  X(SHELL_PLUGIN_MS, "shell.plugin_ms", "600000")                               \
  /* The largest installer the self-update fetches over https (bytes).      */ \
  X(SHELL_UPDATE_MAX_BYTES, "shell.update_max_bytes", "2147483648")             \
  X(SHELL_SPLASH_WAIT_MS, "shell.splash_wait_ms", "3000")                       \
  X(SHELL_TLS_CONNECT_SECONDS, "shell.tls_connect_seconds", "300")              \
  X(SHELL_CLEAN_CLI_AGE_SECONDS, "shell.clean_cli_age_seconds", "86400")        \
  /* How long the window's end waits for the close thread's farewell (ms,  */ \
  /* scaled).                                                              */ \
  X(SHELL_CLOSE_WAIT_MS, "shell.close_wait_ms", "2000")                         \
  /* Test seam: a file to which message boxes append their title and text  */ \
  /* instead of showing, answered with their first button ("" shows them). */ \
  X(SHELL_BOX_RECORD, "shell.box_record", "")                                   \
  /* Test seam: "1" lets SIGUSR1 ask for a restart as the heartbeat's       */ \
  /* reconnect does ("0": the signal keeps its default action).            */ \
  X(SHELL_RESTART_ON_USR1, "shell.restart_on_usr1", "0")                        \
  /* Test seam: a PNG file that the signed-in window saves itself to at   */ \
  /* every view tick, replacing it whole ("" saves none): the demo run and */ \
  /* its test see the window without a display.                           */ \
  X(SHELL_SCREENSHOT, "shell.screenshot", "")                                   \
  X(SHELL_EVENT_POLL_MS, "shell.event_poll_ms", "1000")                        \
  /* Thumbnail strip pacing: placeholders and load starts.                  */ \
  X(SHELL_THUMBNAIL_PLACEHOLDER_MS, "shell.thumbnail_placeholder_ms", "25")     \
  X(SHELL_THUMBNAIL_LOAD_MS, "shell.thumbnail_load_ms", "50")                   \
  /* Sign-in: the farm's login port; the service address the dialog offers, */ \
  /* the example of its hint and the host of the password-reset page; the  */ \
  /* default password of new accounts; the wait before a login notice      */ \
  /* shows (ms, scaled).                                                   */ \
  X(SHELL_LOGIN_PORT, "shell.login_port", "17393")                              \
  X(SHELL_SERVICE_ADDRESS, "shell.service_address", "render.vantrel.net")       \
  X(SHELL_SERVICE_ADDRESS_EXAMPLE, "shell.service_address_example", "< render.example.com >") \
  X(SHELL_RESET_HOST, "shell.reset_host", "www.vantrel.net")                    \
  X(SHELL_DEFAULT_PASSWORD, "shell.default_password", "quokkabridges")          \
  X(SHELL_LOGIN_NOTICE_WAIT_MS, "shell.login_notice_wait_ms", "5000")           \
  /* The branding editor's splash preview closes itself after (ms, scaled). */ \
  X(SHELL_SPLASH_PREVIEW_MS, "shell.splash_preview_ms", "5000")                 \
  /* Self-update, plug-in checks and the link test: the pace of the        */ \
  /* installer download's progress (ms, scaled); the pause before the farm's */ \
  /* plug-in list is fetched (ms, scaled); how long each direction of the   */ \
  /* bandwidth test is probed (s, scaled).                                  */ \
  X(SHELL_UPDATE_PROGRESS_MS, "shell.update_progress_ms", "1000")               \
  X(SHELL_PLUGIN_FETCH_WAIT_MS, "shell.plugin_fetch_wait_ms", "3000")           \
  X(SHELL_BANDWIDTH_PROBE_SECONDS, "shell.bandwidth_probe_seconds", "10")       \
  /* --- job windows ------------------------------------------------------- */ \
  /* The refresh of the frames, job events and job resources windows and   */ \
  /* of the activity tab (ms, scaled).                                      */ \
  X(JOBS_FRAMES_REFRESH_MS, "jobs.frames_refresh_ms", "5000")                   \
  X(JOBS_EVENTS_REFRESH_MS, "jobs.events_refresh_ms", "5000")                   \
  X(JOBS_RESOURCES_REFRESH_MS, "jobs.resources_refresh_ms", "5000")             \
  X(JOBS_ACTIVITY_REFRESH_MS, "jobs.activity_refresh_ms", "60000")              \
  /* The job queue tab's refresh (ms, scaled).                             */ \
  X(JOBS_QUEUE_REFRESH_MS, "jobs.queue_refresh_ms", "5000")                     \
  /* The job tray's pause between the frames it plays (ms, scaled).        */ \
  X(JOBS_TRAY_FRAME_MS, "jobs.tray_frame_ms", "40")                             \
  /* The recent jobs and job reports tabs' refresh (ms, scaled).          */ \
  X(JOBS_RECENT_JOBS_REFRESH_MS, "jobs.recent_jobs_refresh_ms", "5000")         \
  X(JOBS_SEARCH_REFRESH_MS, "jobs.search_refresh_ms", "5000")                   \
  /* How long the reports tab gathers found jobs before it shows them with */ \
  /* the progress (ms, scaled).                                            */ \
  X(JOBS_SEARCH_SHOW_MS, "jobs.search_show_ms", "100")                          \
  /* The job profiles tab: the save queue's pause between its passes and   */ \
  /* the tick of its submission rule (ms, scaled).                          */ \
  X(JOBS_PROFILES_SAVE_POLL_MS, "jobs.profiles_save_poll_ms", "1000")           \
  X(JOBS_PROFILES_CONDITION_MS, "jobs.profiles_condition_ms", "1000")           \
  /* The transfer properties window's refresh (ms, scaled).                 */ \
  X(JOBS_PROPERTIES_REFRESH_MS, "jobs.properties_refresh_ms", "2000")           \
  /* --- job pages --------------------------------------------------------- */ \
  /* The Unreal editor's command-line program that the project scan runs   */ \
  /* when the registry names none; the longest a scan may run before the   */ \
  /* editor is ended with everything it started (ms, scaled).               */ \
  X(PAGES_UE_EDITOR_PATH, "pages.ue_editor_path",                                \
    "/opt/UnrealEngine/UE_5.3/Engine/Binaries/Linux/UnrealEditor-Cmd")          \
  X(PAGES_UE_SCAN_TIMEOUT_MS, "pages.ue_scan_timeout_ms", "1800000")            \
  /* --- admin: farm administration windows --------------------------------- */ \
  /* The render farm tab's node list refresh (ms, scaled).                  */ \
  X(ADMIN_RENDER_FARM_REFRESH_MS, "admin.render_farm_refresh_ms", "5000")       \
  /* The render account list refresh and the account form's tick (ms,     */ \
  /* scaled).                                                               */ \
  X(ADMIN_RENDER_ACCOUNTS_REFRESH_MS, "admin.render_accounts_refresh_ms", "5000") \
  X(ADMIN_ACCOUNT_FORM_TICK_MS, "admin.account_form_tick_ms", "100")            \
  /* The refresh of the transfers, synced projects and archives tabs (ms,  */ \
  /* scaled).                                                               */ \
  X(ADMIN_TRANSFERS_REFRESH_MS, "admin.transfers_refresh_ms", "5000")           \
  X(ADMIN_SYNC_REFRESH_MS, "admin.sync_refresh_ms", "5000")                     \
  X(ADMIN_ARCHIVE_REFRESH_MS, "admin.archive_refresh_ms", "5000")               \
  /* The folders the plug-in search takes for the fixed drives, comma-     */ \
  /* separated (empty: the system's fixed drives).                          */ \
  X(PLUGINS_SEARCH_ROOTS, "plugins.search_roots", "")                          \
  /* --- tray servers ------------------------------------------------------ */ \
  /* The JSON servers of modes 3 and 5 (mode 0 takes port.json_request).    */ \
  /* The hold of the first request and the idle close of a connection (ms, */ \
  /* scaled); connection threads alive at once; the largest request payload */ \
  /* and the most a JSON peer may send (bytes); the client's connect and    */ \
  /* reply waits (s).                                                        */ \
  X(PORT_JSON_REQUEST_MODE3, "port.json_request_mode3", "17374")                \
  X(PORT_JSON_REQUEST_MODE5, "port.json_request_mode5", "17376")                \
  X(TRAY_FIRST_REQUEST_HOLD_MS, "tray.first_request_hold_ms", "5000")           \
  X(TRAY_IDLE_MS, "tray.idle_ms", "60000")                                      \
  X(TRAY_MAX_CONNECTIONS, "tray.max_connections", "32")                         \
  X(TRAY_PAYLOAD_LIMIT, "tray.payload_limit", "67108864")                       \
  X(TRAY_JSON_READ_LIMIT, "tray.json_read_limit", "4096")                       \
  X(TRAY_CLIENT_CONNECT_SECONDS, "tray.client_connect_seconds", "15")           \
  X(TRAY_CLIENT_REPLY_SECONDS, "tray.client_reply_seconds", "600")              \
  /* The test farm's demo run: one render step of every simulated job per  */ \
  /* interval (ms, scaled).                                                 */ \
  X(TESTFARM_DEMO_STEP_MS, "testfarm.demo_step_ms", "4000")                     \
  /* --- end ------------------------------------------------------------------ */
