// Between the files of the connection-handle layer.
#pragma once

#include <cstdint>

// Makes the UDM server list (once).
void _zqvCloudUdmServersInit();
// Sends the sub-command with the session id to every registered UDM server
// over a fresh handle each; the number that answered with status 1.
int _zqvCloudUdmServersSend(uint32_t subCommand);
// One watchdog round now (the thread runs one per period).
void _zqvCloudTransferWatchdogRound();
