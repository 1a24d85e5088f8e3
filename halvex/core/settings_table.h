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
  /* --- container ------------------------------------------------------------ */ \
  /* --- files ---------------------------------------------------------------- */ \
  /* --- platform ------------------------------------------------------------- */ \
  /* --- kit ------------------------------------------------------------------ */ \
  /* --- crypto --------------------------------------------------------------- */ \
  /* --- util ----------------------------------------------------------------- */ \
  /* --- ppi ------------------------------------------------------------------ */ \
  /* --- end ------------------------------------------------------------------ */
